#include "foundation/con3.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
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
    m_connectionName = QStringLiteral("con3_%1").arg(connectionCounter.fetchAndAddRelaxed(1));

    if (settings.engine == Engine::Sqlite) {
        m_db = QSqlDatabase::addDatabase("QSQLITE", m_connectionName);
        QDir().mkpath(QFileInfo(settings.sqlitePath).absolutePath());
        m_db.setDatabaseName(settings.sqlitePath);
        m_db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    } else {
        m_db = QSqlDatabase::addDatabase("QPSQL", m_connectionName);
        m_db.setHostName(settings.host);
        m_db.setPort(settings.port);
        m_db.setDatabaseName(settings.database);
        m_db.setUserName(settings.user);
        // No password here: libpq takes it from PGPASSWORD or the password file.
    }
    if (!m_db.isValid() || !m_db.open()) {
        const QString why = errorText(m_db.lastError());
        close();
        throw DbError(QStringLiteral("Cannot open the database: %1").arg(why));
    }

    try {
        if (isSqlite()) {
            execRaw("PRAGMA journal_mode=WAL");
            execRaw("PRAGMA synchronous=NORMAL");
            // 64 MB of page cache: the refresh cycle and the trade capture
            // work on tables of hundreds of thousands of rows.
            execRaw("PRAGMA cache_size=-65536");
            // Oracle's LIKE is case-sensitive; screens and filters rely on that.
            execRaw("PRAGMA case_sensitive_like=ON");
        } else {
            const QString schema = checkedIdentifier(settings.schema.toLower());
            execRaw("SET client_min_messages TO warning");
            execRaw(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema));
            execRaw(QStringLiteral("SET search_path TO %1").arg(schema));
            execRaw("SET datestyle TO ISO, DMY");
        }
    } catch (...) {
        close();
        throw;
    }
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

bool Con3::exists(const QString& sql, const QVariantList& params)
{
    QSqlQuery q = exec(sql, params);
    return q.next();
}

void Con3::begin()
{
    if (m_inTransaction)
        throw DbError("A transaction is already open on this connection");
    if (isSqlite())
        execRaw("BEGIN IMMEDIATE"); // take the write lock now, not halfway through
    else if (!m_db.transaction())
        throw DbError(errorText(m_db.lastError()));
    m_inTransaction = true;
}

void Con3::commit()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (isSqlite())
        execRaw("COMMIT");
    else if (!m_db.commit())
        throw DbError(errorText(m_db.lastError()));
}

void Con3::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (isSqlite())
        execRaw("ROLLBACK");
    else if (!m_db.rollback())
        throw DbError(errorText(m_db.lastError()));
}

// ---- dialect ----

QString Con3::checkedIdentifier(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid database object name: %1").arg(name));
    return name;
}

bool Con3::tableExists(const QString& upperName)
{
    if (isSqlite())
        return exists("SELECT 1 FROM sqlite_master WHERE type = 'table' AND upper(name) = ?", {upperName});
    // pg_catalog rather than information_schema: the schema run asks this
    // question some hundred times, and the catalog answers far faster.
    return exists("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE n.nspname = ? AND upper(c.relname) = ? AND c.relkind IN ('r', 'p')",
                  {m_settings.schema.toLower(), upperName});
}

bool Con3::columnExists(const QString& table, const QString& column)
{
    if (isSqlite()) {
        if (!tableExists(table.toUpper()))
            return false;
        return exists("SELECT 1 FROM pragma_table_info(?) WHERE upper(name) = ?",
                      {table.toUpper(), column.toUpper()});
    }
    return exists("SELECT 1 FROM pg_catalog.pg_attribute a "
                  "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                  "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE n.nspname = ? AND upper(c.relname) = ? AND upper(a.attname) = ? "
                  "AND a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p')",
                  {m_settings.schema.toLower(), table.toUpper(), column.toUpper()});
}

bool Con3::sequenceExists(const QString& upperName)
{
    if (isSqlite())
        return tableExists(upperName);
    return exists("SELECT 1 FROM information_schema.sequences WHERE sequence_schema = ? "
                  "AND upper(sequence_name) = ?",
                  {m_settings.schema.toLower(), upperName});
}

QStringList Con3::tableNames()
{
    QSqlQuery q = isSqlite()
        ? exec("SELECT upper(name) FROM sqlite_master WHERE type = 'table' "
               "AND name NOT LIKE 'sqlite_%' ORDER BY 1")
        : exec("SELECT upper(table_name) FROM information_schema.tables WHERE table_schema = ? "
               "AND table_type = 'BASE TABLE' ORDER BY 1",
               {m_settings.schema.toLower()});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList Con3::columnNames(const QString& table)
{
    QSqlQuery q = isSqlite()
        ? exec("SELECT upper(name) FROM pragma_table_info(?) ORDER BY cid", {table.toUpper()})
        : exec("SELECT upper(column_name) FROM information_schema.columns WHERE table_schema = ? "
               "AND upper(table_name) = ? ORDER BY ordinal_position",
               {m_settings.schema.toLower(), table.toUpper()});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void Con3::createSequence()
{
    if (isPostgres()) {
        execRaw("CREATE SEQUENCE IF NOT EXISTS sysdbsequence");
        return;
    }
    execRaw("CREATE TABLE IF NOT EXISTS SYSDBSEQUENCE (LAST_VALUE INTEGER NOT NULL)");
    execRaw("INSERT INTO SYSDBSEQUENCE (LAST_VALUE) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM SYSDBSEQUENCE)");
}

qint64 Con3::nextSequenceValue()
{
    if (isPostgres())
        return scalar("SELECT nextval('sysdbsequence')").toLongLong();
    return *reserveSerials(1);
}

std::optional<qint64> Con3::reserveSerials(qint64 rows)
{
    if (isPostgres() || rows <= 0)
        return std::nullopt;
    const QVariant last = scalar("UPDATE SYSDBSEQUENCE SET LAST_VALUE = LAST_VALUE + ? RETURNING LAST_VALUE",
                                 {rows});
    if (!last.isValid())
        throw DbError("The sequence SYSDBSEQUENCE has no counter row");
    return last.toLongLong() - rows + 1;
}

QString Con3::serialExpression(qint64 rows, const QString& orderBy)
{
    if (isPostgres())
        return QStringLiteral("nextval('sysdbsequence')");
    if (rows <= 0)
        return QStringLiteral("NULL");
    const qint64 first = *reserveSerials(rows);
    return QStringLiteral("(%1 + ROW_NUMBER() OVER (ORDER BY %2))").arg(first - 1).arg(orderBy);
}

void Con3::truncateTable(const QString& table)
{
    const QString name = checkedIdentifier(table);
    execRaw(isSqlite() ? QStringLiteral("DELETE FROM %1").arg(name)
                       : QStringLiteral("TRUNCATE TABLE %1").arg(name));
}

void Con3::dropTable(const QString& table)
{
    execRaw(QStringLiteral("DROP TABLE %1").arg(checkedIdentifier(table)));
}

void Con3::createEmptyCopy(const QString& source, const QString& newTable)
{
    const QString src = checkedIdentifier(source);
    const QString dst = checkedIdentifier(newTable);
    if (isPostgres()) {
        execRaw(QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING DEFAULTS)").arg(dst, src));
        return;
    }
    // Re-run the source's own definition under the new name, so that declared
    // types and defaults come along.
    const QString ddl = scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND upper(name) = ?",
                               {src.toUpper()})
                            .toString();
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"[^\"]+\"|[A-Za-z0-9_$]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(ddl);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("Table %1 does not exist").arg(src));
    QString copy = ddl;
    copy.replace(m.capturedStart(1), m.capturedLength(1), dst);
    execRaw(copy);
}

void Con3::alterColumnType(const QString& table, const QString& column, const QString& type)
{
    if (isSqlite())
        return;
    const QString col = checkedIdentifier(column);
    // An explicit cast to VARCHAR(n) cuts longer values short without a word;
    // the plain change refuses them instead, as the original database did.
    static const QRegularExpression text(QStringLiteral("^\\s*(VARCHAR|CHAR|TEXT)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (text.match(type).hasMatch()) {
        execRaw(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(checkedIdentifier(table), col, type));
        return;
    }
    execRaw(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3")
                .arg(checkedIdentifier(table), col, type));
}

void Con3::addColumn(const QString& table, const QString& column, const QString& type)
{
    execRaw(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                .arg(checkedIdentifier(table), checkedIdentifier(column), type));
}

QString Con3::addDaysExpr(const QString& dateExpr, const QString& daysExpr) const
{
    if (isSqlite())
        return QStringLiteral("date(%1, CAST((%2) AS TEXT) || ' days')").arg(dateExpr, daysExpr);
    return QStringLiteral("(CAST(%1 AS DATE) + CAST((%2) AS INTEGER))").arg(dateExpr, daysExpr);
}

QString Con3::currentDateExpr() const
{
    return isSqlite() ? QStringLiteral("date('now', 'localtime')") : QStringLiteral("CURRENT_DATE");
}

QString Con3::likeExpr(const QString& lhs, const QString& pattern) const
{
    // SQLite's LIKE is made case-sensitive when the connection opens.
    return QStringLiteral("%1 LIKE %2").arg(lhs, pattern);
}

QString Con3::linkPrefix(const QString& linkName) const
{
    if (linkName.trimmed().isEmpty())
        return {};
    return checkedIdentifier(isPostgres() ? linkName.trimmed().toLower() : linkName.trimmed()) + ".";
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
