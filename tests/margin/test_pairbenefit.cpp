#include "margin/pairbenefit.h"
#include "tests/margin/marginfixture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace margin;
using namespace mt;

namespace {

SymbolMarginRow marginRow(const QString& symbol, double span, const QString& exchange = "MCX")
{
    SymbolMarginRow r;
    r.client = "C1";
    r.symbol = symbol;
    r.exchange = exchange;
    r.span = span;
    return r;
}

// MGN_QTY of each position, "-" for none.
std::vector<QString> placed(const std::vector<Position>& book)
{
    std::vector<QString> out;
    for (const Position& p : book)
        out.push_back(p.mgnQty ? QString::number(*p.mgnQty) : QStringLiteral("-"));
    return out;
}

void runPair(std::vector<Position>& book, std::vector<SymbolMarginRow>& rows, const BenefitPair& pair,
             double factor = 0.5)
{
    MarkMarginBen(book, rows, pair, factor);
    AllocMarginBenQty(book, pair);
}

const BenefitPair goldPair{"GOLD", "GOLDM", 10};

} // namespace

// Long 2 GOLD against short 20 GOLDM at 1:10 is an exact offset: half of both
// symbols' SPAN (three quarters for the "KELDAN" edition), both flagged,
// nothing placed.
TEST(PairBenefit, ExactOffset)
{
    for (const bool keldan : {false, true}) {
        std::vector<Position> book{future("MCX", "GOLD", feb(), 20, 2), future("MCX", "GOLDM", feb(), -20, -20),
                                   future("MCX", "SILVER", feb(), 30, 1)};
        std::vector<SymbolMarginRow> rows{marginRow("GOLD", 1000), marginRow("GOLDM", 300), marginRow("SILVER", 80)};
        runPair(book, rows, goldPair, benefitFactor(keldan));
        const double f = keldan ? 0.75 : 0.5;
        EXPECT_EQ(rows[0].spanBen, 1000 * f);
        EXPECT_EQ(rows[1].spanBen, 300 * f);
        EXPECT_FALSE(rows[2].spanBen.has_value());
        EXPECT_TRUE(book[0].benFlag && book[1].benFlag);
        EXPECT_FALSE(book[2].benFlag);
        EXPECT_EQ(placed(book), (std::vector<QString>{"-", "-", "-"}));
    }
}

// Partial offsets: P pair units on the first symbol, P × ratio lots on the
// second, each signed as its position.
TEST(PairBenefit, PartialOffsets)
{
    struct Case {
        const char* what;
        double goldLots;
        double goldmLots;
        std::vector<QString> expected;
    } cases[] = {
        {"3 against -25: two pair units", 3, -25, {"2", "-20"}},
        {"3 against -5: half a pair unit", 3, -5, {"0.5", "-5"}},
        {"1 against -30: only one unit finds first-symbol lots", 1, -30, {"1", "-10"}},
        {"-4 against 12: signs of the positions", -4, 12, {"-1", "10"}},
        {"same signs: nothing", 3, 25, {"-", "-"}},
    };
    for (const Case& c : cases) {
        std::vector<Position> book{future("MCX", "GOLD", feb(), c.goldLots * 10, c.goldLots),
                                   future("MCX", "GOLDM", feb(), c.goldmLots, c.goldmLots)};
        std::vector<SymbolMarginRow> rows;
        runPair(book, rows, goldPair);
        EXPECT_EQ(placed(book), c.expected) << c.what;
        EXPECT_FALSE(book[0].benFlag) << c.what;
    }
}

// Nearest expiry first; once the lots are placed, later expiries get 0.
TEST(PairBenefit, NearestExpiryFirst)
{
    std::vector<Position> book{future("MCX", "GOLD", apr(), 20, 2), future("MCX", "GOLD", feb(), 10, 1),
                               future("MCX", "GOLD", mar(), 40, 4), future("MCX", "GOLDM", feb(), -30, -30)};
    std::vector<SymbolMarginRow> rows;
    runPair(book, rows, goldPair);
    EXPECT_EQ(placed(book), (std::vector<QString>{"0", "1", "2", "-30"}));
}

// Only MCX counts for the partial offset, while the exact test counts every
// exchange.
TEST(PairBenefit, ExchangesCountedByEachStep)
{
    std::vector<Position> book{future("MCX", "GOLD", feb(), 20, 2), future("MCX", "GOLDM", feb(), -10, -10),
                               future("NCDEX", "GOLDM", feb(), -10, -10)};
    std::vector<SymbolMarginRow> rows{marginRow("GOLD", 1000), marginRow("GOLDM", 400, "NCDEX")};
    runPair(book, rows, goldPair);
    EXPECT_EQ(rows[1].spanBen, 200);
    EXPECT_TRUE(book[2].benFlag);
    EXPECT_EQ(placed(book), (std::vector<QString>{"-", "-", "-"}));

    std::vector<Position> mcxOnly{book[0], book[1]};
    mcxOnly[0].benFlag = mcxOnly[1].benFlag = false;
    runPair(mcxOnly, rows, goldPair);
    EXPECT_EQ(placed(mcxOnly), (std::vector<QString>{"1", "-10"}));
}

// A symbol in two pairs: the second pair adds where the expiries have room.
TEST(PairBenefit, SymbolInTwoPairs)
{
    std::vector<Position> book{future("MCX", "GOLD", feb(), 10, 1), future("MCX", "GOLD", mar(), 20, 2),
                               future("MCX", "GOLDM", feb(), -10, -10), future("MCX", "SILVER", feb(), -5, -5)};
    std::vector<SymbolMarginRow> rows;
    runPair(book, rows, goldPair);
    EXPECT_EQ(placed(book), (std::vector<QString>{"1", "0", "-10", "-"}));
    runPair(book, rows, BenefitPair{"GOLD", "SILVER", 1});
    EXPECT_EQ(placed(book), (std::vector<QString>{"1", "2", "-10", "-2"}));
}

// Each update is of the visited row alone, so that no row carries more lots
// than it holds: of P = 4, the 1-lot future takes 1, then the options of the
// same expiry by strike and option type take 2 and 1, and the last gets 0.
TEST(PairBenefit, EachRowTakesNoMoreThanItsOwnLots)
{
    std::vector<Position> book{option("MCX", "GOLD", feb(), "PE", 62000, 30, 3),
                               option("MCX", "GOLD", feb(), "CE", 62000, 30, 3),
                               option("MCX", "GOLD", feb(), "CE", 61000, 20, 2), future("MCX", "GOLD", feb(), 10, 1),
                               future("MCX", "GOLDM", feb(), -40, -40)};
    std::vector<SymbolMarginRow> rows;
    runPair(book, rows, goldPair);
    EXPECT_EQ(placed(book), (std::vector<QString>{"0", "1", "2", "1", "-40"}));
}
