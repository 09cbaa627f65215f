/*
 * Follows a live workbook row on its way to CODAILYPRICE. The plain tests check the two pure
 * steps: chosenPriceCell picks the price among several columns, and liveContractName cuts the
 * contract name out of the row's text. The database tests write a workbook, run excelimport_MCXNEW
 * on it and compare the stored prices and messages. `state` is handed to each read within a test,
 * so what one read reported can affect the next.
 */
#include "foundation/con3.h"
#include "prices/rates/liveworkbook.h"
#include "tests/prices/rates/ratesfixture.h"

using namespace prices::rates;

namespace {

const QVariant none;

// A live-workbook row: exchange, contract text, then cells by column.
QVariantList liveRow(const QString& exchange, const QString& text, const std::map<int, QVariant>& cells)
{
    // Cells not given stay null, which stands for an empty cell. Columns run from 0 to 17; a
    // higher key would be out of range.
    QVariantList row(18);
    row[0] = exchange;
    row[1] = text;
    for (const auto& [column, value] : cells)
        row[column] = value;
    return row;
}

QVariantList headings()
{
    QVariantList h;
    for (int c = 0; c < 18; ++c)
        h << QStringLiteral("C%1").arg(c);
    return h;
}

TEST(LiveWorkbookRows, PriceColumnChoice)
{
    // Without column 12, a price in column 4 or 6 wins, then 11, then 17. A filled column 12 rules
    // column 4 out: with 4, 12 and 17 filled the price is 7 from column 17, and with only 4 and 12
    // there is none.
    const struct {
        std::map<int, QVariant> cells;
        QVariant price;
    } cases[] = {
        {{}, none},
        {{{11, 5.0}, {17, 7.0}}, 5.0},
        {{{17, 7.0}}, 7.0},
        {{{4, 1.0}, {11, 5.0}, {17, 7.0}}, 1.0},
        {{{6, 2.0}, {11, 5.0}}, 2.0},
        {{{4, 1.0}, {12, 9.0}, {11, 5.0}}, 5.0},
        {{{4, 1.0}, {12, 9.0}, {17, 7.0}}, 7.0},
        {{{4, 1.0}, {12, 9.0}}, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenPriceCell(liveRow("MCX", "X", c.cells)), c.price);
}

TEST(LiveWorkbookRows, ContractNameCut)
{
    // A future only loses its blanks. An option also loses the length of its type, its strike and
    // three characters more from the end: for CE and 2500 that is 2 + 4 + 3 = 9 of 28, leaving the
    // 19 of OPTFUTGOLD16MAR2010. With strike 17500.5 the cut is 2 + 7 + 3 = 12 of 29, which takes
    // two digits of the year.
    const struct {
        const char* text;
        const char* optionType;
        const char* strike;
        const char* name;
    } cases[] = {
        {"FUTCOM CRUDEOIL 16MAR2010", "FF", "0", "FUTCOMCRUDEOIL16MAR2010"},
        {"FUTIDX MCXMETAL16MAR2010", "FF", "0", "FUTIDXMCXMETAL16MAR2010"},
        {"OPTFUTGOLD16MAR2010CE2500.00", "CE", "2500", "OPTFUTGOLD16MAR2010"},
        {"OPTFUT GOLD 16MAR2010 PE 17500.00", "PE", "17500", "OPTFUTGOLD16MAR2010"},
        // The three characters are for ".00": another ending is cut wrong.
        {"OPTFUTGOLD16MAR2010PE17500.50", "PE", "17500.5", "OPTFUTGOLD16MAR20"},
        // Lower case is no future: cut as an option with "FF" and 0.
        {"futcomgold16mar2010", "FF", "0", "futcomgold16m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(liveContractName(c.text, c.optionType, c.strike), QString(c.name)) << c.text;
}

class LiveWorkbookImport : public RatesTest {
protected:
    RateMessages read(const QList<QVariantList>& rows, QStringList* steps = nullptr)
    {
        // The headings are workbook row 1, so the first row given is row 2 in messages. A repeated
        // read uses the same file name, as a refreshed live workbook would.
        const QString file = workbookOf("live.xlsx", QList<QVariantList>{headings()} + rows);
        return excelimport_MCXNEW(con, workDate(), file, "MCX", state,
                                  [steps](const QString& s) { if (steps) *steps << s; });
    }
    // The test framework builds a new fixture for each test, so nothing remembered here passes
    // from one test to another.
    LiveRateWorkbook state;
};

TEST_P(LiveWorkbookImport, NewContractsInsertedAndStoredOnesRaised)
{
    addPrice(workDate(), "MCX", "FUTCOMSILVER05MAR2024", 70000, none, none); // written by another reader
    QStringList steps;
    read({
             liveRow("MCX", "FUTCOM GOLD 05FEB2024", {{4, 62000.0}}),
             liveRow("MCX", "FUTCOM GOLD 05FEB2024", {{4, 62100.0}}),  // twice: the second raises it
             liveRow("MCX", "FUTCOM SILVER 05MAR2024", {{11, 71000.0}, {12, 1.0}}),
             liveRow("NCDEX", "FUTCOM JEERA 20FEB2024", {}),          // all empty: stored at 0
             liveRow("MCX", "OPTFUTGOLD05FEB2024CE62000.00", {{4, 900.0}, {8, 62000.0}, {9, "CE"}}),
             liveRow("NSE", "FUTCOM NIFTY 25JAN2024", {{4, 1.0}}),    // another exchange
             liveRow("mcx", "FUTCOM LEAD 31JAN2024", {{4, 1.0}}),     // exact text only
         },
         &steps);
    // SILVER shows that a raised price keeps the stored row: strike and option type stay NULL,
    // while the price and expiry are set. Its filled column 12 sends the price choice to column
    // 11. The NSE row and the lower-case "mcx" row leave no trace.
    EXPECT_EQ(prices(), (QStringList{
                            "MCX|FUTCOMGOLD05FEB2024|0|FF|62100|2024-02-05",
                            "MCX|FUTCOMSILVER05MAR2024|-|-|71000|2024-03-05",
                            "MCX|OPTFUTGOLD05FEB2024|62000|CE|900|2024-02-05",
                            "NCDEX|FUTCOMJEERA20FEB2024|0|FF|0|2024-02-20",
                        }));
    EXPECT_EQ(steps.front(), "3.1");
    EXPECT_EQ(steps.back(), "3.7");

    // A price of 0 keeps the stored one.
    read({liveRow("MCX", "FUTCOM GOLD 05FEB2024", {})});
    EXPECT_TRUE(prices().contains("MCX|FUTCOMGOLD05FEB2024|0|FF|62100|2024-02-05"));
}

TEST_P(LiveWorkbookImport, ExpiryRewriteKeepsToTheDayAndUnreadableNamesAreReportedOnce)
{
    const QDate before = workDate().addDays(-1);
    addPrice(before, "MCX", "FUTCOMGOLD05FEB2024", 61000);             // another day: left alone
    addPrice(before, "MCX", "ODDNAME", 5);                             // another day: never read
    addPrice(workDate(), "TAVRO", "FUTCOMLEAD31JAN2024", 180);         // today's: expiry set
    // The name has no date to read an expiry from, so it is reported, and the expiry already
    // stored must not be wiped.
    addPrice(workDate(), "NCDEX", "KEYEDNAME", 42, none, none, QDate(2024, 2, 1)); // kept as it is
    addPrice(workDate(), "MCX", none, 1);                              // no name, no expiry: removed

    // The second text has no strike at its end, yet the cut still takes 2 + 5 + 3 = 10 of its 21
    // characters. That leaves OPTFUTGOLD0, which holds no expiry, so the row is reported and not
    // stored.
    const auto rows = QList<QVariantList>{
        liveRow("MCX", "FUTCOM GOLD 05FEB2024", {{4, 62000.0}}),
        liveRow("MCX", "OPTFUTGOLD05FEB2024CE", {{4, 5.0}, {8, 62000.0}, {9, "CE"}}), // cut too far
    };
    // The same rows are read again at the end of the test with the same `state`; both faults are
    // still there, but no message may come back.
    const RateMessages first = read(rows);
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[0].text.contains("row 3: OPTFUTGOLD05FEB2024CE"));
    EXPECT_TRUE(first[1].text.contains("KEYEDNAME"));
    EXPECT_EQ(prices(), (QStringList{
                            "MCX|FUTCOMGOLD05FEB2024|0|FF|62000|2024-02-05",
                            "NCDEX|KEYEDNAME|-|-|42|2024-02-01",
                            "TAVRO|FUTCOMLEAD31JAN2024|0|FF|180|2024-01-31",
                        }));
    // Yesterday's GOLD still has no expiry although its name holds one, and ODDNAME drew no
    // message: the rewrite looks at the working day only.
    EXPECT_EQ(prices(before), (QStringList{"MCX|FUTCOMGOLD05FEB2024|0|FF|61000|-", "MCX|ODDNAME|0|FF|5|-"}));

    // The next cycle goes through again without saying it twice.
    EXPECT_TRUE(read(rows).isEmpty());
}

TEST_P(LiveWorkbookImport, ACellThatIsNoNumberStopsTheReadAndWritesNothing)
{
    try {
        // The good GOLD row comes first on purpose: it must not be stored when a later row fails,
        // so the read counts as a whole or not at all.
        read({liveRow("MCX", "FUTCOM GOLD 05FEB2024", {{4, 62000.0}}),
              liveRow("MCX", "FUTCOM LEAD 31JAN2024", {{4, "abc"}})});
        // Reached only if no DbError was thrown; without it the test would pass over a missing
        // error.
        ADD_FAILURE() << "a price of abc was taken";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("row 3")) << e.message().toStdString();
    }
    EXPECT_TRUE(prices().isEmpty());
}

// The workbook is read on every refresh: a price no column holds once went
// in as NULL or NaN, or past NUMBER(14,4) on SQLite only.
TEST_P(LiveWorkbookImport, APriceNoColumnHoldsStopsTheReadAndWritesNothing)
{
    // A stored price makes both kinds of damage visible: a changed value and a lost row.
    addPrice(workDate(), "MCX", "FUTCOMGOLD05FEB2024", 61000);
    const QStringList before = prices();
    // The first two spell floating-point values that are no amount. 1e20 is an ordinary number but
    // has 21 digits, and NUMBER(14,4) leaves only ten before the point.
    const QVariant values[] = {QString("NaN"), QString("inf"), 1e20};
    for (const QVariant& v : values) {
        // Names the value being tried in any failure of this round.
        SCOPED_TRACE(v.toString().toStdString());
        try {
            read({liveRow("MCX", "FUTCOM GOLD 05FEB2024", {{4, v}})});
            ADD_FAILURE() << "the price was taken";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains("row 2")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(tempPath("live.xlsx"))) << e.message().toStdString();
        }
        // Compared after each value, so a write by one round cannot hide behind the next.
        EXPECT_EQ(prices(), before);
    }
}

TEST_P(LiveWorkbookImport, AttachingAndAMissingWorkbook)
{
    // Nothing is at this path yet; the read further down writes a workbook under the same name.
    const QString missing = tempPath("live.xlsx");
    // InitRateExcel answers with a text naming the path on failure and with empty text on success.
    EXPECT_TRUE(state.InitRateExcel(missing).contains(missing));
    EXPECT_FALSE(state.attached());
    // Unlike a bad cell, a missing workbook is told by a returned message and not by an exception.
    const RateMessages messages = excelimport_MCXNEW(con, workDate(), missing, "MCX", state);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.contains(missing));

    read({liveRow("MCX", "FUTCOM GOLD 05FEB2024", {{4, 62000.0}})});
    // The same `state` that failed to attach before must be able to do so once the file is there.
    EXPECT_TRUE(state.InitRateExcel(missing).isEmpty());
    EXPECT_TRUE(state.attached());
}

INSTANTIATE_DB_TEST(LiveWorkbookImport);

} // namespace
