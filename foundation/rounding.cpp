#include "foundation/rounding.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace rounding {
namespace {

enum class Tie { AwayFromZero, ToEven };

double decimalRound(double x, int places, Tie tie)
{
    // Whole numbers, most quantities among them, are already rounded.
    if (!std::isfinite(x) || x == std::trunc(x))
        return x;
    // Away from a half the binary value rounds as its decimal text does, and
    // the database rounds every amount of every refresh: only values near a
    // half go through the digits. The margin covers the 15-digit text's own
    // rounding; a scaled value too large for it always takes the digits.
    if (places >= 0 && places <= 15) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double scaled = x * kPowers[places];
        const double magnitude = std::fabs(scaled);
        const double margin = std::max(magnitude, 1.0) * 1e-12;
        const double fraction = magnitude - std::floor(magnitude);
        if (margin < 0.25 && std::fabs(fraction - 0.5) > margin) {
            const double whole = std::round(scaled) / kPowers[places];
            return whole == 0.0 ? 0.0 : whole;
        }
    }
    // Decimal digits and exponent of x at 15 significant digits. to_chars and
    // from_chars ignore the C locale, which may write a decimal comma.
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    const std::string text(buf, written.ptr);
    const auto e = text.find('e');
    int exponent = 0;
    const char* exponentText = text.c_str() + e + 1;
    if (*exponentText == '+')
        ++exponentText;
    std::from_chars(exponentText, text.c_str() + text.size(), exponent);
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
    const std::string scaled = kept + "e" + std::to_string(-places);
    double result = 0;
    std::from_chars(scaled.data(), scaled.data() + scaled.size(), result);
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

double leadingNumber(QStringView text)
{
    // Reads the view in place, with no allocation (the risk files hold
    // millions of numbers) and whatever locale the desk runs in.
    const QStringView t = text.trimmed();
    const qsizetype n = t.size();
    const auto isDigit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    QVarLengthArray<char, 64> chars;
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    // Digits before the point, leading zeros left out: the number's size.
    qsizetype wholeDigits = 0;
    qsizetype leadingFractionZeros = 0;
    bool any = false;
    for (; isDigit(i); ++i) {
        if (wholeDigits > 0 || t[i] != u'0')
            ++wholeDigits;
        chars.append(char(t[i].unicode()));
        any = true;
    }
    if (i < n && t[i] == u'.') {
        chars.append('.');
        bool significant = wholeDigits > 0;
        for (++i; isDigit(i); ++i) {
            if (!significant && t[i] == u'0')
                ++leadingFractionZeros;
            else
                significant = true;
            chars.append(char(t[i].unicode()));
            any = true;
        }
    }
    if (!any)
        return 0.0;
    long exponent = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype j = i + 1;
        const bool negativeExponent = j < n && t[j] == u'-';
        if (j < n && (t[j] == u'+' || t[j] == u'-'))
            ++j;
        if (isDigit(j)) {
            chars.append('e');
            if (negativeExponent)
                chars.append('-');
            for (; isDigit(j); ++j) {
                chars.append(char(t[j].unicode()));
                if (exponent < 100000)
                    exponent = exponent * 10 + (t[j].unicode() - u'0');
            }
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(chars.data(), chars.data() + chars.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        // Too large gives an infinity, too small 0.
        const long magnitude = (wholeDigits > 0 ? long(wholeDigits) : -long(leadingFractionZeros)) + exponent;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}
