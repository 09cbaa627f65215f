/*
 * Tests TAVROImport, which reads a trade file with one heading line into the day's table and
 * COTRNMAST. The tests cover the conversion of each field, the date check on the first trade line,
 * repeated reads, trades without a contract, unreadable lines and the choice of the client code.
 * Tests that try several variants of the same trade numbers clear both tables in between, because
 * a trade already stored is not read in again.
 */
#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"

using namespace capture;

namespace {
const QString kDay = "TAVRO05012024";
const QString kZinc = "FUTCOMZINC05FEB2009";
const QString kHeading = "heading, not examined";
}

class TavroTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        if (!HasFatalFailure())
            addContract("TAVRO", kZinc, 100, 2);
    }
    CaptureResult run(const QStringList& tradeLines, const QString& lineEnd = "\n")
    {
        settings.TavroTradeFile = writeFile("tavro.txt", QStringList{kHeading} + tradeLines, lineEnd);
        return TAVROImport(con, settings);
    }
    void freshDay()
    {
        con.exec("DELETE FROM COTRNMAST");
        if (con.tableExists(kDay))
            con.dropTable(kDay);
    }
};
INSTANTIATE_DB_TEST(TavroTest);

TEST_P(TavroTest, FieldRules)
{
    const QString columns = "TRADENO, ORDERNO, USERID, INSTRUMENT_TYPE, SYMBOL, SECURITYNAME, TRN_QTY, BUYSELLIND, "
                            "TRADEPRICE, TRADE_TIME, TRADE_DATE, EXPIRYDATE, ORGCLIENTID, TMID, TRN_BROK, TRADESTATUS, MULTIPLIER";
    struct Case {
        // Field index, counted from 0, and the text that replaces the sample line's own.
        std::map<int, QString> changes;
        QString row;
    };
    // The user id is what follows the dot in field 21, and is empty without one. "buy" counts in
    // any case and with blanks around it; anything else, even nothing, sells and turns the
    // quantity negative. Halves round to the even number before the 100 units apply: 2.5 gives 2
    // and so 200, "3.5x" gives 4 and so 400. "ZINC " keeps its blank in SYMBOL but not in the
    // contract name, and an unreadable price becomes 0.
    const Case cases[] = {
        {{}, "401|301|EFGHI|FUTCOM|ZINC|FUTCOMZINC05FEB2009|300|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{21, "AB.CD"}}, "401|301|CD|FUTCOM|ZINC|FUTCOMZINC05FEB2009|300|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{21, "ABCD"}}, "401|301|-|FUTCOM|ZINC|FUTCOMZINC05FEB2009|300|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{14, " buy "}}, "401|301|EFGHI|FUTCOM|ZINC|FUTCOMZINC05FEB2009|300|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{14, "SELL"}}, "401|301|EFGHI|FUTCOM|ZINC|FUTCOMZINC05FEB2009|-300|2|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{14, ""}}, "401|301|EFGHI|FUTCOM|ZINC|FUTCOMZINC05FEB2009|-300|2|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{17, "ZINC "}}, "401|301|EFGHI|FUTCOM|ZINC |FUTCOMZINC05FEB2009|300|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{15, "2.5"}}, "401|301|EFGHI|FUTCOM|ZINC|FUTCOMZINC05FEB2009|200|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{15, "3.5x"}}, "401|301|EFGHI|FUTCOM|ZINC|FUTCOMZINC05FEB2009|400|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        {{{11, "abc"}, {19, "05/01/2024 09:30:15.250 "}}, "401|301|EFGHI|FUTCOM|ZINC|FUTCOMZINC05FEB2009|300|1|0|09:30:15.250|2024-01-05|2009-02-05|TC1|T1|0|11|2"},
        // Another instrument has no contract: empty quantity and multiplier.
        {{{16, "O"}}, "401|301|EFGHI|OTHER|ZINC|OTHERZINC05FEB2009|-|1|150.25|09:30:15|2024-01-05|2009-02-05|TC1|T1|0|11|-"},
    };
    for (const Case& c : cases) {
        // Each case uses trade number 401 again, so without this only the first one would be
        // stored.
        freshDay();
        run({tavroLine(c.changes)});
        EXPECT_EQ(rows(kDay, columns), QStringList{c.row}) << c.row.toStdString();
    }
}

TEST_P(TavroTest, TheFirstTradeLineMustCarryTheWorkingDate)
{
    // Dates have the day first, so this line is of 4 January. The second line has the right date
    // but is refused with it.
    const CaptureResult r = run({tavroLine({{19, "04/01/2024 09:00:00"}}), tavroLine({{20, "TRD000000402"}})});
    ASSERT_TRUE(r.message.has_value());
    EXPECT_EQ(r.message->text, "File Doesn't Belongs To Given Date");
    EXPECT_EQ(r.message->title, "Message");
    EXPECT_FALSE(con.tableExists(kDay));

    // TAVROImport is called directly because run() would set a path again. A missing path is
    // reported by a message with another title, not by an exception.
    settings.TavroTradeFile.clear();
    const CaptureResult empty = TAVROImport(con, settings);
    ASSERT_TRUE(empty.message.has_value());
    EXPECT_EQ(empty.message->text, "Trade File Path is Missing or Invalid!");
    EXPECT_EQ(empty.message->title, "Information");
}

TEST_P(TavroTest, ReReadsAddOnlyNewTradeAndOrderNumbers)
{
    QStringList lines = {tavroLine(), tavroLine({{4, ""}, {20, "TRD000000499"}})}; // no expiry: passed over
    run(lines);
    EXPECT_EQ(run(lines).copiedTrades, 0);
    lines << tavroLine({{20, "XXXXXXXXX0401"}, {15, "9"}, {19, "05/01/2024 11:00:00"}}) // 401 again, as a number
          << tavroLine({{20, "TRD000000402"}});
    // "XXXXXXXXX0401" comes down to the number 401 with the same order number 301, so its new
    // quantity and time are ignored. 499 has no expiry and is never stored, which leaves 402 as
    // the one new trade.
    EXPECT_EQ(run(lines).copiedTrades, 1);
    EXPECT_EQ(trades("TAVRO", "TRADENO, ORDERNO, TRN_QTY"), (QStringList{"401|301|300", "402|301|300"}));
}

TEST_P(TavroTest, ATradeWithoutContractIsCopiedWithEmptyQuantityAndMultiplier)
{
    QStringList lines = {tavroLine({{20, "TRD000000402"}, {17, "LEAD"}}), tavroLine(),
                         tavroLine({{20, "TRD000000403"}, {16, "O"}})}; // "OTHER": never in the master
    CaptureResult r = run(lines);
    EXPECT_FALSE(r.message.has_value());
    EXPECT_TRUE(r.missingContracts.isEmpty());
    EXPECT_EQ(r.copiedTrades, 3);
    EXPECT_EQ(trades("TAVRO", "TRADENO, TRN_QTY, MULTIPLIER, INSTRUMENT_TYPE"),
              (QStringList{"401|300|2|FUTCOM", "402|-|-|FUTCOM", "403|-|-|OTHER"}));
    // The day's table keeps the order of the file, 402 before 401. The trades without contract are
    // flagged as copied too, and so later runs leave them alone.
    EXPECT_EQ(rows(kDay, "TRADENO, IMP_FLAG"), (QStringList{"402|Y", "401|Y", "403|Y"}));

    // A later contract master changes no stored trade; a new one is valued.
    addContract("TAVRO", "FUTCOMLEAD05FEB2009", 50);
    lines << tavroLine({{20, "TRD000000404"}, {17, "LEAD"}});
    r = run(lines);
    EXPECT_EQ(r.copiedTrades, 1);
    // 404 is worked out with the new contract, 3 x 50 = 150, while 402 in the same contract stays
    // empty.
    EXPECT_EQ(trades("TAVRO", "TRADENO, TRN_QTY"), (QStringList{"401|300", "402|-", "403|-", "404|150"}));
    // The serial numbers must go on from the first run to the second: four trades, four different
    // numbers.
    EXPECT_EQ(con.scalar("SELECT COUNT(DISTINCT TRN_SLNO) FROM COTRNMAST").toInt(), 4);
}

TEST_P(TavroTest, BlankLinesAndWindowsLineEndsReadThrough)
{
    // The blank line after the heading must not be taken for the first trade line, whose date
    // decides about the file. Lines of spaces count as blank too.
    run({"", tavroLine(), "  ", tavroLine({{20, "TRD000000402"}}), ""}, "\r\n");
    EXPECT_EQ(rows(kDay, "TRADENO, SYMBOL, TMID"), (QStringList{"401|ZINC|T1", "402|ZINC|T1"}));
    EXPECT_EQ(tradeCount("TAVRO"), 2);
}

TEST_P(TavroTest, ShortOrUnreadableLinesNameTheirLine)
{
    struct Case {
        QString line;
        const char* why;
    };
    // The last case is well formed but no day of the calendar, and must be refused like the
    // unreadable ones.
    const Case cases[] = {
        {"a,b,c", "Line 3 of the trade file"},
        {tavroLine({{20, "TRD00000040X"}}), "the trade number"},
        {tavroLine({{7, "ORD"}}), "the order number"},
        {tavroLine({{4, "31FEB2009"}}), "the expiry date"},
    };
    for (const Case& c : cases) {
        freshDay();
        try {
            run({tavroLine(), c.line});
            FAIL() << c.why;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(c.why)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("Line 3")) << e.message().toStdString();
        }
        EXPECT_EQ(tradeCount(), 0);
    }
}

TEST_P(TavroTest, ClientCodes)
{
    addUserIdRow("TAVRO", "EFGHI", "UC1", "UP1");
    // The sub-id belongs to a user id and a client together and goes before the user id's own
    // code: trade 3 gets SUB2, not UC1.
    addSubId("TAVRO", "EFGHI", "TC2", "SUB2");
    addSubId("TAVRO", "EFGHI", "M1", "NEVER");
    const QStringList lines = {
        tavroLine({{20, "TRD000000001"}, {2, "OWN"}}),                       // own, user id with a PROCLIENT
        tavroLine({{20, "TRD000000002"}, {2, "OWN"}, {21, "X.NOONE"}}),      // own, no user-id row
        tavroLine({{20, "TRD000000003"}, {2, "TC2"}}),                       // sub-id
        tavroLine({{20, "TRD000000004"}, {2, "TC3"}, {21, "X.NOONE"}}),      // client, nothing known
        tavroLine({{20, "TRD000000005"}, {2, "M1"}}),                        // the MCX member id: never by sub-id
        tavroLine({{20, "TRD000000006"}, {2, "TC4"}}),                       // client of a user id with a code
    };
    struct Case {
        bool ticked;
        QStringList codes;
    };
    // Unticked, the client id of the line is taken as it stands, even for own trades. Ticked, own
    // trades get the PROCLIENT of their user id or else PRO. Clients go by sub-id, then by the
    // user id's code, and keep their own id when neither is known. M1 skips the sub-id step and
    // gets UC1.
    const Case cases[] = {
        {false, {"1|OWN", "2|OWN", "3|TC2", "4|TC3", "5|M1", "6|TC4"}},
        {true, {"1|UP1", "2|PRO", "3|SUB2", "4|TC3", "5|UC1", "6|UC1"}},
    };
    for (const Case& c : cases) {
        freshDay();
        settings.userIdImport = c.ticked;
        run(lines);
        EXPECT_EQ(trades("TAVRO", "TRADENO, CLIENTCODE"), c.codes) << c.ticked;
    }
}
