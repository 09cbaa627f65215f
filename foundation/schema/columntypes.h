#pragma once
#include <QList>
#include <QMap>
#include <QString>

class Con3;
namespace schema {
struct Table;
}

// Column types between the original's notation and each engine.
namespace schema {

// The engine's SQL for a column declared in the original's notation:
// VARCHAR2(n) -> VARCHAR(n), NUMBER(p,s) -> NUMERIC(p,s), NUMBER -> NUMERIC,
// DATE -> DATE (a day), TIMESTAMP -> TIMESTAMP (a day and time, without
// time zone); a trailing DEFAULT clause is kept, PRIMARY KEY gets NOT NULL,
// and "ROWID" becomes the engine's own auto-numbered key.
QString sqlType(const Con3& con, const QString& declared);

// One spelling for a type on both engines ("VARCHAR(10)", "NUMERIC(14,2)",
// "NUMERIC(10)", "NUMERIC", "DATE", "BIGINT"), without DEFAULT or key clauses.
QString normalisedType(const QString& sqlType);

// CREATE TABLE for a table definition (without its indexes and rows).
QString createTableSql(const Con3& con, const Table& table);

struct ColumnLayout {
    QString name;
    QString type; // normalised
    bool operator==(const ColumnLayout&) const = default;
};
// Table name -> its columns in physical order, for the desk's own schema.
using SchemaLayout = QMap<QString, QList<ColumnLayout>>;

// The normalised type of one column as the engine holds it; empty when the
// table or the column does not exist.
QString columnType(Con3& con, const QString& table, const QString& column);
// One table's columns in physical order; empty when the table does not exist.
QList<ColumnLayout> readTableLayout(Con3& con, const QString& table);
SchemaLayout readLayout(Con3& con);

} // namespace schema
