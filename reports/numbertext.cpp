/*
 * Reads database cells into optional exact decimals, combines them and writes them as plain text.
 * DecimalOf brings a cell in, Plus, Minus and Quotient work on the values, and GeneralText or
 * FixedText writes the result. An empty optional means NULL all the way through, so a result that
 * cannot be held has to leave as a DbError instead.
 */
#include "reports/numbertext.h"

#include "foundation/dberror.h"
#include "foundation/functions.h"

#include <string>

namespace reports {
namespace {

// An empty result from the decimal functions becomes an exception here; passed on as it is, it
// would read as NULL.
decimal::Number checked(const std::optional<decimal::Number>& n)
{
    if (!n)
        throw DbError(QStringLiteral("A number is too large for the message"));
    return *n;
}

std::string digitsOf(unsigned __int128 units)
{
    std::string out;
    // The body runs once even for 0, which gives "0" and not an empty text.
    do {
        out.insert(out.begin(), char('0' + int(units % 10)));
        units /= 10;
    } while (units != 0);
    return out;
}

} // namespace

Decimal DecimalOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return checked(decimal::fromDouble(value.toDouble()));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return decimal::fromInteger(value.toLongLong());
    default: {
        const std::string text = value.toString().trimmed().toStdString();
        const auto n = decimal::fromText(text);
        if (!n)
            throw DbError(QStringLiteral("\"%1\" is not a number").arg(value.toString()));
        return *n;
    }
    }
}

QString GeneralText(const Decimal& value)
{
    if (!value)
        return QString();
    decimal::Number n = *value;
    // Trailing decimal zeros go: units 1500 with scale 3 becomes 15 with scale 1, written "1.5".
    // Whole numbers keep theirs, as the loop ends at scale 0.
    while (n.scale > 0 && n.units % 10 == 0) {
        n.units /= 10;
        --n.scale;
    }
    const bool negative = n.units < 0;
    const unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-n.units)
                                                 : static_cast<unsigned __int128>(n.units);
    std::string digits = digitsOf(magnitude);
    if (n.scale > 0) {
        // Units 5 with scale 3 has one digit, so three zeros go in front, "0005", and the point
        // then lands after the first: "0.005".
        if (static_cast<int>(digits.size()) <= n.scale)
            digits.insert(0, std::string(n.scale - digits.size() + 1, '0'));
        digits.insert(digits.size() - n.scale, 1, '.');
    }
    return QString::fromStdString((negative ? "-" : "") + digits);
}

Decimal Rounded(const Decimal& value, int places)
{
    if (!value)
        return std::nullopt;
    return checked(decimal::fromDouble(DbRound(decimal::toDouble(*value), places)));
}

QString FixedText(const Decimal& value, int places)
{
    const Decimal rounded = Rounded(value ? value : decimal::fromInteger(0), places);
    QString text = GeneralText(rounded);
    if (places <= 0)
        return text;
    qsizetype dot = text.indexOf('.');
    if (dot < 0) {
        text += '.';
        dot = text.size() - 1;
    }
    // "2.5" at two places has one decimal and gets one zero, "2.50"; "3" was given its point above
    // and gets two, "3.00".
    return text + QString(places - (text.size() - dot - 1), '0');
}

Decimal Plus(const Decimal& sum, const Decimal& term)
{
    // A NULL term leaves the sum alone, so a running total can start out empty and stays NULL
    // until the first real value.
    if (!term)
        return sum;
    if (!sum)
        return term;
    return checked(decimal::add(*sum, *term));
}

Decimal Minus(const Decimal& a, const Decimal& b)
{
    if (!a || !b)
        return std::nullopt;
    return checked(decimal::subtract(*a, *b));
}

Decimal Quotient(const Decimal& a, const Decimal& b)
{
    // Tested before the divisor, so NULL divided by 0 is NULL and does not throw.
    if (!a || !b)
        return std::nullopt;
    if (b->units == 0)
        throw DbError(QStringLiteral("divisor is equal to zero"));
    return checked(decimal::divide(*a, *b));
}

int Sign(const Decimal& value)
{
    if (!value || value->units == 0)
        return 0;
    return value->units < 0 ? -1 : 1;
}

} // namespace reports
