/*
 * Checks the store of margin benefit pairs: what saveBenefitPair() refuses, what it writes, and
 * what listBenefitPairs() and deleteBenefitPair() then find. A save returns an empty optional when
 * the pair was stored, and otherwise a refusal with the entry box at fault and the message. After
 * the saves and deletes the tests read MARGINBENMST directly through stored(), so a wrong write
 * shows even where the returned value is right.
 */
#include "margin/dailymargin/benefitpairs.h"
#include "tests/dailymargin/dailymarginfixture.h"

using namespace dailymargin;
using Box = PairRefusal::Box;

class BenefitPairs : public DailyMarginTest {
protected:
    QStringList stored()
    {
        return sortedRows("SELECT EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2 FROM MARGINBENMST");
    }
};
INSTANTIATE_DB_TEST(BenefitPairs);

TEST_P(BenefitPairs, RefusesWhatTheBenefitCannotUse)
{
    struct Case {
        PairEntry entry;
        Box box;
        const char* message;
    };
    // Each entry is exchange, symbol, ratio, symbol, ratio. The fourth case leaves both Symbol2
    // and its ratio empty and expects Symbol2, which fixes the order of the checks. Spaces count
    // as empty, and "100000" is refused although it is a whole number.
    const Case cases[] = {
        {{"MCX", "", "1", "SILVER", "10"}, Box::Symbol1, "Symbol1 is Missing"},
        {{"MCX", "   ", "1", "SILVER", "10"}, Box::Symbol1, "Symbol1 is Missing"},
        {{"MCX", "GOLD", "", "SILVER", "10"}, Box::LotRatio1, "Lot Ratio is Missing"},
        {{"MCX", "GOLD", "1", "", ""}, Box::Symbol2, "Symbol2 is Missing"},
        {{"MCX", "GOLD", "1", "SILVER", " "}, Box::LotRatio2, "Lot Ratio is Missing"},
        {{"MCX", "GOLD", "0", "SILVER", "10"}, Box::LotRatio1, "Lot Ratio must be a whole number greater than 0"},
        {{"MCX", "GOLD", "1", "SILVER", "2.5"}, Box::LotRatio2, "Lot Ratio must be a whole number greater than 0"},
        {{"MCX", "GOLD", "1", "SILVER", "-10"}, Box::LotRatio2, "Lot Ratio must be a whole number greater than 0"},
        {{"MCX", "GOLD", "1", "SILVER", "TEN"}, Box::LotRatio2, "Lot Ratio must be a whole number greater than 0"},
        {{"MCX", "GOLD", "1", "SILVER", "100000"}, Box::LotRatio2, "Lot Ratio must be a whole number greater than 0"},
        {{"MCX", "GOLD", "1", "GOLD", "10"}, Box::Symbol2, "Symbol1 and Symbol2 must be different"},
        {{"MCX", "GOLDPETALMINI", "1", "SILVER", "10"}, Box::Symbol1, "\"GOLDPETALMINI\" is longer than the 10 characters SYMBOL1 holds"},
    };
    for (const Case& c : cases) {
        const auto refusal = saveBenefitPair(con, c.entry);
        // ASSERT ends the test here, because the next lines read through the optional.
        ASSERT_TRUE(refusal.has_value()) << c.message;
        EXPECT_EQ(refusal->box, c.box) << c.message;
        EXPECT_EQ(refusal->message, c.message);
    }
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(BenefitPairs, StoresWholeRatiosAndRefusesADuplicatePair)
{
    // EXPECT_FALSE means no refusal. The symbol is stored without its spaces and "1.00" as 1.
    EXPECT_FALSE(saveBenefitPair(con, {"MCX", " GOLD ", "1.00", "SILVER", "10"}));
    EXPECT_FALSE(saveBenefitPair(con, {"NCDEX", "GOLD", "1", "SILVER", "10"})); // another exchange
    EXPECT_EQ(stored(), QStringList({"MCX|GOLD|1|SILVER|10", "NCDEX|GOLD|1|SILVER|10"}));

    // The same pair, the pair with other ratios, and the pair turned round all count as
    // duplicates: neither the ratios nor the order of the symbols makes a new pair.
    for (const PairEntry& again : {PairEntry{"MCX", "GOLD", "1", "SILVER", "10"},
                                   PairEntry{"MCX", "GOLD", "2", "SILVER", "30"},
                                   PairEntry{"MCX", "SILVER", "10", "GOLD", "1"}}) {
        const auto refusal = saveBenefitPair(con, again);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->box, Box::Symbol1);
        // The message names the symbols in the order entered, so the third case reads "SILVER -
        // GOLD".
        EXPECT_EQ(refusal->message, "The pair " + again.symbol1 + " - " + again.symbol2 + " is already stored for MCX");
    }
    EXPECT_EQ(stored().size(), 2);

    const std::vector<BenefitPair> listed = listBenefitPairs(con, "MCX");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].symbol2, "SILVER");
    EXPECT_EQ(listed[0].lotRatio2, 10.0);
}

TEST_P(BenefitPairs, DeleteTakesEveryMatchingRowAndSaysHowMany)
{
    // Pairs stored twice by an earlier version of the master.
    for (int i = 0; i < 2; ++i)
        con.exec("INSERT INTO MARGINBENMST (EXCHANGE, SYMBOL1, LOTRATIO1, SYMBOL2, LOTRATIO2) "
                 "VALUES ('MCX', 'GOLD', 1, 'SILVER', 10)");
    saveBenefitPair(con, {"MCX", "COPPER", "1", "ZINC", "2"});

    // An empty ratio is no wildcard: it matches no row.
    EXPECT_EQ(deleteBenefitPair(con, {"MCX", "GOLD", "1", "SILVER", ""}), 0);
    EXPECT_EQ(deleteBenefitPair(con, {"MCX", "GOLD", "1", "SILVER", "11"}), 0);
    EXPECT_EQ(deleteBenefitPair(con, {"NCDEX", "GOLD", "1", "SILVER", "10"}), 0);
    // Ratios are compared as numbers, so "1.00" finds the rows stored with 1, and both copies go
    // at once.
    EXPECT_EQ(deleteBenefitPair(con, {"MCX", "GOLD", "1.00", "SILVER", "10"}), 2);
    EXPECT_EQ(stored(), QStringList({"MCX|COPPER|1|ZINC|2"}));
}
