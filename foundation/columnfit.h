#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

class Con3;

// Values from files are checked against the columns they go into before
// anything is written: SQLite keeps declared widths and scales without
// enforcing them, so both engines refuse the same file, naming the value.

// What a loaded value must respect to fit its column: the width of a text,
// the digits and scale of a number.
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

// The limits of one column of a back-office table as a new installation
// declares it; empty limits for a column the definitions do not hold.
ColumnLimits backOfficeLimits(const QString& table, const QString& column);

// A table's limits as the engine declares its columns, with the type
// changes of the schema run applied to the columns it has: SQLite keeps the
// type a column was first declared with (PARTYMST.TRX_PER stays
// NUMBER(14,2) there though the run makes it NUMBER(14,9)).
QHash<QString, ColumnLimits> changedLimits(Con3& con, const QString& table);

// `value` as a column of these limits keeps it: rounded to its scale, halves
// away from zero.
double roundedToScale(const ColumnLimits& limits, double value);

// Why a value does not fit its column.
struct ColumnMisfit {
    enum class Kind { TooLong, TooLarge, NotFinite } kind = Kind::TooLong;
    QString column;
    QString value; // as the message shows it
    int limit = 0; // characters (TooLong) or digits (TooLarge)

    // "\"X\" is longer than the 10 characters of COL", "1e+20 is too large for COL".
    QString text() const;
    // The daily-margin imports' wording: "... characters COL holds",
    // "... does not fit the 14 digits of COL".
    QString heldText() const;
};

std::optional<ColumnMisfit> textMisfit(const ColumnLimits& limits, const QString& column, const QString& text);
// Checked once rounded to the column's scale, as the database would round it.
std::optional<ColumnMisfit> numberMisfit(const ColumnLimits& limits, const QString& column, double value);

// A table's columns by name, read once before an import writes.
class ColumnFit {
public:
    // Throws DbError when the table does not exist.
    ColumnFit(Con3& con, const QString& table);

    ColumnLimits limits(const QString& column) const { return m_limits.value(column.toUpper()); }
    // Characters the column holds; 0 when unbounded or not text.
    int width(const QString& column) const;
    // A width the import has brought the column to (SQLite keeps the
    // declared type of a changed column).
    void setWidth(const QString& column, int width);
    double rounded(const QString& column, double value) const { return roundedToScale(limits(column), value); }

    std::optional<ColumnMisfit> textMisfit(const QString& column, const QString& text) const;
    std::optional<ColumnMisfit> numberMisfit(const QString& column, double value) const;
    // Throws DbError "Line 3: the symbol \"X\" is longer than the 20 characters
    // of TABLE.COL." when `text` from `line` of a file does not fit; `what`
    // names the value.
    void requireText(const QString& column, const QString& text, qint64 line, const QString& what) const;

private:
    QString m_table;
    QHash<QString, ColumnLimits> m_limits;
};

// The same check for whole rows of values in a fixed column order, as the
// imports build them; a table that does not exist checks nothing.
class RowFit {
public:
    RowFit(Con3& con, const QString& table, const QStringList& columns);
    // Columns by upper-case name, as declaredLimits() or changedLimits() give them.
    RowFit(const QHash<QString, ColumnLimits>& limits, const QStringList& columns);
    // What is wrong with the row's values (ColumnMisfit::text), or nothing.
    // NULLs, and values that are neither texts nor numbers, pass.
    std::optional<QString> problem(const QVariantList& row) const;

private:
    QStringList m_columns;
    QList<ColumnLimits> m_limits;
};
