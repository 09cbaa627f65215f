#pragma once
#include "foundation/gridrows.h"

#include <QString>
#include <QStringList>
#include <memory>

// Statements that staff type run on a connection of their own that cannot
// write and cannot read the logins or the log tables, whatever the text
// says: the desk's database opened for reading, under the name SYSADM, with
// the engine itself refusing what the text must not reach. Text tests alone
// are easily passed (quotes, spaces, a second statement).

// Tables that no typed statement reads and the table lists leave out:
// USERFILE and every table with "LOG" after its first character.
bool tableKeptFromQueries(const QString& table);

// The rows of one statement, fetched as they are asked for, so that a
// statement over a whole day's trades holds only the rows shown.
class QueryCursor {
public:
    virtual ~QueryCursor();
    virtual QStringList columnNames() const = 0;
    // Up to `rows` further rows; fewer, or none, at the end. Throws DbError
    // when the database fails the statement on the way.
    virtual GridRows fetch(int rows) = 0;
    virtual bool atEnd() const = 0;
};

class GuardedConnection {
public:
    virtual ~GuardedConnection();
    // Runs exactly one statement that only reads; throws DbError with the
    // database's reason when it is refused or fails. A cursor still open
    // from an earlier statement is closed first.
    virtual std::unique_ptr<QueryCursor> run(const QString& statement) = 0;
};

// How long one statement (or one further fetch of its rows) may run.
constexpr int kGuardedStatementSeconds = 60;
