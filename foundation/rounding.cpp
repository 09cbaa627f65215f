#include "foundation/rounding.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rounding {
namespace {

enum class Tie { AwayFromZero, ToEven };

double decimalRound(double x, int places, Tie tie)
{
    // Whole numbers, most quantities among them, are already rounded.
    if (!std::isfinite(x) || x == std::trunc(x))
        return x;
    // Decimal digits and exponent of x at 15 significant digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x));
    std::string text(buf);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    // digits[0] stands for 10^exponent; keep those down to 10^-places.
    const int keep = exponent + places + 1;
    if (keep >= static_cast<int>(digits.size()))
        return x;
    const bool negative = x < 0;
    if (keep < 0)
        return 0.0;
    const char first = digits[keep];
    bool roundUp = first > '5';
    if (first == '5') {
        const bool moreAfter = digits.find_first_not_of('0', keep + 1) != std::string::npos;
        if (moreAfter || tie == Tie::AwayFromZero)
            roundUp = true;
        else
            roundUp = keep > 0 && ((digits[keep - 1] - '0') % 2 == 1);
    }
    // kept, read as an integer, is |x| * 10^places with the dropped digits cut.
    std::string kept = keep > 0 ? digits.substr(0, keep) : std::string("0");
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[i] == '9')
            kept[i--] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[i];
    }
    const double result = std::strtod((kept + "e" + std::to_string(-places)).c_str(), nullptr);
    if (result == 0.0)
        return 0.0;
    return negative ? -result : result;
}

} // namespace

double halfAwayFromZero(double x, int places)
{
    return decimalRound(x, places, Tie::AwayFromZero);
}

double halfToEven(double x, int places)
{
    return decimalRound(x, places, Tie::ToEven);
}

} // namespace rounding

double leadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [&text](qsizetype at) { return std::isdigit(static_cast<unsigned char>(text[at])) != 0; };
    while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool any = false;
    while (i < n && isDigit(i)) {
        ++i;
        any = true;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(i)) {
            ++i;
            any = true;
        }
    }
    if (!any)
        return 0.0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(j)) {
            while (j < n && isDigit(j))
                ++j;
            i = j;
        }
    }
    // from_chars takes no "+" and reads no locale.
    const char* first = text.data() + start + (text[start] == '+' ? 1 : 0);
    double value = 0;
    std::from_chars(first, text.data() + i, value);
    return value;
}

double leadingNumber(const QString& text)
{
    return leadingNumber(QByteArrayView(text.trimmed().toLatin1()));
}
