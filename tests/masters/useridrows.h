#pragma once
#include "foundation/con3.h"

#include <QSqlQuery>
#include <QStringList>

// Rows of COBRANCHFILE in the order they were stored, each as
// "EXCHANGE|BRANCHCODE|CLIENTID|RECORDTYPE|STATION|PROCLIENT|IDNAME|CTCLID",
// NULL as "-".
inline QStringList userIdRows(Con3& con)
{
    QSqlQuery q = con.exec("SELECT EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT, IDNAME, CTCLID "
                           "FROM COBRANCHFILE ORDER BY ROW_ID");
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 8; ++c)
            cells << (q.value(c).isNull() ? QStringLiteral("-") : q.value(c).toString());
        out << cells.join('|');
    }
    return out;
}
