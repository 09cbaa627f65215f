/*
 * Holds query rows in one flat, row-major vector and reads cells, sums and lists out of it. Each
 * row has to add exactly as many values as there are columns, because positions are computed from
 * that width alone.
 */
#include "foundation/gridrows.h"

#include "foundation/rounding.h"

#include <QSqlQuery>
#include <QSqlRecord>

QVariant GridRows::at(int row, int column) const
{
    // A column past the width would otherwise land on a cell of the next row.
    if (row < 0 || column < 0 || column >= columns || row >= rowCount())
        return {};
    return values[std::size_t(row) * std::size_t(columns) + std::size_t(column)];
}

GridRows readGridRows(QSqlQuery& query, int columns)
{
    GridRows rows;
    rows.columns = columns;
    const int fields = std::min(columns, query.record().count());
    // A driver that cannot tell the row count gives -1; the vector then grows as rows arrive.
    if (const int known = query.size(); known > 0)
        rows.values.reserve(std::size_t(known) * std::size_t(columns));
    while (query.next()) {
        for (int c = 0; c < fields; ++c)
            rows.values.push_back(query.value(c));
        // Missing fields are filled with NULLs so that the next row starts at its proper place.
        for (int c = fields; c < columns; ++c)
            rows.values.emplace_back();
    }
    return rows;
}

bool holdsNumber(const QVariant& value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

double cellNumber(const QVariant& value)
{
    if (value.isNull())
        return 0.0;
    return holdsNumber(value) ? value.toDouble() : leadingNumber(value.toString());
}

double columnSum(const GridRows& rows, int column)
{
    double sum = 0.0;
    // This also rules out a width of 0, with which the loop below would never advance.
    if (column < 0 || column >= rows.columns)
        return sum;
    const std::size_t n = rows.values.size();
    // Steps one row at a time: column 1 of 3 reads positions 1, 4 and 7.
    for (std::size_t i = std::size_t(column); i < n; i += std::size_t(rows.columns))
        sum += cellNumber(rows.values[i]);
    return sum;
}

QList<QVariantList> rowLists(const GridRows& rows)
{
    QList<QVariantList> out;
    out.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList row;
        row.reserve(rows.columns);
        for (int c = 0; c < rows.columns; ++c)
            row << rows.at(r, c);
        out << row;
    }
    return out;
}

void appendRow(GridRows& rows, const QVariantList& values)
{
    for (int c = 0; c < rows.columns; ++c)
        rows.values.push_back(c < values.size() ? values[c] : QVariant());
}
