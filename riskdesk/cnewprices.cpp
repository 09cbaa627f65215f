#include "riskdesk/cnewprices.h"

#include "foundation/con3.h"

void CopyCnewPrices(Con3& con)
{
    QStringList columns;
    for (const QString& c : con.columnNames(QStringLiteral("CODAILYPRICE")))
        columns << Con3::checkedIdentifier(c);
    const QString list = columns.join(QStringLiteral(", "));
    Transaction tx(con);
    con.truncateTable(QStringLiteral("CODAILYPRICE"));
    con.exec(QStringLiteral("INSERT INTO CODAILYPRICE (%1) SELECT %1 FROM %2CODAILYPRICE")
                 .arg(list, con.linkPrefix(QStringLiteral("cnew"))));
    tx.commit();
}
