/*
 * Keeps the list of alert dates in EXPALERT and matches it against the expiry dates of the trades
 * in COTRNMAST. The yes-or-no check stops at the first match, while the trade list returns every
 * matching row. Saving replaces the whole list, so an empty one turns the alert off.
 */
#include "riskdesk/expiryalert.h"

#include "foundation/con3.h"
#include "foundation/dates.h"

#include <QSqlQuery>

bool ExpiryAlertRaised(Con3& con)
{
    // From the alert dates, which are few or none, to the trades: a scan of
    // the trades for no date at all costs a server the whole table.
    return con.exists("SELECT 1 FROM EXPALERT a WHERE EXISTS "
                      "(SELECT 1 FROM COTRNMAST t WHERE t.EXPIRYDATE = a.EXPIRYDATE) LIMIT 1");
}

QStringList ReadAlertDates(Con3& con)
{
    QStringList dates;
    QSqlQuery q = con.exec("SELECT EXPIRYDATE FROM EXPALERT");
    while (q.next()) {
        const QDate d = Con3::toDate(q.value(0));
        // A value that does not parse as a date is listed as its stored text.
        dates << (d.isValid() ? dates::toDmy(d) : q.value(0).toString());
    }
    return dates;
}

GridRows ReadAlertTrades(Con3& con)
{
    QSqlQuery q = con.exec("SELECT TRADENO, CLIENTCODE, SYMBOL, EXPIRYDATE, TRN_QTY, TRADEPRICE, USERID "
                           "FROM COTRNMAST WHERE EXPIRYDATE IN (SELECT EXPIRYDATE FROM EXPALERT)");
    GridRows rows = readGridRows(q, 7);
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Values lie row after row, seven to a row with expiry fourth: row 2 has it at index 17.
        QVariant& expiry = rows.values[std::size_t(r) * 7 + 3];
        if (!expiry.isNull())
            expiry = dates::toDmy(Con3::toDate(expiry));
    }
    return rows;
}

void SaveAlertDates(Con3& con, const QList<QDate>& dates)
{
    // The delete and the inserts commit together, so the old dates are not given up before the new
    // ones are in.
    Transaction t(con);
    con.lockExclusive(QStringLiteral("EXPALERT"));
    con.exec("DELETE FROM EXPALERT");
    QSqlQuery insert = con.prepare(QStringLiteral("INSERT INTO EXPALERT (EXPIRYDATE) VALUES (%1)")
                                       .arg(con.dateParameter()));
    for (const QDate& d : dates)
        Con3::execPrepared(insert, {d});
    t.commit();
}
