/*
 * Loads the live-rate sheet into CODAILYPRICE for one date and keeps, between refreshes, the
 * attached path and the texts already reported. excelimport_MCXNEW runs importLiveRates, which
 * first reads the sheet and then, in one transaction under the price table lock, sorts its MCX and
 * NCDEX rows into new contracts, raises of stored ones and skipped rows before writing them.
 * closeTheDay ends that transaction because the new rows come without an expiry and get it there
 * from their names. The skipped texts pass through firstReports after the commit, which leaves out
 * those told before.
 */
#include "prices/rates/liveworkbook.h"

#include "foundation/columnfit.h"
#include "foundation/con3.h"
#include "foundation/workbook/workbook.h"
#include "prices/contractname.h"
#include "prices/pricelookup.h"
#include "prices/pricewrites.h"
#include "prices/writelocks.h"
#include "prices/rates/cellvalues.h"
#include "prices/rates/rateworkbooks.h"

#include <QFileInfo>
#include <QHash>

namespace prices::rates {

namespace {

// A row may hold fewer cells than the column asked for; the missing ones read as null, so callers
// need no length check of their own.
QVariant at(const QVariantList& cells, int column)
{
    return column < cells.size() ? cells[column] : QVariant();
}

void step(const StepHook& onStep, const char* number)
{
    if (onStep)
        onStep(QString::fromLatin1(number));
}

[[noreturn]] void badCell(const QString& file, int sheetRow, const QString& what, const QVariant& cell)
{
    throw DbError(QStringLiteral("Live-rate workbook %1, row %2: the %3 \"%4\" is not a number")
                      .arg(file)
                      .arg(sheetRow)
                      .arg(what, cellText(cell)));
}

struct LiveRow {
    PriceRow price;
    double chosen = 0;
};

// Re-derives the expiry of the date's prices from their names and removes
// those left without one; names that end in no date are kept as they are
// and returned.
QStringList closeTheDay(Con3& con, const QDate& closDate)
{
    // Names are collected while the query is read and written afterwards, so the updates do not
    // touch rows still being fetched.
    QStringList unreadable;
    std::vector<std::pair<QString, QDate>> changes;
    QSqlQuery q = con.exec(
        QStringLiteral("SELECT DISTINCT CONTNAME, EXPIRYDATE FROM CODAILYPRICE WHERE WDATE = ? AND CONTNAME IS NOT NULL"),
        {closDate});
    // The query gives one row per name and stored expiry, so a name stored with two expiries comes
    // twice. The update goes by name and covers both, hence one entry per name is enough.
    QHash<QString, bool> seen;
    while (q.next()) {
        const QString name = q.value(0).toString();
        const auto expiry = expiryOfName(name);
        if (!expiry) {
            if (!seen.contains(name))
                unreadable << name;
            seen.insert(name, true);
            continue;
        }
        // Only names with at least one differing expiry are updated; a day already in order causes
        // no writes here.
        if (Con3::toDate(q.value(1)) != *expiry && !seen.contains(name)) {
            changes.emplace_back(name, *expiry);
            seen.insert(name, true);
        }
    }
    if (!changes.empty()) {
        QSqlQuery update = con.prepare(
            QStringLiteral("UPDATE CODAILYPRICE SET EXPIRYDATE = ? WHERE WDATE = ? AND CONTNAME = ?"));
        for (const auto& [name, expiry] : changes)
            Con3::execPrepared(update, {expiry, closDate, name});
    }
    // The unreadable names are spared from the delete, one placeholder each: three names give "NOT
    // IN (?, ?, ?)". The null test is needed because NOT IN yields no truth value for a null
    // CONTNAME, and such rows would otherwise escape the delete.
    QString keep;
    // The parameters follow the placeholders: the date first, then the names in list order.
    QVariantList params{closDate};
    if (!unreadable.isEmpty()) {
        keep = QStringLiteral(" AND (CONTNAME IS NULL OR CONTNAME NOT IN (%1))")
                   .arg(QStringList(QList<QString>(unreadable.size(), QStringLiteral("?"))).join(", "));
        for (const QString& name : unreadable)
            params << name;
    }
    con.exec(QStringLiteral("DELETE FROM CODAILYPRICE WHERE WDATE = ? AND EXPIRYDATE IS NULL") + keep, params);
    return unreadable;
}

} // namespace

QString LiveRateWorkbook::InitRateExcel(const QString& path)
{
    // The old path is dropped before the new one is tried, so a failed attach leaves nothing
    // attached even if an earlier one had succeeded. The reported texts are kept across attaches.
    m_path.clear();
    try {
        // Listing the sheets serves only as a test that the file can be read; the result is not
        // used.
        workbook::listSheets(path);
    } catch (const workbook::WorkbookError& e) {
        return e.message();
    }
    m_path = QFileInfo(path).absoluteFilePath();
    return {};
}

QStringList LiveRateWorkbook::firstReports(const QStringList& texts)
{
    QStringList fresh;
    for (const QString& t : texts) {
        // Each text is marked as it is met, so a text that occurs twice in one call comes back
        // once, in the order of first appearance.
        if (!m_reported.contains(t)) {
            m_reported.insert(t);
            fresh << t;
        }
    }
    return fresh;
}

QString liveContractName(const QString& contractText, const QString& optionType, const QString& strikeText)
{
    QString name = contractText;
    name.remove(QLatin1Char(' '));
    if (name.startsWith(QLatin1String("FUTCOM")) || name.startsWith(QLatin1String("FUTIDX")))
        return name;
    // With option type "CE" and strike "1200", 2 + 4 + 3 = 9 characters go, so a blank-free text
    // of 25 keeps its first 16. A text no longer than the cut becomes empty.
    name.chop(optionType.size() + strikeText.size() + 3);
    return name;
}

QVariant chosenPriceCell(const QVariantList& cells)
{
    // Columns count from 0. With 4 holding 100 and 12 empty the result is 100; once 12 is filled
    // too, column 11 decides, or 17 if 11 is empty, and 4 and 6 no longer matter.
    auto filled = [&](int c) { return !workbook::isEmpty(at(cells, c)); };
    auto either = [&](int first, int second) { return filled(first) ? at(cells, first) : at(cells, second); };
    if (!filled(4) && !filled(6))
        return either(11, 17);
    if (!filled(12))
        return either(4, 6);
    return either(11, 17);
}

namespace {

RateMessages importLiveRates(Con3& con, const QDate& closDate, const QString& fileName, const QString& /*exchange*/,
                             LiveRateWorkbook& workbookState, const StepHook& onStep)
{
    step(onStep, "3.1");
    workbook::Sheet sheet;
    try {
        step(onStep, "3.2");
        sheet = workbook::readFirstSheet(fileName);
    } catch (const workbook::WorkbookError& e) {
        return {unreadableWorkbook(e.message())};
    }
    step(onStep, "3.3");

    const ColumnFit fit(con, QStringLiteral("CODAILYPRICE"));

    // The file has been read by now, so an unreadable workbook returns before any lock is taken.
    // The stored identities are fetched after the lock, so another reader taking the same lock
    // cannot add a price between this look and the writes below.
    Transaction tx(con);
    con.lockExclusive(kPriceTableLock);

    // The date's stored prices by identity.
    QSet<PriceIdentity> stored;
    {
        QSqlQuery q = con.exec(
            QStringLiteral("SELECT EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE FROM CODAILYPRICE WHERE WDATE = ?"),
            {closDate});
        while (q.next())
            stored.insert(priceIdentity(q.value(0).toString(), q.value(1).toString(), q.value(2), q.value(3).toString()));
    }

    std::vector<PriceRow> inserts;
    // Maps an identity to its position in `inserts`, so that a contract repeated in the sheet
    // changes its pending row and does not become a second one. Positions stay valid while the
    // vector grows.
    QHash<PriceIdentity, std::size_t> inserted;
    std::vector<PriceRow> raises;
    std::vector<std::pair<int, QString>> skipped; // sheet row, contract text
    for (const workbook::Row& row : sheet.rows) {
        const QString exchange = cellText(at(row.cells, 0));
        // The comparison is exact, and rows of other exchanges, headings included, are passed over
        // without a report. The `exchange` argument plays no part in the choice.
        if (exchange != QLatin1String("MCX") && exchange != QLatin1String("NCDEX"))
            continue;
        step(onStep, "3.4");
        const QVariant priceCell = chosenPriceCell(row.cells);
        // An empty price cell counts as 0, which lists a new contract but leaves a stored price
        // alone.
        double price = 0;
        if (!workbook::isEmpty(priceCell)) {
            const auto p = cellNumber(priceCell);
            if (!p)
                badCell(fileName, row.number, QStringLiteral("price"), priceCell);
            price = *p;
        }
        const QVariant strikeCell = at(row.cells, 8);
        double strike = 0;
        if (!workbook::isEmpty(strikeCell)) {
            const auto s = cellNumber(strikeCell);
            if (!s)
                badCell(fileName, row.number, QStringLiteral("strike"), strikeCell);
            strike = *s;
        }
        // These defaults also count in the name's cut: with both cells empty, "FF" and "0" make it
        // 2 + 1 + 3 = 6 characters for a name that is not kept whole.
        const QString optionType =
            workbook::isEmpty(at(row.cells, 9)) ? QStringLiteral("FF") : cellText(at(row.cells, 9));
        // The strike is taken as the cell's text here, not as the parsed number, because
        // liveContractName cuts by the length of what is written.
        const QString strikeText = workbook::isEmpty(strikeCell) ? QStringLiteral("0") : cellText(strikeCell);
        const QString text = cellText(at(row.cells, 1));
        const QString name = liveContractName(text, optionType, strikeText);
        // A name without an expiry does not stop the read; the row is noted with its number and
        // told at the end.
        if (!expiryOfName(name)) {
            skipped.emplace_back(row.number, text);
            continue;
        }

        PriceRow price_{exchange, name, strike, optionType, price, QDate()};
        if (const std::optional<QString> problem = priceRowProblem(fit, price_))
            throw DbError(QStringLiteral("Live-rate workbook %1, row %2: %3").arg(fileName).arg(row.number).arg(*problem));
        const PriceIdentity identity = priceIdentity(exchange, name, strike, optionType);
        // Pending rows are looked up before stored ones. A contract new to the table with prices 0
        // and then 105 is inserted once at 105; with 105 and then 0 it stays at 105.
        if (const auto i = inserted.constFind(identity); i != inserted.cend()) {
            step(onStep, "3.5");
            if (price != 0)
                inserts[*i].price = price;
        } else if (stored.contains(identity)) {
            step(onStep, "3.5");
            if (price != 0)
                raises.push_back(price_);
        } else {
            step(onStep, "3.6");
            // The position is the size before the push, so these two lines must keep their order.
            inserted.insert(identity, inserts.size());
            inserts.push_back(price_);
        }
    }

    step(onStep, "3.5");
    if (!raises.empty()) {
        // A future's price is found without its option type, so it is
        // raised whatever option type the stored row carries.
        QSqlQuery update = con.prepare(QStringLiteral(
            "UPDATE CODAILYPRICE SET CLOSPRICE = ? WHERE WDATE = ? AND EXCHANGE = ? AND CONTNAME = ? "
            "AND COALESCE(STRIKEPRICE, 0) = ? AND (? = 1 OR OPTIONTYPE = ?)"));
        // Raises run in sheet order, so the last non-zero price wins when a stored contract occurs
        // twice.
        for (const PriceRow& r : raises)
            Con3::execPrepared(update, {r.price, closDate, r.exchange, r.contractName, r.strike,
                                        isFuturesName(r.contractName) ? 1 : 0, r.optionType});
    }
    step(onStep, "3.6");
    insertPrices(con, closDate, inserts);
    step(onStep, "3.7");
    // Must follow the insert, or the new rows would miss their expiry.
    const QStringList unreadableNames = closeTheDay(con, closDate);
    tx.commit();

    RateMessages messages;
    QStringList texts;
    for (const auto& s : skipped)
        texts << s.second;
    // Marking texts as reported waits until the commit: had the read thrown earlier, they would
    // still count as unreported at the next refresh.
    const QStringList fresh = workbookState.firstReports(texts);
    QStringList newRows;
    // Filtering by text keeps all rows that share a fresh one: if rows 5 and 9 carry the same
    // text, both are listed.
    for (const auto& [number, text] : skipped)
        if (fresh.contains(text))
            newRows << QStringLiteral("row %1: %2").arg(number).arg(text);
    if (!newRows.isEmpty())
        messages.push_back({QStringLiteral("Information"),
                            QStringLiteral("These rows of the live-rate workbook %1 were skipped: their contract "
                                           "text does not end in an expiry date (DDMONYYYY).\n%2")
                                .arg(fileName, newRows.join('\n'))});
    // Names and contract texts share one memory, so a name equal to a text already told is not
    // told again.
    const QStringList newNames = workbookState.firstReports(unreadableNames);
    if (!newNames.isEmpty())
        messages.push_back({QStringLiteral("Information"),
                            QStringLiteral("These prices of %1 keep their expiry as stored: their contract name "
                                           "does not end in a date (DDMONYYYY).\n%2")
                                .arg(closDate.toString(QStringLiteral("dd-MM-yyyy")), newNames.join('\n'))});
    return messages;
}

} // namespace

RateMessages excelimport_MCXNEW(Con3& con, const QDate& closDate, const QString& fileName, const QString& exchange,
                                LiveRateWorkbook& workbookState, const StepHook& onStep)
{
    return namingFile(fileName,
                      [&] { return importLiveRates(con, closDate, fileName, exchange, workbookState, onStep); });
}

} // namespace prices::rates
