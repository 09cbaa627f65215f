#include "capture/tradekeys.h"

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
    const LoadedValue none;
    const QByteArray longTime = "10:11:12.123456789"; // longer than a slot keeps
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
    EXPECT_FALSE(keys.seenBefore(none, none, ""));
}
