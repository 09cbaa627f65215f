/*
 * Opens a second connection to the server under the reader role and runs typed queries on it.
 * openPostgresGuarded checks the schema name and the role, brings the role's grants up to date
 * over the desk's connection, and only then connects. For each statement, run() ends the
 * transaction before it, opens a read-only one, prepares the text and declares a cursor, from
 * which the returned PostgresCursor fetches in steps. The connection and its cursors share one
 * Connection, whose statement counter tells an older cursor that its transaction is gone.
 */
#include "foundation/postgresguarded.h"

#include "foundation/con3.h"

#include <QDate>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace {

// The schema that typed texts name.
const QString kQuerySchema = QStringLiteral("sysadm");
// One fixed name is enough: a cursor name belongs to its session, and run() rolls back the earlier
// transaction, cursor included, before it declares the next.
constexpr const char* kCursorName = "kelvora_typed_query";

QString connectionError(PGconn* conn)
{
    // libpq owns this text and ends it with a line break; fromUtf8 copies it before a later call
    // can replace it.
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

QString resultError(PGresult* result, PGconn* conn)
{
    // libpq gives an empty text for a null result, as when it runs out of memory, so the
    // connection's message then stands in.
    const QString text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    return text.isEmpty() ? connectionError(conn) : text;
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

Result owned(PGresult* result)
{
    // The result is freed on each way out of the caller's scope, also when a DbError is thrown.
    return Result(result, PQclear);
}

// Checks what the desk needs before it opens anything: the schema's name
// and a role that exists and may do no more than read.
void checkReaderRole(Con3& desk, const QString& role)
{
    const ConnectionSettings& settings = desk.settings();
    // Case is ignored, so SYSADM passes too. The guarded session's search_path is set to
    // kQuerySchema and not to the desk's setting, so under another schema name the typed table
    // names would not be found.
    if (settings.schema.compare(kQuerySchema, Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("The query builder needs the desk's tables in schema sysadm, the name queries "
                                     "use for them; this desk's schema is %1.")
                          .arg(settings.schema));
    const QString missing = QStringLiteral(
        "The query builder runs queries as the role %1, which may only read, and this server has no such role. "
        "An administrator makes it once:\nCREATE ROLE %1 LOGIN;")
                                .arg(role);
    // A blank name gets the same message as an unknown role, without asking the server.
    if (role.trimmed().isEmpty())
        throw DbError(missing);
    // Role names are unique, so at most one row comes back: may log in, holds a server-wide right,
    // is the desk's own user, is a member of the desk's user. 'MEMBER' also counts a membership
    // whose rights the role would first have to take on with SET ROLE.
    QSqlQuery q = desk.exec(QStringLiteral("SELECT rolcanlogin, rolsuper OR rolcreaterole OR rolcreatedb OR "
                                           "rolreplication OR rolbypassrls, rolname = current_user, "
                                           "pg_has_role(rolname, current_user, 'MEMBER') "
                                           "FROM pg_catalog.pg_roles WHERE rolname = ?"),
                            {role});
    if (!q.next())
        throw DbError(missing);
    if (!q.value(0).toBool())
        throw DbError(QStringLiteral("The role %1 that the query builder runs queries as cannot log in. An "
                                     "administrator allows it:\nALTER ROLE %1 LOGIN;")
                          .arg(role));
    if (q.value(1).toBool() || q.value(2).toBool() || q.value(3).toBool())
        throw DbError(QStringLiteral("The role %1 that the query builder runs queries as may do more than read "
                                     "(it is the desk's own user, a member of it, or holds rights over the server); "
                                     "the query builder does not open with it.")
                          .arg(role));
}

// SELECT on every table of the schema but those kept from queries, and no
// other right; the USAGE of the schema. Grants only what is missing, under
// a lock, since two desks granting on one table at once collide.
void grantReading(Con3& desk, const QString& role)
{
    // GRANT and REVOKE cannot take a role name as a bound parameter, so it is quoted into the text
    // with inner quotes doubled: a\"b becomes \"a\"\"b\".
    const QString grantee = QStringLiteral("\"%1\"").arg(QString(role).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
    // Lower case is needed because the name is also bound as a value below, where the catalog
    // compares it exactly: Sysadm would miss sysadm.
    const QString schema = Con3::checkedIdentifier(desk.settings().schema.toLower());
    Transaction transaction(desk);
    // Comes before the privileges are read. Read earlier, the answers could be out of date by the
    // time the grants run.
    desk.lockExclusive(QStringLiteral("query builder grants"));
    if (!desk.scalar(QStringLiteral("SELECT has_schema_privilege(?, ?, 'USAGE')"), {role, schema}).toBool())
        desk.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, grantee));
    // Takes only relations the desk's user owns, whose rights it can grant. A list of privileges
    // in has_table_privilege is true when any one of them is held, so the INSERT right alone sets
    // the third column. The fourth tells ordinary and partitioned tables from views, materialized
    // views and foreign tables.
    QSqlQuery tables = desk.exec(
        QStringLiteral("SELECT c.relname, has_table_privilege(?, c.oid, 'SELECT'), "
                       "has_table_privilege(?, c.oid, 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER'), "
                       "c.relkind IN ('r', 'p') "
                       "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = ? AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                       "AND pg_catalog.pg_get_userbyid(c.relowner) = current_user"),
        {role, role, schema});
    // Collected while the rows are read and run after tables.finish(), so no GRANT is sent while
    // this result is still being read.
    QStringList statements;
    while (tables.next()) {
        const QString name = tables.value(0).toString();
        const QString table = QStringLiteral("%1.\"%2\"").arg(schema, QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
        const bool reads = tables.value(1).toBool();
        const bool writes = tables.value(2).toBool();
        // A view reads its tables with its owner's rights: one over the
        // logins would hand them out, so views stay closed.
        if (tableKeptFromQueries(name) || !tables.value(3).toBool()) {
            // A closed relation is touched only if the role holds something on it, so a repeated
            // opening sends no needless REVOKE.
            if (reads || writes)
                statements << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(table, grantee);
            continue;
        }
        if (writes)
            statements << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(table, grantee);
        // REVOKE ALL takes SELECT away as well, so it is granted again even if reads was true. A
        // role with SELECT and INSERT gets both statements, one with nothing gets the GRANT alone,
        // and one with just SELECT gets neither.
        if (writes || !reads)
            statements << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, grantee);
    }
    tables.finish();
    for (const QString& sql : statements)
        desk.exec(sql);
    transaction.commit();

    // A grant of someone else's (to PUBLIC, to a group of the role) can
    // still open a kept table: the builder does not open then.
    QSqlQuery readable = desk.exec(
        QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                       "ON n.oid = c.relnamespace WHERE n.nspname = ? AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                       "AND has_table_privilege(?, c.oid, 'SELECT') ORDER BY 1"),
        {schema, role});
    // Unlike the query above, this one has no owner filter, so a kept name counts here whoever
    // owns the relation. The commit has already happened, so the grants stay in place when this
    // throws.
    while (readable.next()) {
        const QString name = readable.value(0).toString();
        if (tableKeptFromQueries(name))
            throw DbError(QStringLiteral("The role %1 that the query builder runs queries as can read %2 through a "
                                         "grant the desk did not make; the query builder does not open until an "
                                         "administrator takes that right away.")
                              .arg(role, name.toUpper()));
    }
}

// A value as text from the server, typed by its column's type.
QVariant valueOf(const char* text, int length, Oid type)
{
    const QString s = QString::fromUtf8(text, length);
    switch (type) {
    case 16: // bool
        // Values arrive in text format, where the server writes a bool as t or f.
        return QVariant(s == QLatin1String("t"));
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        // An oid is an unsigned 32-bit number, so it needs the wider type just as int8 does.
        return QVariant(s.toLongLong());
    case 700: // float4
    case 701: // float8
    case 1700: { // numeric
        // A double keeps about 15 significant digits and no trailing zeros: 12.50 becomes 12.5. A
        // number too large for a double fails the conversion and stays text.
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(s);
    }
    case 1082: // date
        // Relies on the ISO datestyle that PostgresGuarded sets when it connects; in another style
        // the text would not parse.
        return QVariant(QDate::fromString(s, Qt::ISODate));
    default:
        return QVariant(s);
    }
}

// One libpq session and the state of its current statement. PostgresGuarded and its cursors hold
// it by shared_ptr, so PQfinish runs when the last of them goes and a cursor may outlive the
// object that made it.
struct Connection {
    PGconn* conn = nullptr;
    // True from a successful DECLARE until endStatement().
    bool cursorOpen = false;
    quint64 statement = 0; // the statement whose transaction is open, counted
    ~Connection()
    {
        if (conn)
            PQfinish(conn);
    }
    void exec(const char* sql)
    {
        // A null result reads as PGRES_FATAL_ERROR, so it throws as well.
        Result r = owned(PQexec(conn, sql));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw DbError(resultError(r.get(), conn));
    }
    // Ends the statement's transaction, and with it its cursor.
    void endStatement()
    {
        // The transaction status is asked too because a statement can fail before its cursor is
        // declared: the flag is then still false, but the failed transaction has to be rolled back
        // before another can begin.
        if (!cursorOpen && PQtransactionStatus(conn) == PQTRANS_IDLE)
            return;
        cursorOpen = false;
        // ROLLBACK also works in a failed transaction, and a read-only one has nothing to keep.
        // The result is dropped unread, as this runs in a destructor and in catch blocks, where a
        // new error would hide the first.
        PQclear(PQexec(conn, "ROLLBACK"));
    }
};

// Hands out the rows run() has already read, then fetches more on demand. It notes the
// connection's statement number when built and may touch the transaction only while that number
// still matches.
class PostgresCursor : public QueryCursor {
public:
    PostgresCursor(std::shared_ptr<Connection> connection, GridRows first, QStringList columns, bool done)
        : m_connection(std::move(connection))
        , m_statement(m_connection->statement)
        , m_pending(std::move(first))
        , m_columns(std::move(columns))
        , m_done(done)
    {
    }
    ~PostgresCursor() override
    {
        // Without the current() test, destroying an old cursor would roll back the transaction of
        // the statement that came after it.
        if (!m_done && current())
            m_connection->endStatement();
    }

    QStringList columnNames() const override { return m_columns; }
    // m_done alone is not enough: a short result is done from the start while its rows still wait
    // in m_pending.
    bool atEnd() const override { return m_done && m_pending.values.empty(); }

    GridRows fetch(int rows) override
    {
        GridRows out;
        out.columns = int(m_columns.size());
        // The rows read with the column names come first.
        if (!m_pending.values.empty()) {
            // The waiting rows go out together, even if fewer were asked for. With 100 waiting,
            // fetch(30) returns all 100, and fetch(250) returns them plus up to 150 from the
            // server.
            out = std::move(m_pending);
            // A moved-from vector has no promised content, so it is replaced with an empty one
            // that atEnd() and the next fetch can test.
            m_pending = GridRows{out.columns, {}};
            rows -= out.rowCount();
        }
        if (rows <= 0 || m_done)
            return out;
        // A later statement closed this one's cursor: its rows end here.
        if (!current()) {
            m_done = true;
            return out;
        }
        try {
            GridRows more = fetchFrom(*m_connection, rows, nullptr);
            // Fewer rows than asked for means the end: 150 asked and 40 received closes the
            // statement. If exactly 150 come, the end shows only at the next fetch, which brings
            // none.
            if (more.rowCount() < rows)
                finish();
            out.values.insert(out.values.end(), std::make_move_iterator(more.values.begin()),
                              std::make_move_iterator(more.values.end()));
        } catch (...) {
            // A failed FETCH leaves the transaction aborted, so it is ended here and later calls
            // do not ask the server again.
            finish();
            throw;
        }
        return out;
    }

    // The next `rows` rows of the open cursor; the column names too, when asked.
    static GridRows fetchFrom(Connection& connection, int rows, QStringList* columns)
    {
        // At least 1, because FETCH FORWARD 0 reads the current row again and a negative count
        // moves backwards.
        const QByteArray sql = QByteArray("FETCH FORWARD ") + QByteArray::number(std::max(1, rows)) + " FROM " + kCursorName;
        Result r = owned(PQexec(connection.conn, sql.constData()));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw DbError(resultError(r.get(), connection.conn));
        GridRows out;
        out.columns = PQnfields(r.get());
        // The column names come with the result even when it has no rows, so an empty result still
        // gets its headings.
        if (columns) {
            for (int c = 0; c < out.columns; ++c)
                *columns << QString::fromUtf8(PQfname(r.get(), c));
        }
        const int count = PQntuples(r.get());
        // Values lie row after row in one flat list: 3 rows of 4 columns make 12 entries, with row
        // 1, column 2 (from zero) at 6. The casts come before the multiplication so that it is not
        // done in int.
        out.values.reserve(std::size_t(count) * std::size_t(out.columns));
        for (int row = 0; row < count; ++row) {
            for (int c = 0; c < out.columns; ++c) {
                // Asked first because PQgetvalue returns an empty string for NULL too; a NULL
                // becomes an invalid QVariant, an empty text does not.
                if (PQgetisnull(r.get(), row, c))
                    out.values.emplace_back();
                else
                    out.values.push_back(
                        valueOf(PQgetvalue(r.get(), row, c), PQgetlength(r.get(), row, c), PQftype(r.get(), c)));
            }
        }
        return out;
    }

private:
    bool current() const { return m_connection->statement == m_statement; }
    void finish()
    {
        m_done = true;
        if (current())
            m_connection->endStatement();
    }

    std::shared_ptr<Connection> m_connection;
    quint64 m_statement;
    GridRows m_pending;
    QStringList m_columns;
    // The server will give no more rows; m_pending may still hold some.
    bool m_done;
};

// The session under the reader role. It serves one statement at a time: the next run() ends the
// one before, whose cursor then has no more than the rows it already holds.
class PostgresGuarded : public GuardedConnection {
public:
    PostgresGuarded(const ConnectionSettings& settings)
        : m_connection(std::make_shared<Connection>())
    {
        // These byte arrays must live until PQconnectdbParams returns, since the values array only
        // points into them.
        const QByteArray host = settings.host.toUtf8();
        const QByteArray port = QByteArray::number(settings.port);
        const QByteArray database = settings.database.toUtf8();
        const QByteArray user = settings.queryUser.toUtf8();
        // These become the session's defaults from its first statement on. They are connection
        // parameters, so PQreset in run() sends them again. statement_timeout counts in
        // milliseconds, hence the factor of 1000.
        const QByteArray options = QByteArray("-c default_transaction_read_only=on -c statement_timeout=")
                                   + QByteArray::number(kGuardedStatementSeconds * 1000)
                                   + " -c search_path=" + kQuerySchema.toUtf8();
        // No password here: libpq takes the role's from the password file or
        // the environment, as for the desk's own user.
        const char* keys[] = {"host", "port", "dbname", "user", "connect_timeout", "application_name", "options", nullptr};
        // Matched to keys by position, so a new entry goes into both arrays at the same place,
        // before the closing nullptr. The \"10\" is connect_timeout, in seconds.
        const char* values[] = {host.constData(), port.constData(), database.constData(), user.constData(), "10",
                                "kelvora query builder", options.constData(), nullptr};
        // The final 0 keeps libpq from reading a database name that contains an equals sign as a
        // whole connection string.
        m_connection->conn = PQconnectdbParams(keys, values, 0);
        // libpq returns an object even when connecting fails, and the message is read from it.
        // Throwing here destroys m_connection, which calls PQfinish.
        if (PQstatus(m_connection->conn) != CONNECTION_OK)
            throw DbError(QStringLiteral("The query builder cannot connect as the role %1: %2")
                              .arg(settings.queryUser, connectionError(m_connection->conn)));
        // The file converts with toUtf8 and fromUtf8 throughout, whatever encoding the database
        // itself uses.
        PQsetClientEncoding(m_connection->conn, "UTF8");
        // ISO sets how dates are written, as valueOf expects; DMY sets how typed ones are read, so
        // 01/02/2024 means 1 February.
        m_connection->exec("SET datestyle TO ISO, DMY");
    }

    std::unique_ptr<QueryCursor> run(const QString& statement) override
    {
        Connection& c = *m_connection;
        if (PQstatus(c.conn) != CONNECTION_OK) {
            // Reconnects with the parameters of the first connection; a cursor of the lost session
            // is outdated by the counter below.
            PQreset(c.conn);
            if (PQstatus(c.conn) != CONNECTION_OK)
                throw DbError(connectionError(c.conn));
        }
        c.endStatement();
        // Counted before anything can fail: the earlier transaction is already gone, so its cursor
        // must count as outdated even if the new statement is refused.
        ++c.statement;
        const QByteArray text = statement.toUtf8();
        try {
            c.exec("BEGIN TRANSACTION READ ONLY");
            // SET LOCAL lasts until the transaction ends and applies whatever the session's own
            // setting is by now.
            c.exec(QByteArray("SET LOCAL statement_timeout = ")
                       .append(QByteArray::number(kGuardedStatementSeconds * 1000))
                       .constData());
            // The extended protocol's prepare takes one command only: a
            // second statement after the first is refused here.
            Result prepared = owned(PQprepare(c.conn, "", text.constData(), 0, nullptr));
            // Preparing parses the text without running it, so a syntax error refers to the
            // statement as typed and not to the DECLARE put round it.
            if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
                throw DbError(resultError(prepared.get(), c.conn));
            // The same single statement behind a cursor, so that its rows
            // come as they are asked for; parameters sent the same way.
            const QByteArray declare = QByteArray("DECLARE ") + kCursorName + " NO SCROLL CURSOR FOR " + text;
            Result declared = owned(PQexecParams(c.conn, declare.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0));
            // DECLARE CURSOR takes only a query such as SELECT or VALUES, so an UPDATE that got
            // through the prepare is refused here.
            if (PQresultStatus(declared.get()) != PGRES_COMMAND_OK)
                throw DbError(resultError(declared.get(), c.conn));
            c.cursorOpen = true;
            QStringList columns;
            // Reading the first rows here gives the column names and lets errors that arise on
            // those rows come out of run() itself.
            GridRows first = PostgresCursor::fetchFrom(c, kFirstRows, &columns);
            // With 40 rows the transaction ends at once and the cursor works from memory; with
            // exactly 100 it stays open until the next fetch finds nothing.
            const bool done = first.rowCount() < kFirstRows;
            if (done)
                c.endStatement();
            return std::make_unique<PostgresCursor>(m_connection, std::move(first), std::move(columns), done);
        } catch (...) {
            c.endStatement();
            throw;
        }
    }

private:
    // Rows read with the column names; the cursor hands them out first.
    static constexpr int kFirstRows = 100;
    std::shared_ptr<Connection> m_connection;
};

} // namespace

std::unique_ptr<GuardedConnection> openPostgresGuarded(Con3& desk)
{
    ConnectionSettings settings = desk.settings();
    // Has to come before the grants: a missing role would make GRANT fail with the server's own
    // message, and a role that is the desk's own user must be turned away before any REVOKE names
    // it.
    checkReaderRole(desk, settings.queryUser);
    grantReading(desk, settings.queryUser);
    return std::make_unique<PostgresGuarded>(settings);
}
