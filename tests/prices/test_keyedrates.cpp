/*
 * Tests how a day's traded contracts are compared with its stored prices, and how keyed prices are
 * saved. Trades and price rows go into the test database, missingPrices and storedPrices read them
 * back as rate rows, and saveKeyedRates takes such rows, changed or not, to store them. A price of
 * 0 counts as missing throughout, so a contract moves from one list to the other once it has a
 * real price.
 */
#include "foundation/con3.h"
#include "prices/keyedrates.h"
#include "tests/prices/pricesfixture.h"

using namespace prices;

namespace {

const QDate kDay(2024, 1, 5);
const QDate kFeb(2024, 2, 5);

// Flattens the rows to text so that one comparison covers both their content and their order, and
// a failure prints readable lines.
QStringList listed(const std::vector<RateRow>& rates)
{
    QStringList out;
    for (const RateRow& r : rates)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(r.exchange, r.contractName, r.expiry.toString(Qt::ISODate))
                   .arg(r.price)
                   .arg(r.strike)
                   .arg(r.optionType);
    return out;
}

} // namespace

// Adds nothing to the fixture, but googletest names a suite after its class, so these tests need a
// class of their own.
class KeyedRatesTest : public PricesTest {};
INSTANTIATE_DB_TEST(KeyedRatesTest);

TEST_P(KeyedRatesTest, TheMissingListIsTradedContractsWithoutANonZeroPrice)
{
    EXPECT_TRUE(missingPrices(con, kDay).empty());
    EXPECT_FALSE(pricesMissing(con, kDay));

    addTrade(kDay, "MCX", "FUTCOMGOLD05FEB2024", kFeb);                    // priced
    addTrade(kDay, "MCX", "FUTCOMGOLD05FEB2024", kFeb, 0, "FF", -1, "C2"); // the same contract again
    addTrade(kDay, "MCX", "FUTCOMSILVER05FEB2024", kFeb);                  // price 0
    addTrade(kDay, "MCX", "FUTCOMZINC05FEB2024", kFeb);                    // no row
    addTrade(kDay, "NCDEX", "FUTCOMGUAR05FEB2024", kFeb);                  // price row with strike 0: the same
    addTrade(kDay, "MCX", "OPTFUTGOLD05FEB2024", kFeb, 62000, "PE");       // only the CE is priced
    addTrade(kDay, "MCX", "FUTCOMLEAD05FEB2024", kFeb);                    // priced under another expiry
    addTrade(kDay.addDays(-1), "MCX", "FUTCOMCOPPER05FEB2024", kFeb);     // another day's trade
    addPrice(kDay, "MCX", "FUTCOMGOLD05FEB2024", 0, "FF", 62000, kFeb);
    addPrice(kDay, "MCX", "FUTCOMSILVER05FEB2024", 0, "FF", 0, kFeb);
    addPrice(kDay, "NCDEX", "FUTCOMGUAR05FEB2024", 0, {}, 5000, kFeb);
    addPrice(kDay, "MCX", "OPTFUTGOLD05FEB2024", 62000, "CE", 900, kFeb);
    addPrice(kDay, "MCX", "FUTCOMLEAD05FEB2024", 0, "FF", 180, QDate(2024, 2, 6));

    // GOLD has an option missing its price, and it comes before LEAD because the symbol decides.
    // Sorting by contract name would put OPTFUTGOLD after the futures.
    EXPECT_TRUE(pricesMissing(con, kDay));
    // By exchange, symbol and expiry.
    EXPECT_EQ(listed(missingPrices(con, kDay)),
              QStringList({"MCX|OPTFUTGOLD05FEB2024|2024-02-05|0|62000|PE", "MCX|FUTCOMLEAD05FEB2024|2024-02-05|0|0|FF",
                           "MCX|FUTCOMSILVER05FEB2024|2024-02-05|0|0|FF", "MCX|FUTCOMZINC05FEB2024|2024-02-05|0|0|FF"}));
    // SILVER is left out here because its stored price is 0. LEAD appears in both lists: its row
    // is a real price, but for 6 February, while the trade expires on the 5th. GUAR was stored
    // without an option type and is listed as FF.
    EXPECT_EQ(listed(storedPrices(con, kDay)),
              QStringList({"MCX|FUTCOMGOLD05FEB2024|2024-02-05|62000|0|FF", "MCX|OPTFUTGOLD05FEB2024|2024-02-05|900|62000|CE",
                           "MCX|FUTCOMLEAD05FEB2024|2024-02-06|180|0|FF", "NCDEX|FUTCOMGUAR05FEB2024|2024-02-05|5000|0|FF"}));
}

// A symbol's contracts come nearest expiry first, whatever their names'
// day numbers say.
TEST_P(KeyedRatesTest, EachSymbolsContractsComeNearestExpiryFirst)
{
    // Sorted by name, 26FEB would come before 29JAN; by expiry, January leads. The rows are also
    // added out of date order, so insertion order cannot pass for the right one.
    const struct {
        const char* name;
        QDate expiry;
    } copper[] = {{"FUTCOMCOPPER26FEB2024", QDate(2024, 2, 26)},
                  {"FUTCOMCOPPER29JAN2024", QDate(2024, 1, 29)},
                  {"FUTCOMCOPPER31MAR2024", QDate(2024, 3, 31)}};
    for (const auto& c : copper) {
        addTrade(kDay, "MCX", c.name, c.expiry);
        addPrice(kDay, "MCX", c.name, 0, "FF", 700, c.expiry);
    }
    // ZINC gets trades but no prices, which puts it in the missing list, with the later contract
    // added first.
    addTrade(kDay, "MCX", "FUTCOMZINC05FEB2024", kFeb);
    addTrade(kDay, "MCX", "FUTCOMZINC29JAN2024", QDate(2024, 1, 29));
    const QStringList stored = listed(storedPrices(con, kDay));
    EXPECT_EQ(stored, QStringList({"MCX|FUTCOMCOPPER29JAN2024|2024-01-29|700|0|FF",
                                   "MCX|FUTCOMCOPPER26FEB2024|2024-02-26|700|0|FF",
                                   "MCX|FUTCOMCOPPER31MAR2024|2024-03-31|700|0|FF"}));
    EXPECT_EQ(listed(missingPrices(con, kDay)), QStringList({"MCX|FUTCOMZINC29JAN2024|2024-01-29|0|0|FF",
                                                             "MCX|FUTCOMZINC05FEB2024|2024-02-05|0|0|FF"}));
}

TEST_P(KeyedRatesTest, AKeyedRateReplacesThePriceOfItsOwnContract)
{
    addTrade(kDay, "MCX", "OPTFUTGOLD05FEB2024", kFeb, 62000, "PE");
    addTrade(kDay, "MCX", "FUTIDXMETAL05FEB2024", kFeb);
    addTrade(kDay, "NCDEX", "FUTCOMGUAR05FEB2024", kFeb);
    addPrice(kDay, "NCDEX", "FUTCOMGUAR05FEB2024", {}, "XX", 0, kFeb); // replaced whatever its option type
    addPrice(kDay, "MCX", "OPTFUTGOLD05FEB2024", 62000, "CE", 900, kFeb); // another series: kept
    addPrice(kDay.addDays(-1), "MCX", "FUTIDXMETAL05FEB2024", 0, "FF", 15000, kFeb); // another day: kept

    std::vector<RateRow> keyed = missingPrices(con, kDay);
    // The indexes below rely on the list's order, MCX before NCDEX and GOLD before METAL. The
    // assertion stops the test before a shorter list could be indexed past its end.
    ASSERT_EQ(keyed.size(), 3u);
    keyed[0].price = 410;     // GOLD
    keyed[1].price = 14500.5; // METAL
    keyed[2].price = 0; // left at 0: stored as 0, still missing
    // Saving replaces rather than adds: the GUAR row with no strike and type XX gives way to one
    // with strike 0 and type FF. The CE row shares its contract name with the keyed PE row and
    // must survive, so the name alone cannot choose what is replaced.
    saveKeyedRates(con, kDay, keyed);

    EXPECT_EQ(rows("SELECT WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE, UM FROM CODAILYPRICE "
                   "ORDER BY WDATE, EXCHANGE, CONTNAME, OPTIONTYPE"),
              QStringList({"2024-01-04|MCX|FUTIDXMETAL05FEB2024|0|FF|15000|2024-02-05|-",
                           "2024-01-05|MCX|FUTIDXMETAL05FEB2024|0|FF|14500.5|2024-02-05|P",
                           "2024-01-05|MCX|OPTFUTGOLD05FEB2024|62000|CE|900|2024-02-05|-",
                           "2024-01-05|MCX|OPTFUTGOLD05FEB2024|62000|PE|410|2024-02-05|P",
                           "2024-01-05|NCDEX|FUTCOMGUAR05FEB2024|0|FF|0|2024-02-05|P"}));
    // The form does not come back for the prices it has; only the one left at 0.
    EXPECT_EQ(listed(missingPrices(con, kDay)), QStringList{"NCDEX|FUTCOMGUAR05FEB2024|2024-02-05|0|0|FF"});

    // Saving the stored list again changes nothing but the keyed mark.
    saveKeyedRates(con, kDay, storedPrices(con, kDay));
    // The stored list passed in has three rows, since GUAR at 0 is not in it. GUAR keeps the mark
    // from the first save and the CE row gains one now, which makes four. A total still at four
    // shows that no row was added beside its old self.
    EXPECT_EQ(count("CODAILYPRICE", "WDATE = ?", {kDay}), 4);
    EXPECT_EQ(count("CODAILYPRICE", "WDATE = ? AND UM = 'P'", {kDay}), 4);
}
