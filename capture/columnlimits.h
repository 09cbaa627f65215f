#pragma once
#include <QHash>
#include <QString>

class Con3;

// What a loaded value must respect to fit its column: the width of a text,
// the digits and scale of a number.
namespace capture {

struct ColumnLimits {
    enum class Kind { Text, Number, Other } kind = Kind::Other;
    int length = 0;     // Text: maximum characters, 0 for unbounded
    int precision = 0;  // Number: total digits, 0 for unbounded
    int scale = -1;     // Number: digits after the point, -1 for no rounding
};

// Reads a declared type text such as "VARCHAR2(15)", "NUMERIC(9,2)", "INTEGER".
ColumnLimits parseColumnLimits(const QString& declared);

// Upper-case column name -> limits, as the engine declares the table's
// columns. Empty when the table does not exist.
QHash<QString, ColumnLimits> declaredLimits(Con3& con, const QString& table);

// The same for one of the desk's own tables as the schema run and the
// start-up leave it, read from the schema's definitions, so that both engines
// enforce one layout (SQLite records no type change). Empty for a table the
// definitions do not hold.
QHash<QString, ColumnLimits> upgradedLimits(const QString& table);

} // namespace capture
