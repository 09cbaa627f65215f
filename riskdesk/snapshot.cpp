/*
 * Rebuilds the saved margin table from the column list SYMBOLMARGIN has at that moment, so a
 * column added there carries over without a change here.
 */
#include "riskdesk/snapshot.h"

#include "foundation/con3.h"

void SaveSameDayMargin(Con3& con)
{
    QStringList columns;
    for (const QString& c : con.columnNames(QStringLiteral("SYMBOLMARGIN")))
        columns << Con3::checkedIdentifier(c);
    if (columns.isEmpty())
        throw DbError(QStringLiteral("Table SYMBOLMARGIN does not exist"));
    // The one list serves both the insert and the select, so each value lands under its own column
    // name.
    const QString list = columns.join(QStringLiteral(", "));
    Transaction tx(con);
    // Two desks saving at once take turns.
    con.lockExclusive(QStringLiteral("SYMBOLMARGIN_PREV"));
    con.exec(QStringLiteral("DROP TABLE IF EXISTS SYMBOLMARGIN_PREV"));
    con.createEmptyCopy(QStringLiteral("SYMBOLMARGIN"), QStringLiteral("SYMBOLMARGIN_PREV"));
    con.exec(QStringLiteral("INSERT INTO SYMBOLMARGIN_PREV (%1) SELECT %1 FROM SYMBOLMARGIN").arg(list));
    tx.commit();
}
