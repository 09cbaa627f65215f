#pragma once
#include "foundation/connectionsettings.h"
#include "foundation/dberror.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

// The one shared database connection. Every statement of the desk runs through
// it: values are always bound (an empty text binds as NULL, as the original
// database treated ''), identifiers built into SQL are checked first, and what
// differs between SQLite and PostgreSQL is answered here and nowhere else.
class Con3 {
public:
    using Engine = ConnectionSettings::Engine;

    Con3();
    ~Con3();
    Con3(const Con3&) = delete;
    Con3& operator=(const Con3&) = delete;

    // Opens the connection the settings name. Throws DbError when it cannot.
    void open(const ConnectionSettings& settings);
    void close();
    bool isOpen() const;

    Engine engine() const { return m_settings.engine; }
    bool isSqlite() const { return engine() == Engine::Sqlite; }
    bool isPostgres() const { return engine() == Engine::Postgres; }
    const ConnectionSettings& settings() const { return m_settings; }
    QSqlDatabase& database() { return m_db; }

    // Runs one statement with positional (?) or named (:name) parameters.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // Runs the statement and returns the first column of the first row, or an
    // invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // True when the query returns at least one row.
    bool exists(const QString& sql, const QVariantList& params = {});
    // A prepared statement for many executions (bulk inserts).
    QSqlQuery prepare(const QString& sql);
    static void bindAll(QSqlQuery& query, const QVariantList& params);
    static void execPrepared(QSqlQuery& query, const QVariantList& params);

    // Transactions. Prefer the Transaction guard below.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // ---- dialect: the few things the two engines do differently ----

    // Data dictionary of the desk's own schema. Table names compare upper-case.
    bool tableExists(const QString& upperName);
    bool columnExists(const QString& table, const QString& column);
    bool sequenceExists(const QString& upperName);
    QStringList tableNames();
    QStringList columnNames(const QString& table);

    // Serial numbers of SYSDBSEQUENCE (a PostgreSQL sequence; a one-row
    // counter table on SQLite). createSequence makes it when missing.
    void createSequence();
    qint64 nextSequenceValue();
    // SQL expression giving a new serial to each row of a set-based
    // INSERT ... SELECT of `rows` rows, ordered by `orderBy`. On SQLite the
    // block is reserved first, so call it inside the caller's transaction.
    QString serialExpression(qint64 rows, const QString& orderBy);
    // SQLite: reserves `rows` consecutive serials at once and returns the
    // first, for callers that number rows themselves (inside their
    // transaction). PostgreSQL's sequence hands values out one by one: nothing.
    std::optional<qint64> reserveSerials(qint64 rows);

    void truncateTable(const QString& table);
    void dropTable(const QString& table);
    // Creates `newTable` with the columns of `source` and no rows.
    void createEmptyCopy(const QString& source, const QString& newTable);
    // Changes a column's type; SQLite enforces no widths, so there it does nothing.
    void alterColumnType(const QString& table, const QString& column, const QString& type);
    void addColumn(const QString& table, const QString& column, const QString& type);

    // Expression: date `dateExpr` moved by `daysExpr` days (both SQL texts).
    QString addDaysExpr(const QString& dateExpr, const QString& daysExpr) const;
    // Expression: today's date on the server.
    QString currentDateExpr() const;
    // Case-sensitive LIKE between two SQL expressions.
    QString likeExpr(const QString& lhs, const QString& pattern) const;
    // Prefix for tables reached over a database link ("" for none).
    QString linkPrefix(const QString& linkName) const;

    // Reads a DATE column value from either engine into a QDate.
    static QDate toDate(const QVariant& v);

    // Throws unless `name` is a plain SQL identifier (letters, digits, _ and $).
    static QString checkedIdentifier(const QString& name);

private:
    void execRaw(const QString& sql);
    [[noreturn]] void fail(const QSqlQuery& q, const QString& sql) const;

    QSqlDatabase m_db;
    QString m_connectionName;
    ConnectionSettings m_settings;
    bool m_inTransaction = false;
};

// Commits on commit(), rolls back when left any other way.
class Transaction {
public:
    explicit Transaction(Con3& con) : m_con(con) { m_con.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try { m_con.rollback(); } catch (...) {}
        }
    }
    void commit()
    {
        m_con.commit();
        m_done = true;
    }

private:
    Con3& m_con;
    bool m_done = false;
};
