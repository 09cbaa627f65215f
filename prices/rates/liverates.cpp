/*
 * Lists the stored prices of a date with the symbol cut out of each contract name. One SQL
 * expression for the symbol serves the column, the search and the ordering, so the three cannot
 * disagree.
 */
#include "prices/rates/liverates.h"

#include "foundation/con3.h"

namespace prices::rates {

std::vector<LiveRate> liveRates(Con3& con, const QDate& workDate, const QString& search)
{
    // Names too short to hold a symbol have none.
    const QString symbol = QStringLiteral(
        "CASE WHEN length(CONTNAME) > 15 THEN substr(CONTNAME, 7, length(CONTNAME) - 15) END");
    // The 15 is the 6 characters before the symbol plus the 9 after it: FUTCOMGOLD16MAR2010 has
    // 19, so 4 are taken from position 7, giving GOLD.
    QString sql = QStringLiteral("SELECT EXCHANGE, %1, COALESCE(OPTIONTYPE, 'FF'), COALESCE(STRIKEPRICE, 0), "
                                 "EXPIRYDATE, CLOSPRICE FROM CODAILYPRICE WHERE WDATE = ?")
                      .arg(symbol);
    QVariantList params{workDate};
    if (!search.isEmpty()) {
        sql += QStringLiteral(" AND ") + con.likeExpr(symbol, QStringLiteral("?"));
        params << search.toUpper() + QLatin1Char('%');
    }
    // Databases differ in where they sort NULL; the empty text puts names without a symbol first.
    sql += QStringLiteral(" ORDER BY COALESCE(%1, ''), EXCHANGE").arg(symbol);
    QSqlQuery q = con.exec(sql, params);
    std::vector<LiveRate> rates;
    while (q.next()) {
        LiveRate r;
        r.exchange = q.value(0).toString();
        r.symbol = q.value(1).toString();
        r.optionType = q.value(2).toString();
        r.strike = q.value(3).toDouble();
        r.expiry = Con3::toDate(q.value(4));
        r.rate = q.value(5).isNull() ? QVariant() : QVariant(q.value(5).toDouble());
        rates.push_back(std::move(r));
    }
    return rates;
}

} // namespace prices::rates
