/*
 * Reads one client's rows from NETPOS and SYMBOLMARGIN into grids laid out row by row. Margins go
 * out as the query gives them, whereas positions are rebuilt cell by cell, since the quantities
 * need converting to contracts and some columns depend on the exchange or the edition.
 */
#include "riskdesk/drilldown.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QSqlQuery>

namespace {

constexpr int kPositionColumns = 15;

// A quantity in units as contracts; NULL stays NULL.
QVariant contracts(const QVariant& units, double contractSize)
{
    // 500 units at a contract size of 100 are 5 contracts. The size must not be 0, which the
    // position query sees to.
    return units.isNull() ? QVariant() : QVariant(units.toDouble() / contractSize);
}

QVariant difference(const QVariant& a, const QVariant& b)
{
    return a.isNull() || b.isNull() ? QVariant() : QVariant(a.toDouble() - b.toDouble());
}

} // namespace

GridRows ReadClientPositions(Con3& con, const QString& client, const Edition& edition)
{
    // A contract size of 0 is as good as none: divide by 1 rather than fail.
    QSqlQuery q = con.exec(
        "SELECT EXCHANGE, SYMBOL, EXPIRYDATE, BFQTY, PURQTY, SALEQTY, MKTLOT, NET_QTY, CLOSE_RATE, MTM,"
        " COALESCE(NULLIF(LOTSIZE, 0), 1), AVGRATE, SAMEDAY_PL, OPTIONTYPE, STRIKEPRICE"
        " FROM NETPOS WHERE CODE = ? ORDER BY EXCHANGE, SYMBOL, EXPIRYDATE",
        {client});
    // These editions show bought less sold in the bought column and repeat the two separate
    // figures further right.
    const bool dayNet = edition.dov || edition.ydk;
    GridRows rows;
    rows.columns = kPositionColumns;
    while (q.next()) {
        const QString exchange = q.value(0).toString();
        // For these two exchanges BFQTY and MKTLOT go out undivided as brought forward and net;
        // the others divide BFQTY and NET_QTY by the size. Bought and sold are divided for all.
        const bool inContracts = exchange == QLatin1String("MCX") || exchange == QLatin1String("TAVRO");
        const double size = q.value(10).toDouble();
        const QDate expiry = Con3::toDate(q.value(2));
        const QVariant bought = contracts(q.value(4), size);
        const QVariant sold = contracts(q.value(5), size);
        // The order here is the grid's column order. With 5 contracts bought and 2 sold, a dayNet
        // row shows 3 and 2, then 5 and 2 after the average rate; other editions show 5 and 2 and
        // leave the later pair empty.
        const QVariant row[kPositionColumns] = {
            q.value(0),
            q.value(1),
            expiry.isValid() ? QVariant(dates::toDmy(expiry)) : QVariant(),
            q.value(13),
            q.value(14),
            inContracts ? q.value(3) : contracts(q.value(3), size),
            dayNet ? difference(bought, sold) : bought,
            sold,
            inContracts ? q.value(6) : contracts(q.value(7), size),
            q.value(8),
            q.value(9),
            q.value(11),
            dayNet ? bought : QVariant(),
            dayNet ? sold : QVariant(),
            q.value(12),
        };
        rows.values.insert(rows.values.end(), std::begin(row), std::end(row));
    }
    return rows;
}

GridRows ReadClientMargins(Con3& con, const QString& client)
{
    // A NULL SPAN or MTMVALUE makes the total NULL, while a NULL benefit or additional margin
    // counts as 0.
    QSqlQuery q = con.exec("SELECT EXCHANGE, SYMBOL, SPAN - COALESCE(SPAN_BEN, 0), MTMVALUE,"
                           " COALESCE(ADDMARGIN, 0),"
                           " SPAN + MTMVALUE + COALESCE(ADDMARGIN, 0) - COALESCE(SPAN_BEN, 0)"
                           " FROM SYMBOLMARGIN WHERE CLIENTCD = ?",
                           {client});
    return readGridRows(q, 6);
}
