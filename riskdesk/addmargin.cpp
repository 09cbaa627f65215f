/*
 * Looks up the margin rates behind one client's positions in a symbol with a single joined query,
 * then turns the expiry column into text in place.
 */
#include "riskdesk/addmargin.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "riskdesk/netposition.h"

#include <QSqlQuery>

GridRows ReadAddMarginDetails(Con3& con, const QString& exchange, const QString& symbol, const QString& client,
                              const QDate& workDate)
{
    // The subquery put in for %1 holds the date parameter and stands before the WHERE clause, so
    // workDate has to come first among the bound values.
    QSqlQuery q = con.exec(
        QStringLiteral("SELECT n.CODE, d.ADDMARGL, d.ADDMARGS, d.CASHMGNLNG, COALESCE(d.CASHMGNSHORT, 0),"
                       " COALESCE(d.DLYMARGIN, 0), COALESCE(d.TENMGN, 0), n.EXPIRYDATE"
                       " FROM (%1) d JOIN NETPOS n"
                       " ON d.EXCHANGE = n.EXCHANGE AND d.SYMBOL = n.SYMBOL AND d.EXPIRYDATE = n.EXPIRYDATE"
                       " WHERE d.SYMBOL = ? AND d.EXCHANGE = ? AND n.CODE = ?")
            .arg(DailyMarginAsOf(con, con.dateParameter())),
        {workDate, symbol, exchange, client});
    GridRows rows = readGridRows(q, 8);
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Values lie row after row, 8 to a row: the expiry of row 2 is at 2 * 8 + 7 = 23. A NULL
        // expiry stays NULL.
        QVariant& expiry = rows.values[std::size_t(r) * 8 + 7];
        if (!expiry.isNull())
            expiry = dates::toDmy(Con3::toDate(expiry));
    }
    return rows;
}
