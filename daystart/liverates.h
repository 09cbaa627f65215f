#pragma once
#include <QChar>
#include <QSqlQuery>
#include <optional>

class Con3;

// The live-rate feeder's side of the broadcast tables SECUMCX (MCX) and
// SECUNCDX (NCDEX): the update routine RMSPKG.UPD_LRATE that it calls once a
// tick, on a connection of its own, each call committing alone. On
// PostgreSQL the routine is the function rmspkg_upd_lrate; on SQLite the view
// RMSPKG_UPD_LRATE, whose INSTEAD OF INSERT trigger does the update
// (Con3::routineCall gives the statement either way).
namespace daystart {

// The routine's two signatures; one is in place at a time.
enum class LiveRateSignature {
    // LTOKEN, LRATE, EXCH, LHIGHRATE, LLOWRATE, LAVGRATE, LTRDQTY, LCLOSERATE, LTTIME
    Old,
    // The same, then LTURNOVER and LQTYTRADE, accepted and not used.
    New,
};
int argumentCount(LiveRateSignature signature);

// "Proceed": the broadcast tables, their late columns and token indexes where
// missing, then the routine replaced by one of `signature` in one
// transaction, so that a tick arriving meanwhile waits for it rather than
// failing. Throws DbError.
void PutLiveRatesInPlace(Con3& con, LiveRateSignature signature);

// One tick. EXCH 'M' updates the SECUMCX rows of the token, 'L' those of
// SECUNCDX, anything else nothing; `time` counts seconds from 1 January 1970
// ('M') or 1980 ('L') and goes into LTIME, and as a date and time into TRNDATE.
struct LiveTick {
    qint64 token = 0;
    double rate = 0;
    QChar exchange = QLatin1Char('M');
    double high = 0;
    double low = 0;
    double average = 0;
    double tradedQuantity = 0;
    double close = 0;
    qint64 time = 0;
    double turnover = 0;       // second signature only
    double quantityTraded = 0; // second signature only
};

// The routine called as the feeder calls it: one statement prepared once,
// run per tick outside any transaction of the connection's.
class LiveRateCall {
public:
    // Throws DbError when the routine in place takes another count of values.
    LiveRateCall(Con3& con, LiveRateSignature signature);

    // The signature of the routine in place; none without a routine.
    static std::optional<LiveRateSignature> signatureInPlace(Con3& con);

    LiveRateSignature signature() const { return m_signature; }
    // Throws DbError when the database refuses the tick.
    void send(const LiveTick& tick);

private:
    LiveRateSignature m_signature;
    QSqlQuery m_call;
};

} // namespace daystart
