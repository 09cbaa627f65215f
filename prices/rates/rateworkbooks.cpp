/*
 * Loads futures rates from two kinds of workbook into CODAILYPRICE through one shared routine. A
 * Layout supplies what differs: the rate column, which rows count on a first or later load, and
 * how a row is read. importRates reads the sheet, takes the lock, finds out whether the date and
 * exchange have prices yet, and passes each row to RateWrites as a new contract or a raise.
 * RateWrites holds everything in memory until write(), so a bad row throws before the first price
 * is written.
 */
#include "prices/rates/rateworkbooks.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/workbook/workbook.h"
#include "prices/rates/cellvalues.h"
#include "prices/pricewrites.h"
#include "prices/writelocks.h"
#include "foundation/dates.h"

#include <QHash>
#include <QSet>

namespace prices::rates {

namespace {

// One sheet row as the readers take it.
struct RateLine {
    int sheetRow = 0;
    QString contractName;
    QDate expiry;
    // Kept as the raw cell because it is read in two ways: rateToInsert refuses text that is not a
    // number, while a contract already listed goes through leadingNumber.
    QVariant rateCell;
};

// How each layout reads a row, and which rows each kind of load takes.
struct Layout {
    // Counts from 0 and must be the column that `read` puts into rateCell, since importRates tests
    // this one for emptiness before it reads the row.
    int rateColumn;
    bool (*takenOnFirstLoad)(const QVariantList& cells);
    // Later loads: the row is taken at all, and also when its rate is empty.
    bool (*takenOnLaterLoad)(const QVariantList& cells);
    // When false, a later load passes over rows with an empty rate before reading them, so a bad
    // expiry in such a row raises no error.
    bool laterTakesEmptyRates;
    // Contract name and expiry; throws DbError for a row it cannot read.
    RateLine (*read)(const QString& file, const workbook::Row& row);
};

QVariant at(const QVariantList& cells, int column)
{
    return column < cells.size() ? cells[column] : QVariant();
}

[[noreturn]] void badRow(const QString& file, int sheetRow, const QString& what)
{
    throw DbError(QStringLiteral("Rate workbook %1, row %2: %3").arg(file).arg(sheetRow).arg(what));
}

// MCX and NCDEX: kind, symbol, expiry, rate.
bool futuresKind(const QVariantList& cells)
{
    // Either case of the letter is accepted; an empty kind cell does not match.
    return cellText(at(cells, 0)).left(1).toUpper() == QLatin1String("F");
}

bool anyKind(const QVariantList&)
{
    return true;
}

RateLine readExchangeRow(const QString& file, const workbook::Row& row)
{
    RateLine line;
    line.sheetRow = row.number;
    const QVariant expiryCell = at(row.cells, 2);
    // The expiry is read first because the contract name is built from it.
    const auto expiry = cellDate(expiryCell);
    if (!expiry)
        badRow(file, row.number, QStringLiteral("the expiry \"%1\" is not a date").arg(cellText(expiryCell)));
    line.expiry = *expiry;
    line.contractName = futuresName(cellText(at(row.cells, 1)).trimmed(), line.expiry);
    line.rateCell = at(row.cells, 3);
    return line;
}

// The platform: exchange, symbol with DDMONYY, ..., rate in column 11.
bool aceFirstLoad(const QVariantList& cells)
{
    return cellText(at(cells, 0)).left(3).toUpper() == QLatin1String("ACE");
}

bool aceLaterLoad(const QVariantList& cells)
{
    return cellText(at(cells, 0)) == QLatin1String("ACE");
}

RateLine readPlatformRow(const QString& file, const workbook::Row& row)
{
    RateLine line;
    line.sheetRow = row.number;
    // "SILVER05MAR10" gives "05MAR10", which becomes "05MAR2010" for the parse. The text must be
    // longer than seven characters, so a date without a symbol is refused.
    const QString text = cellText(at(row.cells, 1)).trimmed();
    // SILVER05MAR10: the expiry is the last seven characters, of this century.
    const auto expiry = text.size() > 7 ? dates::parse(text.right(7).insert(5, QStringLiteral("20")),
                                                      QStringLiteral("DDMONYYYY"))
                                        : std::nullopt;
    if (!expiry)
        badRow(file, row.number, QStringLiteral("\"%1\" does not end in an expiry (DDMONYY)").arg(text));
    line.expiry = *expiry;
    // The same century goes into the name: "SILVER05MAR" + "20" + "10" becomes
    // "FUTCOMSILVER05MAR2010".
    line.contractName = (QStringLiteral("FUTCOM") + text.left(text.size() - 2) + QStringLiteral("20") + text.right(2))
                            .toUpper();
    line.rateCell = at(row.cells, 11);
    return line;
}

// The rate stored for a new contract: NULL for an empty cell.
QVariant rateToInsert(const QString& file, const RateLine& line)
{
    if (workbook::isEmpty(line.rateCell))
        return {};
    const auto rate = cellNumber(line.rateCell);
    if (!rate)
        badRow(file, line.sheetRow, QStringLiteral("the rate \"%1\" is not a number").arg(cellText(line.rateCell)));
    return *rate;
}

// Every row from these workbooks is a future: strike 0 and option type "FF". The exchange is the
// caller's, not the text in the sheet row.
PriceRow newPrice(const QString& exchange, const RateLine& line, const QVariant& rate)
{
    return PriceRow{exchange, line.contractName, 0.0, QStringLiteral("FF"), rate, line.expiry};
}

// The rows to write: new contracts (inserted at the end) and changes of
// stored ones, one row per contract.
class RateWrites {
public:
    RateWrites(Con3& con, const QDate& date, const QString& exchange)
        : m_con(con)
        , m_date(date)
        , m_exchange(exchange)
    {
    }

    // Needed before isStored() is asked on a later load. On a first load there is nothing to
    // fetch, so the set stays empty. The name alone is enough as key, since date and exchange are
    // fixed for the object.
    void loadStoredNames()
    {
        QSqlQuery q = m_con.exec(
            QStringLiteral("SELECT DISTINCT CONTNAME FROM CODAILYPRICE WHERE WDATE = ? AND EXCHANGE = ?"),
            {m_date, m_exchange});
        while (q.next())
            m_stored.insert(q.value(0).toString());
    }

    bool isStored(const QString& name) const { return m_stored.contains(name); }
    bool isNew(const QString& name) const { return m_newIndex.contains(name); }

    // The caller must have checked that the name is neither stored nor new; a second insert of one
    // name would give it two rows. The index is the size before the push, so the order of the
    // lines matters.
    void insert(const PriceRow& row)
    {
        m_newIndex.insert(row.contractName, m_new.size());
        m_new.push_back(row);
    }

    // A non-zero rate for a contract already listed: futures row, its expiry and rate.
    void raise(const RateLine& line, double rate)
    {
        // A contract still waiting for its insert is changed in memory, because an UPDATE would
        // not find it in the table.
        if (const auto i = m_newIndex.constFind(line.contractName); i != m_newIndex.cend()) {
            PriceRow& row = m_new[std::size_t(*i)];
            row.price = rate;
            row.expiry = line.expiry;
            return;
        }
        m_updates.push_back({line.contractName, line.expiry, rate});
    }

    void write()
    {
        // The update matches on date, name and exchange without looking at strike or option type,
        // and turns what it finds into a futures row. Updates run in sheet order, so the last rate
        // of a repeated contract stays.
        if (!m_updates.empty()) {
            QSqlQuery update = m_con.prepare(
                QStringLiteral("UPDATE CODAILYPRICE SET OPTIONTYPE = 'FF', EXPIRYDATE = ?, CLOSPRICE = ?, "
                               "STRIKEPRICE = 0 WHERE WDATE = ? AND CONTNAME = ? AND EXCHANGE = ?"));
            for (const Update& u : m_updates)
                Con3::execPrepared(update, {u.expiry, u.rate, m_date, u.name, m_exchange});
        }
        insertPrices(m_con, m_date, m_new);
    }

private:
    struct Update {
        QString name;
        QDate expiry;
        double rate;
    };
    Con3& m_con;
    QDate m_date;
    QString m_exchange;
    QSet<QString> m_stored;
    // Positions in m_new, valid because rows are only ever appended there.
    QHash<QString, qsizetype> m_newIndex;
    std::vector<PriceRow> m_new;
    std::vector<Update> m_updates;
};

RateMessages importRates(Con3& con, const QDate& closDate, const QString& file, const QString& exchange,
                         const Layout& layout)
{
    workbook::Sheet sheet;
    try {
        sheet = workbook::readFirstSheet(file);
    } catch (const workbook::WorkbookError& e) {
        return {unreadableWorkbook(e.message())};
    }

    const ColumnFit fit(con, QStringLiteral("CODAILYPRICE"));
    const auto requireFits = [&](const RateLine& line, const PriceRow& row) {
        if (const std::optional<QString> problem = priceRowProblem(fit, row))
            badRow(file, line.sheetRow, *problem);
    };

    Transaction tx(con);
    con.lockExclusive(kPriceTableLock);
    // Asked under the lock: another desk's load is then either fully visible or not yet begun, and
    // two desks cannot both take theirs for the first. Any price of that date and exchange makes
    // this a later load.
    const bool firstLoad = !con.exists(QStringLiteral("SELECT 1 FROM CODAILYPRICE WHERE WDATE = ? AND EXCHANGE = ?"),
                                       {closDate, exchange});
    RateWrites writes(con, closDate, exchange);
    if (!firstLoad)
        writes.loadStoredNames();
    for (const workbook::Row& row : sheet.rows) {
        if (firstLoad ? !layout.takenOnFirstLoad(row.cells) : !layout.takenOnLaterLoad(row.cells))
            continue;
        const QVariant rateCell = at(row.cells, layout.rateColumn);
        if (!firstLoad && !layout.laterTakesEmptyRates && workbook::isEmpty(rateCell))
            continue;
        const RateLine line = layout.read(file, row);
        // A first load can reach the raise below as well, when the sheet names a contract twice;
        // isNew() catches that case.
        if (!writes.isStored(line.contractName) && !writes.isNew(line.contractName)) {
            const PriceRow price = newPrice(exchange, line, rateToInsert(file, line));
            requireFits(line, price);
            writes.insert(price);
            continue;
        }
        // Listed already: only a non-zero rate changes it.
        const double rate = leadingNumber(line.rateCell);
        if (rate != 0) {
            // The trial row is built only for the column check, so a rate too large for the table
            // is refused with its row number before anything is written.
            requireFits(line, newPrice(exchange, line, rate));
            writes.raise(line, rate);
        }
    }
    writes.write();
    tx.commit();
    return {};
}

} // namespace

RateMessage unreadableWorkbook(const QString& reason)
{
    return {QStringLiteral("Error"),
            reason + QStringLiteral("\nThe refresh goes on with the rates already stored.")};
}

RateMessages excelimport(Con3& con, const QDate& closDate, const QString& fileName, const QString& exchange)
{
    // Column 3 holds the rate. A first load picks rows by kind; later loads take any kind but want
    // a filled rate.
    static const Layout layout{3, futuresKind, anyKind, false, readExchangeRow};
    return namingFile(fileName, [&] { return importRates(con, closDate, fileName, exchange, layout); });
}

RateMessages excelimport_TAVRO(Con3& con, const QDate& closDate, const QString& fileName, const QString& exchange)
{
    // Here later loads also take rows with an empty rate, so a contract not yet stored is listed
    // with a NULL price until a rate comes.
    static const Layout layout{11, aceFirstLoad, aceLaterLoad, true, readPlatformRow};
    return namingFile(fileName, [&] { return importRates(con, closDate, fileName, exchange, layout); });
}

} // namespace prices::rates
