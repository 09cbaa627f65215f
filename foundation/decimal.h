#pragma once
#include <QtGlobal>

#include <optional>
#include <string_view>

// Exact decimal numbers, for the arithmetic SQLite does in binary: a value is
// its digits and a scale, held in 128 bits (38 digits). A double is taken as
// the decimal of at most 15 significant digits it stands for, as a NUMERIC
// column of that scale holds it and as rounding reads it: 226.345 is 226.345,
// not the 226.34499999999999886 of its binary value, so 226.345 - 226 is
// 0.345 and rounds to 0.35 as the server's NUMERIC gives it.
//
// A result that does not fit 38 digits is no result (nullopt); callers then
// compute in binary, as before.
namespace decimal {

struct Number {
    __int128 units = 0; // the value is units / 10^scale
    int scale = 0;      // 0 to 38; trailing zeros are taken off
};

// The decimal of at most 15 significant digits that `x` stands for; nullopt
// for an infinity or NaN.
std::optional<Number> fromDouble(double x);
Number fromInteger(qint64 x);
// A number written plainly ("-12.50", "3e-2"); nullopt for anything else.
std::optional<Number> fromText(std::string_view text);

std::optional<Number> add(const Number& a, const Number& b);
std::optional<Number> subtract(const Number& a, const Number& b);
std::optional<Number> multiply(const Number& a, const Number& b);
// a / b to 20 significant digits (more where the operands have more
// decimals), the last rounded half away from zero; nullopt when b is 0.
std::optional<Number> divide(const Number& a, const Number& b);

// The double nearest to the number.
double toDouble(const Number& n);

} // namespace decimal
