/*
 * Compares the contracts traded on a day with that day's price rows, first to fill gaps and then
 * to report what is still unpriced. Both comparisons bring empty option types to 'FF' and empty
 * strikes to 0 on each side, so that equal keys meet. The fill counts a row priced 0 as present,
 * while the report does not, so a contract with such a row is left alone by the one and listed by
 * the other.
 */
#include "riskdesk/pricegaps.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "riskdesk/cyclesql.h"
#include "riskdesk/tradesums.h"

using cyclesql::emptyAs;

int FillPriceGaps(Con3& con, const TradeSums& trades)
{
    const QDate day = trades.day();
    // EXCEPT also drops duplicates, so a contract summed in several rows still gets one price row.
    const QString traded = QStringLiteral(
        "SELECT t.CONTNAME, t.EXPIRYDATE, t.EXCHANGE, %1 AS OPTIONTYPE, "
        "COALESCE(t.STRIKEPRICE, 0) AS STRIKEPRICE FROM (%3) t "
        "EXCEPT "
        "SELECT p.CONTNAME, p.EXPIRYDATE, p.EXCHANGE, %2, COALESCE(p.STRIKEPRICE, 0) "
        "FROM CODAILYPRICE p WHERE p.WDATE = ?")
                               .arg(emptyAs("t.OPTIONTYPE", "'FF'"), emptyAs("p.OPTIONTYPE", "'FF'"),
                                    trades.tradedOnDay());
    // The stored price compared as stored: a price kept with an empty option
    // type or strike is no price of 'FF' or 0.
    const QString latest = QStringLiteral(
        "SELECT s.CLOSPRICE FROM CODAILYPRICE s WHERE s.EXCHANGE = m.EXCHANGE AND s.CONTNAME = m.CONTNAME "
        "AND s.OPTIONTYPE = m.OPTIONTYPE AND s.STRIKEPRICE = m.STRIKEPRICE AND s.CLOSPRICE <> 0 AND s.WDATE < ? "
        "ORDER BY s.WDATE DESC, s.CLOSPRICE DESC LIMIT 1");
    Transaction tx(con);
    // The latest price is looked up only for the few contracts without one,
    // yet planned for every traded contract: compiling the statement for
    // that estimate takes longer than running it.
    con.withoutCompilingInTransaction();
    // The outer select exists so that WHERE can test the price found. With 0 stored on the 4th and
    // both 118 and 120 on the 3rd, a contract traded on the 5th gets 120. The expiry is not
    // matched in that lookup. The day is bound three times: as the new WDATE, as the limit of the
    // lookup and in the comparison.
    QSqlQuery q = con.exec(QStringLiteral(
                               "INSERT INTO CODAILYPRICE (WDATE, CONTNAME, EXPIRYDATE, EXCHANGE, OPTIONTYPE, STRIKEPRICE, CLOSPRICE) "
                               "SELECT %1, g.CONTNAME, g.EXPIRYDATE, g.EXCHANGE, g.OPTIONTYPE, g.STRIKEPRICE, g.CLOSPRICE "
                               "FROM (SELECT m.CONTNAME, m.EXPIRYDATE, m.EXCHANGE, m.OPTIONTYPE, m.STRIKEPRICE, (%2) AS CLOSPRICE "
                               "      FROM (%3) m) g "
                               "WHERE g.CLOSPRICE IS NOT NULL")
                               .arg(con.dateParameter(), latest, traded),
                           {day, day, day});
    // Read before finish(), after which the query is inactive and would give -1.
    const int added = q.numRowsAffected();
    q.finish();
    tx.commit();
    return added;
}

// Sums the trades for this call alone; a caller that also wants MissingPrices can collect once and
// pass the same sums to both.
int FillPriceGaps(Con3& con, const QDate& day)
{
    return FillPriceGaps(con, TradeSums::Collect(con, day));
}

QList<MissingPrice> MissingPrices(Con3& con, const TradeSums& trades)
{
    // The expiry is left out here, unlike in the fill: one non-zero price covers the name, strike
    // and option type in every expiry.
    QSqlQuery q = con.exec(QStringLiteral("SELECT t.EXCHANGE, t.CONTNAME, COALESCE(t.STRIKEPRICE, 0), %1 "
                                          "FROM (%3) t "
                                          "EXCEPT "
                                          "SELECT p.EXCHANGE, p.CONTNAME, COALESCE(p.STRIKEPRICE, 0), %2 "
                                          "FROM CODAILYPRICE p WHERE p.WDATE = ? AND p.CLOSPRICE <> 0 "
                                          "ORDER BY 1, 2, 3, 4")
                               .arg(emptyAs("t.OPTIONTYPE", "'FF'"), emptyAs("p.OPTIONTYPE", "'FF'"),
                                    trades.tradedOnDay()),
                           {trades.day()});
    QList<MissingPrice> missing;
    while (q.next())
        missing.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toString()});
    return missing;
}

QList<MissingPrice> MissingPrices(Con3& con, const QDate& day)
{
    return MissingPrices(con, TradeSums::Collect(con, day));
}

// An empty list still yields the heading and the closing line, so the caller has to test for it.
// With 23 missing and 20 allowed, 20 are listed and "... and 3 more" follows.
QString MissingPricesText(const QDate& day, const QList<MissingPrice>& missing, int maxLines)
{
    QStringList lines;
    lines << QStringLiteral("No closing price of %1 for these contracts:").arg(dates::toDmy(day));
    for (int i = 0; i < missing.size() && i < maxLines; ++i) {
        const MissingPrice& m = missing[i];
        QString line = m.exchange + QLatin1Char(' ') + m.contract;
        // 'FF' with strike 0 prints just exchange and name; CE with 4500 adds " CE 4500.00".
        if (m.optionType != QLatin1String("FF") || m.strike != 0)
            line += QStringLiteral(" %1 %2").arg(m.optionType).arg(m.strike, 0, 'f', 2);
        lines << line;
    }
    if (missing.size() > maxLines)
        lines << QStringLiteral("... and %1 more").arg(missing.size() - maxLines);
    lines << QStringLiteral("Their positions are valued at 0 until a price is stored.");
    return lines.join(QLatin1Char('\n'));
}
