#pragma once
#include "capture/acceptedids.h"
#include "capture/bulklayout.h"
#include "capture/capture.h"
#include "capture/copiedcolumn.h"
#include "capture/daytable.h"
#include "capture/loaderfiles.h"
#include "capture/loadreport.h"
#include "capture/loadtarget.h"
#include "capture/newtrades.h"
#include "capture/skiprule.h"
#include "capture/tradefilemark.h"

#include <QList>
#include <functional>
#include <optional>

class Con3;

// What the two bulk readers share: running the loader on the control text
// they write, the verdict taken from its log, the staged lines the day's
// table holds already, and the insert of the new ones.
namespace capture {

// "Missing or Invalid Trade File!" when the path is empty or names no file.
std::optional<CaptureMessage> missingTradeFile(const QString& path);

// Writes the control file (the writer gets its path), runs the loader into
// `target` and reads its verdict. Returns the message that ends the capture,
// or nothing when the load was clean.
using ControlWriter = std::function<void(const QString& controlFile)>;
std::optional<CaptureMessage> loadTradeFile(Con3& con, const QString& folder, const LoaderFiles& files,
                                            const ControlWriter& writeControl, const LoadTarget& target,
                                            const SkipRule& skip, LoadReport* report = nullptr);

// The connection's own copy of the layout's staging table, where its loads
// go: two desks never share one.
QString privateStaging(const Con3& con, const BulkLayout& layout);

// The contract name of a staged row t: instrument type, symbol and expiry text.
QString stagedContractName(const BulkLayout& layout);

// Loads the lines of the trade file the day's table does not hold yet into
// the private staging table, from where `mark` says, leaving a last line
// without its line end for a later run, and takes the loader's verdict. The
// mark gets the bytes the load read.
// Returns the message that ends the capture, or nothing when the load was
// clean. Run inside the capture's locked transaction.
std::optional<CaptureMessage> loadNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& tradeFile,
                                                const QString& loaderFolder, const DayTable& day,
                                                const AcceptedIds& accepted, TradeFileMark& mark,
                                                NewTrades& seen);

// Fails, naming the value, when a new trade holds a date or number the day's
// table cannot take, or a contract the contract master holds twice.
void requireStorableTrades(Con3& con, const BulkLayout& layout, const NewTrades& seen);

// A date column from the staged text `expr`: each distinct text the load saw
// (`texts`, already known to be dates in `mask`) maps to its date.
CopiedColumn stagedDate(const Con3& con, const QString& column, const QString& expr, const NewTrades::Texts& texts,
                        const char* mask);
// A condition on the staged trade date text: the trade is of `date`.
CopiedColumn stagedTradeDateIs(const NewTrades& seen, const QDate& date);

// Adds the staged trades with a trade number that the accepted-id filters let
// through to `rows` (rowsForNewTrades()), as `dayRow` gives
// them; `dayRow` may read the trade's contract as c (NULL when the contract
// master lacks it) and binds its own values; returns how many it added. Run
// inside the capture's transaction.
qint64 addNewBulkTrades(Con3& con, const BulkLayout& layout, const TradeRows& rows, const AcceptedIds& accepted,
                      const QList<CopiedColumn>& dayRow);

// A decimal number written plainly: sign, digits and one point.
bool isPlainNumber(const QString& text);

} // namespace capture
