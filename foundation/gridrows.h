#pragma once
#include <QString>
#include <QList>
#include <QVariant>
#include <QVariantList>
#include <vector>

class QSqlQuery;

// Rows of a query as a grid shows them: a fixed number of columns, values as
// the database gave them, row after row. The desk's grids of many rows keep
// their figures in one of these, so that totals and sorting work on the
// numbers and never on formatted cell texts.
struct GridRows {
    int columns = 0;
    std::vector<QVariant> values; // row-major, `columns` per row

    int rowCount() const { return columns > 0 ? int(values.size() / std::size_t(columns)) : 0; }
    // 0-based; NULL outside the rows.
    QVariant at(int row, int column) const;
};

// Reads every remaining row of `query` into `columns` columns: the first
// `columns` fields of each row, NULL where the row has fewer.
GridRows readGridRows(QSqlQuery& query, int columns);

// Whether the cell holds a number (of any numeric type), not a text or NULL.
bool holdsNumber(const QVariant& value);

// The number a grid cell stands for: numbers as they are, a text by its
// leading numeric part, an empty cell or a text without a number as 0.
double cellNumber(const QVariant& value);

// Adds one row: `values` cut or padded with NULLs to the row's width.
void appendRow(GridRows& rows, const QVariantList& values);

// Each row as a list of its values, as a workbook export takes them.
QList<QVariantList> rowLists(const GridRows& rows);

// The sum of one column's numbers (0-based column).
double columnSum(const GridRows& rows, int column);
