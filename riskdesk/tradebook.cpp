#include "riskdesk/tradebook.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QSqlQuery>

GridRows ReadTradeBook(Con3& con, const QString& client, const QString& exchange, const QString& symbol)
{
    // The code compared byte by byte, as the trade table's position index
    // orders it, so that a server finds the client's trades there.
    QString sql = QStringLiteral(
        "SELECT EXCHANGE, TRADENO, TRADE_TIME, ORDERNO, SYMBOL, COALESCE(OPTIONTYPE, 'FF'),"
        " COALESCE(STRIKEPRICE, 0), EXPIRYDATE, TRADESTATUS, TRN_QTY, TRADEPRICE, USERID"
        " FROM COTRNMAST WHERE %1 = ?").arg(con.bytewiseExpr(QStringLiteral("CLIENTCODE")));
    QVariantList params{client};
    if (exchange != QLatin1String(kAllExchanges)) {
        sql += QStringLiteral(" AND EXCHANGE = ?");
        params << exchange;
    }
    if (!symbol.isEmpty()) {
        sql += QStringLiteral(" AND SYMBOL = ?");
        params << symbol;
    }
    QSqlQuery q = con.exec(sql, params);
    GridRows rows = readGridRows(q, 12);
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariant& expiry = rows.values[std::size_t(r) * 12 + 7];
        if (!expiry.isNull())
            expiry = dates::toDmy(Con3::toDate(expiry));
    }
    return rows;
}
