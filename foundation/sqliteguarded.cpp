/*
 * Runs typed SELECT statements against one SQLite file through a separate in-memory connection
 * that has the file attached read-only. The constructor attaches the file first and installs the
 * authorizer afterwards; run() then compiles a statement under that authorizer and hands it to a
 * cursor, whose fetch() steps through it in batches. Connection and cursor share one Handle, which
 * holds the sqlite3 pointer and the deadline. Opening, run() and fetch() each restart that
 * deadline, and the progress handler polls it while SQLite works. Failures surface as DbError.
 */
#include "foundation/sqliteguarded.h"

#include "foundation/dberror.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace {

// The schema name typed texts use for the desk's tables.
constexpr const char* kAttachedName = "SYSADM";

// Gives the message of the most recent failed call on this connection, so it has to be read before
// another call replaces it.
QString errorOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Reads only, and nothing the desk keeps from typed statements. Writes,
// ATTACH, DETACH, pragmas and transactions are refused when the statement
// is compiled, before it touches a row.
int authorize(void*, int action, const char* first, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    // For this action the first argument is the table name. SQLITE_DENY makes the whole statement
    // fail to compile, where SQLITE_IGNORE would quietly give NULLs.
    case SQLITE_READ:
        return first && tableKeptFromQueries(QString::fromUtf8(first)) ? SQLITE_DENY : SQLITE_OK;
    // The list above is one of permissions, so an action code it does not name is refused.
    default:
        return SQLITE_DENY;
    }
}

// The handle is shared by the connection and the cursor it gave last, so
// that either may go first.
struct Handle {
    sqlite3* db = nullptr;
    // A default-constructed QDeadlineTimer has already expired, so it must be set before a
    // statement runs under the progress handler.
    QDeadlineTimer deadline;
    ~Handle()
    {
        // Also reached when the constructor of SqliteGuarded throws, since its handle member is
        // already built by then.
        if (db)
            sqlite3_close_v2(db);
    }
};

// Ends a statement (or a fetch) that runs past its time.
int pastDeadline(void* handle)
{
    // A nonzero result makes the running sqlite3_step return SQLITE_INTERRUPT, which fetch() turns
    // into the time-limit message.
    return static_cast<Handle*>(handle)->deadline.hasExpired() ? 1 : 0;
}

QVariant valueOf(sqlite3_stmt* stmt, int column)
{
    // SQLite types each value, not each column, so two rows of one column can give different
    // QVariant types.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant();
    // The length is passed explicitly, here and for text, so zero bytes inside a value do not cut
    // it short.
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    }
}

class SqliteCursor : public QueryCursor {
public:
    SqliteCursor(std::shared_ptr<Handle> handle, sqlite3_stmt* stmt)
        : m_handle(std::move(handle)), m_stmt(stmt)
    {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            m_columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    }
    // The statement is finalized before the members are destroyed, so before this cursor gives up
    // its share of the connection.
    ~SqliteCursor() override { sqlite3_finalize(m_stmt); }

    QStringList columnNames() const override { return m_columns; }
    bool atEnd() const override { return m_done; }

    // Returns at most `rows` rows, laid out row after row in one flat list. The end is noticed
    // only when a step finds no row: a 50-row result fetched with rows = 50 leaves atEnd() false,
    // and the next fetch comes back empty and sets it.
    GridRows fetch(int rows) override
    {
        GridRows out;
        out.columns = int(m_columns.size());
        // Stepping a finished statement again would restart it and repeat its rows, so a finished
        // cursor returns before the step.
        if (m_done || out.columns == 0) {
            m_done = true;
            return out;
        }
        out.values.reserve(std::size_t(std::max(0, rows)) * std::size_t(out.columns));
        // Each batch gets the full time; the time a caller spends between fetches does not count.
        m_handle->deadline.setRemainingTime(kGuardedStatementSeconds * 1000);
        for (int r = 0; r < rows; ++r) {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_DONE) {
                m_done = true;
                break;
            }
            if (rc != SQLITE_ROW) {
                // A failure ends the cursor too: the rows gathered in this batch are lost with the
                // exception, and later fetches return none.
                m_done = true;
                const QString why = rc == SQLITE_INTERRUPT
                                        ? QStringLiteral("The query ran longer than %1 seconds and was stopped")
                                              .arg(kGuardedStatementSeconds)
                                        : errorOf(m_handle->db);
                throw DbError(why);
            }
            for (int c = 0; c < out.columns; ++c)
                out.values.push_back(valueOf(m_stmt, c));
        }
        return out;
    }

private:
    std::shared_ptr<Handle> m_handle;
    sqlite3_stmt* m_stmt;
    QStringList m_columns;
    bool m_done = false;
};

class SqliteGuarded : public GuardedConnection {
public:
    explicit SqliteGuarded(const QString& databaseFile)
        : m_handle(std::make_shared<Handle>())
    {
        const QFileInfo file(databaseFile);
        if (!file.isFile())
            throw DbError(QStringLiteral("The database file %1 does not exist").arg(databaseFile));
        // Typed statements see an empty database of their own, with the
        // desk's file attached under the name they write.
        if (sqlite3_open_v2(":memory:", &m_handle->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot open a connection for queries: %1").arg(errorOf(m_handle->db)));
        sqlite3* db = m_handle->db;
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // Waits up to 10 seconds for a lock held by another connection before reporting the
        // database as busy.
        sqlite3_busy_timeout(db, 10000);

        // The path is percent-encoded so that a "?" or "#" in a file name is not taken as the
        // start of the URI's options. SQLITE_OPEN_URI above is what lets ATTACH understand
        // "mode=ro".
        const QByteArray uri =
            QUrl::fromLocalFile(file.canonicalFilePath()).toString(QUrl::FullyEncoded).toUtf8() + "?mode=ro";
        sqlite3_stmt* attach = nullptr;
        // The file is bound as a parameter, so quotes in its path need no escaping; the schema
        // name cannot be bound and comes from the constant.
        const QByteArray sql = QByteArray("ATTACH DATABASE ? AS ") + kAttachedName;
        int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &attach, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(attach, 1, uri.constData(), int(uri.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(attach);
        }
        sqlite3_finalize(attach);
        // By now rc is either the compile error or the result of the step, whose success is
        // SQLITE_DONE.
        if (rc != SQLITE_DONE && rc != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot open %1 for queries: %2").arg(databaseFile, errorOf(db)));
        // LIKE compares letter case, as on the desk's own connection.
        sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
        // Nothing beyond the one file, and no way back to a writable one.
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 1);
        if (sqlite3_set_authorizer(db, authorize, nullptr) != SQLITE_OK)
            throw DbError(QStringLiteral("Cannot guard the connection for queries: %1").arg(errorOf(db)));
        // Polls the deadline about every 10000 virtual machine steps. The raw pointer stays valid
        // because the Handle itself closes the connection.
        sqlite3_progress_handler(db, 10000, pastDeadline, m_handle.get());
        m_handle->deadline.setRemainingTime(kGuardedStatementSeconds * 1000);
    }

    std::unique_ptr<QueryCursor> run(const QString& statement) override
    {
        sqlite3* db = m_handle->db;
        const QByteArray text = statement.toUtf8();
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        m_handle->deadline.setRemainingTime(kGuardedStatementSeconds * 1000);
        // Tables and actions the authorizer refuses also fail here, with SQLite's own message.
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), 0, &stmt, &tail) != SQLITE_OK)
            throw DbError(errorOf(db));
        // Blank text or a lone comment compiles without error but yields no statement.
        if (!stmt)
            throw DbError(QStringLiteral("The query holds no statement"));
        // Finalizes the statement if a check below throws; release() then passes that duty to the
        // cursor.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, sqlite3_finalize);
        if (holdsAnotherStatement(tail, text.constData() + text.size()))
            throw DbError(QStringLiteral("Only one statement can be run at a time"));
        if (!sqlite3_stmt_readonly(stmt))
            throw DbError(QStringLiteral("Only statements that read can be run here"));
        return std::make_unique<SqliteCursor>(m_handle, owned.release());
    }

private:
    // Whether anything but blanks and comments follows the first statement.
    bool holdsAnotherStatement(const char* tail, const char* end)
    {
        // Compiles what is left instead of looking for text after the semicolon. "SELECT 1; --
        // note" leaves a comment, which yields no statement and passes; "SELECT 1; SELECT 2"
        // yields one and is refused, as is a remainder that does not compile.
        while (tail && tail < end) {
            sqlite3_stmt* next = nullptr;
            const char* rest = nullptr;
            const int rc = sqlite3_prepare_v3(m_handle->db, tail, int(end - tail), 0, &next, &rest);
            if (rc != SQLITE_OK || next) {
                sqlite3_finalize(next);
                return true;
            }
            // Without progress the loop would never end.
            if (rest == tail)
                break;
            tail = rest;
        }
        return false;
    }

    std::shared_ptr<Handle> m_handle;
};

} // namespace

std::unique_ptr<GuardedConnection> openSqliteGuarded(const QString& databaseFile)
{
    return std::make_unique<SqliteGuarded>(databaseFile);
}
