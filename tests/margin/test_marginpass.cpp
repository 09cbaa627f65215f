#include "margin/marginpass.h"
#include "tests/margin/marginfixture.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace margin;
using namespace mt;

namespace {

const QString kMcxTable = "REPCAT$_PARAM_FILE";
const QString kNcdexTable = "REPCAT$_PARAM_FILE_NCDEX";

Position valued(Position p, double expo)
{
    p.expo = expo;
    return p;
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

MarginPassSettings passSettings(const QString& mode = "2")
{
    MarginPassSettings s;
    s.workDate = workDay();
    s.expoMarginMode = mode;
    return s;
}

} // namespace

// Client C1 with 2 % of its own: MCX GOLD long 3 lots in February and short 1
// in March; NCDEX SOYBEAN long 10 in February and short 4 in March.
class MarginPassTest : public MarginDbTest {
protected:
    void SetUp() override
    {
        MarginDbTest::SetUp();
        if (HasFatalFailure())
            return;
        addClient("C1", 2);
        addPosition(valued(future("MCX", "GOLD", feb(), 30, 3), 300000), 100);
        addPosition(valued(future("MCX", "GOLD", mar(), -10, -1), -100000), 50);
        addRisk(kMcxTable, futuresRisk("GOLD", feb(), {100, -100}));
        addRisk(kMcxTable, futuresRisk("GOLD", mar(), {90, -90}));
        addRisk(kMcxTable, spreadRate("GOLD", "OPT", 500));
        addPercent("GOLD", 5, "MCX", feb());
        addPercent("GOLD", 5, "MCX", mar());
        addMcxContract("GOLD", feb(), 10);

        addPosition(valued(future("NCDEX", "SOYBEAN", feb(), 10, 10), 50000));
        addPosition(valued(future("NCDEX", "SOYBEAN", mar(), -4, -4), -20400));
        addTrade("C1", "NCDEX", "SOYBEAN", "FUTCOM", feb(), 10);
        addTrade("C1", "NCDEX", "SOYBEAN", "FUTCOM", mar(), -4);
        addRisk(kNcdexTable, futuresRisk("SOYBEAN", feb(), {50, -50}));
        addRisk(kNcdexTable, futuresRisk("SOYBEAN", mar(), {45, -45}));
        addRisk(kNcdexTable, futuresPrice("SOYBEAN", feb(), 5000));
        addRisk(kNcdexTable, futuresPrice("SOYBEAN", mar(), 5100));
        addRisk(kNcdexTable, spreadRate("SOYBEAN", "FUT", 12));
        addPercent("SOYBEAN", 4);
    }
};

// GOLD: scan 3000 − 900 = 2100, spread 1 lot × 500: SPAN 2600; additional
// margin 150. SOYBEAN: scan 500 − 180 = 320, spread 4 × 12: SPAN 368.
// Exposure by mode and exchange: MCX |15000 − 5000| / lot 10; NCDEX 408 paired
// + 1200; the client's own 2 % of 400000 and of 70400.
TEST_P(MarginPassTest, ExposureModesPerExchange)
{
    struct Case {
        QString mode;
        QString goldExposure;
        QString soybeanExposure;
    } cases[] = {{"1", "0.00", "1608.00"}, {"2", "1000.00", "1608.00"}, {"3", "8000.00", "1408.00"},
                 {"9", "0.00", "0.00"}};
    for (const Case& c : cases) {
        const MarginPassResult result = RunMarginPass(con, passSettings(c.mode));
        EXPECT_EQ(result.symbolMarginRows, 2);
        EXPECT_TRUE(result.notices.isEmpty());
        EXPECT_EQ(symbolMargins(), sorted({"C1|GOLD|MCX|2600.00|" + c.goldExposure + "|150.00|-",
                                                "C1|SOYBEAN|NCDEX|368.00|" + c.soybeanExposure + "|0.00|-"}))
            << "mode " << c.mode.toStdString();
    }
}

// The NCDEX exposure takes the symbol's first percentage that is not a row of
// the MCX percentage file: those rows keep the MCX exposure's own percentages
// (the NCDEX copy leaves them alone), whatever order they were stored in.
TEST_P(MarginPassTest, NcdexExposureSkipsTheMcxFilesRows)
{
    con.exec("DELETE FROM COMTMPER WHERE INSTRUMENT = 'SOYBEAN'");
    addPercent("SOYBEAN", 9, "MCX", feb());
    addPercent("SOYBEAN", 4);
    RunMarginPass(con, passSettings("2"));
    EXPECT_EQ(symbolMargins(), sorted({"C1|GOLD|MCX|2600.00|1000.00|150.00|-",
                                       "C1|SOYBEAN|NCDEX|368.00|1608.00|0.00|-"}));
}

// A platform row is priced from the platform's own positions and trades with
// the NCDEX parameters: the NCDEX long 10 and the platform long 3 lots are each
// charged once, on their own row.
TEST_P(MarginPassTest, PlatformRowsFromThePlatformsOwnPositions)
{
    con.exec("DELETE FROM NETPOS WHERE EXCHANGE = 'NCDEX' AND EXPIRYDATE = ?", {mar()});
    con.exec("DELETE FROM COTRNMAST WHERE EXCHANGE = 'NCDEX' AND EXPIRYDATE = ?", {mar()});
    addPosition(valued(future("TAVRO", "SOYBEAN", feb(), 30, 3), 150000));
    addTrade("C1", "TAVRO", "SOYBEAN", "FUTCOM", feb(), 30);
    RunMarginPass(con, passSettings("3"));
    const QStringList rows = symbolMargins();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1], "C1|SOYBEAN|NCDEX|500.00|1000.00|0.00|-");
    EXPECT_EQ(rows[2], "C1|SOYBEAN|TAVRO|150.00|3000.00|0.00|-");
}

// One test decides which pairs are calendar spreads: GOLD nets to 0 over its
// live expiries (an expired row left out), so it gets only the spread row
// (a quarter of 10 % of 100000 + 102000, and 3 %), with its additional
// margin; the platform's zero-net pair stays with the SPAN functions (scan
// 3 × 50 − 3 × 45, its legs paired for exposure at 30 × 4 × 5100 / 200).
TEST_P(MarginPassTest, OneRuleSendsZeroNetPairsToTheSpreadRows)
{
    con.exec("DELETE FROM NETPOS WHERE SYMBOL = 'GOLD'");
    Position febLong = valued(future("MCX", "GOLD", feb(), 20, 2), 100000);
    febLong.closeRate = 5000;
    Position marShort = valued(future("MCX", "GOLD", mar(), -20, -2), -102000);
    marShort.closeRate = 5100;
    addPosition(febLong, 70);
    addPosition(marShort, 30);
    addPosition(future("MCX", "GOLD", QDate(2023, 12, 20), 5, 1));
    addDailyMargin("MCX", "GOLD", feb(), 10, 3);
    addDailyMargin("MCX", "GOLD", mar(), 10, 3);
    addPosition(valued(future("TAVRO", "SOYBEAN", feb(), 30, 3), 1));
    addPosition(valued(future("TAVRO", "SOYBEAN", mar(), -30, -3), -1));

    MarginPassSettings s = passSettings();
    s.ncdexSpread = "Y";
    RunMarginPass(con, s);
    EXPECT_EQ(symbolMargins(), sorted({"C1|GOLD|MCX|5050.00|6060.00|100.00|-",
                                            "C1|SOYBEAN|NCDEX|368.00|1608.00|0.00|-",
                                            "C1|SOYBEAN|TAVRO|15.00|3060.00|0.00|-"}));
}

// A client trading on two exchanges goes through the pair benefit once: long
// 3 GOLD against short 25 GOLDM places 2 and −20 lots, not twice that, though
// the pair is stored for two exchanges. The benefit is half the SPAN of the
// placed lots: GOLD 2 × 100 plus its calendar spread of the whole positions
// (500), GOLDM 20 × 10.
TEST_P(MarginPassTest, PairBenefitOncePerClient)
{
    addPosition(future("MCX", "GOLDM", feb(), -25, -25));
    addRisk(kMcxTable, futuresRisk("GOLDM", feb(), {10, -10}));
    addPair("MCX", "GOLD", 1, "GOLDM", 10);
    addPair("NCDEX", "GOLD", 1, "GOLDM", 10);
    for (const bool keldan : {false, true}) {
        MarginPassSettings s = passSettings("1");
        s.keldanEdition = keldan;
        RunMarginPass(con, s);
        const QString goldBen = keldan ? "525.00" : "350.00";
        const QString goldmBen = keldan ? "150.00" : "100.00";
        EXPECT_EQ(symbolMargins(), sorted({"C1|GOLD|MCX|2600.00|0.00|150.00|" + goldBen,
                                                "C1|GOLDM|MCX|250.00|0.00|0.00|" + goldmBen,
                                                "C1|SOYBEAN|NCDEX|368.00|1608.00|0.00|-"}));
        EXPECT_EQ(benefitMarks(),
                  sorted({"C1|MCX|GOLD|2024-02-20|N|2.00", "C1|MCX|GOLD|2024-03-20|N|0.00",
                               "C1|MCX|GOLDM|2024-02-20|N|-20.00", "C1|NCDEX|SOYBEAN|2024-02-20|N|-",
                               "C1|NCDEX|SOYBEAN|2024-03-20|N|-"}));
    }
}

// The placed lots are stored on each row as placed: a future and an option
// of one expiry each keep their own, within their own lots. Long 3 GOLD
// futures and 2 calls in February, short 1 in March, against short 45 GOLDM
// at 1:10: P = 4; the February future takes 3, the call 1, March 0.
TEST_P(MarginPassTest, PlacedLotsAreStoredRowByRow)
{
    addPosition(option("MCX", "GOLD", feb(), "CE", 62000, 20, 2));
    addPosition(future("MCX", "GOLDM", feb(), -45, -45));
    addRisk(kMcxTable, futuresRisk("GOLDM", feb(), {10, -10}));
    addPair("MCX", "GOLD", 1, "GOLDM", 10);
    RunMarginPass(con, passSettings("1"));
    EXPECT_EQ(benefitMarks(), sorted({"C1|MCX|GOLD|2024-02-20|N|1.00", "C1|MCX|GOLD|2024-02-20|N|3.00",
                                      "C1|MCX|GOLD|2024-03-20|N|0.00", "C1|MCX|GOLDM|2024-02-20|N|-40.00",
                                      "C1|NCDEX|SOYBEAN|2024-02-20|N|-", "C1|NCDEX|SOYBEAN|2024-03-20|N|-"}));
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM NETPOS WHERE INSTRUMENT_TYPE = 'OPTFUT' AND MGN_QTY = 1").toInt(), 1);
}

// Each exchange may store a pair with a ratio of its own (or its symbols the
// other way round); the pair still applies once, with the MCX row's ratio, as
// the benefit places and prices MCX lots. Without an MCX row the first
// exchange by name counts. The places and benefits are those of the pair
// stored once.
TEST_P(MarginPassTest, PairStoredForSeveralExchangesAppliesOnce)
{
    addPosition(future("MCX", "GOLDM", feb(), -25, -25));
    addRisk(kMcxTable, futuresRisk("GOLDM", feb(), {10, -10}));
    struct Case {
        const char* name;
        std::vector<std::tuple<QString, QString, QString, int>> rows; // exchange, symbol 1, symbol 2, ratio 2
        QString notice;
    } cases[] = {
        {"MCX and NCDEX ratios", {{"NCDEX", "GOLD", "GOLDM", 5}, {"MCX", "GOLD", "GOLDM", 10}},
         "The margin benefit pair GOLD / GOLDM is stored for several exchanges in different ways: the MCX row, lot "
         "ratio 10, is used."},
        {"reversed on the platform", {{"TAVRO", "GOLDM", "GOLD", 1}, {"MCX", "GOLD", "GOLDM", 10}},
         "The margin benefit pair GOLD / GOLDM is stored for several exchanges in different ways: the MCX row, lot "
         "ratio 10, is used."},
        {"no MCX row", {{"TAVRO", "GOLD", "GOLDM", 4}, {"NCDEX", "GOLD", "GOLDM", 10}},
         "The margin benefit pair GOLD / GOLDM is stored for several exchanges in different ways: the NCDEX row, "
         "lot ratio 10, is used."},
        {"same ratio twice", {{"NCDEX", "GOLD", "GOLDM", 10}, {"MCX", "GOLD", "GOLDM", 10}}, ""},
    };
    for (const Case& c : cases) {
        con.exec("DELETE FROM MARGINBENMST");
        for (const auto& [exchange, symbol1, symbol2, ratio] : c.rows)
            addPair(exchange, symbol1, 1, symbol2, ratio);
        const MarginPassResult result = RunMarginPass(con, passSettings("1"));
        EXPECT_EQ(result.notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.name;
        EXPECT_EQ(symbolMargins(), sorted({"C1|GOLD|MCX|2600.00|0.00|150.00|350.00",
                                           "C1|GOLDM|MCX|250.00|0.00|0.00|100.00",
                                           "C1|SOYBEAN|NCDEX|368.00|1608.00|0.00|-"}))
            << c.name;
        EXPECT_EQ(benefitMarks(),
                  sorted({"C1|MCX|GOLD|2024-02-20|N|2.00", "C1|MCX|GOLD|2024-03-20|N|0.00",
                          "C1|MCX|GOLDM|2024-02-20|N|-20.00", "C1|NCDEX|SOYBEAN|2024-02-20|N|-",
                          "C1|NCDEX|SOYBEAN|2024-03-20|N|-"}))
            << c.name;
    }
}

// An exact offset flags the positions of both symbols, on every exchange.
TEST_P(MarginPassTest, ExactOffsetFlagsBothSymbols)
{
    addPosition(future("MCX", "GOLDM", feb(), -20, -20));
    addRisk(kMcxTable, futuresRisk("GOLDM", feb(), {10, -10}));
    addPair("MCX", "GOLD", 1, "GOLDM", 10);
    RunMarginPass(con, passSettings("1"));
    EXPECT_EQ(symbolMargins(), sorted({"C1|GOLD|MCX|2600.00|0.00|150.00|1300.00",
                                            "C1|GOLDM|MCX|200.00|0.00|0.00|100.00",
                                            "C1|SOYBEAN|NCDEX|368.00|1608.00|0.00|-"}));
    EXPECT_EQ(benefitMarks(),
              sorted({"C1|MCX|GOLD|2024-02-20|Y|-", "C1|MCX|GOLD|2024-03-20|Y|-", "C1|MCX|GOLDM|2024-02-20|Y|-",
                           "C1|NCDEX|SOYBEAN|2024-02-20|N|-", "C1|NCDEX|SOYBEAN|2024-03-20|N|-"}));
}

// Masters and settings the pass reads around are named, and the pass goes on.
TEST_P(MarginPassTest, BadPairsAndDivideByAreNoticedNotFatal)
{
    addPosition(future("MCX", "GOLDM", feb(), -25, -25));
    addPair("MCX", "GOLD", 1, "GOLDM", 0);
    addPair("MCX", "GOLD", 1, "SILVER", QVariant());
    for (const QString& divideBy : {QString("0"), QString("X")}) {
        MarginPassSettings s = passSettings("1");
        s.divideBy = divideBy;
        const MarginPassResult result = RunMarginPass(con, s);
        EXPECT_EQ(result.notices.size(), 3) << result.notices.join(" / ").toStdString();
        EXPECT_TRUE(result.notices.filter("Divide By").size() == 1);
        EXPECT_TRUE(result.notices.filter("GOLD / GOLDM").size() == 1);
        // The spread charge divided by 1: 500.
        EXPECT_TRUE(symbolMargins().contains("C1|GOLD|MCX|2600.00|0.00|150.00|-"));
    }
    EXPECT_EQ(benefitMarks().filter("|-2").size(), 0);
}

// The short-option-minimum flag belongs to one scan: BEAN's spread is charged
// although the symbol before it (ANISE) had its spread dropped.
TEST_P(MarginPassTest, NoSymbolInheritsAnothersShortOptionFlag)
{
    RiskRow gains = futuresRisk("ANISE", feb(), {});
    gains.scenarios.fill(-10);
    addRisk(kNcdexTable, gains);
    addRisk(kNcdexTable, spreadRate("ANISE", "FUT", 7));
    addRisk(kNcdexTable, spreadRate("BEAN", "FUT", 3));
    for (const QString& symbol : {QString("ANISE"), QString("BEAN")}) {
        addPosition(future("NCDEX", symbol, feb(), 5, 5));
        addPosition(future("NCDEX", symbol, mar(), -5, -5));
        addTrade("C1", "NCDEX", symbol, "FUTCOM", feb(), 5);
        addTrade("C1", "NCDEX", symbol, "FUTCOM", mar(), -5);
    }
    RunMarginPass(con, passSettings("9"));
    const QStringList rows = symbolMargins();
    EXPECT_TRUE(rows.contains("C1|ANISE|NCDEX|0.00|0.00|0.00|-"));
    EXPECT_TRUE(rows.contains("C1|BEAN|NCDEX|15.00|0.00|0.00|-"));
}

// Only the filtered client, or group, gets rows.
TEST_P(MarginPassTest, ClientAndGroupFilters)
{
    addClient("C2", QVariant(), "G2");
    addPosition(future("MCX", "GOLD", feb(), 10, 1, "C2"));
    struct Case {
        QString client;
        QString group;
        int rows;
    } cases[] = {{"", "", 3}, {"C2", "", 1}, {"C1", "", 2}, {"", "G2", 1}, {"", "G9", 0}, {"C9", "", 0}};
    for (const Case& c : cases) {
        MarginPassSettings s = passSettings();
        s.clientFilter = c.client;
        s.groupFilter = c.group;
        EXPECT_EQ(RunMarginPass(con, s).symbolMarginRows, c.rows) << c.client.toStdString() << c.group.toStdString();
        EXPECT_EQ(symbolMargins().size(), c.rows);
    }
}

// A bad near expiry fails before anything is written: the last pass's rows stay.
TEST_P(MarginPassTest, BadSettingLeavesTheLastRows)
{
    RunMarginPass(con, passSettings());
    const QStringList before = symbolMargins();
    MarginPassSettings s = passSettings();
    s.mcxNearExpiry = "31-02-2024";
    EXPECT_THROW(RunMarginPass(con, s), DbError);
    EXPECT_EQ(symbolMargins(), before);
    s.mcxNearExpiry = "20-02-2024";
    RunMarginPass(con, s);
    // February alone 3000, March alone 900; no spread outside the near expiry.
    EXPECT_TRUE(symbolMargins().contains("C1|GOLD|MCX|3900.00|1000.00|150.00|-"));
}

// A second pass over the same positions gives the same rows and marks.
TEST_P(MarginPassTest, PassIsRepeatable)
{
    addPosition(future("MCX", "GOLDM", feb(), -25, -25));
    addPair("MCX", "GOLD", 1, "GOLDM", 10);
    RunMarginPass(con, passSettings());
    const QStringList rows = symbolMargins();
    const QStringList marks = benefitMarks();
    RunMarginPass(con, passSettings());
    EXPECT_EQ(symbolMargins(), rows);
    EXPECT_EQ(benefitMarks(), marks);
}

// Marks left by an earlier pass are cleared wherever they stand, on a row
// without a client too, which is read for that alone and margined nowhere.
TEST_P(MarginPassTest, EarlierMarksAreClearedAndRowsWithoutAClientAreNotMargined)
{
    RunMarginPass(con, passSettings());
    const QStringList rows = symbolMargins();
    con.exec("INSERT INTO NETPOS (CODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, NET_QTY, MULTIPLIER, MKTLOT, "
             "BEN_FLAG, MGN_QTY) VALUES (NULL, 'MCX', 'GOLD', 'FUTCOM', ?, 10, 1, 1, 'Y', 3)",
             {feb()});
    RunMarginPass(con, passSettings());
    EXPECT_EQ(symbolMargins(), rows);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM NETPOS WHERE CODE IS NULL AND BEN_FLAG = 'N' AND MGN_QTY IS NULL")
                  .toInt(),
              1);
}

// The write is one transaction: a refused insert leaves the last pass's rows.
TEST_P(MarginPassTest, RefusedWriteLeavesTheLastRows)
{
    RunMarginPass(con, passSettings());
    const QStringList before = symbolMargins();
    ASSERT_EQ(before.size(), 2);
    failOn("INSERT", "SYMBOLMARGIN");
    EXPECT_THROW(RunMarginPass(con, passSettings("3")), DbError);
    EXPECT_EQ(symbolMargins(), before);
}

// Texts beyond 16-bit characters come through whole.
TEST_P(MarginPassTest, WideCharactersInCodes)
{
    const QString client = QString::fromUtf8("C\xF0\x9F\x98\x80X");
    addClient(client);
    addPosition(future("MCX", "GOLD", feb(), 10, 1, client));
    RunMarginPass(con, passSettings("1"));
    EXPECT_TRUE(symbolMargins().contains(client + "|GOLD|MCX|1000.00|0.00|0.00|-"));
}

INSTANTIATE_DB_TEST(MarginPassTest);
