/*
 * Tests how captureMcx reads MCX trade files in the other line format, from text lines to stored
 * rows. A test changes chosen fields of a sample line by index, writes the lines to a file, runs
 * the capture, and compares the day's table and COTRNMAST with rows joined by "|", where "-"
 * stands for an empty column. Runs within a test share one database, so a second run meets what
 * the first one stored. The last test leaves the database aside and checks only the order in which
 * ImportTradeFiles calls its readers.
 */
#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"

using namespace capture;

namespace {
// The day's table is named by the exchange and the date with the day first: 5 January 2024 gives
// 05012024.
const QString kDay = "MCX05012024";
const QString kSilver = "FUTCOMSILVER05FEB2024";
}

class McxOtherTest : public CaptureTest {
protected:
    // A fatal failure in the base SetUp returns from that function only, so it must be asked for
    // here before the database is used. The contract has 30 units and multiplier 1: the sample
    // line's 2 contracts are stored as 60.
    void SetUp() override
    {
        CaptureTest::SetUp();
        if (HasFatalFailure())
            return;
        addContract("MCX", kSilver, 30, 1);
        settings.McxOtherFormat = "Y";
    }
    // Writes to the same file name each time, so passing a longer list acts like a trade file that
    // has grown since the last run.
    CaptureResult run(const QStringList& lines)
    {
        settings.McxTradeFile = writeFile("mcx-other.txt", lines);
        return captureMcx(con, settings);
    }
};
INSTANTIATE_DB_TEST(McxOtherTest);

TEST_P(McxOtherTest, FuturesLinesByTheirTradeNumber)
{
    addClient("OC1");
    QStringList lines = {
        mcxOtherLine({{13, "oc1"}}),                                  // stored in capitals
        mcxOtherLine({{0, "502"}, {3, "OPTFUT"}}),                    // not a futures line
        mcxOtherLine({{0, "503"}, {14, "S"}, {24, "77x"}}),           // any other side sells; order number's lead
        mcxOtherLine({{0, "504"}, {23, "JAN 04 2024 16:00:00"}}),     // another day: contracts, no multiplier
        mcxOtherLine({{0, "505"}, {13, ""}}),                         // no client id: no row
    };
    const CaptureResult r = run(lines);
    EXPECT_FALSE(r.message.has_value());
    // Three of the five lines are stored. 503 sells, so its 2 x 30 units become -60, and "77x"
    // gives order number 77. 504 is of 4 January and keeps its plain 2 contracts; it gets in
    // because the date check looks at the first line.
    EXPECT_EQ(trades("MCX", "TRADENO, ORDERNO, USERID, ORGCLIENTID, CLIENTCODE, TRN_QTY, BUYSELLIND, MULTIPLIER, "
                            "TRADE_DATE, TRADE_TIME, SECURITYNAME, TRADEPRICE, TRADESTATUS, CTCLID"),
              (QStringList{"501|9001|OC1|OC1|OC1|60|1|1|2024-01-05|10:11:12|FUTCOMSILVER05FEB2024|72000|11|-",
                           "503|77|OC1|OC1|OC1|-60|S|1|2024-01-05|10:11:12|FUTCOMSILVER05FEB2024|72000|11|-",
                           "504|9001|OC1|OC1|OC1|2|1|-|2024-01-04|16:00:00|FUTCOMSILVER05FEB2024|72000|11|-"}));
    EXPECT_EQ(rows(kDay, "TRADENO, TMID"), (QStringList{"501|1", "503|1", "504|1"}));

    // Only the trade number is the key.
    lines << mcxOtherLine({{0, "0501"}, {24, "1234"}, {15, "9"}}) << mcxOtherLine({{0, "506"}});
    // "0501" is read as the number 501, so its other order number and quantity do not make it a
    // new trade. Only 506 is copied, which takes the count from 3 to 4.
    EXPECT_EQ(run(lines).copiedTrades, 1);
    EXPECT_EQ(tradeCount("MCX"), 4);
}

TEST_P(McxOtherTest, ClientCodesReplaceWhateverTheRowHeld)
{
    addClient("PC1");
    addUserIdRow("MCX", "UID1", "MAPPED", "");
    addUserIdRow("MCX", "1", "", "HOUSE");
    const QStringList lines = {
        mcxOtherLine({{0, "1"}, {13, "UID1"}}),  // a user id with a client code
        mcxOtherLine({{0, "2"}, {13, "PC1"}}),   // a client of the master
        mcxOtherLine({{0, "3"}, {13, "ZZ9"}}),   // neither: no code
        mcxOtherLine({{0, "4"}, {13, "1"}}),     // own trade of a user id with a PROCLIENT
    };
    run(lines);
    EXPECT_EQ(trades("MCX", "TRADENO, CLIENTCODE"), (QStringList{"1|MAPPED", "2|PC1", "3|-", "4|HOUSE"}));

    // Stored trades are not copied again, so both tables must go before the codes can be worked
    // out anew. Without user-id rows trade 1 loses its code and the own trade 4 falls back to PRO,
    // while trade 2 keeps the code it has from the client master.
    con.exec("DELETE FROM COBRANCHFILE");
    con.exec("DELETE FROM COTRNMAST");
    con.dropTable(kDay);
    run(lines);
    EXPECT_EQ(trades("MCX", "TRADENO, CLIENTCODE"), (QStringList{"1|-", "2|PC1", "3|-", "4|PRO"}));
}

TEST_P(McxOtherTest, AcceptedIdsCompareTheFieldAsWritten)
{
    addAcceptedId("MCX", "A", "oc1");
    // Both ids would be stored as OC1, yet only the line written "oc1" is accepted: the comparison
    // comes before the change to capitals and minds the case.
    run({mcxOtherLine({{13, "oc1"}}), mcxOtherLine({{0, "502"}, {13, "OC1"}})});
    EXPECT_EQ(trades("MCX", "TRADENO, USERID"), QStringList{"501|OC1"});
}

TEST_P(McxOtherTest, DateOfTheFirstLineAndUnreadableLines)
{
    // The first line decides for the whole file: 502 carries the working date but is refused too,
    // and no day's table is made.
    CaptureResult r = run({mcxOtherLine({{23, "JAN 04 2024 10:00:00"}}), mcxOtherLine({{0, "502"}})});
    ASSERT_TRUE(r.message.has_value());
    EXPECT_EQ(r.message->text, "File Doesn't Belongs To Given Date");
    EXPECT_FALSE(con.tableExists(kDay));

    struct Case {
        QString line;
        const char* why;
    };
    const Case cases[] = {
        {"1,2,3", "has 3 fields; it needs at least 16"},
        {mcxOtherLine({{0, "502"}}).section(',', 0, 20), "has 21 fields; it needs at least 25"},
        {mcxOtherLine({{0, "50X"}}), "the trade number"},
        {mcxOtherLine({{0, "502"}, {16, ""}}), "the trade price"},
    };
    for (const Case& c : cases) {
        try {
            run({mcxOtherLine(), "", c.line});
            FAIL() << c.why;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains("Line 3 ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.why)) << e.message().toStdString();
        }
        EXPECT_EQ(tradeCount(), 0);
    }
}

TEST_P(McxOtherTest, ATradeWithoutContractIsCopiedWithEmptyQuantityAndMultiplier)
{
    const QStringList lines = {mcxOtherLine(), mcxOtherLine({{0, "502"}, {8, "LEAD"}}),
                               mcxOtherLine({{0, "503"}, {8, "LEAD"}, {23, "JAN 04 2024 16:00:00"}})};
    CaptureResult r = run(lines);
    EXPECT_FALSE(r.message.has_value());
    EXPECT_TRUE(r.missingContracts.isEmpty());
    // Of another day the trade keeps its contracts, as every trade of another day.
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY, MULTIPLIER"), (QStringList{"501|60|1", "502|-|-", "503|2|-"}));
    EXPECT_EQ(rows(kDay, "TRADENO, IMP_FLAG"), (QStringList{"501|Y", "502|Y", "503|Y"}));
    addContract("MCX", "FUTCOMLEAD05FEB2024", 5);
    r = run(lines);
    // All three rows are flagged as copied, so adding the contract afterwards does not bring 502
    // in a second time.
    EXPECT_EQ(r.copiedTrades, 0);
    EXPECT_EQ(tradeCount("MCX"), 3);
}

TEST_P(McxOtherTest, CopiedRowsOfTheDayAreLeftAsTheyAre)
{
    QStringList lines = {mcxOtherLine()};
    run(lines);
    // A later change of the master reaches the new trades only.
    con.exec("UPDATE COCONTRACTS SET COMULTIPLIER = 2 WHERE CONTNAME = ?", {kSilver});
    lines << mcxOtherLine({{0, "502"}});
    run(lines);
    EXPECT_EQ(rows(kDay, "TRADENO, MULTIPLIER, IMP_FLAG"), (QStringList{"501|1|Y", "502|2|Y"}));
    EXPECT_EQ(trades("MCX", "TRADENO, MULTIPLIER"), (QStringList{"501|1", "502|2"}));
}

TEST(CaptureCycle, ReadersRunInTheCycleOrder)
{
    // Only the dispatch: every enabled reader reports, in order, under its step.
    CaptureSettings s;
    s.McxEnabled = "N";
    s.NcdexEnabled = "N";
    s.TavroEnabled = "Y";
    QStringList steps;
    QStringList exchanges;
    Con3 unused;
    const QList<CaptureResult> results = ImportTradeFiles(
        unused, s, [&](const QString& step) { steps << step; },
        [&](const CaptureResult& r) { exchanges << r.exchange; });
    // Step 1 is announced although MCX and NCDEX are switched off; TAVRO runs under step 2.
    EXPECT_EQ(steps, (QStringList{"1", "2"}));
    EXPECT_EQ(exchanges, QStringList{"TAVRO"});
    ASSERT_EQ(results.size(), 1);
    // No trade file path was set, so TAVRO answers with a message and the connection is never
    // needed.
    EXPECT_EQ(results[0].message->text, "Trade File Path is Missing or Invalid!");
}
