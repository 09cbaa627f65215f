#pragma once
#include "capture/bulkloader.h"
#include "capture/capture.h"
#include "capture/daytable.h"

#include <QSet>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class Con3;

// What the two bulk readers share: running the loader on the control text
// they write, the verdict taken from its log, the staged lines the day's
// table holds already, and the insert of the new ones.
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

// What differs between the two bulk trade files.
struct BulkLayout {
    Exchange exchange;
    QString staging;                    // "TRCOM", "TRCOM_NCDEX"
    LoaderFiles files;
    std::function<void(const QString& controlFile, const QString& tradeFile)> writeControl;
    QStringList userIdColumns;          // staged columns the user id comes from
    std::function<QString(const LoadedValue* userIdColumns)> userIdOf;
    QString userIdExpr;                 // the same over the staged row t
    bool upperCaseExpiryInName = false; // the contract name joins the expiry upper-cased
    QString strikeColumn;               // staged strike prices, empty when the layout has none
};

// The contract name of a staged row t: instrument type, symbol and expiry text.
QString stagedContractName(const BulkLayout& layout);

// What the new staged trades hold, gathered while loading, so that values
// the day's table could not take are found before anything is written.
struct NewTrades {
    // Distinct texts, looked up without copying the text first.
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const noexcept { return std::hash<std::string_view>()(v); }
    };
    using Texts = std::unordered_set<std::string, Hash, std::equal_to<>>;
    Texts tradeDates;   // characters 1 to 11 of the trade date-time
    Texts expiries;
    Texts strikes;
    Texts contracts;
};

// Loads the trade file into the staging table, leaving out the trades the
// day's table holds already (and a trade a second time), and takes the
// loader's verdict. Returns the message that ends the capture, or nothing
// when the load was clean.
std::optional<CaptureMessage> loadNewBulkTrades(Con3& con, const BulkLayout& layout, const QString& tradeFile,
                                                const QString& loaderFolder, const QString& table,
                                                const AcceptedIds& accepted, NewTrades& seen);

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
// through, as `dayRow` gives them; `dayRow` may read the trade's contract as
// c (NULL when the contract master lacks it) and binds its own values. Run inside the capture's
// transaction, after EnsureDayTable.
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

private:
    // Open addressing over fixed-size slots: a full day's keys without an
    // allocation per key. Times longer than a slot holds go to `m_long`.
    struct Slot {
        qint64 tradeNo = 0;
        qint64 orderNo = 0;
        quint8 state = 0;       // 0 free; bit 1 used, bit 2 with an order number
        quint8 timeLength = 0;
        char time[14] = {};
    };
    bool insert(qint64 tradeNo, std::optional<qint64> orderNo, QByteArrayView time);
    void grow();

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    std::unordered_set<std::string> m_long;
};

// A decimal number written plainly: sign, digits and one point.
bool isPlainNumber(const QString& text);

} // namespace capture
