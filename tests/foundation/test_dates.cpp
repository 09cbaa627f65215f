/*
 * Pins down the date helpers by example, checking literal inputs against exact results. The
 * parsing cases separate a refusal that yields an empty value from one that throws DbError. The
 * rest cover formatting, clean-up of typed digits, conversion of a seconds count, and null
 * replacement. The tests share no state, so they can run in any order.
 */
#include "foundation/dates.h"
#include "foundation/functions.h"

#include <gtest/gtest.h>

TEST(Dates, AcceptedAndRefusedForms)
{
    // A default QDate() in want marks a refusal, whether the text misses the mask or names an
    // impossible day such as 31 February.
    struct Case { const char* text; const char* mask; QDate want; };
    const Case cases[] = {
        {"05-01-2024", "dd-mm-yyyy", QDate(2024, 1, 5)},
        {"29-02-2024", "dd-mm-yyyy", QDate(2024, 2, 29)},
        {"31-02-2024", "dd-mm-yyyy", QDate()},
        {"5-1-2024", "dd-mm-yyyy", QDate()},
        {"05JAN2024", "DDMONYYYY", QDate(2024, 1, 5)},
        {"05jan2024", "DDMONYYYY", QDate(2024, 1, 5)},
        {"05XYZ2024", "DDMONYYYY", QDate()},
        {"05-Jan-2024", "DD-MON-YYYY", QDate(2024, 1, 5)},
        {"05/01/2024", "DD/MM/YYYY", QDate(2024, 1, 5)},
        {"05-01-2024", "DD/MM/YYYY", QDate()},
        {"JAN 05 2024", "MON DD YYYY", QDate(2024, 1, 5)},
        {"2024-01-05", "yyyy-mm-dd", QDate(2024, 1, 5)},
        {"05-01-2024x", "dd-mm-yyyy", QDate()},
        {"", "dd-mm-yyyy", QDate()},
    };
    for (const auto& c : cases) {
        const auto got = dates::parse(QString::fromLatin1(c.text), QString::fromLatin1(c.mask));
        // An empty result becomes an invalid QDate, and two of those compare equal, so refused
        // rows need no separate branch.
        EXPECT_EQ(got.value_or(QDate()), c.want) << c.text << " as " << c.mask;
    }
}

TEST(Dates, DateTimeMask)
{
    const auto dt = dates::parseDateTime("05 JAN 2024 09:15:30", "dd MON yyyy hh:mm:ss");
    ASSERT_TRUE(dt.has_value());
    EXPECT_EQ(*dt, QDateTime(QDate(2024, 1, 5), QTime(9, 15, 30)));
    EXPECT_FALSE(dates::parseDateTime("05 JAN 2024 25:15:30", "dd MON yyyy hh:mm:ss").has_value());
}

TEST(Dates, FormatIgnoresLocale)
{
    const QDate d(2024, 3, 9);
    EXPECT_EQ(dates::format(d, "dd-mm-yyyy"), "09-03-2024");
    EXPECT_EQ(dates::format(d, "ddMONyyyy"), "09MAR2024");
    EXPECT_EQ(dates::format(d, "dd-Mon-yyyy"), "09-Mar-2024");
}

TEST(Dates, TypedDigitsNormalised)
{
    struct Case { const char* typed; const char* normalised; bool accepted; };
    // Normalising only reshapes: 31022024 still becomes 31-02-2024, and the calendar check then
    // rejects it.
    const Case cases[] = {
        {"311224", "31-12-2024", true},  {"31122024", "31-12-2024", true},
        {"010105", "01-01-2005", true},  {"31022024", "31-02-2024", false},
        {"5", "5--", false},             {"1-1-2024", "1--1--2024", false},
        {"31-12-2024", "31-12-2024", true}, {"", "", true},
    };
    for (const auto& c : cases) {
        const QString n = dates::normaliseTyped(QString::fromLatin1(c.typed));
        EXPECT_EQ(n, QString::fromLatin1(c.normalised)) << c.typed;
        // Empty input counts as accepted, so it must bypass the date check.
        EXPECT_EQ(n.isEmpty() || dates::isDayMonthYear(n), c.accepted) << c.typed;
    }
}

TEST(Dates, SecsToDate)
{
    EXPECT_EQ(SecsToDate(0), "01JAN1980");
    EXPECT_EQ(SecsToDate(86399), "01JAN1980");
    EXPECT_EQ(SecsToDate(86400), "02JAN1980");
    // 1980 is a leap year: 366 * 86400 = 31622400.
    EXPECT_EQ(SecsToDate(31622400), "01JAN1981");
    // Negative counts must round down to the previous day; truncating -1 / 86400 to 0 would give
    // 01JAN1980.
    EXPECT_EQ(SecsToDate(-1), "31DEC1979");
}

TEST(Dates, GetOraDate)
{
    EXPECT_EQ(GetOraDate("05-01-2024"), QDate(2024, 1, 5));
    // Single-digit day and month pass here, though parse refuses them under dd-mm-yyyy.
    EXPECT_EQ(GetOraDate("5-1-2024"), QDate(2024, 1, 5));
    EXPECT_THROW(GetOraDate("31-02-2024"), DbError);
    EXPECT_THROW(GetOraDate("2024-01-05"), DbError);
}

TEST(Dates, NullToVal)
{
    EXPECT_EQ(NullToVal(QVariant(QMetaType::fromType<QString>()), 0), QVariant(0));
    // An empty string is not null, so it is kept rather than replaced.
    EXPECT_EQ(NullToVal(QVariant(QString("")), 0), QVariant(QString("")));
}
