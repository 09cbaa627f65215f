/*
 * Exact decimal arithmetic on a 128-bit integer and a power-of-ten scale, with conversions from
 * and to doubles. Results worked out at a raw scale pass through scaled or withinScale, which
 * bring the scale into 0 to 38 and finish in normalised. Scaling up, adding and multiplying check
 * for overflow and give nullopt, so a caller tests the result before using it.
 */
#include "foundation/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace decimal {
namespace {

using Int = __int128;
// 10^38 is the largest power of ten a signed 128-bit integer holds (its maximum is about 1.7 *
// 10^38), so the table of powers cannot go further.
constexpr int kMaxScale = 38;
constexpr int kQuotientDigits = 20;

constexpr std::array<Int, kMaxScale + 1> makePowers()
{
    std::array<Int, kMaxScale + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxScale; ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
constexpr std::array<Int, kMaxScale + 1> kPow10 = makePowers();
constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

Int magnitude(Int x)
{
    return x < 0 ? -x : x;
}

Number normalised(Number n)
{
    // Zero gets a single form, scale 0, whatever scale it came with.
    if (n.units == 0)
        return Number{};
    // 1250 at scale 2 becomes 125 at scale 1. The loop stops at scale 0, so a whole 100 keeps its
    // zeros.
    while (n.scale > 0 && n.units % 10 == 0) {
        n.units /= 10;
        --n.scale;
    }
    return n;
}

std::optional<Int> scaledUp(Int units, int by)
{
    // Keeps the index inside the table of powers.
    if (by < 0 || by > kMaxScale)
        return std::nullopt;
    Int out = 0;
    if (__builtin_mul_overflow(units, kPow10[size_t(by)], &out))
        return std::nullopt;
    return out;
}

// A number with more than 38 decimals, rounded to 38 (halves away from zero).
Number withinScale(Int units, int scale)
{
    if (scale <= kMaxScale)
        return normalised(Number{units, scale});
    const int drop = scale - kMaxScale;
    // Units stay below 1.71 * 10^38, so dividing them by 10^39 or more leaves less than a half,
    // which rounds to 0.
    if (drop > kMaxScale)
        return Number{};
    const Int divisor = kPow10[size_t(drop)];
    // Division truncates towards zero, so the rounding step follows the sign: -150 at scale 40 has
    // divisor 100, kept -1 and rest 50, and ends as -2 at scale 38.
    Int kept = units / divisor;
    const Int rest = magnitude(units % divisor);
    if (rest * 2 >= divisor)
        kept += units < 0 ? -1 : 1;
    return normalised(Number{kept, kMaxScale});
}

// units / 10^scale for any scale: a negative one multiplies.
std::optional<Number> scaled(Int units, int scale)
{
    if (scale >= 0)
        return withinScale(units, scale);
    const auto up = scaledUp(units, -scale);
    if (!up)
        return std::nullopt;
    return normalised(Number{*up, 0});
}

int digitsOf(Int x)
{
    x = magnitude(x);
    int n = 0;
    while (x > 0) {
        x /= 10;
        ++n;
    }
    return n;
}

// The 15 significant digits of `x` as its decimal text gives them.
std::optional<Number> fromDigits(double x)
{
    char buf[40];
    // Precision 14 gives one digit before the point and 14 after it. 226.345 is written
    // 2.26345000000000e+02: units 226345000000000, exponent 2, scale 14 - 2 = 12, normalised to
    // 226345 at scale 3.
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    if (written.ec != std::errc())
        return std::nullopt;
    Int units = 0;
    const char* p = buf;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            units = units * 10 + (*p - '0');
    }
    int exponent = 0;
    if (p < written.ptr) {
        const char* e = p + 1;
        // from_chars accepts no leading plus sign.
        if (*e == '+')
            ++e;
        std::from_chars(e, written.ptr, exponent);
    }
    return scaled(x < 0 ? -units : units, 14 - exponent);
}

} // namespace

std::optional<Number> fromDouble(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    if (x == 0)
        return Number{};
    // Most values are whole numbers or have a few decimals: such a value is
    // the double nearest to units / 10^k exactly when dividing gives it back.
    if (std::fabs(x) < 1e15) {
        if (x == std::trunc(x))
            return Number{Int(qint64(x)), 0};
        for (int k = 1; k <= 9; ++k) {
            const double scaled = x * kPow10d[k];
            // The units would need more than 15 digits, and a larger k only makes them longer, so
            // fromDigits takes over.
            if (std::fabs(scaled) >= 1e15)
                break;
            const double units = std::nearbyint(scaled);
            // Both operands are exact doubles, so the quotient is rounded only once. For 226.345,
            // k = 1 and k = 2 give 226.3 and 226.34; k = 3 gives 226345 / 1000, which matches.
            if (units / kPow10d[k] == x)
                return normalised(Number{Int(qint64(units)), k});
        }
    }
    return fromDigits(x);
}

Number fromInteger(qint64 x)
{
    return Number{Int(x), 0};
}

std::optional<Number> fromText(std::string_view text)
{
    size_t i = 0;
    const auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
    while (blank(i))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    Int units = 0;
    int digits = 0;
    int decimals = 0;
    bool any = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        any = true;
        // Leading zeros use up none of the 38 digits, but after the point they still count towards
        // the scale: "0.05" gives units 5 with 2 decimals.
        if (units == 0 && c == '0') {
            if (point)
                ++decimals;
            continue;
        }
        // Any 38 digits fit in 128 bits; 39 may not.
        if (++digits > kMaxScale)
            return std::nullopt;
        units = units * 10 + (c - '0');
        if (point)
            ++decimals;
    }
    if (!any)
        return std::nullopt;
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        bool exponentDigits = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponentDigits = true;
            // Stops growing at four digits, so a long exponent cannot overflow the int; its
            // remaining digits are still consumed.
            if (exponent < 1000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (!exponentDigits)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    while (blank(i))
        ++i;
    // Whatever the parse stopped at, such as a second point or a letter, refuses the whole text.
    if (i != text.size())
        return std::nullopt;
    // "3e-2" has no decimals and exponent -2, so scale 2 and the value 0.03; "3e2" has scale -2
    // and is multiplied up to 300.
    const int scale = decimals - exponent;
    if (scale > 2 * kMaxScale)
        return Number{};
    return scaled(negative ? -units : units, scale);
}

std::optional<Number> add(const Number& a, const Number& b)
{
    // Both are brought to the larger scale: 1.5 + 2.25 becomes 150 + 225 = 375 at scale 2.
    const int scale = std::max(a.scale, b.scale);
    const auto x = scaledUp(a.units, scale - a.scale);
    const auto y = scaledUp(b.units, scale - b.scale);
    Int sum = 0;
    if (!x || !y || __builtin_add_overflow(*x, *y, &sum))
        return std::nullopt;
    return normalised(Number{sum, scale});
}

std::optional<Number> subtract(const Number& a, const Number& b)
{
    return add(a, Number{-b.units, b.scale});
}

std::optional<Number> multiply(const Number& a, const Number& b)
{
    Int product = 0;
    if (__builtin_mul_overflow(a.units, b.units, &product))
        return std::nullopt;
    // The two scales may add up to 76, so digits beyond the 38th decimal are rounded off here.
    return withinScale(product, a.scale + b.scale);
}

std::optional<Number> divide(const Number& a, const Number& b)
{
    if (b.units == 0)
        return std::nullopt;
    // The signs come off first, so that rounding the magnitude up rounds away from zero.
    const bool negative = (a.units < 0) != (b.units < 0);
    const Int divisor = magnitude(b.units);
    Int remainder = magnitude(a.units);
    // a / b = (A / B) * 10^(b.scale - a.scale); A / B is worked out digit by
    // digit: the whole part, then one decimal at a time.
    Int units = remainder / divisor;
    remainder %= divisor;
    int decimals = 0;
    const int shift = b.scale - a.scale;
    const int wanted = std::max({kQuotientDigits, a.scale, b.scale});
    // decimals - shift is the scale of the result so far. Digits are added until the division
    // comes out even, scale 38 is reached, or there are enough digits and no fewer decimals than
    // either operand has.
    while (remainder != 0 && decimals - shift < kMaxScale
           && (units == 0 || digitsOf(units) < wanted || decimals - shift < std::max(a.scale, b.scale))) {
        Int next = 0;
        if (__builtin_mul_overflow(remainder, 10, &next) || __builtin_mul_overflow(units, 10, &units))
            return std::nullopt;
        units += next / divisor;
        remainder = next % divisor;
        ++decimals;
    }
    if (remainder != 0) {
        Int next = 0;
        if (__builtin_mul_overflow(remainder, 10, &next))
            return std::nullopt;
        // One more digit settles the rounding: 2 / 3 stops after twenty sixes, the next digit is
        // 6, and the last one becomes 7.
        if (next / divisor >= 5)
            ++units;
    }
    // The scale is negative when the divisor has more decimals than were worked out: 10 / 0.05
    // gives units 2, shift 2 and scale -2, which is 200.
    return scaled(negative ? -units : units, decimals - shift);
}

double toDouble(const Number& n)
{
    // Both exact as doubles: the quotient is the correctly rounded value.
    if (magnitude(n.units) < (Int(1) << 53) && n.scale <= 22)
        return double(n.units) / kPow10d[n.scale];
    char buf[64];
    char* end = buf + sizeof buf;
    char* p = end;
    const int scale = n.scale;
    // The text is built backwards from the end of the buffer, exponent first; two exponent digits
    // are enough for scales up to 38.
    p -= 4;
    p[0] = 'e';
    p[1] = '-';
    p[2] = char('0' + scale / 10);
    p[3] = char('0' + scale % 10);
    Int x = magnitude(n.units);
    do {
        *--p = char('0' + int(x % 10));
        x /= 10;
    } while (x > 0);
    double value = 0;
    std::from_chars(p, end, value);
    return n.units < 0 ? -value : value;
}

} // namespace decimal
