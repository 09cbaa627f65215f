#pragma once
#include "capture/bulkloader.h"
#include "capture/capture.h"
#include "capture/daytable.h"

#include <QSet>
#include <functional>
#include <optional>

class Con3;

// What the two bulk readers share: running the loader on the control text
// they write, the verdict taken from its log, and the staged lines already
// held in the day's table.
namespace capture {

struct LoaderFiles {
    QString control;    // "imp.sql", "imp_NCDEX.sql"
    QString log;        // "imp.log", "imp_NCDEX.log"
};

// The verdict of a load as its log gives it.
struct LoaderVerdict {
    enum class Kind { Error, Summary, None } kind = Kind::None;
    QString line;       // the error line, or the summary line
    qint64 rejected = 0;
};
LoaderVerdict readLoaderVerdict(const QString& logFile);

// "Missing or Invalid Trade File!" when the path is empty or names no file.
std::optional<CaptureMessage> missingTradeFile(const QString& path);

// Writes the control file (the writer gets its path), runs the loader and
// reads its verdict. Returns the message that ends the capture, or nothing
// when the load was clean.
using ControlWriter = std::function<void(const QString& controlFile)>;
std::optional<CaptureMessage> loadTradeFile(Con3& con, const QString& folder, const LoaderFiles& files,
                                            const ControlWriter& writeControl, const SkipRule& skip);

// INSERT INTO table (columns) SELECT expressions FROM staging t WHERE where.
void insertStagedTrades(Con3& con, const QString& table, const QString& staging,
                        const QList<CopiedColumn>& columns, const QString& where);

// Fails with a clear message when a distinct value of `expr` over the staged
// rows that `where` selects is not `valid`: the statement that reads them
// would otherwise fail, or on SQLite store a wrong value.
void requireStagedValues(Con3& con, const QString& staging, const QString& where, const QString& expr,
                         const std::function<bool(const QString&)>& valid, const QString& what);

// What differs between the two bulk trade files.
struct BulkLayout {
    Exchange exchange;
    QString staging;                    // "TRCOM", "TRCOM_NCDEX"
    LoaderFiles files;
    std::function<void(const QString& controlFile, const QString& tradeFile)> writeControl;
    QStringList userIdColumns;          // staged columns the user id comes from
    std::function<QString(const LoadedValue* userIdColumns)> userIdOf;
    QString userIdExpr;                 // the same over the staged row t
    // Further staged values that must be readable: expression over t, test, what it is.
    struct Check {
        QString expr;
        std::function<bool(const QString&)> valid;
        QString what;
    };
    QList<Check> checks;
};

// Loads the trade file into the staging table, leaving out the trades the
// day's table holds already, and takes the loader's verdict. Returns the
// message that ends the capture, or nothing when the load was clean.
std::optional<CaptureMessage> loadNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& tradeFile,
                                                const QString& loaderFolder, const QString& table,
                                                const AcceptedIds& accepted);
// Creates the day's table when missing and adds the staged trades with a
// trade number that the accepted-id filters let through, as `dayRow` gives
// them, then the flag index. Run inside the capture's transaction.
void addNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& table, const AcceptedIds& accepted,
                      const QList<CopiedColumn>& dayRow);

// Keys (trade number, order number, trade time) of the trades a day's table
// holds, for leaving staged lines out that were read before. An empty part of
// a key matches an empty part, so a trade without an order number or time is
// still read once.
class TradeKeys {
public:
    // Empty when the table does not exist yet.
    static TradeKeys ofDayTable(Con3& con, const QString& table);
    // True when the key was held already; otherwise remembers it.
    bool seenBefore(const LoadedValue& tradeNo, const LoadedValue& orderNo, QByteArrayView tradeTime);
    qsizetype size() const { return m_keys.size(); }

private:
    static QByteArray key(std::optional<qint64> tradeNo, std::optional<qint64> orderNo, QByteArrayView time);
    QSet<QByteArray> m_keys;
};

// A decimal number written plainly: sign, digits and one point.
bool isPlainNumber(const QString& text);

// Characters 13 to 20 of a staged trade date-time: the trade time.
QByteArrayView tradeTimeOf(const LoadedValue& tradeDate);

} // namespace capture
