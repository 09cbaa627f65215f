#include "foundation/postgresdialect.h"

#include "foundation/con3.h"
#include "foundation/postgresguarded.h"

#include <QMutex>
#include <algorithm>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <charconv>
#include <list>
#include <libpq-fe.h>

namespace {

PGconn* nativeHandle(Con3& con)
{
    const QVariant handle = con.database().driver()->handle();
    // The driver names the handle by libpq's struct.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        throw DbError(QStringLiteral("The PostgreSQL driver gives no native handle"));
    return *static_cast<PGconn* const*>(handle.constData());
}

QString lastError(PGconn* conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// The connections with a COPY under way, of every thread.
QMutex& openCopiesLock()
{
    static QMutex lock;
    return lock;
}

QSet<const PGconn*>& openCopies()
{
    static QSet<const PGconn*> connections;
    return connections;
}

bool copyOpen(const PGconn* conn)
{
    QMutexLocker locker(&openCopiesLock());
    return openCopies().contains(conn);
}

void setCopyOpen(const PGconn* conn, bool open)
{
    QMutexLocker locker(&openCopiesLock());
    if (open)
        openCopies().insert(conn);
    else
        openCopies().remove(conn);
}

// Reads every result a copy produced; returns the first error.
QString drainCopyResults(PGconn* conn)
{
    QString why;
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && why.isEmpty())
            why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    return why;
}

// Starts `sql`, a COPY, on a connection without another copy open (a second
// one would end the first halfway through its rows); throws DbError with
// `busy` where one is open, or with the server's reason, after `context`
// where there is one, where it does not start as `status`.
void startCopy(PGconn* conn, const QString& sql, ExecStatusType status, const QString& busy,
               const QString& context = {})
{
    if (copyOpen(conn))
        throw DbError(busy);
    PGresult* r = PQexec(conn, sql.toUtf8().constData());
    const bool started = PQresultStatus(r) == status;
    QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    if (why.isEmpty())
        why = lastError(conn);
    if (!started)
        throw DbError(context.isEmpty() ? why : QStringLiteral("%1\n%2").arg(why, context));
    setCopyOpen(conn, true);
}

QString readBusy()
{
    return QStringLiteral("A bulk read cannot start while another bulk transfer on the same connection is still open");
}

QString insertBusy(const QString& table)
{
    return QStringLiteral("A bulk insert into %1 cannot start while another bulk insert on the same connection is "
                          "still open")
        .arg(table);
}

// Ends a copy out once PQgetCopyData gave `size` (-1 at the end, -2 on an
// error): the server's reason where it failed, else nothing.
QString endCopyOut(PGconn* conn, int size)
{
    setCopyOpen(conn, false);
    const QString why = size == -1 ? drainCopyResults(conn) : lastError(conn);
    if (size == -2)
        drainCopyResults(conn);
    return why;
}

// Reads and drops what a copy out left, so that the connection stays usable.
void dropRestOfCopyOut(PGconn* conn)
{
    char* rest = nullptr;
    while (PQgetCopyData(conn, &rest, 0) > 0)
        PQfreemem(rest);
    drainCopyResults(conn);
    setCopyOpen(conn, false);
}

// Ends a copy in that an error left, so that the connection stays usable;
// the transaction is rolled back by its owner.
void abandonCopyIn(PGconn* conn)
{
    PQputCopyEnd(conn, "abandoned");
    drainCopyResults(conn);
    setCopyOpen(conn, false);
}

// COPY ... FROM STDIN in text format over the connection's own handle. Rows
// are gathered into a buffer and sent in large pieces.
class CopyInserter : public BulkInserter {
public:
    CopyInserter(PGconn* conn, const QString& table, const QStringList& columns)
        : m_conn(conn), m_table(table)
    {
        startCopy(m_conn, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))),
                  PGRES_COPY_IN, insertBusy(m_table));
        m_open = true;
        m_buffer.reserve(kChunk + 4096);
    }
    ~CopyInserter() override
    {
        if (m_open)
            abandonCopyIn(m_conn);
    }

    void addNull() override
    {
        separate();
        m_buffer.append("\\N", 2);
    }
    void addText(QByteArrayView utf8) override
    {
        separate();
        for (char c : utf8) {
            switch (c) {
            case '\\': m_buffer.append("\\\\", 2); break;
            case '\t': m_buffer.append("\\t", 2); break;
            case '\n': m_buffer.append("\\n", 2); break;
            case '\r': m_buffer.append("\\r", 2); break;
            default: m_buffer.push_back(c);
            }
        }
    }
    void addInteger(qint64 value) override
    {
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_buffer.append(digits, end - digits);
    }
    void addReal(double value) override
    {
        separate();
        // The shortest text that reads back as the same double: a NUMERIC
        // column without a scale keeps exactly what it is given.
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_buffer.append(digits, end - digits);
    }
    void addDate(const QDate& value) override
    {
        if (!value.isValid()) {
            addNull();
            return;
        }
        separate();
        m_buffer.append(isoDate(value));
    }
    void writeRow() override
    {
        m_buffer.push_back('\n');
        m_firstInRow = true;
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void finishWriting() override
    {
        if (!m_open)
            return;
        flush();
        setOpen(false);
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            fail(lastError(m_conn));
        const QString why = drainResults();
        if (!why.isEmpty())
            fail(why);
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    void separate()
    {
        if (!m_firstInRow)
            m_buffer.push_back('\t');
        m_firstInRow = false;
    }
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            fail(lastError(m_conn));
        m_buffer.clear();
    }
    void setOpen(bool open)
    {
        m_open = open;
        setCopyOpen(m_conn, open);
    }

    [[noreturn]] void fail(const QString& why) const
    {
        throw DbError(QStringLiteral("Rows could not be written into %1: %2").arg(m_table, why));
    }
    QString drainResults() { return drainCopyResults(m_conn); }

    PGconn* m_conn;
    QString m_table;
    QByteArray m_buffer;
    bool m_firstInRow = true;
    bool m_open = false;
};

// COPY (query) TO STDOUT in text format over the connection's own handle:
// one stream of rows, without a result kept for each row.
class CopyReader : public BulkReader {
public:
    CopyReader(PGconn* conn, const QString& select)
        : m_conn(conn)
    {
        startCopy(m_conn, QStringLiteral("COPY (%1) TO STDOUT").arg(select), PGRES_COPY_OUT, readBusy(), select);
        m_open = true;
    }
    ~CopyReader() override
    {
        release();
        // Left before its end: the rest is read and dropped.
        if (m_open)
            dropRestOfCopyOut(m_conn);
    }

    bool next() override
    {
        release();
        if (!m_open)
            return false;
        const int size = PQgetCopyData(m_conn, &m_row, 0);
        if (size < 0) {
            m_row = nullptr;
            m_open = false;
            const QString why = endCopyOut(m_conn, size);
            if (!why.isEmpty())
                throw DbError(QStringLiteral("Rows could not be read: %1").arg(why));
            return false;
        }
        split(QByteArrayView(m_row, size));
        return true;
    }

    std::optional<QByteArrayView> field(int column) const override
    {
        if (column < 0 || size_t(column) >= m_fields.size())
            throw DbError(QStringLiteral("A bulk read has no column %1").arg(column));
        return m_fields[size_t(column)];
    }

private:
    void release()
    {
        if (m_row)
            PQfreemem(m_row);
        m_row = nullptr;
    }

    // The row's fields, tab-separated, its line break at the end; \N is
    // NULL, a backslash escapes the character after it.
    void split(QByteArrayView line)
    {
        if (line.endsWith('\n'))
            line.chop(1);
        m_fields.clear();
        m_unescaped.clear();
        qsizetype start = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i < line.size() && line[i] != '\t')
                continue;
            const QByteArrayView text = line.sliced(start, i - start);
            if (text == "\\N")
                m_fields.emplace_back(std::nullopt);
            else if (text.contains('\\'))
                m_fields.emplace_back(unescaped(text));
            else
                m_fields.emplace_back(text);
            start = i + 1;
        }
    }

    QByteArrayView unescaped(QByteArrayView text)
    {
        QByteArray& out = m_unescaped.emplace_back();
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                out.append(text[i]);
                continue;
            }
            switch (const char c = text[++i]) {
            case 'b': out.append('\b'); break;
            case 'f': out.append('\f'); break;
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case 'v': out.append('\v'); break;
            default: out.append(c);
            }
        }
        return out;
    }

    PGconn* m_conn;
    char* m_row = nullptr;
    bool m_open = false;
    std::vector<std::optional<QByteArrayView>> m_fields;
    std::list<QByteArray> m_unescaped; // stable addresses for the row's unescaped fields
};

// The binary copy format's header (signature, flags 0, no extension) and
// trailer (a field count of -1).
constexpr char kBinarySignature[] = {'P', 'G', 'C', 'O', 'P', 'Y', '\n', '\377', '\r', '\n', '\0'};
constexpr qsizetype kBinaryHeader = qsizetype(sizeof kBinarySignature) + 8;

qint32 bigEndian32(const char* p)
{
    return qint32((quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) |
                  quint32(quint8(p[3])));
}

qint16 bigEndian16(const char* p)
{
    return qint16((quint16(quint8(p[0])) << 8) | quint16(quint8(p[1])));
}

// COPY (query) TO STDOUT in binary format: the stream is cut into whole rows
// by their field counts and lengths, whatever the pieces it comes in.
class BinaryCopyReader : public BinaryReader {
public:
    BinaryCopyReader(PGconn* conn, const QString& select, int columns)
        : m_conn(conn), m_columns(columns)
    {
        startCopy(m_conn, QStringLiteral("COPY (%1) TO STDOUT (FORMAT binary)").arg(select), PGRES_COPY_OUT,
                  readBusy(), select);
        m_open = true;
    }
    ~BinaryCopyReader() override
    {
        // Left before its end: the rest is read and dropped.
        if (m_open)
            dropRestOfCopyOut(m_conn);
    }

    size_t readSome(QByteArray& out, size_t rows) override
    {
        if (!m_headerRead) {
            if (!have(kBinaryHeader) || QByteArrayView(pending(), qsizetype(sizeof kBinarySignature)) !=
                                            QByteArrayView(kBinarySignature, qsizetype(sizeof kBinarySignature)))
                fail(QStringLiteral("the rows came without their header"));
            const qint32 extension = bigEndian32(pending() + kBinaryHeader - 4);
            if (extension < 0 || !have(kBinaryHeader + extension))
                fail(QStringLiteral("the rows came without their header"));
            m_at += kBinaryHeader + extension;
            m_headerRead = true;
        }
        size_t read = 0;
        while (read < rows && !m_ended) {
            if (!have(2))
                fail(QStringLiteral("the rows ended without their trailer"));
            const qint16 fields = bigEndian16(pending());
            if (fields == -1) {
                m_ended = true;
                m_at += 2;
                break;
            }
            if (fields != m_columns)
                fail(QStringLiteral("a row has %1 values where %2 were asked for").arg(fields).arg(m_columns));
            qsizetype size = 2;
            for (int f = 0; f < fields; ++f) {
                if (!have(size + 4))
                    fail(QStringLiteral("a row ended halfway"));
                const qint32 length = bigEndian32(pending() + size);
                size += 4 + std::max<qint32>(length, 0);
                if (length < -1 || !have(size))
                    fail(QStringLiteral("a row ended halfway"));
            }
            out.append(pending(), size);
            m_at += size;
            ++read;
        }
        if (m_ended)
            finishCopy();
        return read;
    }

private:
    const char* pending() const { return m_buffer.constData() + m_at; }

    // Whether `bytes` bytes are there past what was taken, reading more
    // pieces of the stream as needed.
    bool have(qsizetype bytes)
    {
        while (m_buffer.size() - m_at < bytes) {
            if (!m_open)
                return false;
            char* piece = nullptr;
            const int size = PQgetCopyData(m_conn, &piece, 0);
            if (size < 0) {
                finishCopy(size);
                return m_buffer.size() - m_at >= bytes;
            }
            // What was taken goes before the buffer grows much.
            if (m_at > 0 && m_at >= m_buffer.size() / 2) {
                m_buffer.remove(0, m_at);
                m_at = 0;
            }
            m_buffer.append(piece, size);
            PQfreemem(piece);
        }
        return true;
    }

    // Ends the copy once the server has sent everything (`size` from
    // PQgetCopyData: -1 at the end, -2 on an error).
    void finishCopy(int size = 0)
    {
        if (!m_open)
            return;
        if (size == 0) {
            // The trailer was read: the server's end follows it.
            char* rest = nullptr;
            while ((size = PQgetCopyData(m_conn, &rest, 0)) > 0)
                PQfreemem(rest);
        }
        m_open = false;
        const QString why = endCopyOut(m_conn, size);
        if (!why.isEmpty())
            fail(why);
    }

    [[noreturn]] void fail(const QString& why) const
    {
        throw DbError(QStringLiteral("Rows could not be read: %1").arg(why));
    }

    PGconn* m_conn;
    int m_columns;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_open = false;
    bool m_headerRead = false;
    bool m_ended = false;
};

// COPY ... FROM STDIN in binary format: the header first, then the rows as
// they are handed, the trailer at the end.
class BinaryCopyInserter : public BinaryInserter {
public:
    BinaryCopyInserter(PGconn* conn, const QString& table, const QStringList& columns)
        : m_conn(conn), m_table(table)
    {
        startCopy(m_conn,
                  QStringLiteral("COPY %1 (%2) FROM STDIN (FORMAT binary)").arg(table, columns.join(QStringLiteral(", "))),
                  PGRES_COPY_IN, insertBusy(m_table));
        m_open = true;
        QByteArray header(kBinarySignature, qsizetype(sizeof kBinarySignature));
        header.append(8, '\0');
        writeRows(header);
    }
    ~BinaryCopyInserter() override
    {
        if (m_open)
            abandonCopyIn(m_conn);
    }

protected:
    void writeRows(QByteArrayView data) override
    {
        if (!data.isEmpty() && PQputCopyData(m_conn, data.data(), int(data.size())) != 1)
            fail(lastError(m_conn));
    }
    void finishWriting() override
    {
        if (!m_open)
            return;
        writeRows(QByteArrayView("\xff\xff", 2));
        m_open = false;
        setCopyOpen(m_conn, false);
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            fail(lastError(m_conn));
        const QString why = drainCopyResults(m_conn);
        if (!why.isEmpty())
            fail(why);
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw DbError(QStringLiteral("Rows could not be written into %1: %2").arg(m_table, why));
    }

    PGconn* m_conn;
    QString m_table;
    bool m_open = false;
};

QString schemaOf(const Con3& con)
{
    return con.settings().schema.toLower();
}

// A stable 64-bit number for a lock name, the same in every desk process.
qint64 lockNumber(const QString& key)
{
    quint64 h = 14695981039346656037ULL;
    for (char c : key.toUtf8()) {
        h ^= uchar(c);
        h *= 1099511628211ULL;
    }
    return qint64(h);
}

} // namespace

void PostgresDialect::configure(QSqlDatabase& db, const ConnectionSettings& settings) const
{
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    // No password here: libpq takes it from PGPASSWORD or the password file.
    // A back office that does not answer must not hold the desk for long.
    if (settings.readOnly)
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
}

void PostgresDialect::prepareSession(Con3& con) const
{
    const QString schema = Con3::checkedIdentifier(schemaOf(con));
    con.exec(QStringLiteral("SET client_min_messages TO warning"));
    if (con.settings().readOnly) {
        if (!con.exists("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ?", {schema}))
            throw DbError(QStringLiteral("The schema %1 does not exist in database %2")
                              .arg(schema, con.settings().database));
        con.exec(QStringLiteral("SET default_transaction_read_only TO on"));
        con.exec(QStringLiteral("SET search_path TO %1").arg(schema));
        con.exec(QStringLiteral("SET datestyle TO ISO, DMY"));
        return;
    }
    // A user who owns the schema may lack the right to create schemas: ask first.
    if (!con.exists("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ?", {schema}))
        con.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(schema));
    con.exec(QStringLiteral("SET search_path TO %1").arg(schema));
    con.exec(QStringLiteral("SET datestyle TO ISO, DMY"));
}

void PostgresDialect::begin(Con3& con) const
{
    // Locks on the server are waited for without limit.
    con.exec(QStringLiteral("BEGIN"));
}

bool PostgresDialect::tableExists(Con3& con, const QString& upperName) const
{
    // pg_catalog rather than information_schema: the schema run asks this
    // question some hundred times, and the catalog answers far faster.
    return con.exists("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname = ? AND upper(c.relname) = ? AND c.relkind IN ('r', 'p')",
                      {schemaOf(con), upperName});
}

bool PostgresDialect::columnExists(Con3& con, const QString& table, const QString& column) const
{
    return con.exists("SELECT 1 FROM pg_catalog.pg_attribute a "
                      "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname = ? AND upper(c.relname) = ? AND upper(a.attname) = ? "
                      "AND a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'p')",
                      {schemaOf(con), table.toUpper(), column.toUpper()});
}

bool PostgresDialect::sequenceExists(Con3& con, const QString& upperName) const
{
    return con.exists("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname = ? AND upper(c.relname) = ? AND c.relkind = 'S'",
                      {schemaOf(con), upperName});
}

QStringList PostgresDialect::tableNames(Con3& con) const
{
    QSqlQuery q = con.exec("SELECT upper(c.relname) FROM pg_catalog.pg_class c "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = ? AND c.relkind IN ('r', 'p') ORDER BY 1",
                           {schemaOf(con)});
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QStringList PostgresDialect::columnNames(Con3& con, const QString& table) const
{
    QStringList names;
    for (const auto& c : declaredColumns(con, table))
        names << c.first;
    return names;
}

bool PostgresDialect::packageExists(Con3& con, const QString& name) const
{
    return con.exists("SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                      "WHERE n.nspname = ? AND substr(upper(p.proname), 1, length(?) + 1) = ? || '_'",
                      {schemaOf(con), name, name});
}

QList<std::pair<QString, QString>> PostgresDialect::declaredColumns(Con3& con, const QString& table) const
{
    QSqlQuery q = con.exec("SELECT upper(a.attname), upper(pg_catalog.format_type(a.atttypid, a.atttypmod)) "
                           "FROM pg_catalog.pg_attribute a "
                           "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = ? AND upper(c.relname) = ? AND a.attnum > 0 "
                           "AND NOT a.attisdropped AND c.relkind IN ('r', 'p') ORDER BY a.attnum",
                           {schemaOf(con), table.toUpper()});
    QList<std::pair<QString, QString>> cols;
    while (q.next())
        cols.append({q.value(0).toString(), q.value(1).toString()});
    return cols;
}

bool PostgresDialect::uniqueIndexExists(Con3& con, const QString& table, const QString& index) const
{
    return con.exists("SELECT 1 FROM pg_catalog.pg_index i "
                      "JOIN pg_catalog.pg_class x ON x.oid = i.indexrelid "
                      "JOIN pg_catalog.pg_class t ON t.oid = i.indrelid "
                      "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
                      "WHERE n.nspname = ? AND upper(t.relname) = ? AND upper(x.relname) = ? AND i.indisunique",
                      {schemaOf(con), table.toUpper(), index.toUpper()});
}

void PostgresDialect::createSequence(Con3& con) const
{
    con.exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS sysdbsequence"));
}

qint64 PostgresDialect::nextSequenceValue(Con3& con) const
{
    return con.scalar("SELECT nextval('sysdbsequence')").toLongLong();
}

std::vector<qint64> PostgresDialect::takeSerials(Con3& con, qint64 rows) const
{
    // The sequence hands out one value at a time; all of them come from one
    // statement.
    std::vector<qint64> serials;
    if (rows <= 0)
        return serials;
    serials.reserve(size_t(rows));
    QSqlQuery q = con.exec(QStringLiteral("SELECT nextval('sysdbsequence') FROM generate_series(1, ?)"), {rows});
    while (q.next())
        serials.push_back(q.value(0).toLongLong());
    if (qint64(serials.size()) != rows)
        throw DbError(QStringLiteral("The sequence gave %1 serials for %2 rows").arg(serials.size()).arg(rows));
    return serials;
}

QString PostgresDialect::serialExpression(Con3&, qint64, const QString&) const
{
    return QStringLiteral("nextval('sysdbsequence')");
}

QString PostgresDialect::serialsInStoredOrder(Con3& con, const QString&, const QString&, const QString&,
                                              const QVariantList&, qint64 rows) const
{
    return serialExpression(con, rows, QString());
}

void PostgresDialect::truncateTable(Con3& con, const QString& table) const
{
    con.exec(QStringLiteral("TRUNCATE TABLE %1").arg(Con3::checkedIdentifier(table)));
}

void PostgresDialect::emptyWorkTable(Con3& con, const QString& table) const
{
    // No other connection sees it, so TRUNCATE holds no one off; a DELETE
    // would leave the dead rows of every refill behind, which nothing
    // vacuums in a temporary table, and each scan would read them again.
    con.exec(QStringLiteral("TRUNCATE TABLE %1").arg(Con3::checkedTableName(table)));
}

void PostgresDialect::createEmptyCopy(Con3& con, const QString& source, const QString& newTable) const
{
    con.exec(QStringLiteral("CREATE TABLE %1 (LIKE %2 INCLUDING DEFAULTS)")
                 .arg(Con3::checkedIdentifier(newTable), Con3::checkedIdentifier(source)));
}

void PostgresDialect::alterColumnType(Con3& con, const QString& table, const QString& column, const QString& type) const
{
    const QString col = Con3::checkedIdentifier(column);
    const QString tab = Con3::checkedIdentifier(table);
    // An explicit cast to VARCHAR(n) cuts longer values short without a word;
    // the plain change refuses them instead, as the original database did.
    if (type.trimmed().startsWith(QLatin1String("VARCHAR"), Qt::CaseInsensitive)
        || type.trimmed().startsWith(QLatin1String("CHAR"), Qt::CaseInsensitive)
        || type.trimmed().startsWith(QLatin1String("TEXT"), Qt::CaseInsensitive)) {
        con.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(tab, col, type));
        return;
    }
    con.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%3").arg(tab, col, type));
}

QString PostgresDialect::tempTable(const QString& name) const
{
    return QStringLiteral("pg_temp.") + Con3::checkedIdentifier(name);
}

QString PostgresDialect::createTempIndex(const QString& index, const QString& table, const QStringList& columns,
                                         bool unique) const
{
    // An index lives in its table's schema; it is named bare.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), Con3::checkedIdentifier(index), table,
             columns.join(QStringLiteral(", ")));
}

std::unique_ptr<BulkInserter> PostgresDialect::bulkInsert(Con3& con, const QString& table,
                                                          const QStringList& columns) const
{
    return std::make_unique<CopyInserter>(nativeHandle(con), table, columns);
}

std::unique_ptr<BulkReader> PostgresDialect::bulkRead(Con3& con, const QString& select) const
{
    return std::make_unique<CopyReader>(nativeHandle(con), select);
}

std::unique_ptr<BinaryReader> PostgresDialect::binaryRead(Con3& con, const QString& select, int columns) const
{
    return std::make_unique<BinaryCopyReader>(nativeHandle(con), select, columns);
}

std::unique_ptr<BinaryInserter> PostgresDialect::binaryInsert(Con3& con, const QString& table,
                                                              const QStringList& columns) const
{
    return std::make_unique<BinaryCopyInserter>(nativeHandle(con), table, columns);
}

void PostgresDialect::lockExclusive(Con3& con, const QString& key) const
{
    if (!con.inTransaction())
        throw DbError(QStringLiteral("The lock %1 can only be taken inside a transaction").arg(key));
    // Advisory locks are database-wide: desks on another schema of the same
    // database work on other tables and must not wait for this one.
    con.exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {lockNumber(schemaOf(con) + u'.' + key)});
}

std::optional<qint64> PostgresDialect::plannedRows(Con3& con, const QString& table) const
{
    // -1: never analysed nor vacuumed.
    const QVariant rows =
        con.scalar(QStringLiteral("SELECT reltuples FROM pg_catalog.pg_class WHERE oid = to_regclass(?)"),
                   {Con3::checkedTableName(table)});
    if (rows.isNull())
        return std::nullopt;
    return std::max<qint64>(0, qint64(rows.toDouble()));
}

namespace {

// `tables`, checked, as one list for a statement.
QString tableList(const QStringList& tables)
{
    QStringList names;
    for (const QString& table : tables)
        names << Con3::checkedTableName(table);
    return names.join(QStringLiteral(", "));
}

} // namespace

void PostgresDialect::analyze(Con3& con, const QStringList& tables) const
{
    if (!tables.isEmpty())
        con.exec(QStringLiteral("ANALYZE %1").arg(tableList(tables)));
}

void PostgresDialect::analyzeSample(Con3& con, const QString& table) const
{
    // A tenth of the usual sample; the session's own setting, put back after.
    const QString name = Con3::checkedTableName(table);
    con.exec(QStringLiteral("SET default_statistics_target = 10"));
    try {
        con.exec(QStringLiteral("ANALYZE %1").arg(name));
    } catch (...) {
        // The ANALYZE's error is the one to report, even where a failed
        // transaction refuses the RESET too.
        try {
            con.exec(QStringLiteral("RESET default_statistics_target"));
        } catch (const DbError&) {
        }
        throw;
    }
    con.exec(QStringLiteral("RESET default_statistics_target"));
}

void PostgresDialect::markRowsVisible(Con3& con, const QStringList& tables) const
{
    // A desk that does not own a table is warned and goes on.
    if (!tables.isEmpty())
        con.exec(QStringLiteral("VACUUM %1").arg(tableList(tables)));
}

void PostgresDialect::withoutOwnWorkers(Con3& con) const
{
    // Parallel workers of every statement on top would outnumber the cores,
    // and compiling each of several sub-second statements at once costs the
    // cores more than it saves them.
    con.exec(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
    con.exec(QStringLiteral("SET jit = off"));
}

void PostgresDialect::withoutCompilingInTransaction(Con3& con) const
{
    // LOCAL: the setting goes with the transaction, whichever way it ends.
    con.exec(QStringLiteral("SET LOCAL jit = off"));
}

QString PostgresDialect::autoNumberedKeyType() const
{
    return QStringLiteral("BIGSERIAL PRIMARY KEY");
}

QString PostgresDialect::addDaysExpr(const QString& dateExpr, const QString& daysExpr) const
{
    return QStringLiteral("(CAST(%1 AS DATE) + CAST((%2) AS INTEGER))").arg(dateExpr, daysExpr);
}

QString PostgresDialect::currentDateExpr() const
{
    return QStringLiteral("CURRENT_DATE");
}

QString PostgresDialect::likeExpr(const QString& lhs, const QString& pattern) const
{
    return QStringLiteral("%1 LIKE %2").arg(lhs, pattern);
}

QString PostgresDialect::bytewiseExpr(const QString& expr) const
{
    // Byte order, as SQLite compares: MIN and GROUP BY agree on both engines
    // whatever the database's collation, and no comparison goes through the
    // locale (the slow part of a large sort).
    return QStringLiteral("%1 COLLATE \"C\"").arg(expr);
}

QString PostgresDialect::textLiteral(const QString& text) const
{
    // An escape string: its backslashes are escapes whatever
    // standard_conforming_strings says.
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("E'%1'").arg(escaped);
}

bool PostgresDialect::hasCoveringIndexes() const
{
    return true;
}

QString PostgresDialect::indexColumnsSql(const QStringList& key, const QStringList& included) const
{
    const QString columns = QStringLiteral("(%1)").arg(key.join(QStringLiteral(", ")));
    return included.isEmpty() ? columns
                              : columns + QStringLiteral(" INCLUDE (%1)").arg(included.join(QStringLiteral(", ")));
}

QString PostgresDialect::dateLiteral(const QDate& date) const
{
    return QStringLiteral("DATE '%1'").arg(date.toString(Qt::ISODate));
}

QString PostgresDialect::roundedExpr(const QString& expr, int places) const
{
    // NUMERIC rounds its exact decimal value, halves away from zero.
    return QStringLiteral("ROUND(CAST((%1) AS NUMERIC), %2)").arg(expr).arg(places);
}

// NUMERIC computes exactly as it is.
QString PostgresDialect::decimalSum(const QStringList& factors) const
{
    return QStringLiteral("SUM(%1)").arg(decimalProduct(factors));
}

QString PostgresDialect::decimalProduct(const QStringList& factors) const
{
    return QStringLiteral("((%1))").arg(factors.join(QStringLiteral(") * (")));
}

QString PostgresDialect::decimalAddition(const QStringList& terms) const
{
    return QStringLiteral("((%1))").arg(terms.join(QStringLiteral(") + (")));
}

QString PostgresDialect::decimalDifference(const QString& a, const QString& b) const
{
    return QStringLiteral("((%1) - (%2))").arg(a, b);
}

QString PostgresDialect::decimalQuotient(const QString& a, const QString& b) const
{
    // Two whole numbers would divide as integers.
    return QStringLiteral("(CAST((%1) AS NUMERIC) / (%2))").arg(a, b);
}

QString PostgresDialect::linkPrefix(const QString& linkName) const
{
    if (linkName.trimmed().isEmpty())
        return {};
    return Con3::checkedIdentifier(linkName.trimmed().toLower()) + QLatin1Char('.');
}

std::optional<QString> PostgresDialect::reachLink(Con3& con, const QString& name, const ConnectionSettings& link) const
{
    Con3::checkedIdentifier(name.trimmed());
    if (link.engine != ConnectionSettings::Engine::Postgres)
        return std::nullopt;
    const ConnectionSettings& own = con.settings();
    const QString schema = Con3::checkedIdentifier(link.schema.trimmed().toLower());
    const bool sameDatabase = link.host == own.host && link.port == own.port && link.database == own.database;
    if (sameDatabase && schema == schemaOf(con))
        throw DbError(QStringLiteral("The back-office link %1 names the desk's own schema %2").arg(name.trimmed(), schema));
    // Another user's rights are not this connection's: that link gets a
    // connection of its own.
    if (!sameDatabase || link.user != own.user)
        return std::nullopt;
    return schema + QLatin1Char('.');
}

QString PostgresDialect::schemaPrefix(const QString& schema, const QString& /*databasePrefix*/) const
{
    return Con3::checkedIdentifier(schema.trimmed().toLower()) + QLatin1Char('.');
}

QString PostgresDialect::dateParameter() const
{
    return QStringLiteral("CAST(? AS DATE)");
}

QString PostgresDialect::numberParameter() const
{
    return QStringLiteral("CAST(? AS NUMERIC)");
}

QString PostgresDialect::secondsAfterExpr(const QDate& epoch, const QString& secondsExpr) const
{
    return QStringLiteral("(TIMESTAMP '%1' + CAST(TRUNC(%2) AS DOUBLE PRECISION) * INTERVAL '1 second')")
        .arg(epoch.toString(Qt::ISODate), secondsExpr);
}

bool PostgresDialect::indexExists(Con3& con, const QString& table) const
{
    return con.exists("SELECT 1 FROM pg_catalog.pg_index i "
                      "JOIN pg_catalog.pg_class t ON t.oid = i.indrelid "
                      "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
                      "WHERE n.nspname = ? AND upper(t.relname) = ?",
                      {schemaOf(con), table.toUpper()});
}

QList<IndexColumn> PostgresDialect::indexColumns(Con3& con, const QString& table) const
{
    QSqlQuery q = con.exec("SELECT upper(ic.relname), k.ord, "
                           "upper(COALESCE(a.attname::text, pg_catalog.pg_get_indexdef(i.indexrelid, k.ord::int, true))) "
                           "FROM pg_catalog.pg_index i "
                           "JOIN pg_catalog.pg_class t ON t.oid = i.indrelid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace "
                           "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid "
                           "CROSS JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord) "
                           "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                           "AND k.attnum > 0 "
                           "WHERE n.nspname = ? AND upper(t.relname) = ? ORDER BY 1, 2",
                           {schemaOf(con), table.toUpper()});
    QList<IndexColumn> columns;
    while (q.next())
        columns.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toString()});
    return columns;
}

std::unique_ptr<GuardedConnection> PostgresDialect::openGuarded(Con3& con) const
{
    return openPostgresGuarded(con);
}

void PostgresDialect::dropPackage(Con3& con, const QString& name) const
{
    // Every signature: a routine replaced by one of another signature must
    // not stay callable beside it.
    QSqlQuery q = con.exec("SELECT p.oid::regprocedure::text FROM pg_proc p "
                           "JOIN pg_namespace n ON n.oid = p.pronamespace "
                           "WHERE n.nspname = ? AND substr(upper(p.proname), 1, length(?) + 1) = upper(?) || '_'",
                           {schemaOf(con), name, name});
    QStringList routines;
    while (q.next())
        routines << q.value(0).toString();
    q.finish();
    for (const QString& routine : routines)
        con.exec(QStringLiteral("DROP ROUTINE %1").arg(routine)); // the server's own text of the signature
}

void PostgresDialect::createRoutine(Con3& con, const PackageRoutine& routine) const
{
    QStringList parameters;
    for (const PackageRoutine::Parameter& p : routine.parameters)
        parameters << Con3::checkedIdentifier(p.name) + QLatin1Char(' ')
                + (p.type == PackageRoutine::Type::Number ? QStringLiteral("NUMERIC") : QStringLiteral("CHAR"));
    QString body;
    for (const QString& statement : routine.statements)
        body += routine.boundStatement(statement, [](int index, const QString&) { return QStringLiteral("$%1").arg(index + 1); })
            + QStringLiteral("; ");
    // Its own search path: a caller's path must not choose its tables.
    con.exec(QStringLiteral("CREATE FUNCTION %1(%2) RETURNS void LANGUAGE plpgsql SET search_path = %3, pg_temp "
                            "AS $routine$ #variable_conflict use_column\nBEGIN %4END $routine$")
                 .arg(routine.name(), parameters.join(QStringLiteral(", ")), Con3::checkedIdentifier(schemaOf(con)),
                      body));
}

QString PostgresDialect::routineCall(const QString& package, const QString& routine, int arguments) const
{
    QStringList marks;
    for (int i = 0; i < arguments; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT %1_%2(%3)")
        .arg(Con3::checkedIdentifier(package).toLower(), Con3::checkedIdentifier(routine).toLower(),
             marks.join(QStringLiteral(", ")));
}

QString PostgresDialect::routineStoredNumber(const QString& expr, int, int, const QString&) const
{
    // NUMERIC columns round to their scale and refuse too many digits themselves.
    return expr;
}

std::optional<EngineProgram> PostgresDialect::exportSchema(Con3& con, const QString& file, const QString& table) const
{
    const ConnectionSettings& s = con.settings();
    const QString schema = Con3::checkedIdentifier(schemaOf(con));
    // Names in double quotes: pg_dump takes them exactly, not as patterns.
    QString what = QStringLiteral("--schema=\"%1\"").arg(schema);
    if (!table.isEmpty()) {
        const QVariant stored = con.scalar("SELECT c.relname FROM pg_catalog.pg_class c "
                                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = ? AND upper(c.relname) = ? AND c.relkind IN ('r', 'p')",
                                           {schema, table.toUpper()});
        if (!stored.isValid())
            throw DbError(QStringLiteral("Table %1 does not exist").arg(table.toUpper()));
        what = QStringLiteral("--table=\"%1\".\"%2\"").arg(schema, Con3::checkedIdentifier(stored.toString()));
    }
    // No password: pg_dump finds it where libpq does, as the desk's own
    // connection did, and never asks for one on a terminal.
    QStringList arguments;
    if (!s.host.isEmpty())
        arguments << QStringLiteral("--host=%1").arg(s.host);
    arguments << QStringLiteral("--port=%1").arg(s.port) << QStringLiteral("--username=%1").arg(s.user)
              << QStringLiteral("--no-password") << QStringLiteral("--format=custom") << QStringLiteral("--verbose")
              << QStringLiteral("--file=%1").arg(file) << what << QStringLiteral("--dbname=%1").arg(s.database);
    return EngineProgram{QStringLiteral("pg_dump"), arguments};
}

QString PostgresDialect::serverDescription(Con3& con) const
{
    return QStringLiteral("PostgreSQL %1").arg(con.scalar("SHOW server_version").toString());
}
