#pragma once
#include "foundation/connectionsettings.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class Con3;
class QSqlDatabase;

// Writes many rows into one table by the engine's own fast path. Values of a
// row are given column by column in the order the inserter was made with,
// then endRow(); finish() flushes what is pending. Rows may be held back until
// then, so a failing row can show on a later row or in finish(); without
// finish() nothing is sure to be written. Texts are the caller's again once
// the row ends. Runs inside the caller's transaction; a failure throws
// DbError. One connection has at most one inserter open at a time.
class BulkInserter {
public:
    virtual ~BulkInserter() = default;
    virtual void addNull() = 0;
    // UTF-8 text.
    virtual void addText(QByteArrayView utf8) = 0;
    virtual void addInteger(qint64 value) = 0;
    virtual void addReal(double value) = 0;
    virtual void addDate(const QDate& value) = 0;
    void endRow()
    {
        writeRow();
        m_texts.clear();
        ++m_rows;
    }
    void finish()
    {
        finishWriting();
        if (m_finished)
            m_finished(m_rows);
    }
    // Called once finish() has written the `rows` rows.
    void setFinished(std::function<void(qint64 rows)> finished) { m_finished = std::move(finished); }

    // A value from a QVariant: empty text and invalid dates as NULL, as every
    // other statement binds them.
    void add(const QVariant& value);
    void addRow(const QVariantList& row);

protected:
    virtual void writeRow() = 0;
    // Writes what is pending and ends the write.
    virtual void finishWriting() = 0;
    // The ISO text (yyyy-MM-dd) of a valid date. A file repeats a few dates
    // on every row: each is formatted once and kept.
    QByteArrayView isoDate(const QDate& date);

private:
    struct DateText {
        qint64 day = std::numeric_limits<qint64>::min();
        char text[16] = {};
        int size = 0;
    };
    std::vector<QByteArray> m_texts;
    std::array<DateText, 64> m_dateTexts;
    qint64 m_rows = 0;
    std::function<void(qint64)> m_finished;
};

// Reads the rows of one query by the engine's own fast path, each field as
// the engine's text of it (UTF-8; numbers as their exact decimal text).
// next() moves to the following row; the fields are valid until then. A
// failure throws DbError. One connection has at most one bulk transfer
// (read or insert) open at a time, and nothing else runs on it meanwhile.
class BulkReader {
public:
    virtual ~BulkReader() = default;
    virtual bool next() = 0;
    // Nothing for NULL.
    virtual std::optional<QByteArrayView> field(int column) const = 0;
};

// Rows of a bulk read held as the engine's text, for a bulk insert to write
// again as they came: no value is converted on the way.
class BulkTextRows {
public:
    explicit BulkTextRows(int columns = 0) : m_columns(columns) {}
    // Every row `reader` has left, `columns` fields each. Throws DbError as
    // the reader does.
    void readAll(BulkReader& reader);
    // The same for `rows` rows at most; false once the reader has no more.
    bool readSome(BulkReader& reader, size_t rows);
    size_t rows() const { return m_columns > 0 ? m_fields.size() / size_t(m_columns) : 0; }
    // Every row into `out`, an empty text as NULL, as add() binds it.
    void writeTo(BulkInserter& out) const;

private:
    struct Field {
        qsizetype start = 0;
        qsizetype size = -1; // NULL
    };
    int m_columns;
    QByteArray m_text;
    std::vector<Field> m_fields;
};

// Rows of one query in the engine's binary form, for a BinaryInserter into
// columns of the same types on the same database: no value is converted on
// the way, and a value of another type is refused where it is written.
// Throws DbError. One connection has at most one bulk transfer open at a time.
class BinaryReader {
public:
    virtual ~BinaryReader() = default;
    // Appends up to `rows` whole rows to `out`, one after another; returns
    // how many, 0 once there are no more.
    virtual size_t readSome(QByteArray& out, size_t rows) = 0;
};

class BinaryInserter {
public:
    virtual ~BinaryInserter() = default;
    // `rows` whole rows as a BinaryReader gave them.
    void write(QByteArrayView data, size_t rows)
    {
        writeRows(data);
        m_rows += qint64(rows);
    }
    // Ends the write; without it nothing is sure to be written.
    void finish()
    {
        finishWriting();
        if (m_finished)
            m_finished(m_rows);
    }
    void setFinished(std::function<void(qint64 rows)> finished) { m_finished = std::move(finished); }

protected:
    virtual void writeRows(QByteArrayView data) = 0;
    virtual void finishWriting() = 0;

private:
    qint64 m_rows = 0;
    std::function<void(qint64)> m_finished;
};

// A stored routine that outside programs call, routine ROUTINE of package
// PACKAGE, named PACKAGE_ROUTINE in the database. Its statements run in
// order on each call and name a parameter as :NAME.
struct PackageRoutine {
    enum class Type { Number, Char };
    struct Parameter {
        QString name;
        Type type = Type::Number;
    };
    QString package;
    QString routine;
    QList<Parameter> parameters;
    QStringList statements;

    // PACKAGE_ROUTINE, checked as an identifier.
    QString name() const;
    // `statement` with each :NAME replaced by `reference(index, name)` of
    // the parameter; throws DbError for a name that is no parameter.
    QString boundStatement(const QString& statement,
                           const std::function<QString(int index, const QString& name)>& reference) const;
};

// A program that does an engine's work for the desk, run without a shell.
// Its arguments never carry a password: it finds one where the engine's
// own client library looks.
struct EngineProgram {
    QString program; // looked up on PATH
    QStringList arguments;
};

struct IndexColumn {
    QString index;
    int position = 0;
    QString column;
};

class GuardedConnection;

// What differs between the database engines, one class per engine, owned by
// Con3. Nothing outside the database layer asks which engine it runs on.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // ---- the connection ----
    // Driver name and settings, before the connection opens.
    virtual void configure(QSqlDatabase& db, const ConnectionSettings& settings) const = 0;
    // Statements run once the connection is open (pragmas, search path).
    virtual void prepareSession(Con3& con) const = 0;
    // Starts a transaction that writes. Waits without limit while another
    // connection holds the lock it needs.
    virtual void begin(Con3& con) const = 0;

    // ---- data dictionary of the desk's own schema ----
    virtual bool tableExists(Con3& con, const QString& upperName) const = 0;
    virtual bool columnExists(Con3& con, const QString& table, const QString& column) const = 0;
    virtual bool sequenceExists(Con3& con, const QString& upperName) const = 0;
    virtual QStringList tableNames(Con3& con) const = 0;
    virtual QStringList columnNames(Con3& con, const QString& table) const = 0;
    // True when routines named PACKAGE_ROUTINE exist for `name`.
    virtual bool packageExists(Con3& con, const QString& name) const = 0;
    // Each column of a table with the type as the engine declares it: pairs
    // of upper-case name and declared type text, in physical order.
    virtual QList<std::pair<QString, QString>> declaredColumns(Con3& con, const QString& table) const = 0;
    // True when `table` has a unique index named `index` (names compare upper-case).
    virtual bool uniqueIndexExists(Con3& con, const QString& table, const QString& index) const = 0;
    // True when `table` has any index at all.
    virtual bool indexExists(Con3& con, const QString& table) const = 0;
    // The columns of each index of `table`: upper-case index name, position
    // from 1, upper-case column name (an expression's text), by index and
    // position.
    virtual QList<IndexColumn> indexColumns(Con3& con, const QString& table) const = 0;

    // ---- statements staff type ----
    // A connection of its own that runs typed statements and can neither
    // write nor read the tables kept from them (guardedquery.h). Throws
    // DbError, saying what is missing, when the installation cannot give one.
    virtual std::unique_ptr<GuardedConnection> openGuarded(Con3& con) const = 0;

    // ---- serial numbers (SYSDBSEQUENCE) ----
    virtual void createSequence(Con3& con) const = 0;
    virtual qint64 nextSequenceValue(Con3& con) const = 0;
    // `rows` new serials, for rows the caller numbers itself: a block
    // reserved at once where the engine numbers blocks, else values drawn
    // from the sequence in one statement.
    virtual std::vector<qint64> takeSerials(Con3& con, qint64 rows) const = 0;
    // An expression giving each of `rows` selected rows a new serial, in the
    // order of `orderBy` where the engine numbers a block.
    virtual QString serialExpression(Con3& con, qint64 rows, const QString& orderBy) const = 0;
    // The same for rows of `table` (alias `alias`) chosen by `where`, numbered
    // in the order they were stored; an empty `where` chooses every row, and
    // `rows` is then the table's count.
    virtual QString serialsInStoredOrder(Con3& con, const QString& table, const QString& alias, const QString& where,
                                         const QVariantList& params, qint64 rows) const = 0;

    // ---- tables ----
    virtual void truncateTable(Con3& con, const QString& table) const = 0;
    // Empties a work table of the connection's own (one of tempTable()'s).
    virtual void emptyWorkTable(Con3& con, const QString& table) const = 0;
    virtual void createEmptyCopy(Con3& con, const QString& source, const QString& newTable) const = 0;
    virtual void alterColumnType(Con3& con, const QString& table, const QString& column, const QString& type) const = 0;
    // Qualified name of a table private to this connection.
    virtual QString tempTable(const QString& name) const = 0;
    // CREATE [UNIQUE] INDEX on a table made with tempTable().
    virtual QString createTempIndex(const QString& index, const QString& table, const QStringList& columns,
                                    bool unique) const = 0;
    virtual std::unique_ptr<BulkInserter> bulkInsert(Con3& con, const QString& table,
                                                     const QStringList& columns) const = 0;
    // Holds a lock named `key` until the current transaction ends; a second
    // connection asking for the same key waits.
    virtual void lockExclusive(Con3& con, const QString& key) const = 0;
    // The rows of `select` (no parameters) by the fast path; none where the
    // engine reads as fast through a query.
    virtual std::unique_ptr<BulkReader> bulkRead(Con3& con, const QString& select) const = 0;
    // Whether bulkRead() gives the rows (else it always gives none), and
    // binaryRead() and binaryInsert() work.
    virtual bool readsInBulk() const = 0;
    // The rows of `select` (no parameters), `columns` values each, in the
    // engine's binary form; and an insert of such rows into `columns` of
    // `table`, within the caller's transaction. Only where readsInBulk().
    virtual std::unique_ptr<BinaryReader> binaryRead(Con3& con, const QString& select, int columns) const = 0;
    virtual std::unique_ptr<BinaryInserter> binaryInsert(Con3& con, const QString& table,
                                                         const QStringList& columns) const = 0;

    // ---- planner statistics ----
    // How many rows the planner last saw in `table` (0 when it never looked);
    // none where the engine keeps no statistics for it (a SQLite database
    // that was never analysed plans by rules of thumb alone).
    virtual std::optional<qint64> plannedRows(Con3& con, const QString& table) const = 0;
    // Brings the planner's statistics of `tables` up to date.
    virtual void analyze(Con3& con, const QStringList& tables) const = 0;
    // The same from a small sample: enough for the row count and a rough
    // picture of a work table that is refilled every time it is used.
    virtual void analyzeSample(Con3& con, const QString& table) const = 0;
    // Outside a transaction, after many rows were committed to `tables`:
    // marks their pages as visible to every reader where the engine keeps
    // such a mark, without which a read from a covering index visits the
    // table's rows as well.
    virtual void markRowsVisible(Con3& con, const QStringList& tables) const = 0;
    // From now on the connection's statements run without workers of the
    // engine's own and without being compiled first: for connections of
    // which the caller runs several at once, each over its share of the work.
    virtual void withoutOwnWorkers(Con3& con) const = 0;
    // Until the current transaction ends, statements run as planned without
    // being compiled first: for a short statement whose estimate (a
    // correlated subquery's, say) is far above what it does, where compiling
    // would take longer than the statement.
    virtual void withoutCompilingInTransaction(Con3& con) const = 0;

    // ---- column types ----
    // The engine's auto-numbered key column ("ROWID" in the layout data).
    virtual QString autoNumberedKeyType() const = 0;

    // ---- expressions ----
    virtual QString addDaysExpr(const QString& dateExpr, const QString& daysExpr) const = 0;
    virtual QString currentDateExpr() const = 0;
    virtual QString likeExpr(const QString& lhs, const QString& pattern) const = 0;
    // A text expression that compares, sorts and groups byte by byte.
    virtual QString bytewiseExpr(const QString& expr) const = 0;
    // `text` written into a statement as a literal that stands for exactly
    // that text, whatever it holds: for statements that take no parameters
    // (bulkRead()). The text has no NUL character (Con3::textLiteral).
    virtual QString textLiteral(const QString& text) const = 0;
    // Whether an index can carry columns it is not ordered on (INCLUDE), so
    // that a read of them in the key's order needs the index alone.
    virtual bool hasCoveringIndexes() const = 0;
    // The column part of CREATE INDEX for an index on `key` that carries
    // `included` as well (none where hasCoveringIndexes() is false).
    virtual QString indexColumnsSql(const QStringList& key, const QStringList& included) const = 0;
    // `date`, valid, written into a statement: for statements that take no
    // parameters (bulkRead()).
    virtual QString dateLiteral(const QDate& date) const = 0;
    virtual QString roundedExpr(const QString& expr, int places) const = 0;
    // Decimal arithmetic, exact on both engines: NUMERIC computes exactly on
    // the server, and SQLite on the decimals its doubles stand for
    // (decimal.h), where plain operators would leave a binary error that a
    // later rounding turns into a cent. The sum is SUM over the rows of the
    // product of the factors; the quotient of a divisor 0 is NULL on SQLite
    // and an error on the server, so callers test the divisor first.
    virtual QString decimalSum(const QStringList& factors) const = 0;
    virtual QString decimalProduct(const QStringList& factors) const = 0;
    virtual QString decimalAddition(const QStringList& terms) const = 0;
    virtual QString decimalDifference(const QString& a, const QString& b) const = 0;
    virtual QString decimalQuotient(const QString& a, const QString& b) const = 0;
    virtual QString linkPrefix(const QString& linkName) const = 0;

    // ---- back-office links ----
    // Makes the database that `link` describes reachable from this
    // connection under `name`, where the engine can (a SQLite file attached
    // once per connection; a schema of the same PostgreSQL database read as
    // the same user), and returns the prefix its tables are named with; none
    // when it must be read over a connection of its own. Throws DbError when
    // the link names the desk's own tables or a file that does not exist.
    virtual std::optional<QString> reachLink(Con3& con, const QString& name, const ConnectionSettings& link) const = 0;
    // Prefix of the tables of schema `schema` in a database whose own tables
    // are named with `databasePrefix` ("" on its own connection): PostgreSQL
    // names the schema; a SQLite file has one schema, so the database's
    // prefix stands for every schema.
    virtual QString schemaPrefix(const QString& schema, const QString& databasePrefix) const = 0;
    // A bound parameter that must be read as a date whatever surrounds it.
    virtual QString dateParameter() const = 0;
    // A bound parameter that must be read as a number whatever surrounds it.
    virtual QString numberParameter() const = 0;
    // Expression: the date and time `secondsExpr` whole seconds (cut towards
    // zero) after midnight starting `epoch`, without time zone.
    virtual QString secondsAfterExpr(const QDate& epoch, const QString& secondsExpr) const = 0;

    // ---- stored routines ----
    // Drops every routine of package `name` (PACKAGE_...).
    virtual void dropPackage(Con3& con, const QString& name) const = 0;
    // Creates the routine; one of the same name must not exist.
    virtual void createRoutine(Con3& con, const PackageRoutine& routine) const = 0;
    // The statement an outside program runs to call the routine with
    // `arguments` values bound in order. A count other than the routine's
    // is refused when the statement is prepared.
    virtual QString routineCall(const QString& package, const QString& routine, int arguments) const = 0;
    // Inside a routine's statement: `expr` as a column NUMBER(precision,
    // scale) stores it, rounded to the scale (halves away from zero) and
    // refused, failing the call, when it has too many digits or is no
    // number. Precision 0: any number of digits; scale -1: not rounded.
    virtual QString routineStoredNumber(const QString& expr, int precision, int scale, const QString& column) const = 0;

    // ---- backups ----
    // A copy of the desk's schema, or of its one table `table` when given,
    // written into `file`. An engine that copies in process does it at once
    // (throwing DbError when it cannot) and returns none; another returns
    // the program that writes it, logging to its standard error.
    virtual std::optional<EngineProgram> exportSchema(Con3& con, const QString& file, const QString& table) const = 0;
    // The engine's name and the server's version, for the user to read.
    virtual QString serverDescription(Con3& con) const = 0;
};

std::unique_ptr<SqlDialect> makeDialect(ConnectionSettings::Engine engine);
