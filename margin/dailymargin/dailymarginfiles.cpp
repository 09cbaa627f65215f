/*
 * Turns a daily-margin file of one of five layouts into DailyMarginRow records.
 * readDailyMarginFile picks a reader by layout; the comma readers wrap each line in a CommaReader,
 * the workbook readers wrap each sheet row in a SheetReader, and both wrappers turn a bad cell
 * into a DbError that gives its position. The two MCX readers share readMcxRecord, which works
 * with either wrapper. keepLastOfEachContract is a separate step for the caller to run on the
 * result, because the readers leave repeated contracts in.
 */
#include "margin/dailymargin/dailymarginfiles.h"

#include "foundation/dberror.h"
#include "foundation/rounding.h"
#include "foundation/workbook/workbook.h"
#include "margin/dailymargin/fileline.h"
#include "prices/rates/cellvalues.h"

#include <QFileInfo>
#include <QHash>

namespace dailymargin {

namespace {

using prices::rates::cellDate;
using prices::rates::cellNumber;
using prices::rates::cellText;

// Serves both as the type stored for Tavro and MCX rows and as the filter that picks rows from the
// NCDEX workbook.
const QString kFutures = QStringLiteral("FUTCOM");

// Where each layout's margin date sits in its file name (1-based).
constexpr int kTavroDateInName = 12;
// The date takes eight characters, so 8 here means characters 8 to 15 of the name.
constexpr int kNcdexDateInName = 8;

// ---- comma files ----

class CommaReader {
public:
    // Keeps references only, so the path and the line must outlive the reader; the loops below
    // build one reader per line.
    CommaReader(const QString& path, const CommaLine& line) : m_path(path), m_line(line) {}

    // Has to run before the rates are read: field() gives an empty text past the end of the line,
    // so rate() would take the missing fields of a cut-off line for rates left empty.
    void needFields(int count) const
    {
        if (m_line.fields.size() < count)
            fail(QStringLiteral("the line has %1 fields; this layout needs %2").arg(m_line.fields.size()).arg(count));
    }

    QString text(int index) const { return field(m_line, index).trimmed(); }

    // A rate: empty leaves the column empty, anything else must be a number.
    std::optional<double> rate(int index) const
    {
        const QString t = text(index);
        if (t.isEmpty())
            return std::nullopt;
        const auto v = cellNumber(t);
        if (!v)
            fail(QStringLiteral("field %1 \"%2\" is not a number").arg(index).arg(t));
        return v;
    }

    // A rate read by its leading numeric part, 0 when there is none.
    double leading(int index) const { return leadingNumber(field(m_line, index)); }

    QDate date(int index, const QString& what) const
    {
        const QString t = text(index);
        const auto d = cellDate(t);
        if (!d)
            fail(QStringLiteral("the %1 \"%2\" in field %3 is not a date").arg(what, t).arg(index));
        return *d;
    }

    QString symbol(int index) const
    {
        const QString s = text(index);
        if (s.isEmpty())
            fail(QStringLiteral("field %1 holds no symbol").arg(index));
        return s;
    }

    DailyMarginRow row(const QString& exchange) const
    {
        DailyMarginRow r;
        r.source = m_line.number;
        r.exchange = exchange;
        return r;
    }

    // Never returns, so date() can dereference its optional right after the check.
    [[noreturn]] void fail(const QString& what) const { badLine(m_path, m_line.number, what); }

private:
    const QString& m_path;
    const CommaLine& m_line;
};

QDate fileNameDate(const QString& path, int first)
{
    const auto d = marginDateInFileName(path, first);
    if (!d)
        throw DbError(QStringLiteral("The file name %1 holds no margin date: characters %2 to %3 must be "
                                     "the day, month and year as ddmmyyyy")
                          .arg(QFileInfo(path).fileName())
                          .arg(first)
                          .arg(first + 7));
    return *d;
}

// Ten fields are required because field 9 is the last one read; fields 4 to 7 are passed over.
// Rates that are not set here stay empty.
std::vector<DailyMarginRow> readTavro(const QString& path)
{
    const QDate marginDate = fileNameDate(path, kTavroDateInName);
    std::vector<DailyMarginRow> rows;
    for (const CommaLine& line : readCommaLines(path)) {
        const CommaReader in(path, line);
        in.needFields(10);
        DailyMarginRow r = in.row(QStringLiteral("TAVRO"));
        r.marginDate = marginDate;
        r.instrumentType = kFutures;
        r.symbol = in.symbol(0);
        r.expiry = in.date(1, QStringLiteral("expiry"));
        r.initMargin = in.rate(2);
        r.tenderMargin = in.rate(3);
        r.cashLong = in.rate(8);
        r.cashShort = in.rate(9);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Without the pre-expiry column the total and additional margins are read one field earlier (6 to
// 8 instead of 7 to 9) and preExpiry stays empty. The cash margins come from fields 10 and 11 in
// both forms.
std::vector<DailyMarginRow> readNcdexCsv(const QString& path, bool preExpiry)
{
    const QDate marginDate = fileNameDate(path, kNcdexDateInName);
    std::vector<DailyMarginRow> rows;
    for (const CommaLine& line : readCommaLines(path)) {
        const CommaReader in(path, line);
        in.needFields(12);
        DailyMarginRow r = in.row(QStringLiteral("NCDEX"));
        r.marginDate = marginDate;
        r.instrumentType = in.text(1);
        r.symbol = in.symbol(2);
        r.expiry = in.date(3, QStringLiteral("expiry"));
        r.initMargin = in.rate(4);
        r.expMargin = in.rate(5);
        if (preExpiry) {
            r.preExpiry = in.rate(6);
            r.totalMargin = in.rate(7);
            r.addLong = in.rate(8);
            r.addShort = in.rate(9);
        } else {
            r.totalMargin = in.rate(6);
            r.addLong = in.rate(7);
            r.addShort = in.rate(8);
        }
        r.cashLong = in.rate(10);
        r.cashShort = in.rate(11);
        rows.push_back(std::move(r));
    }
    return rows;
}

// ---- the MCX record, from a comma line or a sheet row ----

// Reads positions 3 to 14 of an MCX record, whichever form it came in.
template <class Reader>
void readMcxRecord(const Reader& in, bool elm, DailyMarginRow& r)
{
    // The callers set source and marginDate themselves, since the margin date sits in field 0 of a
    // comma line but in column 1 of a sheet row.
    r.exchange = QStringLiteral("MCX");
    r.instrumentType = kFutures;
    r.symbol = in.symbol(3);
    r.expiry = in.date(4, QStringLiteral("expiry"));
    r.initMargin = in.rate(5);
    // These two are set to 0 rather than left empty, so they reach the table as 0 and not as NULL.
    r.expMargin = 0.0;
    r.preExpiry = 0.0;
    r.tenderMargin = in.rate(6);
    r.totalMargin = in.rate(7);
    r.addLong = in.rate(8);
    r.addShort = in.rate(9);
    r.cashLong = in.rate(10);
    // The ELM form has two more columns before the daily margin, which moves it from 12 to 14.
    // Position 11 is also read differently: on a comma line, lenient takes the leading number,
    // while rate refuses text that is not a number.
    if (elm) {
        r.cashShort = in.lenient(11);
        r.elmLong = in.lenient(12);
        r.elmShort = in.lenient(13);
        r.dailyMargin = in.lenient(14);
    } else {
        r.cashShort = in.rate(11);
        r.dailyMargin = in.lenient(12);
    }
}

// One more than the highest index readMcxRecord reads: 14 with the ELM columns, 12 without.
int mcxColumns(bool elm)
{
    return elm ? 15 : 13;
}

// The comma file takes some rates by their leading number; the workbook
// takes every rate as a number.
class McxCommaReader : public CommaReader {
public:
    using CommaReader::CommaReader;
    // Unlike rate(), this always yields a value: a field without a leading number becomes 0, not
    // an empty rate.
    std::optional<double> lenient(int index) const { return leading(index); }
};

std::vector<DailyMarginRow> readMcxCsv(const QString& path, bool elm)
{
    const std::vector<CommaLine> lines = readCommaLines(path);
    // A file with only a heading stops here; an empty result would let the import go on and delete
    // the exchange's rows with nothing to replace them.
    if (lines.empty())
        throw DbError(QStringLiteral("%1 holds no data line after its heading line").arg(path));
    std::vector<DailyMarginRow> rows;
    for (const CommaLine& line : lines) {
        const McxCommaReader in(path, line);
        in.needFields(mcxColumns(elm));
        DailyMarginRow r = in.row(QStringLiteral("MCX"));
        r.marginDate = in.date(0, QStringLiteral("margin date"));
        readMcxRecord(in, elm, r);
        rows.push_back(std::move(r));
    }
    return rows;
}

// ---- workbooks ----

class SheetReader {
public:
    SheetReader(const QString& path, const workbook::Row& row) : m_path(path), m_row(row) {}

    // An index past the row's last cell gives an invalid QVariant instead of reading outside the
    // list.
    QVariant cell(int index) const { return index < m_row.cells.size() ? m_row.cells[index] : QVariant(); }

    std::optional<double> rate(int index) const
    {
        const QVariant c = cell(index);
        if (workbook::isEmpty(c))
            return std::nullopt;
        const auto v = cellNumber(c);
        if (!v)
            fail(QStringLiteral("column %1 \"%2\" is not a number").arg(index).arg(cellText(c)));
        return v;
    }

    // Exists so that readMcxRecord can make the same call on both readers. Here an empty cell
    // stays empty, and text that is not a number stops the read.
    std::optional<double> lenient(int index) const { return rate(index); }

    QDate date(int index, const QString& what) const
    {
        const QVariant c = cell(index);
        const auto d = cellDate(c);
        if (!d)
            fail(QStringLiteral("the %1 \"%2\" in column %3 is not a date").arg(what, cellText(c)).arg(index));
        return *d;
    }

    QString symbol(int index) const
    {
        const QString s = cellText(cell(index)).trimmed();
        if (s.isEmpty())
            fail(QStringLiteral("column %1 holds no symbol").arg(index));
        return s;
    }

    [[noreturn]] void fail(const QString& what) const
    {
        throw DbError(QStringLiteral("%1, row %2: %3").arg(m_path).arg(m_row.number).arg(what));
    }

private:
    const QString& m_path;
    const workbook::Row& m_row;
};

workbook::Sheet readSheet(const QString& path, int columns)
{
    workbook::Sheet sheet = workbook::readFirstSheet(path);
    // The width is checked only when there are rows, so an empty sheet passes and yields an empty
    // result.
    if (!sheet.rows.empty() && sheet.columns < columns)
        throw DbError(QStringLiteral("%1, sheet %2: it has %3 columns; this layout reads %4")
                          .arg(path, sheet.name)
                          .arg(sheet.columns)
                          .arg(columns));
    return sheet;
}

std::vector<DailyMarginRow> readMcxWorkbook(const QString& path, bool elm)
{
    const workbook::Sheet sheet = readSheet(path, mcxColumns(elm));
    std::vector<DailyMarginRow> rows;
    for (const workbook::Row& row : sheet.rows) {
        const SheetReader in(path, row);
        DailyMarginRow r;
        r.source = row.number;
        r.marginDate = in.date(1, QStringLiteral("margin date"));
        readMcxRecord(in, elm, r);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<DailyMarginRow> readNcdexWorkbook(const QString& path)
{
    const workbook::Sheet sheet = readSheet(path, 13);
    std::vector<DailyMarginRow> rows;
    for (const workbook::Row& row : sheet.rows) {
        const SheetReader in(path, row);
        // Rows of other types are skipped before their dates and rates are parsed, so a bad value
        // in one of them cannot stop the read.
        if (cellText(in.cell(2)) != kFutures)
            continue;
        DailyMarginRow r;
        r.source = row.number;
        r.exchange = QStringLiteral("NCDEX");
        r.marginDate = in.date(0, QStringLiteral("margin date"));
        r.instrumentType = kFutures;
        r.symbol = in.symbol(3);
        r.expiry = in.date(4, QStringLiteral("expiry"));
        r.initMargin = in.rate(5);
        r.expMargin = in.rate(6);
        r.preExpiry = in.rate(7);
        r.totalMargin = in.rate(8);
        r.addLong = in.rate(9);
        r.addShort = in.rate(10);
        r.cashLong = in.rate(11);
        r.cashShort = in.rate(12);
        // Written as 0, while the ELM rates, which this reader does not set, stay empty.
        r.dailyMargin = 0.0;
        r.tenderMargin = 0.0;
        rows.push_back(std::move(r));
    }
    return rows;
}

} // namespace

QString exchangeOf(DailyMarginLayout layout)
{
    switch (layout) {
    case DailyMarginLayout::TavroCsv:
        return QStringLiteral("TAVRO");
    case DailyMarginLayout::NcdexCsv:
    case DailyMarginLayout::NcdexWorkbook:
        return QStringLiteral("NCDEX");
    // The MCX layouts leave through the final return, which also gives the function a result for a
    // value outside the enum.
    case DailyMarginLayout::McxWorkbook:
    case DailyMarginLayout::McxCsv:
        break;
    }
    return QStringLiteral("MCX");
}

// Each flag counts only for its own exchange. An exchange text other than exactly NCDEX or TAVRO
// is taken as MCX.
DailyMarginLayout layoutFor(const QString& exchange, bool newNcdexFormat, bool mcxCommaFile)
{
    if (exchange == QLatin1String("NCDEX"))
        return newNcdexFormat ? DailyMarginLayout::NcdexWorkbook : DailyMarginLayout::NcdexCsv;
    if (exchange == QLatin1String("TAVRO"))
        return DailyMarginLayout::TavroCsv;
    return mcxCommaFile ? DailyMarginLayout::McxCsv : DailyMarginLayout::McxWorkbook;
}

std::optional<QDate> marginDateInFileName(const QString& path, int first)
{
    // Turns the 1-based position into a 0-based offset. A name that is too short gives fewer than
    // 8 characters, and so no date.
    const QString digits = QFileInfo(path).fileName().mid(first - 1, 8);
    if (digits.size() != 8)
        return std::nullopt;
    for (const QChar c : digits) {
        // isDigit also accepts the digits of other scripts, so the second test narrows the match
        // to 0 to 9.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    }
    // 15032024 splits into year 2024, month 3 and day 15; a date that does not exist, such as
    // 31022024, fails the isValid test.
    const QDate d(digits.mid(4, 4).toInt(), digits.mid(2, 2).toInt(), digits.left(2).toInt());
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::vector<DailyMarginRow> readDailyMarginFile(const QString& path, DailyMarginLayout layout,
                                                const DailyMarginOptions& options)
{
    // preExpiry matters to NcdexCsv alone and includeElm to the two MCX layouts; the other layouts
    // ignore the options.
    switch (layout) {
    case DailyMarginLayout::TavroCsv:
        return readTavro(path);
    case DailyMarginLayout::NcdexCsv:
        return readNcdexCsv(path, options.preExpiry);
    case DailyMarginLayout::NcdexWorkbook:
        return readNcdexWorkbook(path);
    case DailyMarginLayout::McxWorkbook:
        return readMcxWorkbook(path, options.includeElm);
    case DailyMarginLayout::McxCsv:
        return readMcxCsv(path, options.includeElm);
    }
    return {};
}

// Walks the rows in order and notes in seen where each contract sits in kept. Rows A, B and a
// second A become the later A followed by B, with 1 returned: the replacement takes over the
// earlier row's place.
qint64 keepLastOfEachContract(std::vector<DailyMarginRow>& rows)
{
    QHash<QString, std::size_t> seen;
    std::vector<DailyMarginRow> kept;
    kept.reserve(rows.size());
    qint64 replaced = 0;
    for (DailyMarginRow& r : rows) {
        // The separator keeps neighbouring parts from running together, such as a symbol ending in
        // digits and the day number of the expiry. The key must be built before r is moved from.
        const QString key = QStringLiteral("%1\x1f%2\x1f%3\x1f%4")
                                .arg(r.exchange, r.symbol)
                                .arg(r.expiry.toJulianDay())
                                .arg(r.marginDate.toJulianDay());
        if (const auto at = seen.constFind(key); at != seen.cend()) {
            kept[*at] = std::move(r);
            ++replaced;
            continue;
        }
        seen.insert(key, kept.size());
        kept.push_back(std::move(r));
    }
    // The original rows have been moved from by now, so the vector is replaced as a whole.
    rows = std::move(kept);
    return replaced;
}

} // namespace dailymargin
