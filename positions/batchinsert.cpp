#include "positions/batchinsert.h"

#include "foundation/con3.h"

namespace positions {

namespace {
// Both engines take thousands of parameters per statement (SQLite from 3.32
// on: 32,766; PostgreSQL 65,535); a few thousand keeps each statement modest.
constexpr int kParametersPerStatement = 4000;
} // namespace

BatchInsert::BatchInsert(Con3& con, const QString& table, const QStringList& boundColumns, const QList<Fixed>& fixed)
    : m_con(con)
    , m_table(Con3::checkedIdentifier(table))
    , m_columns(boundColumns)
    , m_fixed(fixed)
    , m_rowsPerStatement(qMax(1, kParametersPerStatement / int(qMax<qsizetype>(1, boundColumns.size()))))
{
    for (const QString& c : m_columns)
        Con3::checkedIdentifier(c);
    for (const Fixed& f : m_fixed)
        Con3::checkedIdentifier(f.column);
}

QString BatchInsert::insertText(int rows) const
{
    QStringList names = m_columns;
    QStringList one;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        one << QStringLiteral("?");
    for (const Fixed& f : m_fixed) {
        names << f.column;
        one << f.literal;
    }
    const QString tuple = QLatin1Char('(') + one.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList tuples;
    tuples.reserve(rows);
    for (int r = 0; r < rows; ++r)
        tuples << tuple;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, names.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")));
}

void BatchInsert::add(const QVariantList& values)
{
    Q_ASSERT(values.size() == m_columns.size());
    if (m_pending.isEmpty())
        m_pending.reserve(m_rowsPerStatement * m_columns.size());
    m_pending += values;
    if (m_pending.size() >= m_rowsPerStatement * m_columns.size())
        flush();
}

void BatchInsert::flush()
{
    if (m_pending.isEmpty())
        return;
    const int rows = int(m_pending.size() / qMax<qsizetype>(1, m_columns.size()));
    if (rows == m_rowsPerStatement) {
        if (!m_prepared) {
            m_full = m_con.prepare(insertText(m_rowsPerStatement));
            m_prepared = true;
        }
        Con3::execPrepared(m_full, m_pending);
    } else {
        m_con.exec(insertText(rows), m_pending);
    }
    m_written += rows;
    m_pending.clear();
}

void BatchInsert::finish()
{
    flush();
}

} // namespace positions
