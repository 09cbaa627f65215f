#pragma once
#include "foundation/connectionsettings.h"
#include "foundation/dberror.h"
#include "foundation/sqldialect.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QHash>
#include <QVariantList>
#include <memory>
#include <optional>

// The one shared database connection. Every statement of the desk runs through
// it: values are always bound (an empty text binds as NULL, as the original
// database treated ''), identifiers built into SQL are checked first, and what
// differs between SQLite and PostgreSQL is answered by the engine's dialect
// (sqldialect.h), through the methods below, and nowhere else.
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
    const ConnectionSettings& settings() const { return m_settings; }
    const SqlDialect& dialect() const;
    QSqlDatabase& database() { return m_db; }

    // Runs one statement with positional (?) or named (:name) parameters.
    QSqlQuery exec(const QString& sql, const QVariantList& params = {});
    // Runs the statement and returns the first column of the first row, or an
    // invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Runs one INSERT, UPDATE or DELETE and returns how many rows it wrote.
    qint64 execCounted(const QString& sql, const QVariantList& params = {});
    // True when the query returns at least one row.
    bool exists(const QString& sql, const QVariantList& params = {});
    // A prepared statement for many executions (bulk inserts).
    QSqlQuery prepare(const QString& sql);
    static void bindAll(QSqlQuery& query, const QVariantList& params);
    static void execPrepared(QSqlQuery& query, const QVariantList& params);
    // After next() returned false: throws DbError when the rows stopped on an
    // error rather than at their end (an error met while stepping through
    // the rows shows only there).
    static void checkRowsEnded(const QSqlQuery& query);

    // Transactions. Prefer the Transaction guard below. A commit that fails
    // rolls back, so the connection stays usable.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // ---- what the engines do differently, answered by the dialect ----

    // Data dictionary of the desk's own schema. Table names compare upper-case.
    bool tableExists(const QString& upperName) { return dialect().tableExists(*this, upperName); }
    bool columnExists(const QString& table, const QString& column) { return dialect().columnExists(*this, table, column); }
    bool sequenceExists(const QString& upperName) { return dialect().sequenceExists(*this, upperName); }
    QStringList tableNames() { return dialect().tableNames(*this); }
    QStringList columnNames(const QString& table) { return dialect().columnNames(*this, table); }
    bool uniqueIndexExists(const QString& table, const QString& index)
    {
        return dialect().uniqueIndexExists(*this, table, index);
    }
    bool indexExists(const QString& table) { return dialect().indexExists(*this, table); }
    QList<IndexColumn> indexColumns(const QString& table) { return dialect().indexColumns(*this, table); }
    // A connection for statements staff type: see guardedquery.h.
    std::unique_ptr<GuardedConnection> openGuardedConnection();

    // Stored routines that outside programs call (see PackageRoutine).
    void dropPackage(const QString& name) { dialect().dropPackage(*this, name); }
    void createRoutine(const PackageRoutine& routine) { dialect().createRoutine(*this, routine); }
    QString routineCall(const QString& package, const QString& routine, int arguments) const
    {
        return dialect().routineCall(package, routine, arguments);
    }
    QString routineStoredNumber(const QString& expr, int precision, int scale, const QString& column) const
    {
        return dialect().routineStoredNumber(expr, precision, scale, column);
    }

    // Serial numbers of SYSDBSEQUENCE (a PostgreSQL sequence; a one-row
    // counter table on SQLite). createSequence makes it when missing.
    void createSequence() { dialect().createSequence(*this); }
    qint64 nextSequenceValue() { return dialect().nextSequenceValue(*this); }
    // SQL expression giving a new serial to each row of a set-based
    // INSERT ... SELECT of `rows` rows, ordered by `orderBy`. Where the
    // engine numbers a block, it is reserved first: call it inside the
    // caller's transaction.
    QString serialExpression(qint64 rows, const QString& orderBy) { return dialect().serialExpression(*this, rows, orderBy); }
    // The same for the `rows` rows of `table` (alias `alias`) that `where`
    // chooses, numbered in the order they were stored.
    QString serialsInStoredOrder(const QString& table, const QString& alias, const QString& where,
                                 const QVariantList& params, qint64 rows)
    {
        return dialect().serialsInStoredOrder(*this, table, alias, where, params, rows);
    }
    // `rows` new serials for callers that number rows themselves (inside
    // their transaction), in the order they were handed out.
    std::vector<qint64> takeSerials(qint64 rows) { return dialect().takeSerials(*this, rows); }

    void truncateTable(const QString& table)
    {
        dialect().truncateTable(*this, table);
        noteTableEmptied(table);
    }
    // Empties a work table of this connection's own (one of tempTable()'s)
    // before it is filled again; its statistics are the caller's.
    void emptyWorkTable(const QString& table) { dialect().emptyWorkTable(*this, table); }
    // Empties `table` inside the caller's transaction for a rebuild: other
    // connections (the window's, other desks') go on reading its last rows
    // until the commit, where TRUNCATE would hold them off on a server. A
    // second rebuild of the table waits for the first to commit.
    void emptyForRebuild(const QString& table);
    void dropTable(const QString& table);
    // Creates `newTable` with the columns of `source` and no rows.
    void createEmptyCopy(const QString& source, const QString& newTable) { dialect().createEmptyCopy(*this, source, newTable); }
    // Changes a column's type; SQLite enforces no widths, so there it only
    // checks that the column exists.
    void alterColumnType(const QString& table, const QString& column, const QString& type)
    {
        dialect().alterColumnType(*this, table, column, type);
    }
    void addColumn(const QString& table, const QString& column, const QString& type);
    // Qualified name of a table private to this connection, and an index on it.
    QString tempTable(const QString& name) const { return dialect().tempTable(name); }
    QString createTempIndex(const QString& index, const QString& table, const QStringList& columns, bool unique) const
    {
        return dialect().createTempIndex(index, table, columns, unique);
    }
    // Many rows into one table by the engine's fast path, inside a transaction.
    // The table may be one of tempTable()'s.
    std::unique_ptr<BulkInserter> bulkInsert(const QString& table, const QStringList& columns);
    // The rows of `select`, which takes no parameters, by the engine's fast
    // path (see BulkReader); none where the engine has none, and the caller
    // reads through a query.
    std::unique_ptr<BulkReader> bulkRead(const QString& select) { return dialect().bulkRead(*this, select); }
    // The engine's binary form (SqlDialect::binaryRead); the rows an insert
    // adds are noted as bulkInsert()'s are.
    std::unique_ptr<BinaryReader> binaryRead(const QString& select, int columns)
    {
        return dialect().binaryRead(*this, select, columns);
    }
    std::unique_ptr<BinaryInserter> binaryInsert(const QString& table, const QStringList& columns);
    // A named lock held to the end of the current transaction, for writes
    // that must not run twice at once; another desk asking for it waits.
    void lockExclusive(const QString& key) { dialect().lockExclusive(*this, key); }

    // ---- planner statistics ----
    // Writers tell what they add to or empty in a table (bulk inserts and
    // truncateTable tell it themselves). Before the transaction commits, the
    // statistics of each table whose size changed by much against what the
    // planner last saw are brought up to date, so that the next statements
    // (the first refresh after an import) are planned for the table as it
    // is and not for an estimate of a few rows. Outside a transaction it
    // happens at once.
    void noteRowsAdded(const QString& table, qint64 rows);
    void noteTableEmptied(const QString& table);
    // Brings the statistics of `tables` up to date now; the changes noted
    // for them so far need no refresh at the commit any more.
    void refreshStatistics(const QStringList& tables);
    // From a small sample, for a work table refilled each time it is used;
    // the table may be one of tempTable()'s. Its noted changes are settled
    // as above.
    void refreshSampledStatistics(const QString& table);
    // See SqlDialect::withoutOwnWorkers.
    void withoutOwnWorkers() { dialect().withoutOwnWorkers(*this); }
    // See SqlDialect::withoutCompilingInTransaction.
    void withoutCompilingInTransaction() { dialect().withoutCompilingInTransaction(*this); }

    // Expression: date `dateExpr` moved by `daysExpr` days (both SQL texts).
    QString addDaysExpr(const QString& dateExpr, const QString& daysExpr) const { return dialect().addDaysExpr(dateExpr, daysExpr); }
    // Expression: date and time, `secondsExpr` whole seconds after `epoch`.
    QString secondsAfterExpr(const QDate& epoch, const QString& secondsExpr) const
    {
        return dialect().secondsAfterExpr(epoch, secondsExpr);
    }
    // Expression: today's date on the server.
    QString currentDateExpr() const { return dialect().currentDateExpr(); }
    // Case-sensitive LIKE between two SQL expressions.
    QString likeExpr(const QString& lhs, const QString& pattern) const { return dialect().likeExpr(lhs, pattern); }
    // A text expression compared, sorted and grouped byte by byte, as SQLite
    // compares text: for grouping large reads.
    QString bytewiseExpr(const QString& expr) const { return dialect().bytewiseExpr(expr); }
    // A text written into a statement (see SqlDialect::textLiteral); throws
    // DbError for one with a NUL character, which no literal can hold.
    QString textLiteral(const QString& text) const
    {
        if (text.contains(QChar(0)))
            throw DbError(QStringLiteral("A text with a NUL character cannot be written into a statement"));
        return dialect().textLiteral(text);
    }
    // A valid date written into a statement (see SqlDialect::dateLiteral);
    // throws DbError for any other.
    QString dateLiteral(const QDate& date) const
    {
        if (!date.isValid())
            throw DbError(QStringLiteral("Not a date to write into a statement"));
        return dialect().dateLiteral(date);
    }
    // Expression: `expr` rounded to `places` decimals on its decimal value,
    // halves away from zero, alike on both engines (a REAL's nearest double
    // may lie just below the half its decimal text shows).
    QString roundedExpr(const QString& expr, int places) const { return dialect().roundedExpr(expr, places); }
    // Decimal arithmetic exact on both engines (see SqlDialect): the sum over
    // the rows of the factors' product, a product, a sum, a difference and a
    // quotient of SQL expressions.
    QString decimalSum(const QStringList& factors) const { return dialect().decimalSum(factors); }
    QString decimalProduct(const QStringList& factors) const { return dialect().decimalProduct(factors); }
    QString decimalAddition(const QStringList& terms) const { return dialect().decimalAddition(terms); }
    QString decimalDifference(const QString& a, const QString& b) const { return dialect().decimalDifference(a, b); }
    QString decimalQuotient(const QString& a, const QString& b) const { return dialect().decimalQuotient(a, b); }
    // Prefix for tables reached over a database link ("" for none).
    QString linkPrefix(const QString& linkName) const { return dialect().linkPrefix(linkName); }
    // A back-office database reached from this connection: see SqlDialect.
    std::optional<QString> reachLink(const QString& name, const ConnectionSettings& link)
    {
        return dialect().reachLink(*this, name, link);
    }
    QString schemaPrefix(const QString& schema, const QString& databasePrefix) const
    {
        return dialect().schemaPrefix(schema, databasePrefix);
    }
    // A bound parameter read as a date, or as a number, whatever surrounds it.
    QString dateParameter() const { return dialect().dateParameter(); }
    QString numberParameter() const { return dialect().numberParameter(); }

    // A backup of the desk's schema (or its one table `table`) into `file`:
    // see SqlDialect::exportSchema.
    std::optional<EngineProgram> exportSchema(const QString& file, const QString& table = {})
    {
        return dialect().exportSchema(*this, file, table);
    }
    QString serverDescription() { return dialect().serverDescription(*this); }

    // Reads a DATE column value from either engine into a QDate.
    static QDate toDate(const QVariant& v);

    // Throws unless `name` is a plain SQL identifier (letters, digits, _ and $).
    static QString checkedIdentifier(const QString& name);
    // The same for a table name that may carry one schema qualifier
    // ("temp.X", "pg_temp.X"), as tempTable() gives them.
    static QString checkedTableName(const QString& name);

private:
    struct TableChange {
        bool emptied = false;
        bool rebuilt = false; // emptied for a rebuild, which refills it every time
        qint64 added = 0;
    };
    void execRaw(const QString& sql);
    // The statistics the changes noted since the transaction began call for.
    void refreshChangedStatistics();
    // Marks the rows of the tables grown by much as visible to all readers
    // (SqlDialect::markRowsVisible); outside a transaction only.
    void markGrownTablesVisible();
    // Both of the above at once, for changes made outside a transaction.
    void settleChanges();
    [[noreturn]] void fail(const QSqlQuery& q, const QString& sql) const;

    QSqlDatabase m_db;
    std::unique_ptr<SqlDialect> m_dialect;
    QString m_connectionName;
    ConnectionSettings m_settings;
    bool m_inTransaction = false;
    QHash<QString, TableChange> m_changes; // by the table's name as written
    QStringList m_grown; // tables grown by much, not yet marked visible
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
