#include "foundation/sqlitedialect.h"

#include "foundation/con3.h"
#include "foundation/decimal.h"
#include "foundation/rounding.h"
#include "foundation/sqliteguarded.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace {

sqlite3* nativeHandle(Con3& con)
{
    const QVariant handle = con.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("The SQLite driver gives no native handle"));
    return *static_cast<sqlite3* const*>(handle.constData());
}

// DECIMAL_ROUND(x, places): x rounded on its decimal value, halves away from
// zero, as the server's NUMERIC rounds; NULL stays NULL. ROUND of a REAL
// rounds the binary value, which may lie just below a half.
void decimalRoundFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_double(context,
                          rounding::halfAwayFromZero(sqlite3_value_double(args[0]), sqlite3_value_int(args[1])));
}

// The decimal operands of one call; nothing when one of them is NULL.
// Values are read as SQLite's own arithmetic reads them (a text as its
// number), each as the decimal it stands for.
bool operandsOf(int count, sqlite3_value** args, std::vector<std::optional<decimal::Number>>& out,
                std::vector<double>& binary)
{
    out.clear();
    binary.clear();
    for (int i = 0; i < count; ++i) {
        const int type = sqlite3_value_numeric_type(args[i]);
        if (type == SQLITE_NULL)
            return false;
        binary.push_back(sqlite3_value_double(args[i]));
        out.push_back(type == SQLITE_INTEGER ? decimal::fromInteger(sqlite3_value_int64(args[i]))
                                             : decimal::fromDouble(binary.back()));
    }
    return true;
}

enum class Operation { Product, Sum };

// The product or sum of the operands, exactly; nothing where 38 digits do
// not hold it.
std::optional<decimal::Number> exactly(Operation op, const std::vector<std::optional<decimal::Number>>& operands)
{
    std::optional<decimal::Number> result = op == Operation::Product ? decimal::fromInteger(1) : decimal::Number{};
    for (const auto& o : operands) {
        if (!result || !o)
            return std::nullopt;
        result = op == Operation::Product ? decimal::multiply(*result, *o) : decimal::add(*result, *o);
    }
    return result;
}

// The same in binary, as plain SQL gives it.
double inBinary(Operation op, const std::vector<double>& binary)
{
    double result = op == Operation::Product ? 1.0 : 0.0;
    for (double b : binary)
        result = op == Operation::Product ? result * b : result + b;
    return result;
}

struct Scratch {
    std::vector<std::optional<decimal::Number>> operands;
    std::vector<double> binary;
};

Scratch& scratch()
{
    static thread_local Scratch s;
    return s;
}

void resultOf(sqlite3_context* context, const std::optional<decimal::Number>& exact, double binary)
{
    sqlite3_result_double(context, exact ? decimal::toDouble(*exact) : binary);
}

// DECIMAL_MUL(a, b, ...) and DECIMAL_ADD(a, b, ...): NULL when any operand is.
template <Operation op>
void decimalCombineFunction(sqlite3_context* context, int count, sqlite3_value** args)
{
    Scratch& s = scratch();
    if (!operandsOf(count, args, s.operands, s.binary)) {
        sqlite3_result_null(context);
        return;
    }
    resultOf(context, exactly(op, s.operands), inBinary(op, s.binary));
}

// DECIMAL_SUB(a, b).
void decimalSubtractFunction(sqlite3_context* context, int count, sqlite3_value** args)
{
    Scratch& s = scratch();
    if (count != 2 || !operandsOf(count, args, s.operands, s.binary)) {
        sqlite3_result_null(context);
        return;
    }
    const auto& a = s.operands[0];
    const auto& b = s.operands[1];
    resultOf(context, a && b ? decimal::subtract(*a, *b) : std::nullopt, s.binary[0] - s.binary[1]);
}

// DECIMAL_DIV(a, b): NULL for a divisor of 0, as SQLite's "/" gives.
void decimalDivideFunction(sqlite3_context* context, int count, sqlite3_value** args)
{
    Scratch& s = scratch();
    if (count != 2 || !operandsOf(count, args, s.operands, s.binary) || s.binary[1] == 0.0) {
        sqlite3_result_null(context);
        return;
    }
    const auto& a = s.operands[0];
    const auto& b = s.operands[1];
    resultOf(context, a && b ? decimal::divide(*a, *b) : std::nullopt, s.binary[0] / s.binary[1]);
}

// DECIMAL_SUM(a, b, ...): the sum over the rows of the product of the
// operands, rows with a NULL operand left out; NULL when no row counts, as
// SUM gives. Exact while 38 digits hold the sum, in binary from then on.
struct DecimalSumState {
    decimal::Number exact; // zeroed memory is the number 0
    double binary;
    bool any;
    bool inexact;
};

void decimalSumStep(sqlite3_context* context, int count, sqlite3_value** args)
{
    auto* state = static_cast<DecimalSumState*>(sqlite3_aggregate_context(context, sizeof(DecimalSumState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    Scratch& s = scratch();
    if (!operandsOf(count, args, s.operands, s.binary))
        return;
    state->any = true;
    state->binary += inBinary(Operation::Product, s.binary);
    if (state->inexact)
        return;
    const auto term = exactly(Operation::Product, s.operands);
    const auto sum = term ? decimal::add(state->exact, *term) : std::nullopt;
    if (sum)
        state->exact = *sum;
    else
        state->inexact = true;
}

void decimalSumFinal(sqlite3_context* context)
{
    auto* state = static_cast<DecimalSumState*>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->any) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_double(context, state->inexact ? state->binary : decimal::toDouble(state->exact));
}

void registerDecimalFunctions(Con3& con)
{
    sqlite3* db = nativeHandle(con);
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    using Scalar = void (*)(sqlite3_context*, int, sqlite3_value**);
    const std::pair<const char*, Scalar> scalars[] = {
        {"DECIMAL_MUL", decimalCombineFunction<Operation::Product>},
        {"DECIMAL_ADD", decimalCombineFunction<Operation::Sum>},
        {"DECIMAL_SUB", decimalSubtractFunction},
        {"DECIMAL_DIV", decimalDivideFunction},
    };
    bool ok = sqlite3_create_function_v2(db, "DECIMAL_ROUND", 2, flags, nullptr, decimalRoundFunction, nullptr,
                                         nullptr, nullptr)
        == SQLITE_OK;
    for (const auto& [name, function] : scalars)
        ok = ok && sqlite3_create_function_v2(db, name, -1, flags, nullptr, function, nullptr, nullptr, nullptr)
                == SQLITE_OK;
    ok = ok && sqlite3_create_function_v2(db, "DECIMAL_SUM", -1, flags, nullptr, nullptr, decimalSumStep,
                                          decimalSumFinal, nullptr)
            == SQLITE_OK;
    if (!ok)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Rows are gathered and written by INSERTs of many rows each: a statement per
// row costs several times more. The values are copied, so that the caller's
// buffers are free again when the row ends.
class SqliteInserter : public BulkInserter {
public:
    SqliteInserter(sqlite3* db, const QString& table, const QStringList& columns)
        : m_db(db)
        , m_table(table)
        , m_columns(int(columns.size()))
        , m_head(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", "))).toUtf8())
    {
        if (m_columns == 0)
            throw DbError(QStringLiteral("A bulk insert into %1 names no column").arg(m_table));
        // About a thousand values a statement: fewer pay the statement's own
        // cost too often, many more make a statement slower to prepare and
        // to run than the rows it saves.
        const int values = std::min(kValuesPerStatement, sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1));
        m_batchRows = std::max(1, values / m_columns);
        // Prepared now, so that a wrong table or column fails before any row.
        m_single = prepare(1);
    }
    ~SqliteInserter() override
    {
        sqlite3_finalize(m_single);
        sqlite3_finalize(m_batch);
    }

    void addNull() override { m_values.push_back({Value::Null, 0, {0}}); }
    void addText(QByteArrayView utf8) override
    {
        Value v{Value::Text, int(utf8.size()), {0}};
        v.offset = qint64(m_arena.size());
        m_arena.insert(m_arena.end(), utf8.begin(), utf8.end());
        m_values.push_back(v);
    }
    void addInteger(qint64 value) override
    {
        Value v{Value::Integer, 0, {0}};
        v.integer = value;
        m_values.push_back(v);
    }
    void addReal(double value) override
    {
        Value v{Value::Real, 0, {0}};
        v.real = value;
        m_values.push_back(v);
    }
    void addDate(const QDate& value) override
    {
        if (!value.isValid())
            addNull();
        else
            addText(isoDate(value)); // the ISO text the driver stores a date as
    }
    void writeRow() override
    {
        const size_t expected = size_t(m_rows + 1) * size_t(m_columns);
        if (m_values.size() != expected) {
            const size_t given = m_values.size() - size_t(m_rows) * size_t(m_columns);
            m_values.resize(size_t(m_rows) * size_t(m_columns));
            throw DbError(QStringLiteral("A row for %1 has %2 values for %3 columns").arg(m_table).arg(given).arg(m_columns));
        }
        if (++m_rows == m_batchRows) {
            if (!m_batch)
                m_batch = prepare(m_batchRows);
            write(m_batch);
        }
    }
    void finishWriting() override
    {
        if (m_rows == 0)
            return;
        if (m_rows == 1) {
            write(m_single);
            return;
        }
        sqlite3_stmt* last = prepare(m_rows);
        try {
            write(last);
        } catch (...) {
            sqlite3_finalize(last);
            throw;
        }
        sqlite3_finalize(last);
    }

private:
    static constexpr int kValuesPerStatement = 1000;

    struct Value {
        enum Kind : int { Null, Text, Integer, Real } kind;
        int size; // of a text
        union {
            qint64 offset; // of a text in the arena
            qint64 integer;
            double real;
        };
    };

    // An insert of `rows` rows.
    sqlite3_stmt* prepare(int rows) const
    {
        QByteArray row(qsizetype(m_columns) * 2 + 1, ',');
        row[0] = '(';
        for (int c = 0; c < m_columns; ++c)
            row[1 + 2 * c] = '?';
        row[row.size() - 1] = ')';
        QByteArray sql = m_head;
        sql.reserve(m_head.size() + qsizetype(rows) * (row.size() + 1));
        for (int r = 0; r < rows; ++r) {
            if (r > 0)
                sql += ',';
            sql += row;
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
        return stmt;
    }

    // Binds the gathered rows to `stmt`, made for as many, and runs it. The
    // rows are gone afterwards, written or not.
    void write(sqlite3_stmt* stmt)
    {
        int rc = SQLITE_OK;
        int i = 0;
        for (const Value& v : m_values) {
            ++i;
            switch (v.kind) {
            case Value::Null: rc = sqlite3_bind_null(stmt, i); break;
            case Value::Text:
                // An empty text stays a text: a null pointer would bind NULL.
                rc = sqlite3_bind_text(stmt, i, v.size ? m_arena.data() + v.offset : "", v.size, SQLITE_STATIC);
                break;
            case Value::Integer: rc = sqlite3_bind_int64(stmt, i, v.integer); break;
            case Value::Real: rc = sqlite3_bind_double(stmt, i, v.real); break;
            }
            if (rc != SQLITE_OK)
                break;
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        const QString why = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_reset(stmt);
        m_values.clear();
        m_arena.clear();
        m_rows = 0;
        if (!why.isEmpty())
            throw DbError(QStringLiteral("Rows could not be written into %1: %2").arg(m_table, why));
    }

    sqlite3* m_db;
    QString m_table;
    int m_columns;
    QByteArray m_head;
    int m_batchRows = 1;
    sqlite3_stmt* m_single = nullptr; // one row: the last of an insert, often
    sqlite3_stmt* m_batch = nullptr;  // a full batch, made when the first one is
    std::vector<Value> m_values;      // of the gathered rows, row by row
    std::vector<char> m_arena;        // their texts
    int m_rows = 0;
};

// The full path of a database file that must already exist.
QString existingDatabaseFile(const QString& path)
{
    const QFileInfo file(path);
    if (path.trimmed().isEmpty())
        throw DbError(QStringLiteral("No database file is named"));
    if (!file.isFile())
        throw DbError(QStringLiteral("The database file %1 does not exist").arg(path));
    return file.canonicalFilePath();
}

// Reserves a block of `rows` consecutive serials (one or more) and returns
// the first: the counter row moves on by the whole block at once.
qint64 reserveSerials(Con3& con, qint64 rows)
{
    const QVariant last =
        con.scalar("UPDATE SYSDBSEQUENCE SET LAST_VALUE = LAST_VALUE + ? RETURNING LAST_VALUE", {rows});
    if (!last.isValid())
        throw DbError("The sequence SYSDBSEQUENCE has no counter row");
    return last.toLongLong() - rows + 1;
}

// SQLite counts every allocation under one process-wide mutex unless told
// not to, before its first connection opens: the cycle's readers, each on a
// thread of its own, would queue on it at every row they sort. Nothing here
// reads those counts. Too late once SQLite has started, which changes
// nothing but the speed.
void withoutMemoryStatistics()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

void SqliteDialect::configure(QSqlDatabase& db, const ConnectionSettings& settings) const
{
    withoutMemoryStatistics();
    db.setDatabaseName(settings.sqlitePath);
    const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::max(0, settings.sqliteBusyTimeoutMs));
    if (settings.readOnly) {
        // Opening a file that is not there would make an empty one.
        existingDatabaseFile(settings.sqlitePath);
        db.setConnectOptions(busy + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        return;
    }
    QDir().mkpath(QFileInfo(settings.sqlitePath).absolutePath());
    // URI file names let a back-office file be attached read-only.
    db.setConnectOptions(busy + QStringLiteral(";QSQLITE_OPEN_URI"));
}

void SqliteDialect::prepareSession(Con3& con) const
{
    if (!con.settings().readOnly) {
        con.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        con.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    // 64 MB of page cache: the refresh cycle and the trade capture work on
    // tables of hundreds of thousands of rows.
    con.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    // Statistics from a sample of each index: exact counts of a day's
    // trades would take longer than the plans they improve are worth.
    con.exec(QStringLiteral("PRAGMA analysis_limit=1000"));
    // Oracle's LIKE is case-sensitive; screens and filters rely on that.
    con.exec(QStringLiteral("PRAGMA case_sensitive_like=ON"));
    registerDecimalFunctions(con);
}

void SqliteDialect::begin(Con3& con) const
{
    // The write lock is taken now, not halfway through. Another desk may hold
    // it for longer than the busy timeout (a first capture of a full day's
    // file): each try waits that long, and the begin tries again until the
    // lock is free, as a server's lock is waited for.
    sqlite3* db = nativeHandle(con);
    for (;;) {
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return;
        if (rc != SQLITE_BUSY)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        // A try that came back at once must not spin.
        sqlite3_sleep(10);
    }
}

bool SqliteDialect::tableExists(Con3& con, const QString& upperName) const
{
    return con.exists("SELECT 1 FROM sqlite_master WHERE type = 'table' AND upper(name) = ?", {upperName});
}

bool SqliteDialect::columnExists(Con3& con, const QString& table, const QString& column) const
{
    if (!tableExists(con, table.toUpper()))
        return false;
    return con.exists("SELECT 1 FROM pragma_table_info(?) WHERE upper(name) = ?", {table.toUpper(), column.toUpper()});
}

bool SqliteDialect::sequenceExists(Con3& con, const QString& upperName) const
{
    return tableExists(con, upperName);
}

QStringList SqliteDialect::tableNames(Con3& con) const
{
    QSqlQuery q = con.exec("SELECT upper(name) FROM sqlite_master WHERE type = 'table' "
                           "AND name NOT LIKE 'sqlite_%' ORDER BY 1");
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList SqliteDialect::columnNames(Con3& con, const QString& table) const
{
    QStringList names;
    for (const auto& c : declaredColumns(con, table))
        names << c.first;
    return names;
}

bool SqliteDialect::packageExists(Con3& con, const QString& name) const
{
    // Views with INSTEAD OF triggers stand for a package's routines here.
    return con.exists("SELECT 1 FROM sqlite_master WHERE type IN ('view', 'trigger') "
                      "AND substr(upper(name), 1, length(?) + 1) = ? || '_'",
                      {name, name});
}

QList<std::pair<QString, QString>> SqliteDialect::declaredColumns(Con3& con, const QString& table) const
{
    QSqlQuery q = con.exec("SELECT upper(name), type FROM pragma_table_info(?) ORDER BY cid", {table.toUpper()});
    QList<std::pair<QString, QString>> cols;
    while (q.next())
        cols.append({q.value(0).toString(), q.value(1).toString()});
    return cols;
}

bool SqliteDialect::uniqueIndexExists(Con3& con, const QString& table, const QString& index) const
{
    return con.exists("SELECT 1 FROM pragma_index_list(?) WHERE upper(name) = ? AND \"unique\" = 1",
                      {table.toUpper(), index.toUpper()});
}

void SqliteDialect::createSequence(Con3& con) const
{
    con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SYSDBSEQUENCE (LAST_VALUE INTEGER NOT NULL)"));
    con.exec(QStringLiteral(
        "INSERT INTO SYSDBSEQUENCE (LAST_VALUE) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM SYSDBSEQUENCE)"));
}

qint64 SqliteDialect::nextSequenceValue(Con3& con) const
{
    return reserveSerials(con, 1);
}

std::vector<qint64> SqliteDialect::takeSerials(Con3& con, qint64 rows) const
{
    std::vector<qint64> serials;
    if (rows <= 0)
        return serials;
    const qint64 first = reserveSerials(con, rows);
    serials.reserve(size_t(rows));
    for (qint64 i = 0; i < rows; ++i)
        serials.push_back(first + i);
    return serials;
}

QString SqliteDialect::serialExpression(Con3& con, qint64 rows, const QString& orderBy) const
{
    if (rows <= 0)
        return QStringLiteral("NULL");
    const qint64 first = reserveSerials(con, rows);
    return QStringLiteral("(%1 + ROW_NUMBER() OVER (ORDER BY %2))").arg(first - 1).arg(orderBy);
}

QString SqliteDialect::serialsInStoredOrder(Con3& con, const QString& table, const QString& alias,
                                            const QString& where, const QVariantList& params, qint64 rows) const
{
    if (rows <= 0)
        return QStringLiteral("NULL");
    // Rows stored together have consecutive row ids, and then a row's serial
    // follows from its row id, which is much cheaper than numbering rows.
    // Without a condition the rows are the whole table: its first and last
    // row ids are found without reading it.
    QSqlQuery span = where.isEmpty()
        ? con.exec(QStringLiteral("SELECT (SELECT MIN(rowid) FROM %1), (SELECT MAX(rowid) FROM %1), %2")
                       .arg(table)
                       .arg(rows))
        : con.exec(QStringLiteral("SELECT MIN(%1.rowid), MAX(%1.rowid), COUNT(*) FROM %2 %1 WHERE %3")
                       .arg(alias, table, where),
                   params);
    span.next();
    const qint64 firstRow = span.value(0).toLongLong();
    const bool consecutive = span.value(1).toLongLong() - firstRow + 1 == rows && span.value(2).toLongLong() == rows;
    span.finish();
    if (consecutive)
        return QStringLiteral("(%1 + %2.rowid)").arg(reserveSerials(con, rows) - firstRow).arg(alias);
    return serialExpression(con, rows, alias + QStringLiteral(".rowid"));
}

void SqliteDialect::truncateTable(Con3& con, const QString& table) const
{
    con.exec(QStringLiteral("DELETE FROM %1").arg(Con3::checkedIdentifier(table)));
}

void SqliteDialect::emptyWorkTable(Con3& con, const QString& table) const
{
    con.exec(QStringLiteral("DELETE FROM %1").arg(Con3::checkedTableName(table)));
}

void SqliteDialect::createEmptyCopy(Con3& con, const QString& source, const QString& newTable) const
{
    const QString src = Con3::checkedIdentifier(source);
    const QString dst = Con3::checkedIdentifier(newTable);
    // Re-run the source's own definition under the new name, so that declared
    // types and defaults come along.
    const QString ddl =
        con.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND upper(name) = ?", {src.toUpper()}).toString();
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"[^\"]+\"|[A-Za-z0-9_$]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(ddl);
    if (!m.hasMatch())
        throw DbError(QStringLiteral("Table %1 does not exist").arg(src));
    QString copy = ddl;
    copy.replace(m.capturedStart(1), m.capturedLength(1), dst);
    con.exec(copy);
}

void SqliteDialect::alterColumnType(Con3& con, const QString& table, const QString& column, const QString& type) const
{
    // SQLite enforces no widths; the change must still fail on a missing
    // table or column, as it does on the server.
    con.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                 .arg(Con3::checkedIdentifier(column), Con3::checkedIdentifier(table)));
}

QString SqliteDialect::tempTable(const QString& name) const
{
    return QStringLiteral("temp.") + Con3::checkedIdentifier(name);
}

QString SqliteDialect::createTempIndex(const QString& index, const QString& table, const QStringList& columns,
                                       bool unique) const
{
    // The index names the schema; the table is named bare.
    const QString bare = table.section(QLatin1Char('.'), -1);
    return QStringLiteral("CREATE %1INDEX temp.%2 ON %3 (%4)")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), Con3::checkedIdentifier(index),
             Con3::checkedIdentifier(bare), columns.join(QStringLiteral(", ")));
}

std::unique_ptr<BulkInserter> SqliteDialect::bulkInsert(Con3& con, const QString& table,
                                                        const QStringList& columns) const
{
    return std::make_unique<SqliteInserter>(nativeHandle(con), table, columns);
}

std::unique_ptr<BulkReader> SqliteDialect::bulkRead(Con3&, const QString&) const
{
    // A query hands SQLite's values over as they are stored.
    return nullptr;
}

std::unique_ptr<BinaryReader> SqliteDialect::binaryRead(Con3&, const QString&, int) const
{
    throw DbError(QStringLiteral("SQLite reads no rows in a binary form"));
}

std::unique_ptr<BinaryInserter> SqliteDialect::binaryInsert(Con3&, const QString&, const QStringList&) const
{
    throw DbError(QStringLiteral("SQLite writes no rows in a binary form"));
}

void SqliteDialect::lockExclusive(Con3& con, const QString& key) const
{
    // A transaction here holds the database's one write lock from its start.
    if (!con.inTransaction())
        throw DbError(QStringLiteral("The lock %1 can only be taken inside a transaction").arg(key));
}

std::optional<qint64> SqliteDialect::plannedRows(Con3& con, const QString& table) const
{
    // Only a database that was analysed keeps statistics; the others are
    // planned by rules of thumb that no import can put wrong. A table of
    // another schema ("temp.X") keeps none in the main one.
    if (table.contains(QLatin1Char('.'))
        || !con.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'")))
        return std::nullopt;
    // Each row's stat begins with the table's row count.
    const QVariant stat =
        con.scalar(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE upper(tbl) = upper(?) LIMIT 1"), {table});
    return stat.isNull() ? 0 : stat.toString().section(QLatin1Char(' '), 0, 0).toLongLong();
}

void SqliteDialect::analyze(Con3& con, const QStringList& tables) const
{
    for (const QString& table : tables)
        con.exec(QStringLiteral("ANALYZE main.%1").arg(Con3::checkedIdentifier(table)));
}

void SqliteDialect::analyzeSample(Con3& con, const QString& table) const
{
    // SQLite counts the rows and reads its indexes: cheap already.
    con.exec(QStringLiteral("ANALYZE %1").arg(Con3::checkedTableName(table)));
}

void SqliteDialect::markRowsVisible(Con3&, const QStringList&) const
{
    // SQLite reads a covering index alone at any time.
}

void SqliteDialect::withoutOwnWorkers(Con3&) const
{
    // SQLite runs each statement on the calling thread alone.
}

void SqliteDialect::withoutCompilingInTransaction(Con3&) const
{
    // SQLite compiles nothing to machine code.
}

QString SqliteDialect::autoNumberedKeyType() const
{
    // Never reuse an id: a screen may still hold the id of a deleted row.
    return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
}

QString SqliteDialect::addDaysExpr(const QString& dateExpr, const QString& daysExpr) const
{
    return QStringLiteral("date(%1, CAST((%2) AS TEXT) || ' days')").arg(dateExpr, daysExpr);
}

QString SqliteDialect::currentDateExpr() const
{
    return QStringLiteral("date('now', 'localtime')");
}

QString SqliteDialect::likeExpr(const QString& lhs, const QString& pattern) const
{
    // LIKE is made case-sensitive when the connection opens.
    return QStringLiteral("%1 LIKE %2").arg(lhs, pattern);
}

QString SqliteDialect::bytewiseExpr(const QString& expr) const
{
    // Text compares byte by byte already.
    return expr;
}

QString SqliteDialect::textLiteral(const QString& text) const
{
    QString escaped = text;
    escaped.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("'%1'").arg(escaped);
}

bool SqliteDialect::hasCoveringIndexes() const
{
    // An index here orders on every column it holds.
    return false;
}

QString SqliteDialect::indexColumnsSql(const QStringList& key, const QStringList& included) const
{
    if (!included.isEmpty())
        throw DbError(QStringLiteral("SQLite has no index that carries columns outside its key"));
    return QStringLiteral("(%1)").arg(key.join(QStringLiteral(", ")));
}

QString SqliteDialect::dateLiteral(const QDate& date) const
{
    // The ISO text a date is stored as.
    return QStringLiteral("'%1'").arg(date.toString(Qt::ISODate));
}

QString SqliteDialect::roundedExpr(const QString& expr, int places) const
{
    // Registered when the connection opens.
    return QStringLiteral("DECIMAL_ROUND(%1, %2)").arg(expr).arg(places);
}

// Registered when the connection opens: each computes on the decimals its
// operands stand for (decimal.h).
QString SqliteDialect::decimalSum(const QStringList& factors) const
{
    return QStringLiteral("DECIMAL_SUM(%1)").arg(factors.join(QStringLiteral(", ")));
}

QString SqliteDialect::decimalProduct(const QStringList& factors) const
{
    return QStringLiteral("DECIMAL_MUL(%1)").arg(factors.join(QStringLiteral(", ")));
}

QString SqliteDialect::decimalAddition(const QStringList& terms) const
{
    return QStringLiteral("DECIMAL_ADD(%1)").arg(terms.join(QStringLiteral(", ")));
}

QString SqliteDialect::decimalDifference(const QString& a, const QString& b) const
{
    return QStringLiteral("DECIMAL_SUB(%1, %2)").arg(a, b);
}

QString SqliteDialect::decimalQuotient(const QString& a, const QString& b) const
{
    return QStringLiteral("DECIMAL_DIV(%1, %2)").arg(a, b);
}

QString SqliteDialect::linkPrefix(const QString& linkName) const
{
    if (linkName.trimmed().isEmpty())
        return {};
    return Con3::checkedIdentifier(linkName.trimmed()) + QLatin1Char('.');
}

std::optional<QString> SqliteDialect::reachLink(Con3& con, const QString& name, const ConnectionSettings& link) const
{
    if (link.engine != ConnectionSettings::Engine::Sqlite)
        return std::nullopt;
    const QString alias = Con3::checkedIdentifier(name.trimmed());
    if (alias.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
        || alias.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        throw DbError(QStringLiteral("A back-office link cannot be named %1").arg(alias));
    const QString file = existingDatabaseFile(link.sqlitePath);
    if (file == QFileInfo(con.settings().sqlitePath).canonicalFilePath())
        throw DbError(QStringLiteral("The back-office link %1 names the desk's own database").arg(alias));

    // Attached once per connection; a link moved to another file since is
    // attached again.
    QSqlQuery attached =
        con.exec(QStringLiteral("SELECT file FROM pragma_database_list WHERE lower(name) = lower(?)"), {alias});
    const bool present = attached.next();
    const QString attachedFile = present ? QFileInfo(attached.value(0).toString()).canonicalFilePath() : QString();
    attached.finish();
    if (present && attachedFile == file)
        return alias + QLatin1Char('.');
    if (con.inTransaction())
        throw DbError(QStringLiteral("The back-office database %1 cannot be attached inside a transaction").arg(alias));
    if (present)
        con.exec(QStringLiteral("DETACH DATABASE %1").arg(alias));
    // Read-only: a file attached for writing would join every later write
    // transaction of the desk, and wait for the back office's own writers.
    QUrl uri = QUrl::fromLocalFile(file);
    uri.setQuery(QStringLiteral("mode=ro"));
    con.exec(QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias), {uri.toString(QUrl::FullyEncoded)});
    QSqlQuery check =
        con.exec(QStringLiteral("SELECT file FROM pragma_database_list WHERE lower(name) = lower(?)"), {alias});
    const bool attachedHere = check.next() && QFileInfo(check.value(0).toString()).canonicalFilePath() == file;
    check.finish();
    if (!attachedHere) {
        con.exec(QStringLiteral("DETACH DATABASE %1").arg(alias));
        throw DbError(QStringLiteral("The back-office database %1 could not be attached").arg(file));
    }
    return alias + QLatin1Char('.');
}

QString SqliteDialect::schemaPrefix(const QString& schema, const QString& databasePrefix) const
{
    Con3::checkedIdentifier(schema);
    return databasePrefix;
}

QString SqliteDialect::dateParameter() const
{
    return QStringLiteral("?");
}

QString SqliteDialect::numberParameter() const
{
    return QStringLiteral("?");
}

QString SqliteDialect::secondsAfterExpr(const QDate& epoch, const QString& secondsExpr) const
{
    return QStringLiteral("datetime('%1', CAST((%2) AS INTEGER) || ' seconds')")
        .arg(epoch.toString(Qt::ISODate), secondsExpr);
}

bool SqliteDialect::indexExists(Con3& con, const QString& table) const
{
    return con.exists("SELECT 1 FROM sqlite_master WHERE type = 'index' AND upper(tbl_name) = ?", {table.toUpper()});
}

QList<IndexColumn> SqliteDialect::indexColumns(Con3& con, const QString& table) const
{
    QSqlQuery q = con.exec("SELECT upper(il.name), ii.seqno + 1, upper(COALESCE(ii.name, '(expression)')) "
                           "FROM pragma_index_list(?) AS il, pragma_index_info(il.name) AS ii "
                           "ORDER BY 1, 2",
                           {table.toUpper()});
    QList<IndexColumn> columns;
    while (q.next())
        columns.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toString()});
    return columns;
}

std::unique_ptr<GuardedConnection> SqliteDialect::openGuarded(Con3& con) const
{
    return openSqliteGuarded(con.settings().sqlitePath);
}

void SqliteDialect::dropPackage(Con3& con, const QString& name) const
{
    // Dropping a routine's view drops its trigger with it.
    QSqlQuery q = con.exec("SELECT name FROM sqlite_master WHERE type = 'view' "
                           "AND substr(upper(name), 1, length(?) + 1) = upper(?) || '_'",
                           {name, name});
    QStringList views;
    while (q.next())
        views << q.value(0).toString();
    q.finish();
    for (const QString& view : views)
        con.exec(QStringLiteral("DROP VIEW %1").arg(Con3::checkedIdentifier(view)));
}

void SqliteDialect::createRoutine(Con3& con, const PackageRoutine& routine) const
{
    // SQLite keeps no procedures: the routine is a view that takes no rows,
    // one column per parameter, whose INSTEAD OF INSERT trigger runs the
    // statements on each row inserted. A plain sqlite3 program can call it.
    const QString name = routine.name();
    QStringList columns;
    for (const PackageRoutine::Parameter& p : routine.parameters)
        columns << QStringLiteral("CAST(NULL AS %1) AS %2")
                       .arg(p.type == PackageRoutine::Type::Number ? QStringLiteral("NUMERIC") : QStringLiteral("TEXT"),
                            Con3::checkedIdentifier(p.name));
    con.exec(QStringLiteral("CREATE VIEW %1 AS SELECT %2 WHERE 0").arg(name, columns.join(QStringLiteral(", "))));
    QString body;
    for (const QString& statement : routine.statements)
        body += routine.boundStatement(statement, [](int, const QString& p) { return QStringLiteral("NEW.") + p; })
            + QStringLiteral("; ");
    con.exec(QStringLiteral("CREATE TRIGGER %1_CALL INSTEAD OF INSERT ON %1 BEGIN %2END").arg(name, body));
}

QString SqliteDialect::routineCall(const QString& package, const QString& routine, int arguments) const
{
    QStringList marks;
    for (int i = 0; i < arguments; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1_%2 VALUES (%3)")
        .arg(Con3::checkedIdentifier(package), Con3::checkedIdentifier(routine), marks.join(QStringLiteral(", ")));
}

QString SqliteDialect::routineStoredNumber(const QString& expr, int precision, int scale, const QString& column) const
{
    // The trigger may run on a connection that is not the desk's, without
    // DECIMAL_ROUND: the built-in ROUND rounds the decimal value too, up to
    // the last of a double's digits.
    const QString col = Con3::checkedIdentifier(column);
    const QString value = scale >= 0 ? QStringLiteral("ROUND(%1, %2)").arg(expr).arg(scale) : expr;
    QString checks = QStringLiteral("WHEN typeof(%1) NOT IN ('integer', 'real', 'null') "
                                    "THEN RAISE(ABORT, 'a number is needed for %2') ")
                         .arg(expr, col);
    if (precision > 0)
        checks += QStringLiteral("WHEN ABS(%1) >= 1e%2 THEN RAISE(ABORT, 'value too large for column %3') ")
                      .arg(value)
                      .arg(precision - std::max(scale, 0))
                      .arg(col);
    return QStringLiteral("(CASE %1ELSE %2 END)").arg(checks, value);
}

namespace {

// A database file of our own beside the desk's connection, closed when left.
class ExportTarget {
public:
    explicit ExportTarget(const QString& file)
        : m_file(file)
    {
        const QByteArray path = QFile::encodeName(file);
        if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            fail();
    }
    ~ExportTarget() { sqlite3_close_v2(m_db); }
    ExportTarget(const ExportTarget&) = delete;
    ExportTarget& operator=(const ExportTarget&) = delete;

    sqlite3* db() const { return m_db; }
    void exec(const QString& sql, const QByteArray& boundText = {})
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            fail();
        if (!boundText.isNull())
            sqlite3_bind_text(statement, 1, boundText.constData(), int(boundText.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail();
    }
    [[noreturn]] void fail() const
    {
        throw DbError(QStringLiteral("Backup into %1 failed: %2")
                          .arg(m_file, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory")));
    }

private:
    QString m_file;
    sqlite3* m_db = nullptr;
};

} // namespace

std::optional<EngineProgram> SqliteDialect::exportSchema(Con3& con, const QString& file, const QString& table) const
{
    sqlite3* source = nativeHandle(con);
    if (table.isEmpty()) {
        ExportTarget target(file);
        // The online backup copies page by page from the desk's own handle:
        // a consistent copy while other desks go on writing.
        sqlite3_backup* backup = sqlite3_backup_init(target.db(), "main", source, "main");
        if (!backup)
            target.fail();
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            target.fail();
        // One self-contained file, whatever journal the desk's database keeps.
        target.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        return std::nullopt;
    }

    QSqlQuery stored = con.exec("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND upper(name) = ?",
                                {table.toUpper()});
    if (!stored.next())
        throw DbError(QStringLiteral("Table %1 does not exist").arg(table.toUpper()));
    const QString name = Con3::checkedIdentifier(stored.value(0).toString());
    const QString definition = stored.value(1).toString();
    const QByteArray sourceFile(sqlite3_db_filename(source, "main"));
    if (sourceFile.isEmpty())
        throw DbError(QStringLiteral("The database has no file to export %1 from").arg(name));
    ExportTarget target(file);
    // The table's own definition as the database keeps it, then its rows.
    target.exec(definition);
    target.exec(QStringLiteral("ATTACH DATABASE ?1 AS desk"), sourceFile);
    target.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM desk.%1").arg(name));
    target.exec(QStringLiteral("DETACH DATABASE desk"));
    return std::nullopt;
}

QString SqliteDialect::serverDescription(Con3& con) const
{
    return QStringLiteral("SQLite %1").arg(con.scalar("SELECT sqlite_version()").toString());
}
