/*
 * Tests the small parts the captures are built on, without a database: the set of trade keys
 * already met, the names put into SQL text, and the reading of whole numbers. TradeKeys answers
 * whether a key was seen and remembers it in the same call, so the order of the calls matters.
 * DayTable and TradeRows fill placeholders in statements and refuse a date or name they cannot
 * use.
 */
#include "capture/daytable.h"
#include "capture/tradekeys.h"
#include "foundation/dberror.h"

#include <gtest/gtest.h>

using namespace capture;

namespace {

LoadedValue number(qint64 n)
{
    LoadedValue v;
    v.kind = LoadedValue::Kind::Integer;
    v.integer = n;
    return v;
}

} // namespace

TEST(TradeKeys, EachKeyOnceWithEmptyAndLongParts)
{
    TradeKeys keys;
    // Left as constructed, a value counts as empty, which is not the same as the number 0.
    const LoadedValue none;
    const QByteArray longTime = "10:11:12.123456789"; // longer than a slot keeps
    // Four keys per trade number, 20,000 in all, differ in just one or two parts. The first round
    // must find each of them new, the second must find each again.
    for (qint64 t = 1; t <= 5000; ++t) {
        EXPECT_FALSE(keys.seenBefore(number(t), number(t * 7), "10:00:01"));
        EXPECT_FALSE(keys.seenBefore(number(t), none, ""));
        EXPECT_FALSE(keys.seenBefore(number(t), number(0), ""));   // order number 0 is not an empty one
        EXPECT_FALSE(keys.seenBefore(number(t), number(t * 7), longTime));
    }
    for (qint64 t = 1; t <= 5000; ++t) {
        EXPECT_TRUE(keys.seenBefore(number(t), number(t * 7), "10:00:01"));
        EXPECT_TRUE(keys.seenBefore(number(t), none, ""));
        EXPECT_TRUE(keys.seenBefore(number(t), number(0), ""));
        EXPECT_TRUE(keys.seenBefore(number(t), number(t * 7), longTime));
    }
    EXPECT_FALSE(keys.seenBefore(number(1), number(7), "10:00:02"));
    EXPECT_FALSE(keys.seenBefore(none, none, "")); // no trade number: never held
    // The same call twice: had the first one been remembered, this would be true.
    EXPECT_FALSE(keys.seenBefore(none, none, ""));
}

TEST(DayTable, NamedOnceAndPutIntoStatementsInOnePass)
{
    const DayTable day(Exchange::Ncdex, QDate(2024, 1, 5));
    EXPECT_EQ(day.name(), "NCDEX05012024");
    // Nothing else in the text is touched: no later substitution can reach it.
    EXPECT_EQ(day.sql(u"SELECT '%1 {x}' FROM {day} d JOIN {day}_IDX"),
              "SELECT '%1 {x}' FROM NCDEX05012024 d JOIN NCDEX05012024_IDX");
    EXPECT_THROW(DayTable(Exchange::Mcx, QDate()), DbError);
}

TEST(TradeRows, APrivateTableOfRowsIsNamedCheckedToo)
{
    const TradeRows rows(Exchange::Mcx, "temp.CAPTURE_NEWROWS");
    EXPECT_EQ(rows.sql(u"UPDATE {day} AS d SET X = '{y}' WHERE {uncopied}"),
              "UPDATE temp.CAPTURE_NEWROWS AS d SET X = '{y}' WHERE d.IMP_FLAG IS NULL");
    EXPECT_EQ(rows.flagWhenAdded(), "NULL");
    // A table name cannot be bound as a parameter and goes into the statement as text, so the
    // constructor has to check it.
    EXPECT_THROW(TradeRows(Exchange::Mcx, "X; DROP TABLE COTRNMAST"), DbError);
    // A day's table made by the run holds only its rows, added marked copied.
    const TradeRows made(Exchange::Mcx, "MCX05012024", TradeRows::Kind::MadeByThisRun);
    EXPECT_EQ(made.sql(u"SELECT 1 FROM {day} d WHERE {uncopied}"), "SELECT 1 FROM MCX05012024 d WHERE 1 = 1");
    EXPECT_EQ(made.flagWhenAdded(), "'Y'");
}

TEST(TradeKeys, WholeNumbersReadExactlyFromText)
{
    EXPECT_EQ(exactWholeNumber("1000000"), 1000000);
    EXPECT_EQ(exactWholeNumber(" 1000000000.000 "), 1000000000);
    // 18 digits are more than a double holds exactly, and going through one would give
    // 1000000000000000000.
    EXPECT_EQ(exactWholeNumber("999999999999999999"), 999999999999999999LL);
    // An exponent may stand for digits already lost, so "1e+06" is refused although it looks
    // whole. The last text has 20 digits and does not fit into 64 bits.
    for (const char* text : {"1e+06", "", "12.5", "x1", "99999999999999999999"})
        EXPECT_FALSE(exactWholeNumber(text).has_value()) << text;
}
