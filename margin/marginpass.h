#pragma once
#include "margin/marginpassinput.h"
#include "margin/symbolmarginrow.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Con3;

// The refresh cycle's margin step: every client's SPAN, exposure and
// additional margin per symbol and exchange, the pair benefits and, with
// NcdexSpread "Y", the calendar-spread rows, into SYMBOLMARGIN.
namespace margin {

// What the margin step takes from the main window and the settings, as plain
// values.
struct MarginPassSettings {
    QDate workDate;                    // the working-date box Text1
    QString mcxNearExpiry;             // Text6: dd-mm-yyyy, or empty
    QString ncdexNearExpiry;           // Text7: dd-mm-yyyy, or empty
    bool considerSpreadBenefit = true; // Check6 "Consider Spread Mgn Ben (For Expo mgn)"
    QString expoMarginMode;            // ExpoMarginMode: "1", "2" or "3"
    QString divideBy = QStringLiteral("1");  // DivideBy
    QString multiplyBy = QStringLiteral("N"); // MultiplyBy
    QString ncdexSpread = QStringLiteral("N"); // NcdexSpread
    bool keldanEdition = false;        // CompanyName begins with "KELDAN"
    QString clientFilter;              // Text2: one client code, or empty
    QString groupFilter;               // Text11: one client group, or empty
};

// Called while the pass runs: `step` with the refresh step under way (for the
// cycle's error box), `clientStarted` once per client and exchange (the
// window's "Calculating Data : " label; no transaction is open then, so it
// may end the pass by throwing).
struct MarginPassHooks {
    std::function<void(const QString& stepNo)> step;
    std::function<void(const QString& client)> clientStarted;
};

struct MarginPassResult {
    qint64 symbolMarginRows = 0;
    // Settings or masters the pass had to read around, each said once.
    QStringList notices;
};

// Loads, computes and replaces SYMBOLMARGIN (and writes the benefit marks of
// NETPOS) in one transaction. Throws DbError: a bad setting or a database
// error; nothing is written then.
MarginPassResult RunMarginPass(Con3& con, const MarginPassSettings& settings, const MarginPassHooks& hooks = {});
// The same over what LoadMarginPassMasters read beforehand, with NETPOS read
// now, the clients worked out on `threads` threads at once.
MarginPassResult RunMarginPass(Con3& con, const MarginPassSettings& settings, const MarginPassHooks& hooks,
                               MarginPassInput masters, int threads);

// What LoadMarginPassInput must read for these settings.
LoadScope loadScopeOf(const MarginPassSettings& settings);

// The computation alone, on loaded tables.
struct MarginPassOutput {
    std::vector<SymbolMarginRow> rows;
    std::vector<Position> positions; // by client, exchange, symbol and expiry, with the benefit marks
    QStringList notices;
};
// With `threads` above 1 the clients are shared out among that many threads
// (the hooks hear the first share only); the output is the same.
MarginPassOutput ComputeMarginPass(MarginPassInput input, const MarginPassSettings& settings,
                                   const MarginPassHooks& hooks = {}, int threads = 1);
// The write alone: SYMBOLMARGIN replaced by `out.rows` and the benefit marks
// put on NETPOS (after clearing earlier marks when `resetMarks`), in one
// transaction.
void WriteMarginPass(Con3& con, const MarginPassOutput& out, bool resetMarks);

} // namespace margin
