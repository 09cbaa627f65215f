#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The database layout of the desk as data: the back-office tables a new
// installation gets, the desk's own tables, the ordered steps of the schema run
// and the start-up column upgrades. definitions.cpp holds all of it; the code
// that turns it into SQL and runs it lives in schema.cpp.
//
// Column types are written as the original database declared them
// ("VARCHAR2(10)", "NUMBER(14,2)", "NUMBER", "DATE"), optionally followed by a
// DEFAULT clause or PRIMARY KEY; "ROWID" marks a surrogate row id for tables
// whose rows a screen addresses one by one. sqlType() maps them per engine.
namespace schema {

struct Column {
    QString name;
    QString type;
};

struct Index {
    QString name;
    QStringList columns;
    // Carried by the index, not ordered on (SqlDialect::indexColumnsSql).
    QStringList included = {};
    // Key columns ordered byte by byte (Con3::bytewiseExpr): only reads that
    // compare them the same way find them in the index.
    QStringList bytewise = {};
    // Made only where indexes cannot carry columns (SqlDialect::
    // hasCoveringIndexes), in place of the table's covering indexes, which
    // are made only where they can.
    bool withoutCovering = false;
};

// A row a table receives in the same step that creates it, and at no other time.
struct SeedRow {
    QStringList columns;
    QVariantList values;
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<Index> indexes = {};
    QList<SeedRow> seeds = {};
};

// One statement (or one guarded group of statements) of the schema run or of
// the start-up upgrades.
enum class Op {
    CreateTable,          // the desk table named `table` (deskTable()), with its seed rows; when missing
    CreateTableNoColumns, // the same, tested by "the dictionary lists no column of it"
    AddColumn,            // `column` `type` to `table`; when missing
    AddColumnWithPrevious, // added together with the column before it, under that column's test
    ChangeType,           // `column` of `table` to `type`; every run
    ChangeTypeIfPresent,  // the same, only when the column exists
    InsertViewGroup,      // CUSTOM_VIEW rows of the group whose first FIELDNAME is `column`; when no row has it
    DeleteViewRow,        // CUSTOM_VIEW rows whose FIELDNAME is `column`; every run
};

struct Step {
    int number; // the step (schema run) or row (start-up) it belongs to
    Op op;
    QString table;
    QString column = {};
    QString type = {};
};

struct CustomViewRow {
    int index;
    QString name;
    QString narration;
    QString required;
    QString type;
    QChar group; // ' ' for the rows written with the table, 'A'..'G' for the later groups
};

// Tables of the back office that the desk reads or extends but never creates;
// a new installation gets them, an existing back office keeps its own.
const QList<Table>& backOfficeTables();
// The two live-rate broadcast tables (SECUMCX, SECUNCDX) with their token
// indexes, made by the data refresh and by the first rate read that needs them.
const QList<Table>& broadcastTables();
// The desk's own tables as the schema run creates them (later columns come
// from the run's steps).
const QList<Table>& deskTables();
const Table& deskTable(const QString& name);
// Where a finished preparation of a new database is marked, by a row written
// after every other step.
const Table& preparationMarkTable();
// The 29 steps of the schema run, in order.
const QList<Step>& schemaRunSteps();
// The start-up column upgrades, in order.
const QList<Step>& startupUpgradeSteps();
// Rows of the client-grid column table, in index order.
const QList<CustomViewRow>& customViewRows();
// The INSERT of one such row: FIELDINDEX, FIELDNAME, FIELDNARR, FIELDREQ, FIELDTYPE.
SeedRow customViewSeed(const CustomViewRow& row);

} // namespace schema
