/*
 * Turns one line of an imported file into a database row, driven by a ColumnMap rather than by
 * code for each layout. columnsOf gives the column names and rowOf the values, both in the map's
 * order, so a caller can pair the two lists by position. The contract name and the expiry date
 * come ready in LineFacts, because the caller has already worked them out from the line.
 */
#include "prices/columnsources.h"

#include "foundation/delimitedfile.h"
#include "prices/contractname.h"

#include <cmath>

namespace prices {

QStringList columnsOf(const ColumnMap& map)
{
    QStringList columns;
    for (const ColumnSource& c : map)
        columns << QString::fromLatin1(c.column);
    return columns;
}

double quotientOf(const DelimitedFile& line, int numerator, int denominator)
{
    // The denominator is read and tested before the division: fields "5000" and "50" give 100,
    // while "5000" and "0" end in line.fail.
    const double d = leadingNumberOf(line, denominator);
    if (d == 0)
        line.fail(QStringLiteral("the multiplier's denominator \"%1\" is 0").arg(line.text(denominator)));
    return leadingNumberOf(line, numerator) / d;
}

qint64 secondsOf(const DelimitedFile& line, int field)
{
    const double seconds = leadingNumberOf(line, field);
    // The test is negated so that a NaN, which compares false with everything, is refused too. The
    // bound also keeps the value within what llround can return.
    if (!(std::fabs(seconds) < kMaxEpochSeconds))
        line.fail(QStringLiteral("\"%1\" in field %2 is not a time in seconds").arg(line.text(field)).arg(field));
    return std::llround(seconds);
}

QVariantList rowOf(const ColumnMap& map, const DelimitedFile& line, const LineFacts& facts)
{
    QVariantList row;
    row.reserve(qsizetype(map.size()));
    for (const ColumnSource& c : map) {
        const QString what = QStringLiteral("%1 (field %2)").arg(QLatin1String(c.column)).arg(c.field);
        switch (c.kind) {
        case ColumnSource::AsRead: row << textOrNull(line.text(c.field)); break;
        case ColumnSource::Trimmed: row << textOrNull(line.trimmed(c.field)); break;
        case ColumnSource::TrimmedUpper: row << textOrNull(line.trimmed(c.field).toUpper()); break;
        case ColumnSource::Number: row << numberOrNull(line, c.field, what); break;
        case ColumnSource::NumberOrZero:
            row << (line.raw(c.field).isEmpty() ? QVariant(0.0) : numberOrNull(line, c.field, what));
            break;
        case ColumnSource::WholeNumber: row << wholeNumberOrNull(line, c.field, what); break;
        case ColumnSource::Date: row << dateOrNull(line, c.field, c.reader, what); break;
        case ColumnSource::Fixed: row << QString::fromLatin1(c.fixed); break;
        case ColumnSource::FixedNumber: row << c.number; break;
        case ColumnSource::Quotient: row << quotientOf(line, c.field, c.field2); break;
        case ColumnSource::Name: row << facts.name; break;
        case ColumnSource::Expiry: row << facts.expiry; break;
        case ColumnSource::OrFF:
            row << (line.raw(c.field).isEmpty() ? QStringLiteral("FF") : line.text(c.field));
            break;
        // The call/put field decides, not the strike itself: a strike of 100 beside an empty
        // call/put field gives 0.
        case ColumnSource::StrikeOrZero:
            row << (line.raw(c.field2).isEmpty() ? QVariant(0.0) : numberOrNull(line, c.field, what));
            break;
        case ColumnSource::Epoch1980: row << ncdexEpochDate(secondsOf(line, c.field)); break;
        }
    }
    return row;
}

} // namespace prices
