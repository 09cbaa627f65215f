#include "prices/tablerows.h"

#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"

#include <QRegularExpression>
#include <cmath>

namespace prices {

ColumnLimits::ColumnLimits(Con3& con, const QString& table, const QStringList& columns)
{
    static const QRegularExpression text(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
    static const QRegularExpression number(QStringLiteral("^NUMERIC\\((\\d+)(?:,(\\d+))?\\)$"));
    const QList<schema::ColumnLayout> layout = schema::readTableLayout(con, table);
    for (const QString& column : columns) {
        Limit limit{column};
        for (const schema::ColumnLayout& c : layout) {
            if (c.name != column.toUpper())
                continue;
            if (const auto m = text.match(c.type); m.hasMatch())
                limit.textLength = m.captured(1).toInt();
            else if (const auto n = number.match(c.type); n.hasMatch())
                limit.numberBelow = std::pow(10.0, n.captured(1).toInt() - n.captured(2).toInt());
        }
        m_limits.append(limit);
    }
}

std::optional<QString> ColumnLimits::problem(const QVariantList& row) const
{
    for (qsizetype i = 0; i < row.size() && i < m_limits.size(); ++i) {
        const QVariant& v = row[i];
        const Limit& limit = m_limits[i];
        if (v.isNull())
            continue;
        if (limit.textLength >= 0 && v.typeId() == QMetaType::QString && v.toString().size() > limit.textLength)
            return QStringLiteral("\"%1\" is longer than the %2 characters of %3")
                .arg(v.toString())
                .arg(limit.textLength)
                .arg(limit.column);
        if (limit.numberBelow > 0 && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
            && std::fabs(v.toDouble()) >= limit.numberBelow)
            return QStringLiteral("%1 is too large for %2").arg(v.toString(), limit.column);
    }
    return std::nullopt;
}

RowInserter::RowInserter(Con3& con, const QString& table, const QStringList& columns)
    : m_con(con)
    , m_table(Con3::checkedIdentifier(table))
    , m_columns(columns)
{
    for (const QString& c : m_columns)
        Con3::checkedIdentifier(c);
}

QString RowInserter::insertText(int rows) const
{
    QString one = QStringLiteral("(");
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        one += c ? QStringLiteral(", ?") : QStringLiteral("?");
    one += QLatin1Char(')');
    QStringList all;
    for (int r = 0; r < rows; ++r)
        all << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QStringLiteral(", ")), all.join(QStringLiteral(", ")));
}

void RowInserter::add(const QVariantList& row)
{
    m_pending += row;
    if (m_pending.size() < kRows * m_columns.size())
        return;
    if (!m_full)
        m_full = m_con.prepare(insertText(kRows));
    Con3::execPrepared(*m_full, m_pending);
    m_pending.clear();
}

void RowInserter::finish()
{
    if (m_pending.isEmpty())
        return;
    QSqlQuery rest = m_con.prepare(insertText(int(m_pending.size() / m_columns.size())));
    Con3::execPrepared(rest, m_pending);
    m_pending.clear();
}

} // namespace prices
