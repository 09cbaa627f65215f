/*
 * Splits the rows into statements as full as the parameter cap permits and runs them in row order.
 * The full-size statement is prepared once and reused with fresh values, while a shorter remainder
 * gets a statement of its own.
 */
#include "margin/batchinsert.h"

#include "foundation/con3.h"

#include <QSqlQuery>
#include <algorithm>

namespace margin {
namespace {

// Below the 999 parameters older SQLite builds allow in one statement.
constexpr int kMaxParameters = 990;

QString insertSql(const QString& table, const QStringList& columns, int rows)
{
    QStringList marks(columns.size(), QStringLiteral("?"));
    const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    QStringList all(rows, one);
    QStringList names;
    // Names cannot be bound as parameters, so they go through checkedIdentifier before entering
    // the SQL text.
    for (const QString& c : columns)
        names << Con3::checkedIdentifier(c);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(Con3::checkedIdentifier(table), names.join(QStringLiteral(", ")), all.join(QLatin1Char(',')));
}

} // namespace

void insertRows(Con3& con, const QString& table, const QStringList& columns, qint64 rowCount,
                const std::function<void(qint64 row, QVariantList& values)>& fill)
{
    if (rowCount <= 0 || columns.isEmpty())
        return;
    // Seven columns give 990 / 7 = 141 rows, so 300 rows go as 141, 141 and 18. Above 990 columns
    // the quotient is 0, and the floor of 1 keeps the loop advancing.
    const int perStatement = std::max<int>(1, kMaxParameters / static_cast<int>(columns.size()));
    QSqlQuery full;
    bool prepared = false;
    QVariantList values;
    values.reserve(perStatement * columns.size());
    for (qint64 first = 0; first < rowCount; first += perStatement) {
        const int rows = static_cast<int>(std::min<qint64>(perStatement, rowCount - first));
        values.clear();
        // Values are matched to the marks by position, so `fill` must append exactly one per
        // column.
        for (int i = 0; i < rows; ++i)
            fill(first + i, values);
        if (rows == perStatement) {
            if (!prepared) {
                full = con.prepare(insertSql(table, columns, perStatement));
                prepared = true;
            }
            Con3::execPrepared(full, values);
        } else {
            QSqlQuery tail = con.prepare(insertSql(table, columns, rows));
            Con3::execPrepared(tail, values);
        }
    }
}

} // namespace margin
