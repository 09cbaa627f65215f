#pragma once
#include "daystart/liverates.h"

#include <QDateTime>
#include <QString>
#include <vector>

class Con3;

// A stand-in for the live-rate feeder, for tests, benchmarks and trying the
// desk: ticks for the tokens of the broadcast tables SECUMCX and SECUNCDX,
// sent through the update routine as the feeder sends them.
namespace feedsim {

// Ticks whose rates walk, token by token, from the token's last rate, else
// its contract's latest stored price, else a price of its own. The same seed
// gives the same ticks.
class TickSource {
public:
    explicit TickSource(quint64 seed = 1);

    // Reads the tokens of both tables afresh; returns how many there are.
    // Throws DbError.
    int loadTokens(Con3& con);
    int tokenCount() const { return int(m_tokens.size()); }

    // The next tick, one of the tokens in turn at random, stamped `now` as
    // the exchange's clock reads it (no time zone). Needs a token.
    daystart::LiveTick next(const QDateTime& now);

private:
    struct Token {
        qint64 token = 0;
        QChar exchange;
        double open = 0; // the rate the walk started from: the tick's close
        double rate = 0;
        double high = 0;
        double low = 0;
        double traded = 0;
    };
    std::vector<Token> m_tokens;
    quint64 m_seed;
    quint64 m_ticks = 0;
};

// Seconds from midnight of 1 January 1970 ('M') or 1980 ('L') to `now`.
qint64 tickTime(QChar exchange, const QDateTime& now);

// Fills SECUMCX and SECUNCDX with one row per MCX and NCDEX future of the
// contract master, tokens counted from 1, replacing the tables' rows: what
// the exchanges' security files would give, for trying the desk without
// them. A symbol too long for the table is left out. Returns the rows
// written. Throws DbError.
qint64 seedSecurities(Con3& con);

} // namespace feedsim
