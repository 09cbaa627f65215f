#include "foundation/con3.h"
#include "positions/positionimport.h"
#include "tests/positions/positionsfixture.h"

using namespace positions;
using Outcome = PositionImportResult::Outcome;

class NcdexLayoutTest : public PositionsTest {
protected:
    void SetUp() override
    {
        PositionsTest::SetUp();
        if (HasFatalFailure())
            return;
        addContract("NCDEX", "FUTCOMSOYBEAN20FEB2024", 10, 0.1);
        addContract("NCDEX", "FUTCOMCHANA20FEB2024", 10, 1);
    }
    PositionImportResult importNcdex(const QStringList& lines)
    {
        return import("NCDEX", PositionLayout::Exchange, lines);
    }
};
INSTANTIATE_DB_TEST(NcdexLayoutTest);

TEST_P(NcdexLayoutTest, EveryLineIsStagedAsItStands)
{
    QStringList line = ncdexPositionLine({{11, "4400"}, {12, "CE"}, {9, "soybean"}, {10, "20-feb-2024"}}).split(',');
    for (int f = 14; f <= 45; ++f)
        if (f < 26 || f > 32)
            line[f] = QString::number(f);
    line[37] = "4500.25";
    line[39] = "12.5abc"; // a leading number
    const PositionImportResult r = importNcdex({line.join(',')});
    // A lower-case symbol is no contract of the master: the file is refused,
    // yet the staging rule is what this test is about.
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(count("1 = 1", "POSITION"), 0);

    addContract("NCDEX", "OPTFUTsoybean20FEB2024", 1, 1);
    line[8] = "OPTFUT";
    ASSERT_EQ(importNcdex({line.join(',')}).outcome, Outcome::Imported);
    EXPECT_EQ(rows("PDATE, SEG_IND, SETT_TYPE, CMCODE, MEMTYPE, TMCODE, ACTYPE, CLIENTCD, INSTRUMENT_TYPE, SYMBOL, "
                   "EXPIRY_DATE, CONTNAME, STRIKE_PRICE, OPTIONTYPE, EXCHANGE",
                   {}, "POSITION"),
              QStringList{"2024-01-05|F|C|CM1|M|TM1|C|C001|OPTFUT|soybean|2024-02-20|OPTFUTSOYBEAN20FEB2024|4400|CE|"
                          "NCDEX"});
    EXPECT_EQ(rows("BFLONGQTY, BFLONGVAL, BFSHORTQTY, BFSHORTVAL, BOPEN_QTY, BOPEN_VAL, SOPEN_QTY, SOPEN_VAL, "
                   "PREEXAS_LONGQTY, PREEXAS_LONGVAL, PREEXAS_SHORTQTY, PREEXAS_SHORTVAL",
                   {}, "POSITION"),
              QStringList{"14|15|16|17|18|19|20|21|22|23|24|25"});
    EXPECT_EQ(rows("POSTEXAS_LONGQTY, POSTEXAS_LONGVAL, POSTEXAS_SHORTQTY, POSTEXAS_SHORTVAL, SETTPRICE, NETPREM, "
                   "MTMSETT_VAL, FUTFINSETT_VAL, CLOSPRICE, BUY_DELV_ALL_QTY, SELL_DELV_ALL_QTY, POST_ALL_LONG_QTY, "
                   "POST_ALL_SHORT_QTY, FINAL_SETTLE_PRICE",
                   {}, "POSITION"),
              QStringList{"33|34|35|36|4500.25|38|50.5|40|4500.25|41|42|43|44|45"});
    // Net 14 + 18 - (16 + 20) = -4; instrument and symbol keep their case.
    EXPECT_EQ(rows("SECURITYNAME, STRIKEPRICE, OPTIONTYPE, BUYSELLIND, TRN_QTY, TRADEPRICE, NETPRICE, TMID, "
                   "CLIENTCODE, ORGCLIENTID, TRADESTATUS, TRADE_DATE, EXPIRYDATE, MULTIPLIER",
                   "NCDEX"),
              QStringList{"OPTFUTsoybean20FEB2024|4400|CE|-|-4|4500.25|4500.25|N77|C001|C001|13|2024-01-06|"
                          "2024-02-20|1"});
}

TEST_P(NcdexLayoutTest, NettingRule)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList positions; // CLIENTCODE|SECURITYNAME|TRN_QTY|TRADEPRICE|STRIKEPRICE|OPTIONTYPE
    };
    const Case cases[] = {
        {"two account types sum",
         {ncdexPositionLine({{6, "C"}}), ncdexPositionLine({{6, "P"}, {14, "5"}})},
         {"C001|FUTCOMSOYBEAN20FEB2024|15|4500.25|-|-"}},
        {"another settlement price, another position",
         {ncdexPositionLine(), ncdexPositionLine({{37, "4600"}})},
         {"C001|FUTCOMSOYBEAN20FEB2024|10|4500.25|-|-", "C001|FUTCOMSOYBEAN20FEB2024|10|4600|-|-"}},
        {"nets to zero", {ncdexPositionLine(), ncdexPositionLine({{14, "0"}, {16, "10"}})}, {}},
        {"long side", {ncdexPositionLine({{14, "10"}, {18, "5"}, {16, "3"}, {20, "2"}})},
         {"C001|FUTCOMSOYBEAN20FEB2024|10|4500.25|-|-"}},
        {"short side", {ncdexPositionLine({{14, "3"}, {18, "2"}, {16, "10"}, {20, "5"}})},
         {"C001|FUTCOMSOYBEAN20FEB2024|-10|4500.25|-|-"}},
        {"empty numbers count as 0, fractions stay", {ncdexPositionLine({{14, ""}, {18, "12.5abc"}})},
         {"C001|FUTCOMSOYBEAN20FEB2024|12.5|4500.25|-|-"}},
        {"decimal fractions net to nothing",
         {ncdexPositionLine({{14, "0.1"}}), ncdexPositionLine({{14, "0.2"}}), ncdexPositionLine({{14, "0"}, {16, "0.3"}})},
         {}},
        {"clients apart",
         {ncdexPositionLine({{7, "C002"}, {9, "CHANA"}}), ncdexPositionLine()},
         {"C001|FUTCOMSOYBEAN20FEB2024|10|4500.25|-|-", "C002|FUTCOMCHANA20FEB2024|10|4500.25|-|-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PositionImportResult r = importNcdex(c.lines);
        ASSERT_EQ(r.outcome, Outcome::Imported) << r.message.toStdString();
        EXPECT_EQ(r.records, c.lines.size()); // lines staged, not positions written
        EXPECT_EQ(count("1 = 1", "POSITION"), c.lines.size());
        EXPECT_EQ(rows("CLIENTCODE, SECURITYNAME, TRN_QTY, TRADEPRICE, STRIKEPRICE, OPTIONTYPE", "NCDEX"),
                  c.positions);
    }
}

TEST_P(NcdexLayoutTest, ReimportAndNextDay)
{
    const QStringList file = {ncdexPositionLine(), ncdexPositionLine({{7, "C002"}})};
    EXPECT_FALSE(alreadyImported(con, request("NCDEX", PositionLayout::Exchange)));
    ASSERT_EQ(importNcdex(file).outcome, Outcome::Imported);
    EXPECT_TRUE(alreadyImported(con, request("NCDEX", PositionLayout::Exchange)));
    ASSERT_EQ(importNcdex(file).outcome, Outcome::Imported);
    EXPECT_EQ(count("1 = 1", "POSITION"), 2);
    EXPECT_EQ(count("EXCHANGE = 'NCDEX'"), 2);

    // The next day's file: its own staged lines beside the earlier day's, and
    // only its positions.
    PositionImportRequest next = request("NCDEX", PositionLayout::Exchange,
                                         writeFile("next.csv", {ncdexPositionLine({{0, "06JAN2024"}, {7, "C003"}})}));
    next.fileDate = QDate(2024, 1, 6);
    next.positionDate = QDate(2024, 1, 8);
    EXPECT_FALSE(alreadyImported(con, next));
    ASSERT_EQ(importPositions(con, next).outcome, Outcome::Imported);
    EXPECT_EQ(rows("PDATE, CLIENTCD", {}, "POSITION"),
              (QStringList{"2024-01-05|C001", "2024-01-05|C002", "2024-01-06|C003"}));
    EXPECT_EQ(rows("TRADE_DATE, CLIENTCODE", "NCDEX"), QStringList{"2024-01-08|C003"});
}

TEST_P(NcdexLayoutTest, DeleteOnlyRemovesTheDaysStagedLines)
{
    ASSERT_EQ(importNcdex({ncdexPositionLine()}).outcome, Outcome::Imported);
    con.exec("UPDATE POSITION SET PDATE = ?", {QDate(2024, 1, 4)});
    ASSERT_EQ(importNcdex({ncdexPositionLine()}).outcome, Outcome::Imported);
    addRow("NCDEX", "13", QDate(2023, 12, 1));
    addRow("MCX", "13", positionDate());
    PositionImportRequest r = request("NCDEX", PositionLayout::Exchange);
    r.deleteOnly = true;
    EXPECT_EQ(importPositions(con, r).outcome, Outcome::Deleted);
    EXPECT_EQ(rows("PDATE", {}, "POSITION"), QStringList{"2024-01-04"});
    EXPECT_EQ(rows("EXCHANGE"), QStringList{"MCX"});
}

TEST_P(NcdexLayoutTest, RefusedFilesLeaveEverythingAsItWas)
{
    ASSERT_EQ(importNcdex({ncdexPositionLine()}).outcome, Outcome::Imported);
    const QStringList before = rows("PDATE, CLIENTCD, BFLONGQTY", {}, "POSITION");
    const QString wrongDate = "File Doesn't Belong to given Date\n\nLine 1 of " + tempPath("positions.csv") +
                              " is dated 04-01-2024; the date given is 05-01-2024";
    const NotTaken cases[] = {
        {"another date", {ncdexPositionLine({{0, "04JAN2024"}, {14, "99"}})}, wrongDate,
         true},
        {"unknown contract",
         {ncdexPositionLine({{14, "99"}}), ncdexPositionLine({{9, "GUAR"}})},
         "Import Latest Contract Master File!\n\nFUTCOMGUAR20FEB2024, line 2",
         true},
        {"first field no date", {ncdexPositionLine({{0, "X"}})}, "Line 1", false},
        {"45 fields", {ncdexPositionLine(), ncdexPositionLine().section(',', 0, 44)}, "Line 2", false},
        {"strike no number", {ncdexPositionLine({{11, "abc"}})}, "strike price \"abc\"", false},
        {"expiry no date", {ncdexPositionLine({{10, "20-FEB-20X4"}})}, "expiry date", false},
        {"client code too wide", {ncdexPositionLine({{7, "C0123456789"}})}, "longer than the 10 characters", false},
        {"empty file", {}, "is empty", false},
    };
    for (const NotTaken& c : cases) {
        SCOPED_TRACE(c.name);
        expectNotTaken("NCDEX", PositionLayout::Exchange, c);
        EXPECT_EQ(rows("PDATE, CLIENTCD, BFLONGQTY", {}, "POSITION"), before);
        EXPECT_EQ(rows("CLIENTCODE, TRN_QTY", "NCDEX"), QStringList{"C001|10"});
    }
}

TEST_P(NcdexLayoutTest, RefreshesTheMultipliersOfTheDaysNcdexRows)
{
    addRow("NCDEX", "11", positionDate(), "FUTCOMSOYBEAN20FEB2024", 5);
    addRow("NCDEX", "11", fileDate(), "FUTCOMSOYBEAN20FEB2024", 6);
    addRow("MCX", "11", positionDate(), "FUTCOMSOYBEAN20FEB2024", 7);
    ASSERT_EQ(importNcdex({ncdexPositionLine()}).outcome, Outcome::Imported);
    EXPECT_EQ(rows("EXCHANGE, TRADESTATUS, TRN_QTY, MULTIPLIER"),
              (QStringList{"MCX|11|7|7", "NCDEX|11|5|0.1", "NCDEX|11|6|7", "NCDEX|13|10|0.1"}));
}
