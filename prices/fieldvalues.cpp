/*
 * Turns the fields of an exchange file line into numbers, dates and texts. The readers that allow
 * an empty field test for blankness first and hand anything else to the matching required reader,
 * so malformed content is not passed off as NULL. Each NULL carries the type of the value it
 * stands for. The required readers report bad content through line.fail(), with the caller's label
 * and the field in quotes.
 */
#include "prices/fieldvalues.h"

#include "foundation/delimitedfile.h"
#include "foundation/rounding.h"

#include <charconv>
#include <cmath>

namespace prices {

std::optional<double> readNumber(QByteArrayView text)
{
    QByteArrayView t = text.trimmed();
    // std::from_chars accepts no leading plus, so "+12.5" is parsed as "12.5".
    if (t.startsWith('+'))
        t = t.sliced(1);
    if (t.isEmpty())
        return std::nullopt;
    // Plain decimal notation only: no "inf", "nan" or hexadecimal forms.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E'))
            return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text has to be consumed: "12-3" passes the character check, but parsing stops
    // after "12" and it is refused.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

QString quoted(const DelimitedFile& line, qsizetype field)
{
    return QStringLiteral("\"%1\"").arg(line.text(field));
}

} // namespace

QVariant numberOrNull(const DelimitedFile& line, qsizetype field, const QString& what)
{
    if (line.raw(field).trimmed().isEmpty())
        return QVariant(QMetaType::fromType<double>());
    return requiredNumber(line, field, what);
}

double requiredNumber(const DelimitedFile& line, qsizetype field, const QString& what)
{
    const std::optional<double> v = readNumber(line.raw(field));
    // fail() must not return, because the dereference after it needs a value.
    if (!v)
        line.fail(QStringLiteral("%1 %2 is not a number").arg(what, quoted(line, field)));
    return *v;
}

QVariant wholeNumberOrNull(const DelimitedFile& line, qsizetype field, const QString& what)
{
    const QVariant v = numberOrNull(line, field, what);
    if (v.isNull())
        return QVariant(QMetaType::fromType<qint64>());
    const double d = v.toDouble();
    // Up to 9e15 a double holds each integer exactly (that ends at 2^53, about 9.007e15), so the
    // cast loses nothing; 12.5 fails on its fraction.
    if (d != std::trunc(d) || std::fabs(d) > 9e15)
        line.fail(QStringLiteral("%1 %2 is not a whole number").arg(what, quoted(line, field)));
    return qint64(d);
}

double leadingNumberOf(const DelimitedFile& line, qsizetype field)
{
    return leadingNumber(line.text(field));
}

QDate requiredDate(const DelimitedFile& line, qsizetype field, DateReader reader, const QString& what)
{
    const std::optional<QDate> d = reader(line.raw(field));
    if (!d)
        line.fail(QStringLiteral("%1 %2 is not a date").arg(what, quoted(line, field)));
    return *d;
}

QVariant dateOrNull(const DelimitedFile& line, qsizetype field, DateReader reader, const QString& what)
{
    if (line.raw(field).trimmed().isEmpty())
        return QVariant(QMetaType::fromType<QDate>());
    return requiredDate(line, field, reader, what);
}

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace prices
