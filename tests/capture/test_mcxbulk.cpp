/*
 * Runs mcximportCSV over small trade files and checks every place a trade passes through. The
 * loader fills the staging table TRCOM, new trades go to the table of the day, MCX05012024, and
 * from there to COTRNMAST, after which the day's row carries IMP_FLAG Y. The day's table outlives
 * a run, and it is how a later run knows which trades it has already taken. The tests therefore
 * run in sequences: a first run, then the same, a grown or a faulty file, or a run broken off
 * between two steps.
 */
#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"

#include <QDir>
#include <QFile>

using namespace capture;

namespace {
// The exchange followed by the working day as ddMMyyyy, here 5 January 2024; it must agree with
// the fixture's workDate().
const QString kDay = "MCX05012024";
// The name a trade line yields when its fields are joined, with the symbol from field 5 and the
// expiry from field 6. It has to equal the name in the contract master.
const QString kGold = "FUTCOMGOLD05FEB2024";
}

class McxBulkTest : public CaptureTest {
protected:
    // Replaces mcx.txt each time, so a test that wants a grown file passes the old lines again
    // with the new ones. The numbers given to mcxLine count fields from 1: 1 is the trade number,
    // 14 the user id, 17 the quantity, 20 the client id, 27 the order number.
    CaptureResult run(const QStringList& lines)
    {
        settings.McxTradeFile = writeFile("mcx.txt", lines);
        return mcximportCSV(con, settings);
    }
    CaptureResult rerun() { return mcximportCSV(con, settings); }
};
INSTANTIATE_DB_TEST(McxBulkTest);

TEST_P(McxBulkTest, FirstCaptureStoresEachTradeOnceInUnits)
{
    addContract("MCX", kGold, 100, 1.5);
    // With 100 units to a contract, the default purchase of 2 becomes 200 and the sale of 3
    // becomes -300. Trade 103 keeps its 1 contract, and 104 has no side to give its quantity a
    // sign, so it is stored as NULL, shown as "-".
    const CaptureResult r = run({
        mcxLine(),
        mcxLine({{1, "102"}, {16, "2"}, {17, "3"}, {20, "C2"}}),
        mcxLine({{1, "103"}, {17, "1"}, {25, "04 JAN 2024 15:00:00"}}), // another day: contracts, no multiplier
        mcxLine({{1, "104"}, {16, "3"}}),                               // neither buy nor sell
        mcxLine({{1, ""}}),                                             // no trade number: never taken
    });
    EXPECT_FALSE(r.message.has_value());
    EXPECT_EQ(r.copiedTrades, 4);
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY, MULTIPLIER, CLIENTCODE, USERID, TRADE_DATE, TRADE_TIME, EXPIRYDATE, "
                            "SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRADESTATUS, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, "
                            "OPENCLOSFLAG, IMP_FLAG, CTCLID, TMID, BUYSELLIND, ORDERNO, TRADEPRICE, NETPRICE"),
              (QStringList{
                  "101|200|1.5|C1|U1|2024-01-05|10:00:01|2024-02-05|" + kGold + "|0|FF|11|RL|RL|01|OPEN|-|1234567890123456|-|-|5001|62000.5|62000.5",
                  "102|-300|1.5|C2|U1|2024-01-05|10:00:01|2024-02-05|" + kGold + "|0|FF|11|RL|RL|01|OPEN|-|1234567890123456|-|-|5001|62000.5|62000.5",
                  "103|1|-|C1|U1|2024-01-04|15:00:00|2024-02-05|" + kGold + "|0|FF|11|RL|RL|01|OPEN|-|1234567890123456|-|-|5001|62000.5|62000.5",
                  "104|-|1.5|C1|U1|2024-01-05|10:00:01|2024-02-05|" + kGold + "|0|FF|11|RL|RL|01|OPEN|-|1234567890123456|-|-|5001|62000.5|62000.5",
              }));
    // The rows are copied in one run, yet each needs a serial number of its own.
    EXPECT_EQ(con.scalar("SELECT COUNT(DISTINCT TRN_SLNO) FROM COTRNMAST").toInt(), 4);
    // The day's table keeps the member id and its own flag; every row is copied.
    EXPECT_EQ(rows(kDay, "TRADENO, TMID, BROKFLAG, IMP_FLAG"),
              (QStringList{"101|M1|NN|Y", "102|M1|NN|Y", "103|M1|NN|Y", "104|M1|NN|Y"}));
    // The control file goes once its verdict is read; the log stays.
    EXPECT_FALSE(QFile::exists(tempPath("loader/imp.sql")));
    EXPECT_TRUE(QFile::exists(tempPath("loader/imp.log")));
}

TEST_P(McxBulkTest, ReReadAddsNothingAndAGrownFileAddsExactlyItsNewTrades)
{
    addContract("MCX", kGold, 10);
    // A trade is known by its number, order number and time. In SQL NULL does not equal NULL, so a
    // plain comparison would take trades 103 and 104 for new ones on every read.
    QStringList lines = {mcxLine(), mcxLine({{1, "102"}}),
                         mcxLine({{1, "103"}, {27, ""}}),                  // no order number
                         mcxLine({{1, "104"}, {25, "05 JAN 2024"}})};      // no time
    run(lines);
    EXPECT_EQ(tradeCount("MCX"), 4);

    const CaptureResult again = rerun();
    EXPECT_EQ(again.copiedTrades, 0);
    EXPECT_EQ(tradeCount("MCX"), 4);
    EXPECT_EQ(rowsOf(kDay), 4);

    lines << mcxLine({{1, "101"}, {17, "9"}, {20, "OTHER"}})    // same key, other fields: already read
          << mcxLine({{1, "105"}, {17, "7"}})
          << mcxLine({{1, "105"}, {17, "8"}});                  // the same new trade twice in one file
    // Only 105 is new, and the first of its two lines wins: 7 contracts of 10 units give 70, not
    // 80. Trade 101 stays at 20 although its repeated line says 9.
    const CaptureResult grown = run(lines);
    EXPECT_EQ(grown.copiedTrades, 1);
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY"), (QStringList{"101|20", "102|20", "103|20", "104|20", "105|70"}));
}

TEST_P(McxBulkTest, ARejectedLineAbortsAndLeavesTheDayAlone)
{
    addContract("MCX", kGold, 1);
    // TRADENO is numeric, so the loader itself refuses this line before any trade is looked at.
    const QString bad = mcxLine({{1, "12A"}});
    CaptureResult r = run({mcxLine(), bad});
    ASSERT_TRUE(r.message.has_value());
    // The box says why: the file, the first line refused and the reason, the log.
    const QStringList said = r.message->text.split('\n');
    // Fatal, because the checks below index up to said[4] and would read past the end of a shorter
    // list.
    ASSERT_GE(said.size(), 5) << r.message->text.toStdString();
    EXPECT_EQ(said[0], "import Aborted");
    EXPECT_EQ(said[2], "The loader refused 1 line(s) of the MCX trade file " + settings.McxTradeFile + ".");
    EXPECT_TRUE(said[3].startsWith("Record 2: Rejected - column TRADENO")) << said[3].toStdString();
    EXPECT_EQ(said[4], "The loader's log: " + tempPath("loader/imp.log"));
    EXPECT_EQ(r.message->title, "");
    EXPECT_EQ(r.message->icon, CaptureMessage::Icon::None);
    EXPECT_FALSE(con.tableExists(kDay));
    EXPECT_EQ(tradeCount(), 0);

    // A good run first, so that the day exists. The next file holds a valid new trade 102 next to
    // the refused line; the counts of 1 show that one refused line keeps the whole file out.
    run({mcxLine()});
    r = run({mcxLine(), mcxLine({{1, "102"}}), mcxLine({{1, "103"}, {5, "A NAME TOO LONG FOR IT"}})});
    ASSERT_TRUE(r.message.has_value());
    EXPECT_TRUE(r.message->text.startsWith("import Aborted\n")) << r.message->text.toStdString();
    EXPECT_TRUE(r.message->text.contains("Record 3: Rejected - column SYMBOL")) << r.message->text.toStdString();
    EXPECT_EQ(rowsOf(kDay), 1);
    EXPECT_EQ(tradeCount(), 1);
}

TEST_P(McxBulkTest, ALoaderErrorAbortsWithItsLine)
{
    // Without the staging table the loader cannot start at all, which is another outcome than
    // refused lines: the box opens with the loader's own error line and has a title and an icon.
    con.dropTable("TRCOM");
    const CaptureResult r = run({mcxLine()});
    ASSERT_TRUE(r.message.has_value());
    EXPECT_TRUE(r.message->text.startsWith("Loader-941: Error: table TRCOM does not exist")) << r.message->text.toStdString();
    EXPECT_TRUE(r.message->text.endsWith(" Import Aborted"));
    EXPECT_EQ(r.message->title, "Error");
    EXPECT_EQ(r.message->icon, CaptureMessage::Icon::Exclamation);
    // After a load that could not run, the control file is kept, whereas a successful run removes
    // it.
    EXPECT_TRUE(QFile::exists(tempPath("loader/imp.sql")));
}

TEST_P(McxBulkTest, AMissingFileIsReportedAndNothingRuns)
{
    QDir().mkpath(tempPath("a folder"));
    // Nothing named, a name that leads nowhere, and a path that exists but is a folder; a test for
    // mere existence would let the last one through.
    const std::pair<QString, QString> cases[] = {
        {QString(), "MCX trade file: No file is named."},
        {tempPath("nothere.txt"), "MCX trade file: " + tempPath("nothere.txt") + " does not exist."},
        {tempPath("a folder"), "MCX trade file: " + tempPath("a folder") + " is a folder, not a file."},
    };
    for (const auto& [path, why] : cases) {
        settings.McxTradeFile = path;
        const CaptureResult r = mcximportCSV(con, settings);
        ASSERT_TRUE(r.message.has_value());
        EXPECT_EQ(r.message->text, "Missing or Invalid Trade File!\n\n" + why
                                       + "\nThe trade files are set under Master > Parameters.");
        EXPECT_EQ(r.message->title, "Validate");
        EXPECT_EQ(r.message->icon, CaptureMessage::Icon::Information);
    }
    // The log is written by the loader, so its absence shows that the loader was never started.
    EXPECT_FALSE(QFile::exists(tempPath("loader/imp.log")));
}

TEST_P(McxBulkTest, MissingContractsCancelTheImportUntilTheMasterHasThem)
{
    addContract("MCX", kGold, 10);
    // Names are compared with their case, so 05Feb2024 does not find the 05FEB2024 contract. Trade
    // 101 has its contract but waits as well: one missing name cancels the run for all.
    QStringList lines = {mcxLine(), mcxLine({{1, "102"}, {6, "05Feb2024"}})}; // not in capitals: another name
    CaptureResult r = run(lines);
    ASSERT_TRUE(r.message.has_value());
    EXPECT_EQ(r.message->text, "Trade Import is Cancelled,Some Contracts are Missing. Import Contract Master then "
                               "Import Trade File Again");
    EXPECT_EQ(r.message->title, "Message");
    EXPECT_EQ(r.missingContracts, QStringList{"FUTCOMGOLD05Feb2024"});
    EXPECT_FALSE(con.tableExists(kDay)); // nothing was copied: the table goes
    EXPECT_EQ(tradeCount(), 0);

    addContract("MCX", "FUTCOMGOLD05Feb2024", 5);
    // The file has not changed since the cancelled run, so that run must not have left it marked
    // as read. Trade 102 takes the 5 units of its own contract and becomes 10, while 101 becomes
    // 20.
    r = rerun();
    EXPECT_TRUE(r.missingContracts.isEmpty());
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY"), (QStringList{"101|20", "102|10"}));

    // Later in the day the copied rows stay and only the new ones wait.
    lines << mcxLine({{1, "103"}, {5, "LEAD"}}) << mcxLine({{1, "104"}});
    // The day's table already holds 101 and 102, so this time it is kept with its 2 rows. Trade
    // 104 has a known contract but waits for LEAD along with 103.
    r = run(lines);
    EXPECT_EQ(r.missingContracts, QStringList{"FUTCOMLEAD05FEB2024"});
    EXPECT_EQ(rowsOf(kDay), 2);
    EXPECT_EQ(tradeCount(), 2);
    addContract("MCX", "FUTCOMLEAD05FEB2024", 1);
    r = rerun();
    EXPECT_EQ(r.copiedTrades, 2);
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY"), (QStringList{"101|20", "102|10", "103|2", "104|20"}));
}

TEST_P(McxBulkTest, ClientCodesWithAndWithoutUserIdImport)
{
    addContract("MCX", kGold, 1);
    addUserIdRow("MCX", "U1", "UC1", "UP1");
    // U2 has two rows, one with a CTCL id and one without. A trade whose first 12 characters match
    // takes the first, CTC2; any other CTCL id, such as 999, falls to the second, NOC2.
    addUserIdRow("MCX", "U2", "CTC2", "CTP2", "123456789012");
    addUserIdRow("MCX", "U2", "NOC2", "NOP2");
    addUserIdRow("MCX", "U4", "", "");            // a user id without codes
    addSubId("MCX", "U3", "C3", "SUB3");
    // A trade is the member's own when its client id equals the member id, M1 here. Own trades
    // look for PROCLIENT, and the others for a sub-id first and then a user id row.
    const QStringList lines = {
        mcxLine({{1, "1"}, {14, "U3"}, {20, "C3"}}),                          // sub-id
        mcxLine({{1, "2"}, {14, "U2"}, {20, "C4"}, {35, "123456789012XYZ"}}), // CTCL id, first 12 characters
        mcxLine({{1, "3"}, {14, "U2"}, {20, "C5"}, {35, "999"}}),             // user id row without CTCL id
        mcxLine({{1, "4"}, {14, "U1"}, {20, "M1"}, {35, "x"}}),               // own trade: PROCLIENT
        mcxLine({{1, "5"}, {14, "U9"}, {20, "M1"}}),                          // own trade, no row: PRO
        mcxLine({{1, "6"}, {14, "U9"}, {20, "C6"}}),                          // client trade, no row: its id
        mcxLine({{1, "7"}, {14, "U9"}, {20, ""}}),                            // no client id: no code
        mcxLine({{1, "8"}, {14, "U4"}, {20, "M1"}, {35, ""}}),                // own, empty PROCLIENT: on to PRO
    };
    struct Case {
        bool ticked;
        QString memberId;
        QStringList codes;
    };
    // Unticked, the client id itself is the code, own trades included, and an empty one gives
    // NULL. Ticked, trade 1 shows the sub-id, 4 the PROCLIENT of its row, and 5 and 8 the fallback
    // PRO. With an empty member id no trade can be told as own or client, so none gets a code.
    const Case cases[] = {
        {false, "M1", {"1|C3", "2|C4", "3|C5", "4|M1", "5|M1", "6|C6", "7|-", "8|M1"}},
        {true, "M1", {"1|SUB3", "2|CTC2", "3|NOC2", "4|UP1", "5|PRO", "6|C6", "7|-", "8|PRO"}},
        {true, "", {"1|-", "2|-", "3|-", "4|-", "5|-", "6|-", "7|-", "8|-"}}, // no marker: neither kind
    };
    for (const Case& c : cases) {
        // Both tables are cleared between the cases. With the day's table left in place, the same
        // eight trades would count as already taken and keep the codes of the case before.
        con.exec("DELETE FROM COTRNMAST");
        if (con.tableExists(kDay))
            con.dropTable(kDay);
        settings.userIdImport = c.ticked;
        settings.McxMemberId = c.memberId;
        run(lines);
        EXPECT_EQ(trades("MCX", "TRADENO, CLIENTCODE"), c.codes) << c.ticked << c.memberId.toStdString();
    }
}

TEST_P(McxBulkTest, AcceptedIdsFilterTradesOnEveryRun)
{
    addContract("MCX", kGold, 1);
    const QStringList lines = {mcxLine({{1, "1"}, {14, "U1"}, {20, "C1"}}), mcxLine({{1, "2"}, {14, "U2"}, {20, "C1"}}),
                               mcxLine({{1, "3"}, {14, "U1"}, {20, "C2"}})};
    struct Case {
        QStringList users;
        QStringList clients;
        QStringList stored;
    };
    // Type A rows accept user ids and type V rows client ids. A kind without rows accepts
    // everyone, and when both have rows a trade must pass both: only trade 1 has U1 and C1.
    const Case cases[] = {
        {{}, {}, {"1", "2", "3"}},
        {{"U1"}, {}, {"1", "3"}},
        {{}, {"C1"}, {"1", "2"}},
        {{"U1"}, {"C1"}, {"1"}},
        {{"NOBODY"}, {}, {}},
    };
    for (const Case& c : cases) {
        con.exec("DELETE FROM COTRNMAST");
        con.exec("DELETE FROM COBRANCHFILE");
        if (con.tableExists(kDay))
            con.dropTable(kDay);
        for (const QString& u : c.users)
            addAcceptedId("MCX", "A", u);
        for (const QString& v : c.clients)
            addAcceptedId("MCX", "V", v);
        // The second run shows that a trade filtered out once does not slip in on a later read.
        run(lines);
        rerun();
        EXPECT_EQ(trades("MCX", "TRADENO"), c.stored);
        // Trades that are not accepted stay out of the day's table too, not only out of COTRNMAST.
        EXPECT_EQ(rowsOf(kDay), c.stored.size());
    }
}

TEST_P(McxBulkTest, UserIdsByTheCtclSetting)
{
    addContract("MCX", kGold, 1);
    addUserIdRow("MCX", "ABCDE", "C9", "", "", "Desk A");
    const QStringList lines = {mcxLine({{1, "1"}, {14, "U1"}, {29, "ABCDEFGH"}}), mcxLine({{1, "2"}, {14, "U1"}, {29, ""}})};
    struct Case {
        QString flag;
        QStringList users;
    };
    // N keeps the user id of the line. X takes the first five characters of field 29, so ABCDEFGH
    // gives ABCDE. Y uses the same five to find the user id row and takes its name, Desk A. With
    // field 29 empty, X and Y fall back to U1.
    const Case cases[] = {
        {"N", {"1|U1", "2|U1"}},
        {"X", {"1|ABCDE", "2|U1"}},
        {"Y", {"1|Desk A", "2|U1"}},
    };
    for (const Case& c : cases) {
        con.exec("DELETE FROM COTRNMAST");
        if (con.tableExists(kDay))
            con.dropTable(kDay);
        settings.CtclIdFlag = c.flag;
        run(lines);
        EXPECT_EQ(trades("MCX", "TRADENO, USERID"), c.users) << c.flag.toStdString();
    }
}

TEST_P(McxBulkTest, ARunStoppedBetweenItsStepsIsCompletedExactlyOnce)
{
    addContract("MCX", kGold, 100);
    // Stopped at the copy, after the units were converted.
    failOn("INSERT", "COTRNMAST");
    // The failed run must leave no half-converted quantity behind: 2 contracts become 200 units
    // once, and converting the stored 200 again would give 20000.
    EXPECT_THROW(run({mcxLine()}), DbError);
    stopFailing("COTRNMAST");
    rerun();
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY"), QStringList{"101|200"});

    // Stopped after the copy, while the day's table took the rows marked copied.
    failOn("INSERT", kDay);
    EXPECT_THROW(run({mcxLine(), mcxLine({{1, "102"}})}), DbError);
    stopFailing(kDay);
    // The copy of 102 was undone together with the failed marking. Had it stayed, the rerun would
    // find the trade unmarked and copy it a second time.
    EXPECT_EQ(tradeCount(), 1);
    rerun();
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY"), (QStringList{"101|200", "102|200"}));
    EXPECT_EQ(rows(kDay, "TRADENO, IMP_FLAG"), (QStringList{"101|Y", "102|Y"}));
}

TEST_P(McxBulkTest, TheDaysTableRefusesASecondCopyOfATrade)
{
    addContract("MCX", kGold, 1);
    run({mcxLine(), mcxLine({{1, "102"}, {27, ""}})});   // the second without an order number
    // The same trades stored again, as a faulty run would: refused.
    const QString insert = "INSERT INTO MCX05012024 (TRADENO, ORDERNO, TRADE_TIME) VALUES (?, ?, '10:00:01')";
    EXPECT_THROW(con.exec(insert, {101, 5001}), DbError);
    // An ordinary unique key lets several rows with NULL through, so the table's key has to count
    // missing order numbers as equal.
    EXPECT_THROW(con.exec(insert, {102, QVariant()}), DbError);
    // An order number 0 is another trade than one without an order number.
    con.exec(insert, {102, 0});
    // Two captured trades and the one with order number 0, so the key must not treat a missing
    // order number as 0.
    EXPECT_EQ(rowsOf(kDay), 3);
}

TEST_P(McxBulkTest, RowsAnEarlierRunLeftUncopiedAreCopiedOnceWithTheNewOnes)
{
    addContract("MCX", kGold, 100, 1.5);
    run({mcxLine()});
    // A row read but never copied, in contracts, as an interrupted run of an
    // earlier version left it.
    con.exec("INSERT INTO MCX05012024 (TRADENO, ORDERNO, TRADE_TIME, TRADE_DATE, TRN_QTY, SECURITYNAME, ORGCLIENTID, "
             "EXCHANGE, BROKFLAG) VALUES (150, 5001, '10:00:01', ?, 3, ?, 'C7', 'MCX', 'NN')",
             {workDate(), kGold});
    const CaptureResult r = run({mcxLine(), mcxLine({{1, "150"}}), mcxLine({{1, "151"}})});
    EXPECT_EQ(r.copiedTrades, 2);
    EXPECT_EQ(trades("MCX", "TRADENO, TRN_QTY, MULTIPLIER, CLIENTCODE"),
              (QStringList{"101|200|1.5|C1", "150|300|1.5|C7", "151|200|1.5|C1"}));
    EXPECT_EQ(rows(kDay, "TRADENO, IMP_FLAG"), (QStringList{"101|Y", "150|Y", "151|Y"}));
    EXPECT_EQ(rerun().copiedTrades, 0);
    EXPECT_EQ(tradeCount(), 3);
}

TEST_P(McxBulkTest, UnreadableValuesAndAmbiguousMastersFailClearly)
{
    addContract("MCX", kGold, 1);
    // The day has one digit where the layout has two. The staging table takes it as text, so the
    // failure comes later, as a DbError that quotes the value and not as a loader refusal.
    try {
        run({mcxLine({{25, "5 JAN 2024 10:00:00"}})});
        FAIL() << "expected an error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("5 JAN 2024")) << e.message().toStdString();
    }
    EXPECT_FALSE(con.tableExists(kDay));

    // SUBID is consulted only with this setting, as the unticked case of the client code test
    // shows.
    settings.userIdImport = true;
    addSubId("MCX", "U1", "C1", "S1");
    // Two sub-ids for the same user and client leave no rule to choose by, so the run must stop
    // and name the pair.
    addSubId("MCX", "U1", "C1", "S2");
    try {
        run({mcxLine()});
        FAIL() << "expected an error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("SUBID has more than one row")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("user id U1, client id C1")) << e.message().toStdString();
    }
    // Cleared so that the next error can come only from the contract, which is now in the master
    // twice and would match each trade two times.
    con.exec("DELETE FROM SUBID");
    addContract("MCX", kGold, 1);
    EXPECT_THROW(run({mcxLine()}), DbError);
    // None of the failed runs in this test may have left a trade behind.
    EXPECT_EQ(tradeCount(), 0);
}
