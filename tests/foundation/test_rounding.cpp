/*
 * Pins down how numbers are rounded, truncated, read from text and calculated. The rounding cases
 * expect a double to be treated as the short decimal it stands for, not as its exact binary value.
 * The same results are then required while the process uses a decimal comma, and the decimal
 * functions are checked for exact results and for returning no value when there is none.
 */
#include "foundation/functions.h"
#include "foundation/decimal.h"
#include "foundation/rounding.h"

#include <gtest/gtest.h>
#include <clocale>
#include <limits>
#include <string>

TEST(Rounding, DecimalHalfAwayFromZero)
{
    struct Case { double x; int places; double want; };
    // The double 2.675 is stored slightly below that value, so rounding its binary form would give
    // 2.67; 2.68 is expected. Negative places round left of the point: 123456.789 at -2 gives
    // 123500.
    const Case cases[] = {
        {2.675, 2, 2.68},   {-2.5, 0, -3.0},   {2.5, 0, 3.0},     {1.005, 2, 1.01},
        {-1.005, 2, -1.01}, {0.125, 2, 0.13},  {1234.5, 0, 1235}, {0.0, 2, 0.0},
        {9.995, 2, 10.0},   {0.4, 0, 0.0},     {-0.4, 0, 0.0},    {1e-20, 2, 0.0},
        {123456.789, -2, 123500.0}, {1.23456789012345e10, 3, 12345678901.235},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DbRound(c.x, c.places), c.want) << c.x << " to " << c.places;
}

TEST(Rounding, DecimalHalfToEven)
{
    struct Case { double x; int places; double want; };
    // Only exact ties go to the even digit: 0.125 gives 0.12, but 0.1251 is past the half and
    // gives 0.13.
    const Case cases[] = {
        {2.5, 0, 2.0}, {3.5, 0, 4.0}, {-2.5, 0, -2.0}, {2.675, 2, 2.68},
        {0.125, 2, 0.12}, {0.1251, 2, 0.13}, {12.345, 2, 12.34}, {12.355, 2, 12.36},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(rounding::halfToEven(c.x, c.places), c.want) << c.x << " to " << c.places;
}

TEST(Rounding, TruncTowardsZero)
{
    EXPECT_EQ(DbTrunc(2.7), 2);
    EXPECT_EQ(DbTrunc(-2.7), -2);
    EXPECT_EQ(DbTrunc(0.0), 0);
    // 3e9 is above 2,147,483,647, the largest 32-bit int, and must throw instead of wrapping.
    EXPECT_THROW(DbTrunc(3e9), DbError);
}

TEST(Rounding, LeadingNumber)
{
    struct Case { const char* text; double want; };
    // Reading stops at the first character that cannot continue the number: "+7,000" gives 7, and
    // "1e" gives 1 because an exponent without digits is dropped. No number at all gives 0, as
    // does a value too small for a double.
    const Case cases[] = {
        {"12.5abc", 12.5}, {"  -3", -3}, {"", 0}, {"abc", 0}, {"1e3x", 1000},
        {"1e", 1}, {".5", 0.5}, {"+7,000", 7}, {"-", 0}, {"42 ", 42},
        {"5.", 5}, {"-0.25e2", -25}, {"+.5e-1", 0.05}, {"1.5E+2kg", 150}, {"0.000e-999", 0},
        {"-1e-999", 0}, {"0.001e-400", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromLatin1(c.text)), c.want) << c.text;
    // Values too large for a double become infinity and keep their sign.
    EXPECT_EQ(leadingNumber(u"1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(leadingNumber(u"-12e400"), -std::numeric_limits<double>::infinity());
}

namespace {

// Switches LC_NUMERIC to the first installed locale that writes a decimal
// comma, and back at the end of the scope.
class CommaLocale {
public:
    // The name is copied into a string because later setlocale calls may overwrite the buffer it
    // returns.
    CommaLocale() : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                 "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"}) {
            // A successful setlocale has already switched the process, so a match simply stays in
            // force.
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
                m_name = name;
                return;
            }
        }
        // A tried locale that writes a point may still be active here, so the old one is put back;
        // the empty m_name tells the caller none was found.
        std::setlocale(LC_NUMERIC, m_previous.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    const std::string& name() const { return m_name; }

private:
    std::string m_previous;
    std::string m_name;
};

} // namespace

// The desk takes its locale from the environment: rounding must not read or
// write its digits through it.
TEST(Rounding, SameUnderADecimalCommaLocale)
{
    // Stays in scope for the whole test; the destructor restores the locale on the skip path too.
    const CommaLocale comma;
    if (comma.name().empty())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    struct Case { double x; int places; double away; double even; };
    // The tie 12345678901.2345 at three places separates the two rules: .235 away from zero, .234
    // to even.
    const Case cases[] = {
        {2.675, 2, 2.68, 2.68}, {-1.005, 2, -1.01, -1.0}, {0.125, 2, 0.13, 0.12},
        {9.995, 2, 10.0, 10.0}, {12.345, 2, 12.35, 12.34}, {1.23456789012345e10, 3, 12345678901.235, 12345678901.234},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(rounding::halfAwayFromZero(c.x, c.places), c.away) << c.x << " under " << comma.name();
        EXPECT_DOUBLE_EQ(rounding::halfToEven(c.x, c.places), c.even) << c.x << " under " << comma.name();
    }
}

// The decimal a double stands for, and exact arithmetic on it.
TEST(Decimal, ArithmeticOnTheDecimalsDoublesStandFor)
{
    using decimal::fromDouble;
    // A missing result becomes -999.0, so the comparison fails instead of an empty optional being
    // read.
    const auto value = [](const std::optional<decimal::Number>& n) { return n ? decimal::toDouble(*n) : -999.0; };
    EXPECT_EQ(fromDouble(226.345)->scale, 3);
    EXPECT_EQ(fromDouble(0.1 + 0.2)->scale, 1); // 0.30000000000000004 stands for 0.3
    EXPECT_EQ(fromDouble(1e20)->scale, 0);
    EXPECT_FALSE(fromDouble(std::numeric_limits<double>::infinity()).has_value());
    EXPECT_DOUBLE_EQ(value(decimal::subtract(*fromDouble(226.345), *fromDouble(226))), 0.345);
    // Subtracting the doubles directly gives slightly less than 0.345, which would round to 0.34;
    // the decimal difference is exactly 0.345 and rounds to 0.35.
    EXPECT_EQ(rounding::halfAwayFromZero(value(decimal::subtract(*fromDouble(226.345), *fromDouble(226))), 2), 0.35);
    EXPECT_DOUBLE_EQ(value(decimal::multiply(*fromDouble(1700), *fromDouble(540.87))), 919479);
    EXPECT_DOUBLE_EQ(value(decimal::divide(*fromDouble(-97363), *fromDouble(-200))), 486.815);
    EXPECT_DOUBLE_EQ(value(decimal::divide(*fromDouble(2), *fromDouble(3))), 2.0 / 3.0);
    EXPECT_FALSE(decimal::divide(*fromDouble(1), *fromDouble(0)).has_value());
    EXPECT_DOUBLE_EQ(value(decimal::fromText(" -12.50 ")), -12.5);
    EXPECT_DOUBLE_EQ(value(decimal::fromText("3e-2")), 0.03);
    // Unlike leadingNumber, fromText refuses trailing letters instead of reading the 12.
    EXPECT_FALSE(decimal::fromText("12x").has_value());
    // 38 digits hold the result, or there is none.
    const decimal::Number big{(__int128(1) << 100), 0};
    // 2^100 has 31 digits and its square 61, well past the limit.
    EXPECT_FALSE(decimal::multiply(big, big).has_value());
}
