#include "riskdesk/cnewprices.h"

#include "daystart/backoffice.h"
#include "foundation/con3.h"

namespace {
const QString kLink = QStringLiteral("cnew");
}

void CopyCnewPrices(Con3& con)
{
    // Made before the transaction: an embedded file is attached outside one.
    daystart::BackOfficeLink link(con, kLink);
    QStringList columns;
    for (const QString& c : con.columnNames(QStringLiteral("CODAILYPRICE")))
        columns << Con3::checkedIdentifier(c);
    const QString list = columns.join(QStringLiteral(", "));
    const QString source = link.table(QStringLiteral("SYSADM"), QStringLiteral("CODAILYPRICE"));

    Transaction tx(con);
    con.truncateTable(QStringLiteral("CODAILYPRICE"));
    if (link.sharesDeskConnection()) {
        con.exec(QStringLiteral("INSERT INTO CODAILYPRICE (%1) SELECT %1 FROM %2").arg(list, source));
    } else {
        // Row by row from the link's own connection; a read that fails
        // halfway rolls the copy back.
        QSqlQuery rows = link.reader().exec(QStringLiteral("SELECT %1 FROM %2").arg(list, source));
        const auto out = con.bulkInsert(QStringLiteral("CODAILYPRICE"), columns);
        QVariantList row;
        while (rows.next()) {
            row.clear();
            for (int i = 0; i < columns.size(); ++i)
                row << rows.value(i);
            out->addRow(row);
        }
        out->finish();
    }
    tx.commit();
}
