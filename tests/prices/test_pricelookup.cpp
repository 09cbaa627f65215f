/*
 * Tests the rule that matches a trade with its closing price, in three forms: closingPriceOf for
 * one trade, tradePriceCondition for an SQL join, and priceIdentity for comparing series in
 * memory. A future matches whatever the option type of the price row, and an empty strike counts
 * as 0; an option must agree in strike and option type. The forms have to change together, or a
 * single lookup and a joined valuation would give different prices.
 */
#include "foundation/con3.h"
#include "prices/pricelookup.h"
#include "tests/prices/pricesfixture.h"

using namespace prices;

class PriceLookupTest : public PricesTest {};
INSTANTIATE_DB_TEST(PriceLookupTest);

TEST_P(PriceLookupTest, APositionFindsItsPriceByTheRule)
{
    const QDate day(2024, 1, 5);
    addPrice(day, "MCX", "FUTCOMGOLD05FEB2024", {}, "XX", 62000);   // a future: any option type, empty strike
    addPrice(day, "MCX", "OPTFUTGOLD05FEB2024", 62000, "CE", 900);
    // The odd price of 1 would show up in the case with an empty option type. That case expects 0,
    // so an option without a type does not match even a row without one.
    addPrice(day, "MCX", "OPTFUTGOLD05FEB2024", 62000, {}, 1);      // an option row without its type
    addPrice(day, "NCDEX", "FUTCOMGUAR05FEB2024", 0, "FF", {});     // no rate
    addPrice(day.addDays(-1), "MCX", "FUTCOMSILVER05FEB2024", 0, "FF", 70000);
    // A price of 0 means that nothing matched or that the matching row holds no rate; the caller
    // cannot tell which.
    struct Case {
        TradeKey trade;
        double price;
    };
    const Case cases[] = {
        {{"MCX", "FUTCOMGOLD05FEB2024", "FUTCOM", 0, "FF"}, 62000},
        {{"MCX", "FUTCOMGOLD05FEB2024", "FUTCOM", {}, ""}, 62000},
        {{"MCX", "FUTCOMGOLD05FEB2024", "FUTCOM", 100, "FF"}, 0}, // another strike
        {{"NCDEX", "FUTCOMGOLD05FEB2024", "FUTCOM", 0, "FF"}, 0}, // another exchange
        {{"MCX", "OPTFUTGOLD05FEB2024", "OPTFUT", 62000, "CE"}, 900},
        {{"MCX", "OPTFUTGOLD05FEB2024", "OPTFUT", 62000, "PE"}, 0},
        {{"MCX", "OPTFUTGOLD05FEB2024", "OPTFUT", 62000, ""}, 0},
        {{"NCDEX", "FUTCOMGUAR05FEB2024", "FUTCOM", {}, ""}, 0},    // an empty price
        {{"MCX", "FUTCOMSILVER05FEB2024", "FUTCOM", 0, "FF"}, 0},   // only another day's price
    };
    for (const Case& c : cases)
        EXPECT_EQ(closingPriceOf(con, day, c.trade), c.price)
            << c.trade.contractName.toStdString() << " " << c.trade.strike.toString().toStdString() << " "
            << c.trade.optionType.toStdString();

    // The same rule as a join, for set-based valuation of stored trades.
    addTrade(day, "MCX", "FUTCOMGOLD05FEB2024", QDate(2024, 2, 5), {}, {}, 2);
    addTrade(day, "MCX", "OPTFUTGOLD05FEB2024", QDate(2024, 2, 5), 62000, "CE", 3);
    addTrade(day, "MCX", "OPTFUTGOLD05FEB2024", QDate(2024, 2, 5), 62000, "PE", 4);
    // The condition covers the contract alone, so the join adds the date itself. COALESCE turns
    // the unmatched PE trade into 0, as closingPriceOf does, and the quantities 2, 3 and 4 fix the
    // order of the result.
    EXPECT_EQ(rows(QStringLiteral("SELECT t.SECURITYNAME, t.OPTIONTYPE, COALESCE(p.CLOSPRICE, 0) FROM COTRNMAST t "
                                  "LEFT JOIN CODAILYPRICE p ON p.WDATE = t.TRADE_DATE AND %1 "
                                  "ORDER BY t.TRN_QTY")
                       .arg(tradePriceCondition("p", "t"))),
              QStringList({"FUTCOMGOLD05FEB2024|-|62000", "OPTFUTGOLD05FEB2024|CE|900", "OPTFUTGOLD05FEB2024|PE|0"}));
}

TEST(PriceIdentity, OneIdentityPerSeriesUnderTheRule)
{
    // An empty strike with type XX and strike 0 with type FF name the same future. For options,
    // 100 and 100.0 must agree, so the number type of the strike has no effect.
    EXPECT_EQ(priceIdentity("MCX", "FUTCOMGOLD05FEB2024", {}, "XX"), priceIdentity("MCX", "FUTCOMGOLD05FEB2024", 0, "FF"));
    EXPECT_EQ(priceIdentity("MCX", "OPTFUTGOLD05FEB2024", 100, "CE"), priceIdentity("MCX", "OPTFUTGOLD05FEB2024", 100.0, "CE"));
    EXPECT_NE(priceIdentity("MCX", "OPTFUTGOLD05FEB2024", 100, "CE"), priceIdentity("MCX", "OPTFUTGOLD05FEB2024", 100, "PE"));
    EXPECT_NE(priceIdentity("MCX", "OPTFUTGOLD05FEB2024", 100, "CE"), priceIdentity("MCX", "OPTFUTGOLD05FEB2024", 110, "CE"));
    EXPECT_NE(priceIdentity("MCX", "FUTCOMGOLD05FEB2024", 0, "FF"), priceIdentity("NCDEX", "FUTCOMGOLD05FEB2024", 0, "FF"));
}
