/*
 * Reads a spreadsheet file as a table. openSource looks at the first bytes and picks the xls or
 * xlsx reader, which hands over sheet names in tab order and raw cells. listedOrder sorts the
 * names for listing, while readNamed goes back to the tab index that the reader expects. toTable
 * then turns the raw cells into headings and data rows and settles mixed columns as text. The
 * readers in turn call addCell and excelSerialToDate here, so limits and date rules are shared.
 */
#include "foundation/workbook/workbook.h"

#include "foundation/regularfile.h"
#include "foundation/workbook/sheetformats.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace workbook {

namespace detail {

// The range test is written as a negation so that a NaN, which fails each comparison, also comes
// back as a number.
QVariant excelSerialToDate(double serial, bool system1904)
{
    // A day number past 31-12-9999 (or before the system's start) is no
    // date a spreadsheet shows: the cell keeps its number.
    if (!(serial >= 0 && serial < 2958466))
        return serial;
    // Day 60 of the 1900 system is a 29 February that never was; from day 61
    // on the days count from 30-12-1899, before it from 31-12-1899.
    QDate base = system1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Serial 59 gives 28-02-1900 from the earlier base, and 61 gives 01-03-1900 from the later
    // one.
    if (!system1904 && serial < 61)
        base = QDate(1899, 12, 31);
    const double wholeDays = std::floor(serial);
    const QDate date = base.addDays(qint64(wholeDays));
    // The fraction is the part of the day gone by: 0.75 times 86,400,000 is 64,800,000 ms, which
    // is 18:00.
    const qint64 msecs = qint64(std::llround((serial - wholeDays) * 86400000.0));
    if (msecs == 0)
        return date;
    // A fraction a hair below 1 can round to a full day, which is no time of day; it becomes the
    // next date.
    if (msecs >= 86400000)
        return date.addDays(1);
    // A time of day is kept to the second, as the sheet shows it.
    const QTime time = QTime::fromMSecsSinceStartOfDay(int((msecs + 500) / 1000 * 1000) % 86400000);
    return QDateTime(date, time);
}

// The caller must have pushed a row first, since the cell goes to the last one. Only stored cells
// count here; the gaps between them are counted in toTable.
void addCell(RawSheet& sheet, int column, QVariant&& value, const QString& path)
{
    // Columns are 0-based, so 16383 is the last one accepted.
    if (column < 0 || column >= kMaxColumns)
        throw WorkbookError(QStringLiteral("The workbook %1 has a cell beyond column XFD, the last column of a "
                                           "workbook: it is damaged.")
                                .arg(path));
    if (++sheet.cellCount > kMaxCells)
        throw WorkbookError(QStringLiteral("The workbook %1 holds more than %2 cells in one sheet, more than the "
                                           "desk reads from a workbook.")
                                .arg(path)
                                .arg(kMaxCells));
    sheet.rows.back().cells.push_back(RawCell{column, std::move(value)});
}

} // namespace detail

namespace {

using detail::RawCell;
using detail::RawRow;
using detail::RawSheet;
using detail::SheetSource;

enum class Kind { Empty, Text, Number, Date, Bool };

// Only Double counts as a number: an int would land in the default and be taken for text, so the
// readers must deliver numbers as double. Date and date with time are one kind and do not make a
// column mixed.
Kind kindOf(const QVariant& v)
{
    if (v.isNull())
        return Kind::Empty;
    switch (v.typeId()) {
    case QMetaType::Double:
        return Kind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::Bool:
        return Kind::Bool;
    default:
        return Kind::Text;
    }
}

QString asText(const QVariant& v)
{
    switch (kindOf(v)) {
    case Kind::Number:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". An id of up to 15
        // digits comes out without an exponent.
        return QString::number(v.toDouble(), 'g', 15);
    case Kind::Date:
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case Kind::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return v.toString();
    }
}

// The reader for the file's content: a zip package or a compound document.
std::unique_ptr<SheetSource> openSource(const QString& path)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        throw WorkbookError(QStringLiteral("The workbook %1 does not exist.").arg(path));
    if (const QString why = regularfile::problem(path); !why.isEmpty())
        throw WorkbookError(QStringLiteral("The workbook %1 cannot be read: %2.").arg(path, why));
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("The workbook %1 cannot be opened: %2").arg(path, file.errorString()));
    // A file shorter than a signature matches neither test and is refused as not a workbook.
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith("PK\x03\x04"))
        return detail::openXlsx(path);
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return detail::openXls(path);
    throw WorkbookError(QStringLiteral("The file %1 is not a workbook.").arg(path));
}

// The name a database provider lists for a sheet: a plain word with "$"
// after it, anything else quoted.
QString listedName(const QString& sheet)
{
    // "Rates" becomes "Rates$", while "Live Rates" and "2024" are quoted, the latter for its
    // leading digit.
    bool plain = !sheet.isEmpty() && !sheet.front().isDigit();
    for (const QChar c : sheet)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            plain = false;
    return plain ? sheet + QLatin1Char('$') : QStringLiteral("'%1$'").arg(sheet);
}

QStringList listedOrder(const QStringList& names)
{
    QStringList sorted = names;
    // The quote character sorts before letters, so "Zed A" comes ahead of "Abc". This decides
    // which sheet readFirstSheet takes. Names that differ only in case keep their tab order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return listedName(a).compare(listedName(b), Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

// The last column of the row that holds a value; -1 for none.
int lastValueColumn(const RawRow& r)
{
    int last = -1;
    for (const RawCell& c : r.cells)
        if (!c.value.isNull())
            last = std::max(last, c.column);
    return last;
}

// The raw cells as a table: first used row as headings, columns from the
// first used column, mixed columns as text. A row holds its cells up to its
// own last value, so that one stray cell far to the right costs one row.
Sheet toTable(const QString& path, const QString& name, RawSheet&& raw)
{
    Sheet sheet;
    sheet.name = name;
    int first = -1;
    int last = -1;
    // The first pass finds the used columns over all rows, the heading row included. With values
    // in B to D only, first is 1, last is 3 and the table has 3 columns.
    for (const RawRow& r : raw.rows) {
        for (const RawCell& c : r.cells) {
            if (c.value.isNull())
                continue;
            if (first < 0 || c.column < first)
                first = c.column;
            last = std::max(last, c.column);
        }
    }
    if (first < 0)
        return sheet;
    sheet.columns = last - first + 1;

    // Checked before the rows are built, because gaps take room as well: 123 rows, each with one
    // value in XFD, in a sheet that starts at column A, would need 2,015,232 cells.
    qint64 cellsHeld = 0;
    for (const RawRow& r : raw.rows) {
        const int rowLast = lastValueColumn(r);
        if (rowLast >= 0)
            cellsHeld += rowLast - first + 1;
    }
    if (cellsHeld > kMaxCells)
        throw WorkbookError(QStringLiteral("The workbook %1, sheet %2, spans %3 cells from its first used column "
                                           "to each row's last value, more than the %4 the desk reads from a sheet.")
                                .arg(path, name)
                                .arg(cellsHeld)
                                .arg(kMaxCells));

    // Moves the values out of the raw row, so each row can be cut once and its last column must be
    // found before that. Gaps stay null.
    auto cut = [&](RawRow& r, int width) {
        QVariantList cells(width);
        for (RawCell& c : r.cells)
            if (!c.value.isNull())
                cells[c.column - first] = std::move(c.value);
        return cells;
    };

    bool headingDone = false;
    std::vector<Kind> kinds(std::size_t(sheet.columns), Kind::Empty);
    std::vector<bool> mixed(std::size_t(sheet.columns), false);
    sheet.rows.reserve(raw.rows.size());
    for (RawRow& r : raw.rows) {
        const int rowLast = lastValueColumn(r);
        // The xlsx reader also hands over rows without a value; they become neither headings nor
        // data.
        if (rowLast < 0)
            continue;
        if (!headingDone) {
            // Cut to the full width, so there is one heading for each column, empty where the cell
            // is.
            for (const QVariant& v : cut(r, sheet.columns))
                sheet.headings << asText(v);
            headingDone = true;
            continue;
        }
        QVariantList cells = cut(r, rowLast - first + 1);
        for (int c = 0; c < cells.size(); ++c) {
            const Kind k = kindOf(cells[c]);
            if (k == Kind::Empty)
                continue;
            // The first value sets the column's kind; a later value of another kind marks it
            // mixed. Empty cells have no say.
            Kind& seen = kinds[std::size_t(c)];
            if (seen == Kind::Empty)
                seen = k;
            else if (seen != k)
                mixed[std::size_t(c)] = true;
        }
        sheet.rows.push_back(Row{r.number, std::move(cells)});
    }
    // A separate pass, as a column may turn out mixed only in its last row: 10, 20, "n/a" must
    // become "10", "20", "n/a".
    for (int c = 0; c < sheet.columns; ++c) {
        if (!mixed[std::size_t(c)])
            continue;
        for (Row& row : sheet.rows) {
            // Rows end at their own last value and may be shorter than the table.
            if (c >= row.cells.size())
                continue;
            QVariant& v = row.cells[c];
            if (!v.isNull() && v.typeId() != QMetaType::QString)
                v = asText(v);
        }
    }
    return sheet;
}

Sheet readNamed(const SheetSource& source, const QString& path, const QString& name)
{
    const QStringList names = source.sheetNames();
    // An exact, case-sensitive match in tab order; of two equal names the first is taken.
    const qsizetype index = names.indexOf(name);
    if (index < 0)
        throw WorkbookError(QStringLiteral("The workbook %1 has no sheet %2.").arg(path, name));
    return toTable(path, name, source.readSheet(int(index)));
}

} // namespace

QVariant Sheet::cell(std::size_t row, int column) const
{
    // The row is tested first, since the column test looks into that row.
    if (row >= rows.size() || column < 0 || column >= rows[row].cells.size())
        return {};
    return rows[row].cells[column];
}

QStringList listSheets(const QString& path)
{
    return listedOrder(openSource(path)->sheetNames());
}

Sheet readFirstSheet(const QString& path)
{
    const auto source = openSource(path);
    const QStringList names = listedOrder(source->sheetNames());
    if (names.isEmpty())
        throw WorkbookError(QStringLiteral("The workbook %1 holds no sheet.").arg(path));
    return readNamed(*source, path, names.front());
}

Sheet readSheet(const QString& path, const QString& name)
{
    const auto source = openSource(path);
    return readNamed(*source, path, name);
}

bool isEmpty(const QVariant& value)
{
    // A variant holding an empty string is not itself null, hence the second test. Text of blanks
    // alone is not empty.
    return value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

} // namespace workbook
