#include "foundation/con3.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QAtomicInt connectionCounter;

QVariant boundValue(const QVariant& v)
{
    // The original database stored '' as NULL; many readers depend on it.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
        return QVariant(QMetaType::fromType<QDate>());
    return v;
}

QString errorText(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

} // namespace

Con3::Con3() = default;

Con3::~Con3()
{
    close();
}

void Con3::open(const ConnectionSettings& settings)
{
    close();
    m_settings = settings;
    m_dialect = makeDialect(settings.engine);
    m_connectionName = QStringLiteral("con3_%1").arg(connectionCounter.fetchAndAddRelaxed(1));

    m_db = QSqlDatabase::addDatabase(settings.engine == Engine::Sqlite ? QStringLiteral("QSQLITE")
                                                                        : QStringLiteral("QPSQL"),
                                     m_connectionName);
    try {
        m_dialect->configure(m_db, settings);
    } catch (...) {
        close();
        throw;
    }
    if (!m_db.isValid() || !m_db.open()) {
        const QString why = errorText(m_db.lastError());
        close();
        throw DbError(QStringLiteral("Cannot open the database: %1").arg(why));
    }
    try {
        m_dialect->prepareSession(*this);
    } catch (...) {
        close();
        throw;
    }
}

const SqlDialect& Con3::dialect() const
{
    if (!m_dialect)
        throw DbError("The database connection is not open");
    return *m_dialect;
}

void Con3::close()
{
    if (m_connectionName.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_inTransaction = false;
    m_dialect.reset();
}

bool Con3::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void Con3::fail(const QSqlQuery& q, const QString& sql) const
{
    QString text = errorText(q.lastError());
    if (text.isEmpty())
        text = QStringLiteral("The statement failed: %1").arg(sql.left(200));
    throw DbError(text);
}

void Con3::execRaw(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        fail(q, sql);
}

void Con3::bindAll(QSqlQuery& query, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        query.bindValue(i, boundValue(params[i]));
}

void Con3::execPrepared(QSqlQuery& query, const QVariantList& params)
{
    bindAll(query, params);
    if (!query.exec()) {
        const QString text = errorText(query.lastError());
        throw DbError(text.isEmpty() ? QStringLiteral("The statement failed") : text);
    }
}

QSqlQuery Con3::prepare(const QString& sql)
{
    if (!isOpen())
        throw DbError("The database connection is not open");
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q, sql);
    return q;
}

QSqlQuery Con3::exec(const QString& sql, const QVariantList& params)
{
    if (!isOpen())
        throw DbError("The database connection is not open");
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            fail(q, sql);
        return q;
    }
    if (!q.prepare(sql))
        fail(q, sql);
    bindAll(q, params);
    if (!q.exec())
        fail(q, sql);
    return q;
}

QVariant Con3::scalar(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

qint64 Con3::execCounted(const QString& sql, const QVariantList& params)
{
    const qint64 rows = exec(sql, params).numRowsAffected();
    if (rows < 0)
        throw DbError(QStringLiteral("The database did not tell how many rows the statement wrote: %1").arg(sql.left(200)));
    return rows;
}

bool Con3::exists(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = exec(sql, params);
    return q.next();
}

void Con3::begin()
{
    if (m_inTransaction)
        throw DbError("A transaction is already open on this connection");
    dialect().begin(*this);
    m_inTransaction = true;
}

void Con3::commit()
{
    if (!m_inTransaction)
        return;
    try {
        execRaw(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        // SQLite keeps the transaction open after a failed COMMIT; end it, or
        // every later begin() would fail.
        try {
            execRaw(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
        }
        m_inTransaction = false;
        throw;
    }
    m_inTransaction = false;
}

void Con3::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    execRaw(QStringLiteral("ROLLBACK"));
}

// ---- dialect ----

QString Con3::checkedIdentifier(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid database object name: %1").arg(name));
    return name;
}

QString Con3::checkedTableName(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() > 2)
        throw DbError(QStringLiteral("Invalid database object name: %1").arg(name));
    for (const QString& part : parts)
        checkedIdentifier(part);
    return name;
}

void Con3::dropTable(const QString& table)
{
    execRaw(QStringLiteral("DROP TABLE %1").arg(checkedIdentifier(table)));
}

void Con3::addColumn(const QString& table, const QString& column, const QString& type)
{
    execRaw(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                .arg(checkedIdentifier(table), checkedIdentifier(column), type));
}

QDate Con3::toDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString text = v.toString().trimmed();
    return QDate::fromString(text.left(10), Qt::ISODate);
}
