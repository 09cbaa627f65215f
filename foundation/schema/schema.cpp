#include "foundation/schema/schema.h"

#include "foundation/functions.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"

#include <QSet>

using namespace schema;

namespace {

void insertRow(Con3& con, const QString& table, const SeedRow& row)
{
    QStringList cols;
    for (const QString& c : row.columns)
        cols << Con3::checkedIdentifier(c);
    const QString marks = QStringList(QList<QString>(row.columns.size(), QStringLiteral("?"))).join(", ");
    con.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(Con3::checkedIdentifier(table), cols.join(", "), marks),
             row.values);
}

void addColumn(Con3& con, const Step& s)
{
    con.addColumn(s.table, s.column, sqlType(con, s.type));
}

void changeColumnType(Con3& con, const Step& s)
{
    const QString target = sqlType(con, s.type);
    // Unchanged columns are left alone: the server may rewrite the whole table.
    if (columnType(con, s.table, s.column) == normalisedType(target))
        return;
    con.alterColumnType(s.table, s.column, target);
}

QList<SeedRow> viewGroup(const QString& firstName)
{
    QChar group;
    QList<SeedRow> rows;
    for (const CustomViewRow& r : customViewRows()) {
        if (r.name == firstName && r.group != QLatin1Char(' '))
            group = r.group;
        if (!group.isNull() && r.group == group)
            rows.append(customViewSeed(r));
    }
    return rows;
}

// Runs steps of the schema run or of the start-up upgrades. `onFailure` decides
// whether a failing statement ends the run (by throwing) or is only reported.
class StepRunner {
public:
    StepRunner(Con3& con, std::function<void(const DbError&)> onFailure,
               std::function<void(const QString&)> onTableCreated = {})
        : m_con(con), m_onFailure(std::move(onFailure)), m_onTableCreated(std::move(onTableCreated)) {}

    void run(const Step& s)
    {
        switch (s.op) {
        case Op::CreateTable:
        case Op::CreateTableNoColumns: {
            const bool missing = test([&] {
                if (!TableExists(m_con, s.table))
                    return true;
                return s.op == Op::CreateTableNoColumns && m_con.columnNames(s.table).isEmpty();
            });
            if (!missing)
                return;
            // The table and its seed rows come together or not at all: a run
            // stopped between them would leave a table (PARAMETER without
            // its row) that no later run seeds.
            const Table& table = deskTable(s.table);
            attempt([&] {
                Transaction tx(m_con);
                m_con.exec(createTableSql(m_con, table));
                if (m_onTableCreated)
                    m_onTableCreated(table.name);
                for (const SeedRow& row : table.seeds)
                    insertRow(m_con, table.name, row);
                tx.commit();
            });
            return;
        }
        case Op::AddColumn:
            m_previousAddRan = test([&] { return !ColumnExists(m_con, s.table, s.column); });
            if (m_previousAddRan)
                attempt([&] { addColumn(m_con, s); });
            return;
        case Op::AddColumnWithPrevious:
            if (m_previousAddRan)
                attempt([&] { addColumn(m_con, s); });
            return;
        case Op::ChangeType:
            attempt([&] { changeColumnType(m_con, s); });
            return;
        case Op::ChangeTypeIfPresent:
            if (test([&] { return ColumnExists(m_con, s.table, s.column); }))
                attempt([&] { changeColumnType(m_con, s); });
            return;
        case Op::InsertViewGroup:
            if (test([&] { return !m_con.exists("SELECT 1 FROM CUSTOM_VIEW WHERE FIELDNAME = ?", {s.column}); })) {
                for (const SeedRow& row : viewGroup(s.column))
                    attempt([&] { insertRow(m_con, s.table, row); });
            }
            return;
        case Op::DeleteViewRow:
            attempt([&] { m_con.exec("DELETE FROM CUSTOM_VIEW WHERE FIELDNAME = ?", {s.column}); });
            return;
        }
    }

private:
    // A dictionary test; when the test itself fails, the statement it guards runs.
    template <typename F>
    bool test(F&& question)
    {
        try {
            return question();
        } catch (const DbError& e) {
            m_onFailure(e);
            return true;
        }
    }

    template <typename F>
    void attempt(F&& statement)
    {
        try {
            statement();
        } catch (const DbError& e) {
            m_onFailure(e);
        }
    }

    Con3& m_con;
    std::function<void(const DbError&)> m_onFailure;
    std::function<void(const QString&)> m_onTableCreated;
    bool m_previousAddRan = false;
};

void markPrepared(Con3& con)
{
    const Table& mark = preparationMarkTable();
    Transaction tx(con);
    if (!TableExists(con, mark.name))
        con.exec(createTableSql(con, mark));
    // Two desks may finish preparing at the same moment: one row either way.
    con.lockExclusive(mark.name);
    if (!con.exists(QStringLiteral("SELECT 1 FROM %1 WHERE ITEM = 'PREPARED'").arg(mark.name)))
        con.exec(QStringLiteral("INSERT INTO %1 (ITEM, DONE) VALUES ('PREPARED', ?)").arg(mark.name),
                 {QDate::currentDate()});
    tx.commit();
}

} // namespace

SchemaRunReport UpdateSchema(Con3& con, const std::function<void(const QString&)>& onError,
                             const std::function<void(const QString&)>& onTableCreated)
{
    SchemaRunReport report;
    StepRunner runner(
        con,
        [&](const DbError& e) {
            report.errors << e.message();
            if (onError)
                onError(e.message());
        },
        onTableCreated);
    for (const Step& s : schemaRunSteps())
        runner.run(s);
    return report;
}

void StartupColumnUpgrades(Con3& con)
{
    StepRunner runner(con, [](const DbError& e) { throw e; });
    for (const Step& s : startupUpgradeSteps())
        runner.run(s);
}

namespace {

// Table, indexes and seed rows; the caller's transaction makes them come
// together or not at all, so that a second call finishes what a failed one left.
void createIndex(Con3& con, const Table& table, const Index& index)
{
    QStringList key;
    for (const QString& c : index.columns) {
        const QString column = Con3::checkedIdentifier(c);
        key << (index.bytewise.contains(c) ? con.bytewiseExpr(column) : column);
    }
    QStringList included;
    for (const QString& c : index.included)
        included << Con3::checkedIdentifier(c);
    con.exec(QStringLiteral("CREATE INDEX %1 ON %2 %3")
                 .arg(Con3::checkedIdentifier(index.name), Con3::checkedIdentifier(table.name),
                      con.dialect().indexColumnsSql(key, included)));
}

// Whether this engine keeps `index` (Index::withoutCovering).
bool keeps(const Con3& con, const Index& index)
{
    const bool covering = con.dialect().hasCoveringIndexes();
    return index.included.isEmpty() ? !(index.withoutCovering && covering) : covering;
}

void createIndexes(Con3& con, const Table& table)
{
    for (const Index& index : table.indexes)
        if (keeps(con, index))
            createIndex(con, table, index);
}

QSet<QString> indexNames(Con3& con, const QString& table)
{
    QSet<QString> names;
    for (const IndexColumn& c : con.indexColumns(table))
        names.insert(c.index.toUpper());
    return names;
}

// Whether `table` lacks an index this engine keeps or has one it does not
// (an older desk's, or one made for another engine).
bool indexesDiffer(const Con3& con, const Table& table, const QSet<QString>& names)
{
    for (const Index& index : table.indexes)
        if (keeps(con, index) != names.contains(index.name.toUpper()))
            return true;
    return false;
}

void createTableWithIndexes(Con3& con, const Table& table)
{
    con.exec(createTableSql(con, table));
    createIndexes(con, table);
    for (const SeedRow& row : table.seeds)
        insertRow(con, table.name, row);
}

} // namespace

void CreateBackOfficeTables(Con3& con)
{
    for (const Table& table : backOfficeTables()) {
        if (TableExists(con, table.name))
            continue;
        Transaction tx(con);
        createTableWithIndexes(con, table);
        tx.commit();
    }
    con.createSequence();
}

void CreateBroadcastTables(Con3& con)
{
    for (const Table& table : broadcastTables()) {
        if (TableExists(con, table.name) && ColumnExists(con, table.name, QStringLiteral("STRIKE"))
            && con.indexExists(table.name))
            continue;
        // Another desk may be making the same table: one at a time, and the
        // second finds it made.
        Transaction tx(con);
        con.lockExclusive(table.name);
        if (!TableExists(con, table.name)) {
            createTableWithIndexes(con, table);
        } else {
            for (const char* added : {"CALLPUT", "STRIKE"}) {
                const QString column = QString::fromLatin1(added);
                if (ColumnExists(con, table.name, column))
                    continue;
                for (const Column& c : table.columns)
                    if (c.name == column)
                        con.addColumn(table.name, column, sqlType(con, c.type));
            }
            // A table indexed on some other column keeps that index alone.
            if (!con.indexExists(table.name))
                createIndexes(con, table);
        }
        tx.commit();
    }
}

void StartupIndexUpgrades(Con3& con)
{
    for (const Table& table : backOfficeTables()) {
        if (table.indexes.isEmpty() || !TableExists(con, table.name)
            || !indexesDiffer(con, table, indexNames(con, table.name)))
            continue;
        // Two desks starting at once: the second finds the work done.
        Transaction tx(con);
        con.lockExclusive(QStringLiteral("indexes ") + table.name);
        const QSet<QString> names = indexNames(con, table.name);
        for (const Index& index : table.indexes) {
            const bool present = names.contains(index.name.toUpper());
            if (present && !keeps(con, index))
                con.exec(QStringLiteral("DROP INDEX %1").arg(Con3::checkedIdentifier(index.name)));
            else if (!present && keeps(con, index))
                createIndex(con, table, index);
        }
        tx.commit();
    }
}

void PrepareDatabase(Con3& con, const std::function<void(const QString&)>& onTableCreated)
{
    CreateBackOfficeTables(con);
    // On a new database the run meets NETPOS in its third step before its
    // fifth creates it, and the start-up adds file-path columns that the run
    // widens; the run that follows, as it would from the menu, completes both.
    // Only that last run's failures count.
    UpdateSchema(con, {}, onTableCreated);
    QStringList errors;
    try {
        StartupColumnUpgrades(con);
    } catch (const DbError& e) {
        errors << e.message();
    }
    errors = UpdateSchema(con).errors + errors;
    if (!errors.isEmpty())
        throw DbError(QStringLiteral("The database could not be prepared:\n%1").arg(errors.join('\n')));
    markPrepared(con);
}

bool IsDatabasePrepared(Con3& con)
{
    const Table& mark = preparationMarkTable();
    return TableExists(con, mark.name)
        && con.exists(QStringLiteral("SELECT 1 FROM %1 WHERE ITEM = 'PREPARED'").arg(mark.name));
}
