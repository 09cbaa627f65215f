/*
 * Loads exchange files into the database in two ways. importSecurities fills a broadcast table
 * from a SecurityLayout, which says which lines to take and how their fields become columns;
 * readMcxScrips sets codes on contracts and rebuilds the MCX prices from them. Both check the
 * whole file before they open a transaction, so a bad line stops the run while the stored rows are
 * untouched. Then the order is fixed: lock, expiry cleanup, change the rows, commit.
 */
#include "prices/securityfiles.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/delimitedfile.h"
#include "foundation/schema/schema.h"
#include "prices/columnsources.h"
#include "prices/contractname.h"
#include "foundation/columnfit.h"
#include "prices/writelocks.h"

#include <QHash>
#include <cmath>
#include <vector>

namespace prices {
namespace {

using C = ColumnSource;

// takenField is the index of the field compared with the values in taken, where a null entry is an
// unused slot. Lines of other kinds need just lineFields fields, so they may be shorter than a
// loaded line.
struct SecurityLayout {
    const char* table;
    char separator;
    int takenField;
    std::array<QByteArrayView, 2> taken;
    int lineFields;  // every line
    int takenFields; // a line that is loaded
    ColumnMap columns;
};

const SecurityLayout& ncdexSecurities()
{
    // Testing field 2 needs 3 fields; LOT reads field 69, so a loaded line needs 70. A new column
    // with a higher index must raise that last number.
    static const SecurityLayout l{"SECUNCDX", '|', 2, {"FUTCOM", {}}, 3, 70,
                                  {
                                      {"TOKEN", C::WholeNumber, 0},
                                      {"ASSTOKEN", C::WholeNumber, 1},
                                      {"INSTRUMENT", C::AsRead, 2},
                                      {"SYMBL", C::AsRead, 3},
                                      {"EXPDATE", C::Epoch1980, 6},
                                      {"TICKSIZE", C::Number, 32},
                                      {"LOT", C::Number, 69},
                                  }};
    return l;
}

const SecurityLayout& mcxSecurities()
{
    // Field 0 decides, so 1 field is enough to skip a line; TICK at index 19 makes 20 the minimum
    // for a loaded one.
    static const SecurityLayout l{"SECUMCX", ',', 0, {"FUTCOM", "OPTFUT"}, 1, 20,
                                  {
                                      {"INSTRUMENT", C::Trimmed, 0},
                                      {"TOKEN", C::WholeNumber, 2},
                                      {"ASSTOKEN", C::WholeNumber, 3},
                                      {"SYMBM", C::AsRead, 4},
                                      {"ASSSYMBMM", C::AsRead, 5},
                                      {"EXPDATE", C::Date, 9, -1, nullptr, 0, readDayMonthYear},
                                      {"UNIT", C::Number, 12},
                                      {"LOT", C::Number, 18},
                                      {"TICK", C::Number, 19},
                                      {"CALLPUT", C::OrFF, 7},
                                      {"STRIKE", C::StrikeOrZero, 8, 7},
                                  }};
    return l;
}

ImportResult importSecurities(Con3& con, const SecurityLayout& layout, const QString& path,
                              const ExpiryCleanup& cleanup, const ImportHooks& hooks)
{
    if (path.isEmpty())
        return {true};
    // The table has to exist before RowFit asks the database for its declared limits.
    CreateBroadcastTables(con);
    DelimitedFile line(path, layout.separator);
    line.open();
    ProgressCounter counter(hooks);
    const QString table = QString::fromLatin1(layout.table);
    const QStringList columns = columnsOf(layout.columns);
    const RowFit limits(con, table, columns);
    std::vector<QVariantList> rows;
    while (line.next()) {
        line.need(layout.lineFields);
        bool taken = false;
        // NCDEX fills just one of the two slots; the null test keeps the unused one from matching
        // an empty field.
        for (QByteArrayView t : layout.taken)
            taken = taken || (!t.isNull() && line.is(layout.takenField, t));
        if (!taken)
            continue;
        line.need(layout.takenFields);
        QVariantList row = rowOf(layout.columns, line, {});
        if (const std::optional<QString> problem = limits.problem(row))
            line.fail(*problem);
        rows.push_back(std::move(row));
        counter.add();
    }
    // The table is replaced whole: a file that gives no row empties nothing.
    if (rows.empty())
        throw DbError(QStringLiteral("The file %1 holds no line for %2; %2 is unchanged.").arg(path, table));
    // The delete and the inserts share one transaction, so the old rows give way to the new ones
    // at the commit.
    Transaction tx(con);
    con.lockExclusive(kBroadcastTableLock);
    applyCleanup(con, cleanup);
    // One statement empties the table; the feeder's ticks find the new rows.
    con.exec(QStringLiteral("DELETE FROM %1").arg(table));
    const auto insert = con.bulkInsert(table, columns);
    for (const QVariantList& row : rows)
        insert->addRow(row);
    insert->finish();
    tx.commit();
    counter.show();
    return {false, counter.count(), 0};
}

// The MCX scrip file: what its lines read.
constexpr int kScripFields = 54;
// The instrument at index 53 needs 54 fields, the expiry at index 54 needs 55. The larger count is
// asked of FUTCOM lines alone.
constexpr int kScripFutureFields = 55;
constexpr int kScripCode = 5;
constexpr int kScripSymbol = 6;
constexpr int kScripInstrument = 53;
constexpr int kScripExpiry = 54;

} // namespace

ImportResult importNcdexSecurities(Con3& con, const QString& path, const ExpiryCleanup& cleanup,
                                   const ImportHooks& hooks)
{
    return namingFile(path, [&] { return importSecurities(con, ncdexSecurities(), path, cleanup, hooks); });
}

ImportResult importMcxSecurities(Con3& con, const QString& path, const ExpiryCleanup& cleanup,
                                 const ImportHooks& hooks)
{
    return namingFile(path, [&] { return importSecurities(con, mcxSecurities(), path, cleanup, hooks); });
}

namespace {

// The file supplies codes, while the prices are built from COCONTRACTS after the update. A
// contract coded by an earlier run and absent from this file therefore gets a zero price too,
// unless the cleanup removes it.
ImportResult readMcxScrips(Con3& con, const QString& path, const QDate& workDate, const ExpiryCleanup& cleanup,
                           const ImportHooks& hooks)
{
    if (path.isEmpty())
        return {true};
    DelimitedFile line(path, ',');
    line.open();
    ProgressCounter counter(hooks);
    counter.show();
    // Contract name -> scrip code; a later line of one contract wins.
    const ColumnFit codeFit(con, QStringLiteral("COCONTRACTS"));
    // order holds a name once, at its first appearance, and codes its latest value: lines A=5,
    // B=7, A=9 give the updates A=9, then B=7.
    QHash<QString, qint64> codes;
    QStringList order;
    bool anyFuture = false;
    while (line.next()) {
        line.need(kScripFields);
        // Counts the lines read, of whatever instrument; importSecurities counts the loaded ones.
        counter.add();
        if (!line.is(kScripInstrument, "FUTCOM"))
            continue;
        anyFuture = true;
        line.need(kScripFutureFields);
        const QVariant code = wholeNumberOrNull(line, kScripCode, QStringLiteral("the scrip code"));
        if (code.isNull())
            line.fail(QStringLiteral("the scrip code is empty"));
        codeFit.require(QStringLiteral("CODE"), code, path, line.lineNumber(), QStringLiteral("scrip code"));
        const double seconds = requiredNumber(line, kScripExpiry, QStringLiteral("the expiry"));
        // The range test comes before llround, whose result is unspecified for a value that does
        // not fit. A NaN fails the comparison as well, and both end as the null date refused
        // below.
        const QDate expiry = std::fabs(seconds) < kMaxEpochSeconds ? mcxEpochDate(std::llround(seconds)) : QDate();
        if (dateMisfit(QStringLiteral("the contract name"), expiry) || !expiry.isValid())
            line.fail(QStringLiteral("the expiry \"%1\" is not a time in seconds from 1970").arg(line.text(kScripExpiry)));
        // Has to equal CONTNAME as stored, or the UPDATE below finds no row for the code.
        const QString name = QStringLiteral("FUTCOM") + line.trimmed(kScripSymbol) + dates::format(expiry, "ddMONyyyy");
        if (!codes.contains(name))
            order << name;
        codes[name] = code.toLongLong();
    }
    // The MCX prices are rebuilt from the codes: a file without a futures
    // line rebuilds nothing.
    if (!anyFuture)
        throw DbError(QStringLiteral("The scrip file %1 holds no FUTCOM line; nothing was changed.").arg(path));
    Transaction tx(con);
    con.lockExclusive(kContractTableLock);
    con.lockExclusive(kPriceTableLock);
    applyCleanup(con, cleanup);
    QSqlQuery update =
        con.prepare(QStringLiteral("UPDATE COCONTRACTS SET CODE = ? WHERE EXCHANGE = 'MCX' AND CONTNAME = ?"));
    for (const QString& name : order)
        Con3::execPrepared(update, {codes.value(name), name});
    // Removes the MCX prices of every date, so after the run workDate is the one date left for
    // MCX.
    con.exec(QStringLiteral("DELETE FROM CODAILYPRICE WHERE EXCHANGE = 'MCX'"));
    // One zero price per coded contract name, however many rows carry it.
    QSqlQuery coded = con.exec(QStringLiteral("SELECT CONTNAME, MAX(CODE) FROM COCONTRACTS "
                                              "WHERE EXCHANGE = 'MCX' AND CODE IS NOT NULL GROUP BY CONTNAME"));
    // The rows are collected first so that the query is finished before the insert starts on the
    // same connection. Where one name carries codes 5 and 9, MAX gives it 9.
    std::vector<QVariantList> rows;
    while (coded.next())
        rows.push_back({workDate, coded.value(0), 0.0, QStringLiteral("FF"), QStringLiteral("MCX"), 0.0, coded.value(1)});
    coded.finish();
    const auto insert = con.bulkInsert(QStringLiteral("CODAILYPRICE"),
                       {"WDATE", "CONTNAME", "CLOSPRICE", "OPTIONTYPE", "EXCHANGE", "STRIKEPRICE", "CODE"});
    for (const QVariantList& row : rows)
        insert->addRow(row);
    insert->finish();
    tx.commit();
    counter.show();
    return {false, counter.count(), 0};
}

} // namespace

ImportResult importMcxScrips(Con3& con, const QString& path, const QDate& workDate, const ExpiryCleanup& cleanup,
                             const ImportHooks& hooks)
{
    return namingFile(path, [&] { return readMcxScrips(con, path, workDate, cleanup, hooks); });
}

} // namespace prices
