#include "prices/tablerows.h"

#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <cmath>
#include <sqlite3.h>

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

struct RowInserter::Native {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Dates as the engine stores them (ISO text), formatted once each.
    QHash<qint64, QByteArray> dates;

    ~Native() { sqlite3_finalize(statement); }
    [[noreturn]] void fail() const { throw DbError(QString::fromUtf8(sqlite3_errmsg(db))); }
};

namespace {

// The SQLite handle under the connection, or null for another engine.
sqlite3* sqliteHandle(Con3& con)
{
    const QVariant handle = con.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace

RowInserter::RowInserter(Con3& con, const QString& table, const QStringList& columns)
    : m_con(con)
    , m_table(Con3::checkedIdentifier(table))
    , m_columns(columns)
{
    for (const QString& c : m_columns)
        Con3::checkedIdentifier(c);
    if (sqlite3* db = sqliteHandle(con)) {
        m_native = std::make_unique<Native>();
        m_native->db = db;
        const QByteArray sql = insertText(1).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_native->statement, nullptr) != SQLITE_OK)
            m_native->fail();
    }
}

RowInserter::~RowInserter() = default;

void RowInserter::addNative(const QVariantList& row)
{
    Native& n = *m_native;
    for (int c = 0; c < int(row.size()); ++c) {
        const QVariant& v = row[c];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(n.statement, c + 1);
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(n.statement, c + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            rc = sqlite3_bind_int64(n.statement, c + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::QDate) {
            const QDate d = v.toDate();
            auto it = n.dates.find(d.toJulianDay());
            if (it == n.dates.end())
                it = n.dates.insert(d.toJulianDay(), d.toString(Qt::ISODate).toLatin1());
            rc = sqlite3_bind_text(n.statement, c + 1, it->constData(), int(it->size()), SQLITE_STATIC);
        } else {
            // The text stays alive in the row until the step is done.
            const QString text = v.toString();
            rc = sqlite3_bind_text16(n.statement, c + 1, text.constData(), int(text.size() * 2),
                                     v.typeId() == QMetaType::QString ? SQLITE_STATIC : SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            n.fail();
    }
    if (sqlite3_step(n.statement) != SQLITE_DONE)
        n.fail();
    sqlite3_reset(n.statement);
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
    if (m_native) {
        addNative(row);
        return;
    }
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
