/*
 * Holds one Qt SQL connection, runs statements through it and turns driver errors into DbError,
 * while a dialect object made in open() answers for the engine. Writers note added and emptied
 * rows per table in m_changes. At commit, or at once outside a transaction, these notes are
 * weighed against the planner's row counts and the tables that moved far enough are analyzed.
 * Those analyzed in full wait in m_grown until the transaction has ended, when their rows are
 * marked visible.
 */
#include "foundation/con3.h"

#include "foundation/guardedquery.h"

#include <QAtomicInt>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace {

// Gives each open() its own connection name: Qt registers connections by name, and adding a name
// already in use replaces the earlier connection.
QAtomicInt connectionCounter;

// A change of a table's size that calls for fresh statistics: a fifth of
// what the planner last saw, and at least this many rows.
constexpr qint64 kStatisticsMinRows = 1000;

QVariant boundValue(const QVariant& v)
{
    // The original database stored '' as NULL; many readers depend on it.
    if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    // An invalid date also becomes NULL, but keeps the date type in the binding.
    if (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
        return QVariant(QMetaType::fromType<QDate>());
    return v;
}

QString errorText(const QSqlError& e)
{
    // The database's own message comes first; text(), which also carries the driver's wording,
    // serves only when that is empty.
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
    // Each failure from here on calls close(), which removes the registered name and the dialect,
    // so open() can be tried again.
    try {
        m_dialect->configure(m_db, settings);
    } catch (...) {
        close();
        throw;
    }
    if (!m_db.isValid() || !m_db.open()) {
        // Read before close(), which replaces m_db and its last error with it.
        const QString why = errorText(m_db.lastError());
        close();
        throw DbError(QStringLiteral("Cannot open the database: %1").arg(why));
    }
    try {
        // Runs last because the dialect gets this object to work with, so the connection must
        // already be open.
        m_dialect->prepareSession(*this);
    } catch (...) {
        close();
        throw;
    }
}

std::unique_ptr<GuardedConnection> Con3::openGuardedConnection()
{
    return dialect().openGuarded(*this);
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
    // Qt wants no QSqlDatabase object or active query left on a connection when its name is
    // removed, so the member lets go first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    m_inTransaction = false;
    m_changes.clear();
    m_grown.clear();
    m_dialect.reset();
}

bool Con3::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void Con3::fail(const QSqlQuery& q, const QString& sql) const
{
    // When the driver gives no message, the first 200 characters of the statement stand in for it.
    QString text = errorText(q.lastError());
    if (text.isEmpty())
        text = QStringLiteral("The statement failed: %1").arg(sql.left(200));
    throw DbError(text);
}

// Runs the text as it stands with nothing bound, so names built into it must have been checked by
// the caller.
void Con3::execRaw(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        fail(q, sql);
}

// Binds by position, starting at 0, so the list must follow the order of the placeholders even
// when they have names.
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

void Con3::checkRowsEnded(const QSqlQuery& query)
{
    if (query.lastError().isValid()) {
        const QString text = errorText(query.lastError());
        throw DbError(text.isEmpty() ? QStringLiteral("Reading the rows failed") : text);
    }
}

QSqlQuery Con3::prepare(const QString& sql)
{
    if (!isOpen())
        throw DbError("The database connection is not open");
    QSqlQuery q(m_db);
    // Rows can be read once, front to back, which spares the driver from caching the result.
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
    // Qt answers -1 when the count is unknown. That becomes an error rather than a count, although
    // the statement has already run.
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
    // The flag is set only after the dialect's begin succeeded, so a failed begin does not leave
    // the object believing a transaction is open.
    dialect().begin(*this);
    m_inTransaction = true;
    m_changes.clear();
}

// If refreshing the statistics throws, the transaction stays open and the caller must roll back;
// Transaction does so in its destructor, since m_done is still false.
void Con3::commit()
{
    if (!m_inTransaction)
        return;
    // Within the transaction, so that a failure leaves nothing committed
    // and the statistics come with the rows they describe.
    refreshChangedStatistics();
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
        m_grown.clear();
        throw;
    }
    // Cleared before the marking, which must run outside a transaction. Should the marking throw,
    // the rows are already committed and a later rollback() returns at once.
    m_inTransaction = false;
    markGrownTablesVisible();
}

void Con3::rollback()
{
    if (!m_inTransaction)
        return;
    // The state is reset before the statement runs, so begin() is accepted again even if ROLLBACK
    // throws.
    m_inTransaction = false;
    m_changes.clear();
    m_grown.clear();
    execRaw(QStringLiteral("ROLLBACK"));
}

// ---- planner statistics ----

void Con3::noteRowsAdded(const QString& table, qint64 rows)
{
    if (rows <= 0)
        return;
    m_changes[table].added += rows;
    if (!m_inTransaction)
        settleChanges();
}

void Con3::noteTableEmptied(const QString& table)
{
    // Emptying discards the rows noted before it: 5000 added, then emptied, then 300 added leaves
    // emptied set and added at 300.
    TableChange& change = m_changes[table];
    change.emptied = true;
    change.added = 0;
    if (!m_inTransaction)
        settleChanges();
}

void Con3::refreshStatistics(const QStringList& tables)
{
    // The notes are dropped only after the analysis succeeded; if it throws, they still count at
    // the commit.
    dialect().analyze(*this, tables);
    for (const QString& table : tables)
        m_changes.remove(table);
}

void Con3::refreshSampledStatistics(const QString& table)
{
    dialect().analyzeSample(*this, table);
    m_changes.remove(table);
}

void Con3::refreshChangedStatistics()
{
    const QHash<QString, TableChange> changes = std::exchange(m_changes, {});
    QStringList stale;
    QStringList staleRebuilds;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        const TableChange& change = it.value();
        // Small additions are dismissed without asking the planner: 999 rows added to a table that
        // was not emptied stop here.
        if (!change.emptied && change.added < kStatisticsMinRows)
            continue;
        const std::optional<qint64> planned = dialect().plannedRows(*this, it.key());
        if (!planned)
            continue;
        // After emptying, the added rows are the whole table; otherwise they come on top of the
        // planned count. With 50000 planned the threshold is 10000, so 9999 more rows change
        // nothing and 10000 do. With 2000 planned a fifth is only 400, and the minimum of 1000
        // applies.
        const qint64 size = change.emptied ? change.added : *planned + change.added;
        if (std::abs(size - *planned) >= std::max(kStatisticsMinRows, *planned / 5))
            (change.rebuilt ? staleRebuilds : stale) << it.key();
    }
    if (!stale.isEmpty())
        dialect().analyze(*this, stale);
    // Only tables analyzed in full are queued for marking; the sampled rebuilds below are not.
    for (const QString& table : std::as_const(stale))
        if (!m_grown.contains(table))
            m_grown << table;
    // A table the cycle rebuilds whole is planned well enough from a small
    // sample: the first cycle after an import would otherwise spend longer
    // on a full sample of its wide rows than on building them.
    for (const QString& table : staleRebuilds)
        dialect().analyzeSample(*this, table);
}

// Outside a transaction there is no commit to wait for, so both steps follow each noted change
// directly.
void Con3::settleChanges()
{
    refreshChangedStatistics();
    markGrownTablesVisible();
}

void Con3::markGrownTablesVisible()
{
    // Taken first: a failure here must not leave them to the next commit.
    const QStringList grown = std::exchange(m_grown, {});
    if (!grown.isEmpty())
        dialect().markRowsVisible(*this, grown);
}

std::unique_ptr<BulkInserter> Con3::bulkInsert(const QString& table, const QStringList& columns)
{
    std::unique_ptr<BulkInserter> inserter = dialect().bulkInsert(*this, checkedTableName(table), columns);
    // The callback holds a plain pointer to this connection, which must therefore outlive the
    // inserter's finish; the table name is copied.
    inserter->setFinished([this, table](qint64 rows) { noteRowsAdded(table, rows); });
    return inserter;
}

std::unique_ptr<BinaryInserter> Con3::binaryInsert(const QString& table, const QStringList& columns)
{
    std::unique_ptr<BinaryInserter> inserter = dialect().binaryInsert(*this, checkedTableName(table), columns);
    inserter->setFinished([this, table](qint64 rows) { noteRowsAdded(table, rows); });
    return inserter;
}

void Con3::emptyForRebuild(const QString& table)
{
    // Two desks rebuilding at once take turns: the second empties what the
    // first committed, not only the rows it saw when it began.
    lockExclusive(QStringLiteral("rebuild ") + checkedIdentifier(table));
    // The name can go in directly because the lock line has checked it; that check also refuses a
    // qualified name such as temp.X.
    execRaw(QStringLiteral("DELETE FROM %1").arg(table));
    // Set before the emptying is noted: outside a transaction the note is settled at once, and the
    // table would be sorted among those analyzed in full.
    m_changes[table].rebuilt = true;
    noteTableEmptied(table);
}

// ---- dialect ----

QString Con3::checkedIdentifier(const QString& name)
{
    // One letter or underscore plus up to 62 more characters makes 63, the longest name PostgreSQL
    // keeps by default.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("Invalid database object name: %1").arg(name));
    return name;
}

QString Con3::checkedTableName(const QString& name)
{
    // "temp.X" gives two parts and passes, "a.b.c" gives three and is refused, and "X." fails on
    // its empty second part.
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
    // Only the two names are checked; the type goes in as written, since one like NUMBER(14,2) is
    // no plain identifier.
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
    // A date kept as text may carry a time: "2024-03-05 10:20:00" is cut to its first ten
    // characters. Text that is no ISO date gives an invalid QDate.
    const QString text = v.toString().trimmed();
    return QDate::fromString(text.left(10), Qt::ISODate);
}
