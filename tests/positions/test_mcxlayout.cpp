#include "foundation/con3.h"
#include "positions/positionimport.h"
#include "tests/positions/positionsfixture.h"

using namespace positions;
using Outcome = PositionImportResult::Outcome;

class McxLayoutTest : public PositionsTest {
protected:
    void SetUp() override
    {
        PositionsTest::SetUp();
        if (HasFatalFailure())
            return;
        addContract("MCX", "FUTCOMGOLD05FEB2024", 10, 100);
    }
    PositionImportResult importMcx(const QStringList& lines) { return import("MCX", PositionLayout::Exchange, lines); }
};
INSTANTIATE_DB_TEST(McxLayoutTest);

TEST_P(McxLayoutTest, LineRuleTurnsLotsIntoUnits)
{
    struct Case {
        const char* longLots;
        const char* shortLots;
        QStringList expected; // BUYSELLIND|TRN_QTY
    };
    const Case cases[] = {
        {"3", "0", {"1|30"}},
        {"0", "2", {"2|-20"}},
        {"3", "2", {"1|30"}},   // the long side wins; the short one is not stored
        {"0", "0", {}},         // no position, no row
        {"abc", "", {}},        // no leading number counts as 0
        {"2.5", "0", {"1|20"}}, // whole lots, halves to even
        {"3.5", "0", {"1|40"}},
        {"0", "2.5", {"2|-20"}},
        {"4lots", "0", {"1|40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.longLots) + " / " + c.shortLots);
        const PositionImportResult r = importMcx({mcxPositionLine({{18, c.longLots}, {20, c.shortLots}})});
        EXPECT_EQ(r.outcome, Outcome::Imported);
        EXPECT_EQ(r.records, c.expected.size());
        EXPECT_EQ(rows("BUYSELLIND, TRN_QTY", "MCX"), c.expected);
    }
}

TEST_P(McxLayoutTest, RowCarriesEveryColumn)
{
    const PositionImportResult r = importMcx({mcxPositionLine({{7, "05feb2024"}})});
    EXPECT_EQ(r.outcome, Outcome::Imported);
    EXPECT_EQ(r.title, "Message");
    EXPECT_EQ(r.message, "Position File Imported");
    EXPECT_EQ(rows("TRADE_DATE, TRADENO, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
                   "SECURITYNAME, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, USERID, BRANCHID, BUYSELLIND, TRN_QTY"),
              QStringList{"2024-01-06|0|13|FUTCOM|GOLD|2024-02-05|0|FF|FUTCOMGOLD05FEB2024|RL|RL|01|-|-|1|30"});
    EXPECT_EQ(rows("TRADEPRICE, NETPRICE, CLIENTCODE, OPENCLOSFLAG, TRADE_TIME, ORDERNO, TRN_SLNO, ORGCLIENTID, "
                   "TMID, TRN_BROK, BROKROUND, EXCHANGE, MULTIPLIER, IMP_FLAG"),
              QStringList{"62000.5|62000.5|C001|OPEN|-|-|-|C001|M1001|0|0|MCX|100|Y"});
}

TEST_P(McxLayoutTest, OptionFieldsAndOnlyTheFirstDateCount)
{
    addContract("MCX", "OPTFUTGOLD05FEB2024", 1, 100);
    const PositionImportResult r = importMcx({
        mcxPositionLine({{5, "OPTFUT"}, {8, "62000"}, {9, "CE"}}),
        mcxPositionLine({{0, "01DEC2023"}, {4, "C002"}}), // later lines' dates are not examined
    });
    ASSERT_EQ(r.outcome, Outcome::Imported) << r.message.toStdString();
    EXPECT_EQ(rows("CLIENTCODE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRN_QTY", "MCX"),
              (QStringList{"C001|OPTFUTGOLD05FEB2024|62000|CE|3", "C002|FUTCOMGOLD05FEB2024|0|FF|30"}));
}

TEST_P(McxLayoutTest, RefusedFilesLeaveYesterdaysPositions)
{
    addRow("MCX", "13", QDate(2024, 1, 5), "FUTCOMGOLD05FEB2024", 50);
    const QString wrongDate = "File Doesn't Belong to given Date\n\nLine 1 of " + tempPath("positions.csv") +
                              " is dated 04-01-2024; the date given is 05-01-2024";
    const NotTaken cases[] = {
        {"another date", {mcxPositionLine({{0, "04JAN2024"}})}, wrongDate, true},
        {"unknown contract",
         {mcxPositionLine(), mcxPositionLine({{6, "SILVER"}})},
         "Import Latest Contract Master File!\n\nFUTCOMSILVER05FEB2024, line 2",
         true},
        {"first date no date", {mcxPositionLine({{0, "XXJAN2024"}})}, "Line 1", false},
        {"short line", {mcxPositionLine(), "05JAN2024,M1,X,Y,C9"}, "Line 2", false},
        {"empty line", {mcxPositionLine(), "", mcxPositionLine()}, "Line 2", false},
        {"expiry no date", {mcxPositionLine({{7, "31FEB2024"}})}, "expiry date \"31FEB2024\"", false},
        {"strike no number", {mcxPositionLine({{8, "12x"}})}, "strike price \"12x\" is not a number", false},
        {"price empty", {mcxPositionLine({{28, ""}})}, "price is empty", false},
        {"price no number", {mcxPositionLine({{28, "abc"}})}, "price \"abc\" is not a number", false},
        {"client too wide", {mcxPositionLine({{4, "C0123456789"}})}, "longer than the 10 characters", false},
        {"price too large", {mcxPositionLine({{28, "1e12"}})}, "too large for TRADEPRICE", false},
        // After lines that fit: each line is still checked.
        {"client too wide later",
         {mcxPositionLine(), mcxPositionLine({{4, "C012345678"}}), mcxPositionLine({{4, "C0123456789"}})},
         "Line 3 of",
         false},
        {"price too large later",
         {mcxPositionLine({{28, "99999999.5"}}), mcxPositionLine(), mcxPositionLine({{28, "1e10"}})},
         "Line 3 of",
         false},
        {"empty file", {}, "is empty", false},
    };
    for (const NotTaken& c : cases) {
        SCOPED_TRACE(c.name);
        expectNotTaken("MCX", PositionLayout::Exchange, c);
        EXPECT_EQ(rows("TRADE_DATE, TRN_QTY", "MCX"), QStringList{"2024-01-05|50"});
    }
}

TEST_P(McxLayoutTest, ContractWithoutMarketLotIsRefused)
{
    addContract("MCX", "FUTCOMSILVER05FEB2024", QVariant(), 30);
    const PositionImportResult r = importMcx({mcxPositionLine({{6, "SILVER"}})});
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.message, "Import Latest Contract Master File!\n\nFUTCOMSILVER05FEB2024 (no market lot), line 1");
    EXPECT_EQ(count(), 0);
}

TEST_P(McxLayoutTest, MissingFileChangesNothing)
{
    addRow("MCX", "13", positionDate());
    // A folder given as the file is said to be one.
    const std::pair<QString, QString> cases[] = {
        {QString(), "Invalid or Missing File!"},
        {tempPath("nowhere.csv"), "Invalid or Missing File!"},
        {tempPath(), "Invalid or Missing File!\n\n" + tempPath() + " is a folder, not a file."},
    };
    for (const auto& [path, message] : cases) {
        const PositionImportResult r = importPositions(con, request("MCX", PositionLayout::Exchange, path));
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_EQ(r.title, "Validate");
        EXPECT_EQ(r.message, message);
    }
    EXPECT_EQ(count("EXCHANGE = 'MCX'"), 1);
}

TEST_P(McxLayoutTest, ReplacesEveryMcxPositionAndRefreshesTheDaysTrades)
{
    addContract("NCDEX", "FUTCOMGOLD05FEB2024", 1, 55);
    addRow("MCX", "13", QDate(2023, 12, 1), "FUTCOMGOLD05FEB2024", 1);
    addRow("MCX", "13", positionDate(), "FUTCOMGOLD05FEB2024", 2);
    addRow("NCDEX", "13", positionDate(), "FUTCOMGOLD05FEB2024", 3);
    addRow("TAVRO", "13", positionDate(), "FUTCOMGOLD05FEB2024", 4);
    addRow("MCX", "11", positionDate(), "FUTCOMGOLD05FEB2024", 5);     // a trade of the day
    addRow("MCX", "11", QDate(2024, 1, 5), "FUTCOMGOLD05FEB2024", 6);  // an earlier trade
    addRow("MCX", "11", positionDate(), "FUTCOMLEAD05FEB2024", 7);     // its contract is missing
    addRow("NCDEX", "11", positionDate(), "FUTCOMGOLD05FEB2024", 8);

    EXPECT_TRUE(alreadyImported(con, request("MCX", PositionLayout::Exchange)));
    const PositionImportResult r = importMcx({mcxPositionLine()});
    ASSERT_EQ(r.outcome, Outcome::Imported);
    EXPECT_EQ(rows("EXCHANGE, TRADESTATUS, TRN_QTY, MULTIPLIER"),
              (QStringList{"MCX|11|5|100", "MCX|11|6|7", "MCX|11|7|7", "MCX|13|30|100", "NCDEX|11|8|7",
                           "NCDEX|13|3|7", "TAVRO|13|4|7"}));
}

TEST_P(McxLayoutTest, AlreadyImportedAsksAboutThePositionDateOnly)
{
    EXPECT_FALSE(alreadyImported(con, request("MCX", PositionLayout::Exchange)));
    addRow("MCX", "13", fileDate());
    addRow("MCX", "11", positionDate());
    addRow("NCDEX", "13", positionDate());
    EXPECT_FALSE(alreadyImported(con, request("MCX", PositionLayout::Exchange)));
    addRow("MCX", "13", positionDate());
    EXPECT_TRUE(alreadyImported(con, request("MCX", PositionLayout::Exchange)));
}

TEST_P(McxLayoutTest, DeleteOnlyNeedsNoFile)
{
    addRow("MCX", "13", QDate(2023, 12, 1));
    addRow("MCX", "11", positionDate());
    addRow("NCDEX", "13", positionDate());
    PositionImportRequest r = request("MCX", PositionLayout::Exchange, tempPath("nowhere.csv"));
    r.deleteOnly = true;
    const PositionImportResult result = importPositions(con, r);
    EXPECT_EQ(result.outcome, Outcome::Deleted);
    EXPECT_EQ(result.title, "Message");
    EXPECT_EQ(result.message, "Import Cancelled Successfully");
    EXPECT_EQ(rows("EXCHANGE, TRADESTATUS"), (QStringList{"MCX|11", "NCDEX|13"}));
}

TEST_P(McxLayoutTest, LongFilesAreWrittenWhole)
{
    QStringList lines;
    for (int i = 0; i < 1001; ++i)
        lines << mcxPositionLine({{4, QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'))}, {18, "1"}});
    qint64 lastHeard = 0;
    const PositionImportResult r =
        importPositions(con, request("MCX", PositionLayout::Exchange, writeFile("long.csv", lines)),
                        [&lastHeard](qint64 n) {
                            EXPECT_GT(n, lastHeard);
                            lastHeard = n;
                        });
    EXPECT_EQ(r.records, 1001);
    EXPECT_EQ(lastHeard, 1001);
    EXPECT_EQ(count("EXCHANGE = 'MCX' AND TRADESTATUS = '13' AND TRN_QTY = 10"), 1001);
}

TEST_P(McxLayoutTest, TavroHasNoExchangeLayout)
{
    addRow("TAVRO", "13", positionDate());
    const PositionImportResult r = import("TAVRO", PositionLayout::Exchange, {mcxPositionLine()});
    EXPECT_EQ(r.outcome, Outcome::NothingToDo);
    EXPECT_FALSE(alreadyImported(con, request("TAVRO", PositionLayout::Exchange)));
    EXPECT_EQ(count(), 1);
}

// A step that holds the connection's transaction (a refresh in the middle of
// its work) is never written into: the import refuses to start.
TEST_P(McxLayoutTest, NoImportInsideAnotherStepsTransaction)
{
    addRow("MCX", "13", fileDate(), "FUTCOMGOLD05FEB2024", 50);
    const QString file = writeFile("mcx.csv", {mcxPositionLine()});
    Transaction other(con);
    EXPECT_THROW(importPositions(con, request("MCX", PositionLayout::Exchange, file)), DbError);
    other.commit();
    EXPECT_EQ(rows("TRN_QTY", "MCX"), QStringList{"50"});
}
