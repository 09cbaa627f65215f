/*
 * Replaces one exchange's rows in DLYMGN with those of a margin file. importDailyMargins reads the
 * file, drops repeated contracts and has fitToColumns check the texts and round the rates, all
 * before its transaction starts. Inside the transaction the old rows are deleted, insertRows loads
 * the new ones in bulk, and for NCDEX copyNcdexExposure updates COMTMPER. That last step has to
 * follow the insert, since it reads its percentages back from DLYMGN.
 */
#include "margin/dailymargin/dailymarginimport.h"

#include "foundation/con3.h"
#include "foundation/columnfit.h"
#include "margin/dailymargin/fileline.h"

namespace dailymargin {

namespace {

const QString kTable = QStringLiteral("DLYMGN");
const QString kPercentTable = QStringLiteral("COMTMPER");

// insertRows passes its values by position in exactly this order, so a column added or moved here
// must be changed there too.
const QStringList kColumns{
    "MDATE",      "INSTRUMENT_TYPE", "SYMBOL",   "EXPIRYDATE", "INITMARGIN", "EXPMARGIN",
    "PREEXP",     "TOTMARGIN",       "ADDMARGL", "ADDMARGS",   "CASHMGNLNG", "CASHMGNSHORT",
    "EXCHANGE",   "DLYMARGIN",       "TENMGN",   "ELM_LONG",   "ELM_SHORT",
};

bool isWorkbook(DailyMarginLayout layout)
{
    return layout == DailyMarginLayout::McxWorkbook || layout == DailyMarginLayout::NcdexWorkbook;
}

// The rates of a row by column, in the order of kColumns from INITMARGIN on.
struct Rate {
    const char* column;
    std::optional<double> DailyMarginRow::*value;
};

// Each name is used to look up the column's limits, so the order here does not affect the insert.
// A rate missing from this table would be stored unchecked and unrounded.
const Rate kRates[] = {
    {"INITMARGIN", &DailyMarginRow::initMargin}, {"EXPMARGIN", &DailyMarginRow::expMargin},
    {"PREEXP", &DailyMarginRow::preExpiry},      {"TOTMARGIN", &DailyMarginRow::totalMargin},
    {"ADDMARGL", &DailyMarginRow::addLong},      {"ADDMARGS", &DailyMarginRow::addShort},
    {"CASHMGNLNG", &DailyMarginRow::cashLong},   {"CASHMGNSHORT", &DailyMarginRow::cashShort},
    {"DLYMARGIN", &DailyMarginRow::dailyMargin}, {"TENMGN", &DailyMarginRow::tenderMargin},
    {"ELM_LONG", &DailyMarginRow::elmLong},      {"ELM_SHORT", &DailyMarginRow::elmShort},
};

// Every value must fit its column on both engines; rates are rounded to
// the column's decimals as the server would round them.
void fitToColumns(Con3& con, const QString& path, DailyMarginLayout layout, std::vector<DailyMarginRow>& rows)
{
    const ColumnFit fit(con, kTable);
    // Only NCDEX symbols are copied on into COMTMPER, so that table's limits are loaded, and its
    // existence required, for NCDEX alone.
    const std::optional<ColumnFit> percents =
        exchangeOf(layout) == QLatin1String("NCDEX") ? std::optional<ColumnFit>(ColumnFit(con, kPercentTable))
                                                     : std::nullopt;
    auto fail = [&](const DailyMarginRow& r, const QString& what) {
        // source counts sheet rows for a workbook and file lines for a comma file, so the message
        // has to name the matching one.
        if (isWorkbook(layout))
            throw DbError(QStringLiteral("%1, row %2: %3").arg(path).arg(r.source).arg(what));
        badLine(path, r.source, what);
    };
    for (DailyMarginRow& r : rows) {
        if (const auto misfit = fit.textMisfit("INSTRUMENT_TYPE", r.instrumentType))
            fail(r, misfit->heldText());
        if (const auto misfit = fit.textMisfit("SYMBOL", r.symbol))
            fail(r, misfit->heldText());
        if (percents) {
            if (const auto misfit = percents->textMisfit("INSTRUMENT", r.symbol))
                fail(r, misfit->heldText());
        }
        for (const Rate& rate : kRates) {
            std::optional<double>& v = r.*rate.value;
            // An empty rate has nothing to check and must stay empty, so that it is written as
            // NULL.
            if (!v)
                continue;
            if (const auto misfit = fit.numberMisfit(rate.column, *v))
                fail(r, misfit->heldText());
            v = fit.rounded(rate.column, *v);
        }
    }
}

QVariant orNull(const std::optional<double>& v)
{
    // The second form is a null variant that still carries the type double, so an empty rate is
    // kept apart from a rate of 0.
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

void insertRows(Con3& con, const std::vector<DailyMarginRow>& rows)
{
    const std::unique_ptr<BulkInserter> out = con.bulkInsert(kTable, kColumns);
    for (const DailyMarginRow& r : rows) {
        out->addRow({r.marginDate, r.instrumentType, r.symbol, r.expiry, orNull(r.initMargin), orNull(r.expMargin),
                     orNull(r.preExpiry), orNull(r.totalMargin), orNull(r.addLong), orNull(r.addShort),
                     orNull(r.cashLong), orNull(r.cashShort), r.exchange, orNull(r.dailyMargin),
                     orNull(r.tenderMargin), orNull(r.elmLong), orNull(r.elmShort)});
    }
    out->finish();
}

// The NCDEX exposure percentages of the latest margin date reach the NCDEX
// exposure margin through COMTMPER, by symbol, onto the rows of NCDEX and
// those without an exchange only: the MCX rows of the same symbol (from the
// MCX percentage file) are the MCX exposure's and keep their percentages.
// Where a symbol's expiries carry different percentages, the largest is
// kept; an empty percentage changes nothing.
void copyNcdexExposure(Con3& con)
{
    // The exchange's old rows are already gone, so this is the latest date in the file just
    // loaded. Without NCDEX rows MAX gives NULL, and there is nothing to copy.
    const QDate latest = Con3::toDate(con.scalar(
        QStringLiteral("SELECT MAX(MDATE) FROM DLYMGN WHERE EXCHANGE = 'NCDEX'")));
    if (!latest.isValid())
        return;
    con.lockExclusive(kPercentTable);
    const QString latestRows = QStringLiteral(
        "FROM DLYMGN d WHERE d.EXCHANGE = 'NCDEX' AND d.MDATE = %1 AND d.EXPMARGIN IS NOT NULL")
                                   .arg(con.dateParameter());
    // The parentheses hold the alternatives together when this text is joined to other conditions
    // with AND.
    const QString ncdexRow = QStringLiteral("(%1.EXCHANGE IS NULL OR %1.EXCHANGE = '' OR %1.EXCHANGE = 'NCDEX')");
    // Adds the symbols that have no row of NCDEX or without an exchange yet. An MCX row of the
    // same symbol does not count as one, so the symbol still gets its own row. The date parameter
    // occurs once here, so latest is bound once.
    con.exec(QStringLiteral("INSERT INTO COMTMPER (INSTRUMENT, MTMVALPER) SELECT d.SYMBOL, MAX(d.EXPMARGIN) %1 "
                            "AND NOT EXISTS (SELECT 1 FROM COMTMPER c WHERE c.INSTRUMENT = d.SYMBOL AND %2) "
                            "GROUP BY d.SYMBOL")
                 .arg(latestRows, ncdexRow.arg(QStringLiteral("c"))),
             {latest});
    // Without the EXISTS test, a symbol absent from the latest rows would get NULL from the
    // subquery and lose its percentage. For expiries at 4 and 5.5 the symbol gets 5.5. latestRows
    // is used twice, so latest is bound twice.
    con.exec(QStringLiteral("UPDATE COMTMPER SET MTMVALPER = (SELECT MAX(d.EXPMARGIN) %1 "
                            "AND d.SYMBOL = COMTMPER.INSTRUMENT) "
                            "WHERE %2 AND EXISTS (SELECT 1 %1 AND d.SYMBOL = COMTMPER.INSTRUMENT)")
                 .arg(latestRows, ncdexRow.arg(QStringLiteral("COMTMPER"))),
             {latest, latest});
}

} // namespace

DailyMarginResult importDailyMargins(Con3& con, const QString& path, DailyMarginLayout layout,
                                     const DailyMarginOptions& options, const Progress& progress)
{
    std::vector<DailyMarginRow> rows = readDailyMarginFile(path, layout, options);
    DailyMarginResult result;
    // Repeats go before the column check, so a misfit in a line that a later one replaces does not
    // stop the import.
    result.replaced = keepLastOfEachContract(rows);
    fitToColumns(con, path, layout, rows);

    const QString exchange = exchangeOf(layout);
    Transaction tx(con);
    con.lockExclusive(kTable);
    // Deletes by exchange and not by date, so the exchange's rows of earlier margin dates go too.
    con.exec(QStringLiteral("DELETE FROM DLYMGN WHERE EXCHANGE = ?"), {exchange});
    insertRows(con, rows);
    if (exchange == QLatin1String("NCDEX"))
        copyNcdexExposure(con);
    tx.commit();
    result.stored = qint64(rows.size());
    // Called once, after the commit, so the count stands for rows that are already stored.
    if (progress)
        progress(result.stored);
    return result;
}

// COMTMPER is left alone, so percentages copied there by an earlier import stay.
void deleteAllDailyMargins(Con3& con)
{
    Transaction tx(con);
    con.lockExclusive(kTable);
    con.exec(QStringLiteral("DELETE FROM DLYMGN"));
    tx.commit();
}

} // namespace dailymargin
