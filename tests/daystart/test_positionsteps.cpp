/*
 * Runs the day-start steps that fill the opening positions of MCX, NCDEX and TAVRO against a test
 * database and compares the rows they leave with expected text. The base fixture seeds a contract
 * master, writes import files and calls a step through run(), which keeps the count the step
 * reports in a shared field. A derived fixture adds back-office trades and prices for the steps
 * that copy positions instead of reading a file. Steps within a test work on the same tables one
 * after another, so order matters: an import replaces its exchange's opening rows unless told to
 * append. Failure tests take a snapshot of the tables first and expect it unchanged; the last test
 * calls the option revaluation directly.
 */
#include "daystart/positionsteps.h"
#include "foundation/con3.h"
#include "foundation/functions.h"
#include "tests/daystart/depositfixture.h"
#include "tests/positions/positionrows.h"

#include <QLocale>

using namespace daystart;
using positions::PositionLayout;

namespace {

// The form without dashes, as in 05JAN2024. Contract names in the master end in it and the MCX
// exchange lines carry it. Its letter case matters, since a lower-case expiry leads to a contract
// the master does not have.
QString ddmonyyyy(const QDate& d)
{
    return positionFileDate(d);
}

// The form with dashes, as in 05-JAN-2024, for the NCDEX exchange, house and other layouts. A step
// that builds the contract name from such a date must still arrive at the name without dashes.
QString dashed(const QDate& d)
{
    return positionFileDate(d, true);
}

using Step = StepResult (*)(Con3&, const PositionStepDesk&, const PositionStepArgs&, const StepCounter&);

} // namespace

// The desk and its back office, the server's date as the working date, and
// contracts expiring in 40 days on every exchange.
class PositionStepsTest : public DepositTest {
protected:
    void SetUp() override
    {
        DepositTest::SetUp();
        // A failed ASSERT leaves only the function it stands in, so the base SetUp can fail and
        // still return here. Without this check the lines below would go on with a connection that
        // may not be usable.
        if (HasFatalFailure())
            return;
        // Taken from the database server rather than the local clock, because the steps stamp this
        // date on their rows and the tests compare against it. It needs the open connection, and
        // the expiry and contract names below are built from it in turn.
        today = GetServerDate(con);
        expiry = today.addDays(40);
        gold = "FUTCOMGOLD" + ddmonyyyy(expiry);
        soy = "FUTCOMSOYBEAN" + ddmonyyyy(expiry);
        crude = "FUTCOMCRUDE" + ddmonyyyy(expiry);
        // Gold has 10 units to the lot, so a forgotten or doubled conversion from lots to units
        // changes the quantity. The multipliers 2, 3 and 5 differ from each other and from the 7
        // that addRow() writes, so a row shows which contract its multiplier came from.
        addContract("MCX", gold, 10, 2);
        addContract("NCDEX", soy, 1, 3);
        addContract("TAVRO", crude, 1, 5);
    }
    // Uses the expiry member, which must be set before the call.
    void addContract(const QString& exchange, const QString& name, double lot, double multiplier)
    {
        con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, MKTLOT, COMULTIPLIER, EXPIRYDATE) VALUES (?, ?, ?, ?, ?)",
                 {name, exchange, lot, multiplier, expiry});
    }
    // An earlier row of the trade table: an opening position or a trade.
    void addRow(const QString& exchange, const QString& status, const QString& contract, double quantity)
    {
        // Client OLD, the 2020 date and multiplier 7 mark the row as one no step wrote. Status 13
        // makes it an opening position and 11 a trade, which the steps must leave alone.
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS, TRADE_DATE, SECURITYNAME, TRN_QTY, MULTIPLIER, "
                 "CLIENTCODE) VALUES (?, ?, ?, ?, ?, 7, 'OLD')",
                 {exchange, status, QDate(2020, 3, 2), contract, quantity});
    }
    // Every line gets a line end, the last one included. An empty string at the end of the list
    // therefore becomes an empty line of its own, and a list holding just an empty string gives a
    // file of one line end, not an empty file.
    QString file(const QString& name, const QStringList& lines)
    {
        return writeFile(name, (lines.join('\n') + '\n').toLatin1());
    }
    // BOFFICE is the link to the back office that one test removes, and N77 is the member id
    // expected in the rows of the NCDEX exchange layout. The values are given by position, so
    // their order must follow the struct.
    PositionStepDesk stepDesk() { return {"BOFFICE", "SYSADM", today, "N77", {}}; }
    // Leaves FromBO at its default, so the step reads the file. With appendOnly "N" the exchange's
    // earlier opening rows are replaced, with "Y" they are kept.
    PositionStepArgs fileArgs(const QString& path, PositionLayout layout, const QString& appendOnly = "N")
    {
        PositionStepArgs a;
        a.FileName = path;
        a.Layout = layout;
        a.AppendOnly = appendOnly;
        return a;
    }
    StepResult run(Step step, const PositionStepArgs& args)
    {
        // The callback stores the reported count in the fixture, so that a test can compare it
        // with the count in the result.
        return step(con, stepDesk(), args, [this](qint64 n) { counted = n; });
    }
    QStringList rows(const QString& exchange = {})
    {
        // The columns come back joined by a bar, with a dash for a field without a value, such as
        // the multiplier of a contract the master lacks. Expected lists are written in sorted
        // order, not in the order of insertion. Without an exchange the rows of all exchanges are
        // returned.
        return positionRows(con,
                            "CLIENTCODE, SECURITYNAME, INSTRUMENT_TYPE, STRIKEPRICE, OPTIONTYPE, BUYSELLIND, TRN_QTY, "
                            "TRADEPRICE, MULTIPLIER, TMID, TRADE_DATE, TRADESTATUS",
                            exchange);
    }
    // Everything a position step may touch.
    QStringList tables()
    {
        return rows() + positionRows(con, "PDATE, CLIENTCD, EXCHANGE, BFLONGQTY", {}, "POSITION");
    }
    QString iso(const QDate& d) const { return d.toString(Qt::ISODate); }

    QDate today, expiry;
    QString gold, soy, crude;
    // No step can count -1 rows, so this value means that none was reported.
    qint64 counted = -1;
};

INSTANTIATE_DB_TEST(PositionStepsTest);

// Each layout as the day start reads it, against what the import screen does:
// the server's date, the step's own exchange, no file date, no contract
// look-up but where lots become units, empty strikes kept where the step says.
TEST_P(PositionStepsTest, EachLayoutReadsAsTheDayStartReadsIt)
{
    const QString exp = ddmonyyyy(expiry), dash = dashed(expiry), day = iso(today);
    // A row from another day, to show that staging clears the exchange's earlier rows whatever
    // their date.
    con.exec("INSERT INTO POSITION (PDATE, EXCHANGE, CLIENTCD) VALUES (?, 'NCDEX', 'STALE')", {QDate(2020, 1, 1)});
    // In the first case 2.5 lots become 2 and 3.5 become 4, a half going to the even number; times
    // 10 units that is 20 bought and -40 sold. The third line has 0 on both sides and yields no
    // row. In the MCX case of the other layout 5.5 against 2 leaves 4 lots, or 40 units. The NCDEX
    // exchange case adds two equal lines of C001 up to 20 and drops C002, whose quantity is 0.
    struct Case {
        const char* what;
        Step step;
        PositionLayout layout;
        QString exchange;
        QStringList lines;
        QStringList expected;
        qint64 count;
    } cases[] = {
        {"MCX exchange: no file date, whole lots into units, empty strike and the file's case kept",
         ImportMcxPositions, PositionLayout::Exchange, "MCX",
         {mcxPositionLine({{0, "01JAN2000"}, {7, exp}, {18, "2.5"}}),
          mcxPositionLine({{7, exp}, {18, "0"}, {20, "3.5"}}), mcxPositionLine({{7, exp}, {18, "0"}, {20, "0"}})},
         {"C001|" + gold + "|FUTCOM|-|FF|1|20|62000.5|2|M1001|" + day + "|13",
          "C001|" + gold + "|FUTCOM|-|FF|2|-40|62000.5|2|M1001|" + day + "|13"},
         2},
        {"MCX house: no contract look-up, units as read, strike by its leading number", ImportMcxPositions,
         PositionLayout::Dovrel, "MCX",
         {dovrelPositionLine({{3, dash}, {4, gold}, {5, "75"}, {7, ""}}),
          dovrelPositionLine({{0, "C002"}, {3, dash}, {4, "FUTCOMNOSUCH"}, {5, "0"}, {7, "12x"}})},
         {"C001|" + gold + "|FUTCOM|0|-|1|75|62000.5|2|-|" + day + "|13",
          "C002|FUTCOMNOSUCH|FUTCOM|12|-|2|0|62000.5|-|-|" + day + "|13"},
         2},
        {"MCX other: only MCX lines, whole lots into units", ImportMcxPositions, PositionLayout::Marvik, "MCX",
         {marvikHeading(), marvikPositionLine({{4, dash}, {7, "5.5"}, {9, "2"}}),
          marvikPositionLine({{0, "NCDEX"}, {3, "SOYBEAN"}, {4, dash}}), marvikPositionLine({{0, " MCX"}, {4, dash}})},
         {"C001|" + gold + "|FUTCOM|0|FF|1|40|100.5|2|-|" + day + "|13"},
         1},
        {"NCDEX exchange: staged under the server's date, netted, the member id, any day's staging replaced",
         ImportNcdexPositions, PositionLayout::Exchange, "NCDEX",
         {ncdexPositionLine({{0, "01JAN2000"}, {10, dash}}), ncdexPositionLine({{10, dash}}),
          ncdexPositionLine({{7, "C002"}, {10, dash}, {14, "0"}})},
         {"C001|" + soy + "|FUTCOM|-|-|-|20|4500.25|3|N77|" + day + "|13"},
         3},
        {"NCDEX house: an empty strike stays empty, fractions kept, no look-up", ImportNcdexPositions,
         PositionLayout::Dovrel, "NCDEX",
         {dovrelPositionLine({{3, dash}, {4, soy}, {5, "2.5"}, {7, ""}, {8, "FF"}}),
          dovrelPositionLine({{0, "C002"}, {3, dash}, {4, "FUTCOMNOSUCH"}, {5, "-1"}, {7, "40"}, {8, "FF"}})},
         {"C001|" + soy + "|FUTCOM|-|FF|1|2.5|62000.5|3|-|" + day + "|13",
          "C002|FUTCOMNOSUCH|FUTCOM|40|FF|2|-1|62000.5|-|-|" + day + "|13"},
         2},
        {"NCDEX other: only NCDEX lines, fractions kept", ImportNcdexPositions, PositionLayout::Marvik, "NCDEX",
         {marvikHeading(), marvikPositionLine({{4, dash}}),
          marvikPositionLine({{0, "NCDEX"}, {3, "SOYBEAN"}, {4, dash}, {7, "2.5"}, {9, "0"}, {8, "10"}, {10, "12"}})},
         {"C001|" + soy + "|FUTCOM|0|FF|1|2.5|2|3|-|" + day + "|13"},
         1},
        {"TAVRO: every row a future", ImportTavroPositions, PositionLayout::Dovrel, "TAVRO",
         {dovrelPositionLine({{1, "OPTFUT"}, {3, dash}, {4, crude}, {5, "-4"}, {7, "500"}, {8, "CE"}})},
         {"C001|" + crude + "|FUTCOM|0|FF|2|-4|62000.5|5|-|" + day + "|13"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, or a step that reports nothing could pass on the count of the case
        // before.
        counted = -1;
        const StepResult r = run(c.step, fileArgs(file("pos.csv", c.lines), c.layout));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The count is not always the number of rows written: the NCDEX exchange layout counts the
        // 3 lines it staged, though they net to a single row.
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(counted, c.count);
        // Read for one exchange only, because the cases before left rows of the others. Rows left
        // by an earlier case of the same exchange are gone, since every case runs with appending
        // off.
        EXPECT_EQ(rows(c.exchange), c.expected);
    }
    // The NCDEX exchange file's lines stay staged; the house and other
    // layouts that ran after it removed them.
    EXPECT_EQ(positionRows(con, "PDATE", "NCDEX", "POSITION"), QStringList{});
    ASSERT_TRUE(run(ImportNcdexPositions, fileArgs(file("pos.csv", {ncdexPositionLine({{10, dash}})}),
                                                   PositionLayout::Exchange))
                    .ok);
    // The single row also shows that the one dated 2020 is gone and that staging goes under the
    // server's date.
    EXPECT_EQ(positionRows(con, "PDATE, CLIENTCD", "NCDEX", "POSITION"), QStringList{day + "|C001"});
}

TEST_P(PositionStepsTest, AppendOnlyKeepsTheExchangesRowsAndRefreshesTheirMultiplier)
{
    // One row for each rule: an opening position of the exchange, a trade of the same contract,
    // and an opening position of another exchange.
    addRow("MCX", "13", gold, 10);
    addRow("MCX", "11", gold, 1);
    addRow("NCDEX", "13", soy, 5);
    const QString path = file("pos.csv", {mcxPositionLine({{7, ddmonyyyy(expiry)}, {18, "1"}})});

    StepResult r = run(ImportMcxPositions, fileArgs(path, PositionLayout::Exchange, "Y"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString day = iso(today);
    // The kept row holds units already: its quantity stays, its multiplier follows the master.
    EXPECT_EQ(positionRows(con, "CLIENTCODE, TRADESTATUS, TRN_QTY, MULTIPLIER", "MCX"),
              QStringList({"C001|13|10|2", "OLD|11|1|7", "OLD|13|10|2"}));

    // The same file again, now replacing. The C001 row of the first run has to go as well, or C001
    // would be listed twice.
    r = run(ImportMcxPositions, fileArgs(path, PositionLayout::Exchange, "N"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Every MCX opening row of every date goes; trades and other exchanges stay.
    EXPECT_EQ(positionRows(con, "CLIENTCODE, TRADESTATUS, TRN_QTY, TRADE_DATE"),
              QStringList({"C001|13|10|" + day, "OLD|11|1|2020-03-02", "OLD|13|5|2020-03-02"}));
}

// Bad input: the step fails naming the file, the line and the field, and
// every table it touches stays as it was.
TEST_P(PositionStepsTest, ABadInputFailsTheStepAndChangesNothing)
{
    // Each exchange starts with a row its step would delete on success, and so does the staging
    // table, so a deletion that is not undone shows up in the comparison.
    addRow("MCX", "13", gold, 10);
    addRow("NCDEX", "13", soy, 5);
    addRow("TAVRO", "13", crude, 5);
    con.exec("INSERT INTO POSITION (PDATE, EXCHANGE, CLIENTCD) VALUES (?, 'NCDEX', 'STAGED')", {QDate(2020, 1, 1)});
    const QString exp = ddmonyyyy(expiry), dash = dashed(expiry);
    const QString good = mcxPositionLine({{7, exp}});
    struct Case {
        const char* what;
        Step step;
        PositionLayout layout;
        QStringList lines; // empty: no file at all
        QStringList errors;
    } cases[] = {
        {"missing file", ImportMcxPositions, PositionLayout::Exchange, {}, {"Missing", "bad.csv"}},
        {"empty file", ImportMcxPositions, PositionLayout::Exchange, {""}, {"bad.csv"}},
        {"short line", ImportMcxPositions, PositionLayout::Exchange, {good, "05JAN2024,M1"}, {"Line 2", "bad.csv"}},
        {"trailing empty line", ImportMcxPositions, PositionLayout::Exchange, {good, ""}, {"Line 2", "bad.csv"}},
        {"expiry no date", ImportMcxPositions, PositionLayout::Exchange, {good, mcxPositionLine({{7, "31FOO2024"}})},
         {"Line 2", "expiry date", "31FOO2024"}},
        {"price no number", ImportMcxPositions, PositionLayout::Exchange, {mcxPositionLine({{7, exp}, {28, "abc"}})},
         {"Line 1", "price", "abc"}},
        {"lots of a contract the master lacks", ImportMcxPositions, PositionLayout::Exchange,
         {good, mcxPositionLine({{6, "SILVER"}, {7, exp}})}, {"FUTCOMSILVER" + exp, "line 2", "bad.csv"}},
        {"the file's case names another contract", ImportMcxPositions, PositionLayout::Exchange,
         {mcxPositionLine({{7, exp.toLower()}})}, {"FUTCOMGOLD" + exp.toLower()}},
        {"other layout's lots of a missing contract", ImportMcxPositions, PositionLayout::Marvik,
         {marvikHeading(), marvikPositionLine({{3, "TIN"}, {4, dash}})}, {"FUTCOMTIN", "line 2"}},
        {"NCDEX short line", ImportNcdexPositions, PositionLayout::Exchange,
         {ncdexPositionLine({{10, dash}}), "05JAN2024,F"}, {"Line 2", "bad.csv"}},
        {"NCDEX house strike no number", ImportNcdexPositions, PositionLayout::Dovrel,
         {dovrelPositionLine({{3, dash}, {4, soy}, {7, "12x"}})}, {"Line 1", "strike price", "12x"}},
        {"TAVRO expiry no date", ImportTavroPositions, PositionLayout::Dovrel,
         {dovrelPositionLine({{3, "30-FEB-2024"}, {4, crude}})}, {"Line 1", "expiry date"}},
    };
    const QStringList before = tables();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.lines.isEmpty() ? tempPath("bad.csv") : file("bad.csv", c.lines);
        // The missing-file case removes what the case before left under this name. The empty-file
        // case is written again with no bytes, since file() has already put a line end in it.
        if (c.lines.isEmpty())
            QFile::remove(path);
        else if (c.lines == QStringList{""})
            writeFile("bad.csv", {});
        const StepResult r = run(c.step, fileArgs(path, c.layout));
        EXPECT_FALSE(r.ok);
        for (const QString& part : c.errors)
            EXPECT_TRUE(r.error.contains(part)) << r.error.toStdString();
        EXPECT_EQ(tables(), before);
    }
    // The TAVRO row has no input check: an empty path fails its step.
    const StepResult r = run(ImportTavroPositions, fileArgs({}, PositionLayout::Dovrel));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(tables(), before);
}

// Adds the back-office side for steps run with FromBO. The tests of the base fixture are not
// repeated for this one, as they are registered under the base's name.
class BackOfficePositionsTest : public PositionStepsTest {
protected:
    void SetUp() override
    {
        PositionStepsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The copy needs exactly one company row for each exchange and fails on two, so whatever
        // rows are there go first. OWN is then the firm's own code, whose trades are not copied.
        backOffice.exec("DELETE FROM PARA");
        backOffice.exec("INSERT INTO PARA (EXCHANGE, COMCMID) VALUES ('MCX', 'OWN'), ('NCDEX', 'OWN')");
    }
    // Without the optional arguments this is a trade that qualifies: status 11, made three days
    // ago, not yet expired. A test changes just the argument whose rule it checks. The first six
    // characters of the contract give the instrument type, FUTCOM or OPTFUT.
    void boTrade(const QString& exchange, const QString& client, const QString& contract, double quantity,
                 const QVariant& strike = {}, const QVariant& option = {}, const QString& status = "11",
                 QDate tradeDate = {}, QDate expiryDate = {})
    {
        backOffice.exec("INSERT INTO COTRNMAST (EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, SECURITYNAME, "
                        "STRIKEPRICE, OPTIONTYPE, TRN_QTY, TRADESTATUS, TRADE_DATE, EXPIRYDATE) "
                        "VALUES (?, ?, ?, 'GOLD', ?, ?, ?, ?, ?, ?, ?)",
                        {exchange, client, contract.left(6), contract,
                         strike.isValid() ? strike : QVariant(QMetaType::fromType<double>()),
                         option.isValid() ? option : QVariant(QMetaType::fromType<QString>()), quantity, status,
                         tradeDate.isValid() ? tradeDate : today.addDays(-3),
                         expiryDate.isValid() ? expiryDate : expiry});
    }
    void boPrice(const QString& exchange, const QString& contract, double close, const QDate& date,
                 const QVariant& strike = {}, const QVariant& option = {})
    {
        backOffice.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                        "VALUES (?, ?, ?, ?, ?, ?)",
                        {date, exchange, contract, strike.isValid() ? strike : QVariant(QMetaType::fromType<double>()),
                         option.isValid() ? option : QVariant(QMetaType::fromType<QString>()), close});
    }
    PositionStepArgs boArgs(const QString& ignoreCodes = {})
    {
        PositionStepArgs a;
        a.FromBO = true;
        a.IgnoreCodes = ignoreCodes;
        // Names no real file, so a step that tried to open it would fail.
        a.FileName = "never read";
        return a;
    }
};

INSTANTIATE_DB_TEST(BackOfficePositionsTest);

TEST_P(BackOfficePositionsTest, CopiesTheNetOpenPositionsOfTheClientsItMay)
{
    const QString opt = "OPTFUTGOLD" + ddmonyyyy(expiry);
    // All clients but C get a settings row, so that each of the others is left out for its own
    // reason and not for a missing row.
    for (const char* client : {"A", "B", "D", "E", "F", "G", "H", "I1", "I2", "OWN"})
        boFixes(client, "MCX", {}, {});
    boFixes("A", "MCX", {}, {}); // a repeated settings row repeats no trade
    // These two trades differ in how they say "no option", NULL against 0 and FF, yet must net to
    // one position of 5 + 3 = 8, written with strike 0 and type FF.
    boTrade("MCX", "A", gold, 5);
    boTrade("MCX", "A", gold, 3, 0, "FF");
    boTrade("MCX", "A", opt, 2, 500, "CE");
    boTrade("MCX", "B", gold, -4);
    boTrade("MCX", "C", gold, 1);                                  // no settings row for MCX
    boTrade("MCX", "D", gold, 1, {}, {}, "11", today.addDays(1));  // after the working date
    boTrade("MCX", "E", gold, 1, {}, {}, "11", {}, today.addDays(-1)); // expired
    boTrade("MCX", "F", gold, 1, {}, {}, "BF");
    boTrade("MCX", "G", gold, 2);
    boTrade("MCX", "G", gold, -2);                                 // nets to 0
    boTrade("MCX", "H", "FUTCOMTIN" + ddmonyyyy(expiry), 1);      // no price: copied at 0
    boTrade("MCX", "I1", gold, 1);
    boTrade("MCX", "I2", gold, 1);
    boTrade("MCX", "OWN", gold, 9);                                // the firm's own code
    boTrade("NCDEX", "A", soy, 1);
    // The latest price wins, 100 and not 90. For the option below the strike decides as well: 500
    // takes 7, not the 8 of strike 600.
    boPrice("MCX", gold, 90, today.addDays(-2));
    boPrice("MCX", gold, 100, today.addDays(-1));
    boPrice("MCX", gold, 100, today.addDays(-1)); // a repeated price row repeats no trade
    boPrice("MCX", opt, 7, today.addDays(-1), 500, "CE");
    boPrice("MCX", opt, 8, today.addDays(-1), 600, "CE");
    addRow("MCX", "13", gold, 10);

    // Four positions remain: two of A, the sale of B and the unpriced one of H. The opening row
    // added just before is replaced.
    StepResult r = run(ImportMcxPositions, boArgs("I1,I2"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QString day = iso(today);
    EXPECT_EQ(rows("MCX"), QStringList({"A|" + gold + "|FUTCOM|0|FF|1|8|100|2|-|" + day + "|13",
                                        "A|" + opt + "|OPTFUT|500|CE|1|2|7|-|-|" + day + "|13",
                                        "B|" + gold + "|FUTCOM|0|FF|2|-4|100|2|-|" + day + "|13",
                                        "H|FUTCOMTIN" + ddmonyyyy(expiry) + "|FUTCOM|0|FF|1|1|0|-|-|" + day + "|13"}));
    EXPECT_EQ(r.count, 4);
    EXPECT_EQ(counted, 4);

    // A blank after the comma is part of the next code: I2 is copied.
    r = run(ImportMcxPositions, boArgs("I1, I2"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The four from before and the one of I2.
    EXPECT_EQ(r.count, 5);

    // NCDEX needs its own settings row; its price meets the contract alone.
    boFixes("A", "NCDEX", {}, {});
    boPrice("NCDEX", soy, 4400, today.addDays(-1), 0, "XX");
    r = run(ImportNcdexPositions, boArgs());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(rows("NCDEX"), QStringList{"A|" + soy + "|FUTCOM|0|FF|1|1|4400|3|-|" + day + "|13"});
}

TEST_P(BackOfficePositionsTest, ACopyThatCannotRunChangesNothing)
{
    boFixes("A", "MCX", {}, {});
    boTrade("MCX", "A", gold, 5);
    addRow("MCX", "13", gold, 10);
    con.exec("INSERT INTO POSITION (PDATE, EXCHANGE, CLIENTCD) VALUES (?, 'NCDEX', 'STAGED')", {QDate(2020, 1, 1)});
    const QStringList before = tables();

    // No price of the exchange: said before anything is deleted.
    StepResult r = run(ImportMcxPositions, boArgs());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.critical);
    EXPECT_EQ(r.error, "Closing Rates not Found");
    r = run(ImportNcdexPositions, boArgs());
    EXPECT_EQ(r.error, "Closing Rates not Found");
    EXPECT_EQ(tables(), before);

    // With a price in place the copy gets past the check above, so the cases below reach their own
    // errors.
    boPrice("MCX", gold, 100, today.addDays(-1));
    // The changes add up, as no case undoes the one before. The second still has the row without a
    // code and must report the 2 rows; the third still has both rows and must report the link.
    // Another order of cases would need other expectations.
    struct Case {
        const char* what;
        std::function<void()> set;
        QString error;
    } cases[] = {
        {"no clearing-member code", [&] { backOffice.exec("UPDATE PARA SET COMCMID = NULL WHERE EXCHANGE = 'MCX'"); },
         "COMCMID"},
        {"two company rows", [&] { backOffice.exec("INSERT INTO PARA (EXCHANGE, COMCMID) VALUES ('MCX', 'X')"); },
         "2 rows"},
        {"no link", [&] { writeLink("BOFFICE", {}); }, "BOFFICE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set();
        r = run(ImportMcxPositions, boArgs());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(c.error)) << r.error.toStdString();
        EXPECT_EQ(tables(), before);
    }
}

TEST_P(PositionStepsTest, OptionRevaluationTakesThePreviousDaysPriceOrKeepsItsOwn)
{
    const QDate previous = today.addDays(-1);
    // Both prices start at 1, so a row that was not revalued is easy to tell.
    auto option = [&](const QString& exchange, const QString& status, const QString& name, double strike,
                      const QString& type) {
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS, INSTRUMENT_TYPE, SECURITYNAME, STRIKEPRICE, "
                 "OPTIONTYPE, TRADEPRICE, NETPRICE, CLIENTCODE) VALUES (?, ?, ?, ?, ?, ?, 1, 1, 'A')",
                 {exchange, status, name.left(6), name, strike, type});
    };
    auto price = [&](const QString& exchange, const QString& name, double strike, const QString& type, double close,
                     const QDate& date) {
        con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {date, exchange, name, strike, type, close});
    };
    option("MCX", "13", "OPTFUTGOLD", 500, "CE");
    option("NCDEX", "13", "OPTFUTSOY", 40, "PE");
    option("MCX", "13", "OPTFUTTIN", 10, "CE");   // no price that day: keeps its own
    option("MCX", "11", "OPTFUTGOLD", 500, "CE"); // a trade: not an opening position
    option("MCX", "13", "FUTCOMGOLD", 0, "FF");   // a future
    // Each price tests one condition. Strike 500 takes 12.5 and not the 99 of strike 600; the 77
    // is a day too old and is not used in place of a missing price; the 88 matches the future
    // exactly, so only its instrument type keeps it from being revalued.
    price("MCX", "OPTFUTGOLD", 500, "CE", 12.5, previous);
    price("MCX", "OPTFUTGOLD", 600, "CE", 99, previous);
    price("NCDEX", "OPTFUTSOY", 40, "PE", 3.25, previous);
    price("MCX", "OPTFUTTIN", 10, "CE", 77, previous.addDays(-1));
    price("MCX", "FUTCOMGOLD", 0, "FF", 88, previous);

    // The result is the number of rows changed, here the MCX gold and the NCDEX soy option. Trade
    // price and net price are both set to the closing price.
    EXPECT_EQ(RevalueOpeningOptions(con, previous), 2);
    EXPECT_EQ(positionRows(con, "EXCHANGE, TRADESTATUS, SECURITYNAME, TRADEPRICE, NETPRICE"),
              QStringList({"MCX|11|OPTFUTGOLD|1|1", "MCX|13|FUTCOMGOLD|1|1", "MCX|13|OPTFUTGOLD|12.5|12.5",
                           "MCX|13|OPTFUTTIN|1|1", "NCDEX|13|OPTFUTSOY|3.25|3.25"}));
}
