#pragma once
#include <QHash>
#include <QString>

class Con3;

// Declared column types of a table, as far as a loader must enforce them
// (SQLite keeps declared widths without enforcing them, so the loader does).
namespace capture {

struct ColumnType {
    enum class Kind { Text, Number, Other } kind = Kind::Other;
    int length = 0;     // Text: maximum characters, 0 for unbounded
    int precision = 0;  // Number: total digits, 0 for unbounded
    int scale = -1;     // Number: digits after the point, -1 for no rounding
};

// Upper-case column name -> type. Empty when the table does not exist.
QHash<QString, ColumnType> columnTypes(Con3& con, const QString& table);

// Reads a declared type text such as "VARCHAR2(15)", "NUMERIC(9,2)", "INTEGER".
ColumnType parseDeclaredType(const QString& declared);

} // namespace capture
