#include "riskdesk/clientslices.h"

#include "foundation/con3.h"

#include <QSqlQuery>
#include <QStringList>

namespace clientslices {

QVariantList bounds(Con3& con, int slices)
{
    QStringList codes;
    QSqlQuery q = con.exec(QStringLiteral("SELECT PAR_CODE FROM PARTYMST WHERE PAR_CODE IS NOT NULL ORDER BY PAR_CODE"));
    while (q.next())
        codes << q.value(0).toString();
    QVariantList cuts;
    if (slices < 2 || codes.size() < slices * 10)
        return cuts;
    for (int i = 1; i < slices; ++i)
        cuts << codes[qsizetype(codes.size() * i / slices)];
    return cuts;
}

QString condition(const QString& column, int i, const QVariantList& bounds, QVariantList& params)
{
    if (i == 0) {
        params << bounds.front();
        return QStringLiteral("(%1 < ? OR %1 IS NULL)").arg(column);
    }
    params << bounds[i - 1];
    if (i == bounds.size())
        return QStringLiteral("%1 >= ?").arg(column);
    params << bounds[i];
    return QStringLiteral("%1 >= ? AND %1 < ?").arg(column);
}

} // namespace clientslices
