#pragma once
#include "foundation/gridrows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Con3;

// What the query builder reads and keeps: the tables it lists, what it
// shows of a table, the tests a typed statement passes first, and the
// saved queries of QUERYTABLE.
namespace reports {

// A typed text the builder does not send: the box's message and whether the
// Query Window is emptied. The guarded connection, not these tests, keeps
// statements from writing or reading what they must not.
struct QueryRefusal {
    QString message;
    bool emptiesWindow = false;
};
std::optional<QueryRefusal> queryRefusal(const QString& text);

// The desk's tables that the builder lists: all but USERFILE and the log tables.
QStringList queryTables(Con3& con);

// The table browser's kinds.
inline const QStringList kSelectionTypes{QStringLiteral("Rows"), QStringLiteral("Columns"), QStringLiteral("Indexes")};
// "Rows": the statement the guarded connection runs for a listed table.
QString tableRowsStatement(const QString& table);

// A table of the data dictionary, as the grid shows it.
struct DictionaryRows {
    QStringList headings;
    GridRows rows;
};
DictionaryRows tableColumns(Con3& con, const QString& table);
DictionaryRows tableIndexes(Con3& con, const QString& table);

// A typed statement ordered by one of its columns (0-based) by the database,
// for a heading click on a result not yet read whole.
QString orderedStatement(const QString& statement, int column, bool ascending);

struct SavedQuery {
    QString name;
    QString query;
};
// The saved queries whose name begins with `prefix` (case-sensitive; LIKE
// wildcards in it count as such), in the order the database gives them.
QList<SavedQuery> savedQueries(Con3& con, const QString& prefix = {});
bool savedQueryExists(Con3& con, const QString& name);
// Why the name or text cannot be saved ("... longer than the 4000
// characters of QUERYTABLE.QUERY"), or nothing.
std::optional<QString> savedQueryMisfit(Con3& con, const QString& name, const QString& query);
// Stores the text under the name: replaces the row of that name, or adds
// one. Two desks saving one name at once leave one row.
void saveQuery(Con3& con, const QString& name, const QString& query);

} // namespace reports
