/*
 * Loads futures closing prices from a workbook, values the day's trades against them, and grades a
 * loss by its share of the ledger balance. The import validates the whole sheet before it touches
 * the database, then replaces the price table in one transaction. The summary finds those prices
 * by exact contract name and day, so both steps must use the same date.
 */
#include "reports/mtmsummary.h"

#include "foundation/con3.h"
#include "foundation/rounding.h"
#include "foundation/workbook/workbook.h"
#include "prices/rates/cellvalues.h"
#include "reports/financialreports.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <vector>

namespace reports {

namespace {

struct PriceRow {
    QString name;
    double close = 0;
    QDate expiry;
};

constexpr int kNameColumn = 1;
constexpr int kCloseColumn = 11;

} // namespace

MtmPriceImport importMtmPrices(Con3& con, const QString& path, const QDate& day)
{
    const workbook::Sheet sheet = workbook::readFirstSheet(path);
    MtmPriceImport result;
    std::vector<PriceRow> rows;
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    for (const workbook::Row& row : sheet.rows) {
        const QVariant nameCell = row.cells.value(kNameColumn);
        QString name = prices::rates::cellText(nameCell);
        // Blanks inside the name go too, since the summary joins on the exact text. A name of
        // blanks alone counts as missing.
        name.remove(blanks);
        if (name.isEmpty()) {
            ++result.withoutContract;
            continue;
        }
        // Other contracts are skipped without being counted, so the two result figures need not
        // add up to the sheet's rows.
        if (!name.startsWith(QLatin1String("FUT")))
            continue;
        auto fault = [&](const QString& field, const QString& problem) {
            return DbError(QStringLiteral("%1, row %2, %3: %4").arg(path).arg(row.number).arg(field, problem));
        };
        PriceRow price{name};
        const QVariant closeCell = row.cells.value(kCloseColumn);
        // A blank price is accepted and stored as 0; only a filled cell that is not a number stops
        // the import.
        if (!workbook::isEmpty(closeCell)) {
            const std::optional<double> close = prices::rates::cellNumber(closeCell);
            if (!close)
                throw fault(QStringLiteral("closing price"),
                            QStringLiteral("\"%1\" is not a number").arg(prices::rates::cellText(closeCell)));
            price.close = rounding::halfAwayFromZero(*close, 4);
        }
        const std::optional<QDate> expiry = prices::rates::expiryOfName(name);
        if (!expiry)
            throw fault(QStringLiteral("contract"), QStringLiteral("\"%1\" does not end with an expiry date").arg(name));
        price.expiry = *expiry;
        rows.push_back(price);
    }

    con.begin();
    try {
        // Clears all dates, so the table holds just the latest import. A sheet without futures
        // leaves it empty.
        con.exec(QStringLiteral("DELETE FROM FODAILYPRICE"));
        QSqlQuery insert = con.prepare(QStringLiteral(
            "INSERT INTO FODAILYPRICE (WDATE, CONTNAME, CLOSPRICE, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE) "
            "VALUES (?, ?, ?, ?, 'FF', 0)"));
        for (const PriceRow& row : rows)
            Con3::execPrepared(insert, {day, row.name, row.close, row.expiry});
        con.commit();
    } catch (...) {
        con.rollback();
        throw;
    }
    result.inserted = int(rows.size());
    return result;
}

GridRows mtmSummary(Con3& con, const QDate& day)
{
    const QString date = con.dateParameter();
    // Ten bought at 100 with a close of 104 give 1040 - 1000 = 40; a contract without a price is
    // valued at 0. The ledger is summed per client and date before the join, so several entries
    // cannot multiply the trades. Its balance is that day's movement alone, and NULL when there
    // was none.
    QSqlQuery query = con.exec(
        QStringLiteral("SELECT t.CLIENTCODE, SUM(t.TRN_QTY * COALESCE(p.CLOSPRICE, 0)) - SUM(t.TRN_QTY * t.TRADEPRICE), "
                       "l.BAL FROM FOTRNMAST t "
                       "LEFT JOIN FODAILYPRICE p ON p.CONTNAME = t.SECURITYNAME AND p.WDATE = %1 "
                       "LEFT JOIN (SELECT PARTY_CD, WDATE, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) AS BAL "
                       "FROM PARTYTRN GROUP BY PARTY_CD, WDATE) l ON l.PARTY_CD = t.CLIENTCODE AND l.WDATE = t.TRADE_DATE "
                       "WHERE t.TRADE_DATE = %1 AND %2 GROUP BY t.CLIENTCODE, l.BAL ORDER BY t.CLIENTCODE")
            .arg(date, notOwnCode(QStringLiteral("t.CLIENTCODE"))),
        {day, day});
    return readGridRows(query, 3);
}

MtmBand mtmBand(double mtm, double balance)
{
    if (mtm >= 0)
        return MtmBand::UpTo60;
    // Tenths compared as whole multiples, so 80 % and 60 % fall exactly.
    const double loss10 = -mtm * 10;
    MtmBand band = MtmBand::UpTo60;
    // The order of the three tests settles the shared limits, as a later match overrides an
    // earlier one. With a balance of 1000, a loss of 900 stays Above80, exactly 800 moves to
    // From60To80, and exactly 600 ends in UpTo60. Any loss against a zero or negative balance is
    // Above80.
    if (loss10 >= 8 * balance)
        band = MtmBand::Above80;
    if (loss10 >= 6 * balance && loss10 <= 8 * balance)
        band = MtmBand::From60To80;
    if (loss10 <= 6 * balance)
        band = MtmBand::UpTo60;
    return band;
}

} // namespace reports
