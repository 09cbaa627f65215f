/*
 * Writes small workbooks, loads them with excelimport or excelimport_TAVRO, and compares the
 * stored prices as text rows of exchange, contract, strike, option type, rate and expiry. The
 * central rule is that a load into a day without prices of the exchange follows other rules than a
 * later one. The first takes the futures rows even without a rate, while a later excelimport load
 * takes rows of the other kind too but needs a rate. A missing workbook comes back as a message, a
 * row that cannot be read as a DbError.
 */
#include "foundation/con3.h"
#include "prices/rates/rateworkbooks.h"
#include "tests/prices/rates/ratesfixture.h"

using namespace prices::rates;

namespace {

// An empty cell; a price stored without a rate shows as "-" in prices().
const QVariant none;
const QVariantList kHeadings{"Kind", "Symbol", "Expiry", "Rate"};

class RateWorkbooks : public RatesTest {
protected:
    RateMessages mcx(const QString& file) { return excelimport(con, workDate(), file, "MCX"); }
};

TEST_P(RateWorkbooks, FirstLoadStoresEveryFuturesRowOnce)
{
    // All the spellings FUT, fut, FUTSTK and F count as futures and are stored under FUTCOM, while
    // the OPT row is left out. Symbols are trimmed and put in upper case, and an expiry may be a
    // date cell or text. For ZINC the rates 220, 0 and 221.5 end as 221.5, since the 0 does not
    // replace a rate.
    const QString file = workbookOf("mcx.xlsx", {kHeadings,
                                                 {"FUT", " GOLD ", QDate(2024, 2, 5), 62000.5},
                                                 {"fut", "silver", "05-MAR-2024", none},
                                                 {"OPT", "CRUDE", QDate(2024, 1, 19), 6100},
                                                 // Listed twice: one row, the later non-zero rate.
                                                 {"FUTSTK", "ZINC", QDate(2024, 1, 31), 220},
                                                 {"F", "ZINC", QDate(2024, 1, 31), 0},
                                                 {"F", "ZINC", QDate(2024, 1, 31), 221.5}});
    // A price of the day before does not make this a later load: SILVER is still stored without a
    // rate.
    addPrice(workDate().addDays(-1), "MCX", "FUTCOMGOLD05FEB2024", 61000);

    EXPECT_TRUE(mcx(file).isEmpty());
    EXPECT_EQ(prices(), (QStringList{
                            "MCX|FUTCOMGOLD05FEB2024|0|FF|62000.5|2024-02-05",
                            "MCX|FUTCOMSILVER05MAR2024|0|FF|-|2024-03-05",
                            "MCX|FUTCOMZINC31JAN2024|0|FF|221.5|2024-01-31",
                        }));
    // The day before is not touched.
    EXPECT_EQ(prices(workDate().addDays(-1)), QStringList{"MCX|FUTCOMGOLD05FEB2024|0|FF|61000|-"});
}

TEST_P(RateWorkbooks, LaterLoadsAddNewContractsAndRaiseNonZeroRates)
{
    const QString first = workbookOf("first.xlsx", {kHeadings,
                                                    {"FUT", "GOLD", QDate(2024, 2, 5), 62000},
                                                    {"FUT", "SILVER", QDate(2024, 3, 5), none},
                                                    {"OPT", "CRUDE", QDate(2024, 1, 19), 6100}});
    mcx(first);
    const QStringList afterFirst = prices();
    // An unchanged workbook read again changes nothing, but now takes the
    // other kind's row, which has a rate.
    mcx(first);
    QStringList expected = afterFirst + QStringList{"MCX|FUTCOMCRUDE19JAN2024|0|FF|6100|2024-01-19"};
    // prices() returns sorted rows, and the appended CRUDE row belongs before GOLD.
    expected.sort();
    EXPECT_EQ(prices(), expected);

    // One row for each outcome: "-" leaves GOLD at 62000, the text "71000 " fills the empty SILVER
    // rate, 0 leaves CRUDE at 6100, LEAD is not added without a rate, and NICKEL is added with
    // 1500.
    const QString later = workbookOf("later.xlsx", {kHeadings,
                                                    {"FUT", "GOLD", QDate(2024, 2, 5), "-"},
                                                    {"FUT", "SILVER", QDate(2024, 3, 5), "71000 "},
                                                    {"FUT", "CRUDE", QDate(2024, 1, 19), 0},
                                                    {"FUT", "LEAD", QDate(2024, 1, 31), none},
                                                    {"FUT", "NICKEL", QDate(2024, 1, 31), 1500}});
    EXPECT_TRUE(mcx(later).isEmpty());
    EXPECT_EQ(prices(), (QStringList{
                            "MCX|FUTCOMCRUDE19JAN2024|0|FF|6100|2024-01-19",
                            "MCX|FUTCOMGOLD05FEB2024|0|FF|62000|2024-02-05",
                            "MCX|FUTCOMNICKEL31JAN2024|0|FF|1500|2024-01-31",
                            "MCX|FUTCOMSILVER05MAR2024|0|FF|71000|2024-03-05",
                        }));
}

TEST_P(RateWorkbooks, PricesOfAnotherWriterMakeALaterLoad)
{
    // A row without strike and option type, as another writer may leave it. Its presence alone
    // makes the load below a later one, so the OPT row is taken and raises 5400 to 5450.
    addPrice(workDate(), "NCDEX", "FUTCOMGUARSEED20FEB2024", 5400, none, none);
    const QString file = workbookOf("ncdex.xlsx", {kHeadings,
                                                   {"OPT", "GUARSEED", QDate(2024, 2, 20), 5450},
                                                   {"FUT", "JEERA", QDate(2024, 2, 20), none}});
    excelimport(con, workDate(), file, "NCDEX");
    // The stored row becomes a future of strike 0; the rateless row is not taken.
    EXPECT_EQ(prices(), QStringList{"NCDEX|FUTCOMGUARSEED20FEB2024|0|FF|5450|2024-02-20"});
}

TEST_P(RateWorkbooks, PlatformSheetTakesAceRowsAndItsOwnNames)
{
    QVariantList ace{"ACE", " SILVER05MAR10 "};
    QVariantList mixedCase{"Ace", "GOLD05APR10"};
    QVariantList other{"MCX", "COPPER05MAR10"};
    // The rate stands in the twelfth cell, index 11, so the rows are padded to twelve cells before
    // it is set.
    for (QVariantList* row : {&ace, &mixedCase, &other})
        while (row->size() < 12)
            row->append(QVariant());
    ace[11] = 41000;
    mixedCase[11] = 17000;
    other[11] = 300;
    QVariantList headings;
    for (int c = 0; c < 12; ++c)
        headings << QStringLiteral("C%1").arg(c);
    const QString file = workbookOf("tavro.xlsx", {headings, ace, mixedCase, other});

    excelimport_TAVRO(con, workDate(), file, "TAVRO");
    // The contract cell holds symbol and expiry together: " SILVER05MAR10 " is trimmed and split
    // into SILVER and 5 March 2010, and the name is rebuilt with the four-digit year. The MCX row
    // is skipped.
    EXPECT_EQ(prices(), (QStringList{
                            "TAVRO|FUTCOMGOLD05APR2010|0|FF|17000|2010-04-05",
                            "TAVRO|FUTCOMSILVER05MAR2010|0|FF|41000|2010-03-05",
                        }));

    // Later loads: only "ACE" exactly, also without a rate.
    ace[11] = QVariant();
    mixedCase[11] = 18000;
    // Copied after the rate of ace was emptied, so LEAD is a new contract without a rate. It is
    // stored all the same, while the emptied SILVER row leaves the held 41000 alone and the "Ace"
    // row no longer brings its 18000.
    QVariantList fresh = ace;
    fresh[1] = "LEAD05MAR10";
    excelimport_TAVRO(con, workDate(), workbookOf("tavro2.xlsx", {headings, ace, mixedCase, fresh}), "TAVRO");
    EXPECT_EQ(prices(), (QStringList{
                            "TAVRO|FUTCOMGOLD05APR2010|0|FF|17000|2010-04-05",
                            "TAVRO|FUTCOMLEAD05MAR2010|0|FF|-|2010-03-05",
                            "TAVRO|FUTCOMSILVER05MAR2010|0|FF|41000|2010-03-05",
                        }));
}

TEST_P(RateWorkbooks, AWorkbookThatCannotBeReadIsReportedWithItsPath)
{
    const QString missing = tempPath("nowhere.xls");
    const RateMessages messages = mcx(missing);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_TRUE(messages[0].text.contains(missing));
    EXPECT_TRUE(prices().isEmpty());
}

TEST_P(RateWorkbooks, ARowThatCannotBeTakenNamesItsRowAndWritesNothing)
{
    // Row numbers count the heading as row 1, so the good LEAD row is row 2 and the bad row is row
    // 3.
    const struct {
        QVariantList row;
        const char* problem;
    } cases[] = {
        {{"FUT", "GOLD", QDate(2024, 2, 5), "n/a"}, "row 3: the rate \"n/a\" is not a number"},
        {{"FUT", "GOLD", "next month", 100}, "row 3: the expiry \"next month\" is not a date"},
    };
    for (const auto& c : cases) {
        const QString file = workbookOf("bad.xlsx", {kHeadings, {"FUT", "LEAD", QDate(2024, 1, 31), 180}, c.row});
        try {
            mcx(file);
            // Reached when the load returns instead of throwing.
            ADD_FAILURE() << c.problem;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.problem)) << e.message().toStdString();
        }
        // The good LEAD row before the bad one must not stay either.
        EXPECT_TRUE(prices().isEmpty());
    }
}

INSTANTIATE_DB_TEST(RateWorkbooks);

} // namespace
