#include "foundation/con3.h"
#include "foundation/context/desk.h"
#include "positions/positionimport.h"
#include "riskdesk/cycleworker.h"
#include "riskdesk/refreshcycle.h"
#include "tests/riskdesk/cyclefixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The window's part of a cycle, recorded: which step was under way when the
// timer stopped, a box showed or the display ran.
struct RecordingHost : RefreshHost {
    explicit RecordingHost(const Desk& d) : desk(d) {}
    const Desk& desk;
    bool savedOnly = false;
    CycleBoxes boxes;
    bool rateForm = false;           // the desk has a closing-rate entry form
    std::vector<QString> events;     // "timer 5", "rate form 6", "display 22", ...
    std::vector<CycleMessage> messages;
    std::function<void()> duringDisplay;
    std::function<void()> duringRateForm;
    std::vector<QThread*> threads;   // the thread each boxed call was answered on

    bool showSavedDataOnly() const override { return savedOnly; }
    CycleBoxes cycleBoxes() const override { return boxes; }
    void stopRefreshTimer() override { events.push_back("timer " + desk.StepNo); }
    void displayStoredData(const DisplayData&) override
    {
        events.push_back("display " + desk.StepNo);
        threads.push_back(QThread::currentThread());
        if (duringDisplay)
            duringDisplay();
    }
    void showCaptureResult(const CaptureResult& r) override { events.push_back("capture " + r.exchange); }
    void showCycleMessage(const CycleMessage& m) override
    {
        events.push_back("message " + desk.StepNo);
        threads.push_back(QThread::currentThread());
        messages.push_back(m);
    }
    bool showClosingRateEntry() override
    {
        events.push_back("rate form " + desk.StepNo);
        threads.push_back(QThread::currentThread());
        if (duringRateForm)
            duringRateForm();
        return rateForm;
    }
    void clearMarginStatusBox() override { events.push_back("broadcast read " + desk.StepNo); }
    void showMarginStatus(const QString& text) override { events.push_back("status " + text); }
    void showBroadcastTimes() override { events.push_back("broadcast times " + desk.StepNo); }
    int displays() const { return int(std::count_if(events.begin(), events.end(),
                                                     [](const QString& e) { return e.startsWith("display"); })); }
};

} // namespace

class RefreshCycleTest : public CycleTest {
protected:
    void SetUp() override
    {
        CycleTest::SetUp();
        desk.WorkDate = "05-01-2024";
        desk.settings.McxEnabled = "N";
        desk.settings.NcdexEnabled = "N";
        desk.settings.TavroEnabled = "N";
        desk.settings.McxOtherFormat = "N";
        desk.settings.McxPriceMode = "I"; // no rate workbook to read
        desk.settings.CtclIdFlag = "N";
        desk.settings.ProCode = "PRO";
        desk.RealtimeFinancial = "N";
    }

    // A small captured MCX day: contracts, clients and a trade file.
    tradegen::McxDay smallDay()
    {
        tradegen::McxDay d;
        d.tradeDate = day();
        d.clients = 20;
        d.contracts = 5;
        d.userIds = 4;
        tradegen::insertMcxContracts(con, d);
        tradegen::insertClients(con, d);
        desk.settings.McxEnabled = "Y";
        desk.settings.McxTradeFile = tempPath("mcx.txt");
        desk.settings.McxMemberId = d.memberId;
        tradegen::writeMcxLines(desk.settings.McxTradeFile, d, 0, 200);
        return d;
    }

    void priceEveryContract(const tradegen::McxDay& d, double price = 1000)
    {
        for (const tradegen::Contract& c : tradegen::contracts(d))
            addPrice("MCX", c.name(), c.expiry, price);
    }

    RefreshCycle::Outcome run(RecordingHost& host)
    {
        RefreshCycle cycle(con, desk);
        cycle.setLoaderFolder(tempPath("loader"));
        return cycle.run(host);
    }

    // One cycle on a worker of its own, over a connection of its own; this
    // thread stands for the window's and handles its events meanwhile.
    CycleEnd runOnWorker(RecordingHost& host, const std::function<void(CycleWorker&)>& meanwhile = {})
    {
        CycleWorker worker(desk);
        worker.setLoaderFolder(tempPath("loader"));
        std::optional<CycleEnd> end;
        QObject::connect(&worker, &CycleWorker::ended, [&end](const CycleEnd& e) { end = e; });
        EXPECT_TRUE(worker.start(settings(), host));
        EXPECT_FALSE(worker.start(settings(), host)); // one at a time
        if (meanwhile)
            meanwhile(worker);
        QElapsedTimer clock;
        clock.start();
        while (!end && clock.elapsed() < 120000)
            QTest::qWait(5);
        return end.value_or(CycleEnd{CycleEnd::Kind::Failed, QString(), QStringLiteral("no end")});
    }

    // Every row of the tables a cycle rebuilds.
    QStringList rebuiltTables()
    {
        QStringList out;
        for (const char* table : {"NETPOS", "SYMBOLMARGIN", "LIVEMARGIN", "CLIENT_SUMM", "CODAILYPRICE", "PARTYMST"})
            out << QLatin1String(table) + QLatin1Char(':') + rowsOf(QLatin1String(table)).join(QLatin1Char('\n'));
        return out;
    }

    Desk desk;
};
INSTANTIATE_DB_TEST(RefreshCycleTest);

TEST_P(RefreshCycleTest, ACycleOverCapturedTradesFillsTheTables)
{
    const tradegen::McxDay d = smallDay();
    priceEveryContract(d);
    RecordingHost host(desk);
    host.boxes.activeClientsOnly = false;
    run(host);
    EXPECT_EQ(count("COTRNMAST"), 200);
    EXPECT_TRUE(host.messages.empty());
    // One position per client and contract, holding every unit traded.
    EXPECT_EQ(count("NETPOS"),
              con.scalar("SELECT COUNT(*) FROM (SELECT DISTINCT CLIENTCODE, SECURITYNAME FROM COTRNMAST) x").toLongLong());
    EXPECT_EQ(con.scalar("SELECT SUM(NET_QTY) FROM NETPOS").toDouble(),
              con.scalar("SELECT SUM(TRN_QTY) FROM COTRNMAST").toDouble());
    EXPECT_NEAR(con.scalar("SELECT SUM(MTM) FROM NETPOS").toDouble(),
                con.scalar("SELECT SUM(TRN_QTY * MULTIPLIER * (1000 - TRADEPRICE)) FROM COTRNMAST").toDouble(),
                0.01 * 200);
    // The member's own trades came under a client code of their own.
    EXPECT_EQ(count("PARTYMST", "PAR_CODE = ?", {d.memberId}), 1);
    EXPECT_NEAR(con.scalar("SELECT SUM(MCX_MTM) FROM CLIENT_SUMM").toDouble(),
                con.scalar("SELECT SUM(MTM) FROM NETPOS").toDouble(), 0.01);
    EXPECT_EQ(count("LIVEMARGIN"), count("CLIENT_SUMM"));
    EXPECT_EQ(host.events, (std::vector<QString>{"capture MCX", "timer 5", "display 22"}));
}

// On the worker, over a connection of its own, the cycle builds what it builds
// on the caller's thread; what it asks of the window (its boxes, the
// closing-rate form, the display) is answered on the window's thread, in the
// cycle's order and under its step, while the cycle waits.
TEST_P(RefreshCycleTest, OnTheWorkerTheSameTablesAndTheWindowAnswers)
{
    const tradegen::McxDay d = smallDay();
    RecordingHost here(desk);
    here.boxes.activeClientsOnly = false;
    run(here);
    const QStringList built = rebuiltTables();
    ASSERT_GT(count("NETPOS"), 0);
    con.exec("DELETE FROM NETPOS");
    con.exec("DELETE FROM SYMBOLMARGIN");
    con.exec("DELETE FROM LIVEMARGIN");
    con.exec("DELETE FROM CLIENT_SUMM");

    RecordingHost there(desk);
    there.boxes.activeClientsOnly = false;
    qint64 positionsDuringForm = -1;
    there.duringRateForm = [&] {
        QTest::qWait(200); // the cycle goes on only once the form is closed
        positionsDuringForm = count("NETPOS");
    };
    const CycleEnd end = runOnWorker(there);
    EXPECT_EQ(end.kind, CycleEnd::Kind::Ran) << end.error.toStdString();
    EXPECT_EQ(end.stepNo, "22");
    EXPECT_EQ(rebuiltTables(), built);
    EXPECT_EQ(there.events, here.events);
    EXPECT_EQ(there.events, (std::vector<QString>{"capture MCX", "timer 5", "rate form 6", "message 6", "display 22"}));
    EXPECT_EQ(positionsDuringForm, 0);
    ASSERT_EQ(there.threads.size(), 3u);
    for (QThread* thread : there.threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

// A stop asked for while a step runs ends the cycle after that step: nothing
// after it is built, nothing more is asked of the window.
TEST_P(RefreshCycleTest, AStoppedCycleEndsAfterItsStep)
{
    addContract("MCX", "FUTCOM", "GOLD", feb(), 1);
    addTrade({.client = "NEW1", .qty = 5, .price = 100});
    addPrice("MCX", contract("FUTCOM", "GOLD", feb()), feb(), 110);
    RecordingHost host(desk);
    // Another desk adding clients: the cycle's step 5 waits for it.
    con.begin();
    con.lockExclusive(QStringLiteral("PARTYMST new clients"));
    const CycleEnd end = runOnWorker(host, [this](CycleWorker& worker) {
        QTest::qWait(300);
        EXPECT_TRUE(worker.isRunning());
        worker.requestStop();
        con.rollback();
    });
    EXPECT_EQ(end.kind, CycleEnd::Kind::Stopped);
    // The step under way ended whole (on a slow machine the stop may come
    // before it began); nothing after it ran or was asked of the window.
    EXPECT_LE(end.stepNo.toInt(), 5);
    EXPECT_EQ(count("PARTYMST", "PAR_CODE = 'NEW1'"), end.stepNo == "5" ? 1 : 0);
    EXPECT_EQ(count("NETPOS"), 0);
    EXPECT_TRUE(host.events.empty());
}

// Price mode "I" with "Copy CNEW" ticked: the day's prices are those of the
// price table of the link cnew, named among the local settings' back-office
// connections like every link; here an embedded file beside the desk's,
// whatever the desk's engine.
TEST_P(RefreshCycleTest, CopyCnewTakesThePricesOverTheLink)
{
    const tradegen::McxDay d = smallDay();
    {
        Con3 cnew;
        ConnectionSettings s;
        s.sqlitePath = tempPath("cnew.db");
        cnew.open(s);
        cnew.exec("CREATE TABLE CODAILYPRICE (WDATE DATE, EXCHANGE VARCHAR(10), CONTNAME VARCHAR(30), "
                  "STRIKEPRICE NUMERIC(14,2), OPTIONTYPE VARCHAR(2), CLOSPRICE NUMERIC(14,4), EXPIRYDATE DATE, "
                  "UM VARCHAR(1), CODE NUMERIC(10))");
        for (const tradegen::Contract& c : tradegen::contracts(d))
            cnew.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, "
                      "EXPIRYDATE) VALUES (?, 'MCX', ?, 0, 'FF', 1000, ?)",
                      {day(), c.name(), c.expiry});
    }
    {
        QSettings ini(qEnvironmentVariable("KELVORA_SETTINGS"), QSettings::IniFormat);
        ini.setValue("links/CNEW/engine", "sqlite");
        ini.setValue("links/CNEW/file", tempPath("cnew.db"));
    }
    addPrice("MCX", "FUTCOMLEAD05FEB2024", feb(), 5); // replaced by the copy
    RecordingHost host(desk);
    host.boxes.copyCnew = true;
    host.boxes.activeClientsOnly = false;
    run(host);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.events, (std::vector<QString>{"capture MCX", "timer 5", "display 22"}));
    EXPECT_EQ(count("CODAILYPRICE"), d.contracts);
    EXPECT_EQ(count("CODAILYPRICE", "CONTNAME = 'FUTCOMLEAD05FEB2024'"), 0);
    EXPECT_NEAR(con.scalar("SELECT SUM(MTM) FROM NETPOS").toDouble(),
                con.scalar("SELECT SUM(TRN_QTY * MULTIPLIER * (1000 - TRADEPRICE)) FROM COTRNMAST").toDouble(),
                0.01 * 200);
}

TEST_P(RefreshCycleTest, MissingPricesAreReportedUntilTheRateFormIsThere)
{
    smallDay();
    RecordingHost host(desk);
    run(host);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Information");
    EXPECT_TRUE(host.messages[0].text.startsWith("No closing price of 05-01-2024 for these contracts:"));
    EXPECT_TRUE(host.messages[0].text.contains("MCX FUTCOM"));
    EXPECT_EQ(host.events, (std::vector<QString>{"capture MCX", "timer 5", "rate form 6", "message 6", "display 22"}));
    EXPECT_GT(count("NETPOS"), 0); // valued at 0, but built

    RecordingHost withForm(desk);
    withForm.rateForm = true;
    run(withForm);
    EXPECT_TRUE(withForm.messages.empty());
    EXPECT_EQ(withForm.events, (std::vector<QString>{"capture MCX", "timer 5", "rate form 6", "display 22"}));
}

TEST_P(RefreshCycleTest, ShowSavedDataOnlyReadsNothing)
{
    smallDay();
    addClient("OLD");
    con.exec("INSERT INTO NETPOS (CODE, EXCHANGE, SYMBOL, MTM) VALUES ('OLD', 'MCX', 'GOLD', 5)");
    con.exec("INSERT INTO CLIENT_SUMM (CODE, MCX_MTM) VALUES ('OLD', 5)");
    RecordingHost host(desk);
    host.savedOnly = true;
    desk.settings.BroadcastRates = "Y";
    EXPECT_EQ(run(host), RefreshCycle::Outcome::Ran);
    EXPECT_EQ(count("COTRNMAST"), 0);
    EXPECT_EQ(count("NETPOS"), 1);
    EXPECT_EQ(count("CLIENT_SUMM"), 1);
    EXPECT_EQ(count("PARTYMST"), 21);
    EXPECT_EQ(host.events, (std::vector<QString>{"display 22", "broadcast times 22"})); // the timer runs on
}

TEST_P(RefreshCycleTest, NeverRunsInsideItself)
{
    RefreshCycle cycle(con, desk);
    RecordingHost host(desk);
    RefreshCycle::Outcome nested = RefreshCycle::Outcome::Ran;
    host.duringDisplay = [&] {
        EXPECT_TRUE(cycle.isRunning());
        nested = cycle.run(host);
    };
    EXPECT_EQ(cycle.run(host), RefreshCycle::Outcome::Ran);
    EXPECT_EQ(nested, RefreshCycle::Outcome::AlreadyRunning);
    EXPECT_EQ(host.displays(), 1);
    EXPECT_FALSE(cycle.isRunning());
}

TEST_P(RefreshCycleTest, ErrorEndsTheRunWithItsStep)
{
    RefreshCycle cycle(con, desk);
    RecordingHost host(desk);
    host.duringDisplay = [] { throw DbError("no such table: CLIENT_SUMM"); };
    EXPECT_THROW(cycle.run(host), DbError);
    EXPECT_EQ(desk.StepNo, "22");
    EXPECT_FALSE(cycle.isRunning()); // the next run may start
    host.duringDisplay = {};
    EXPECT_EQ(cycle.run(host), RefreshCycle::Outcome::Ran);
}

// A rebuild that fails leaves the tables of the last complete cycle, whole.
TEST_P(RefreshCycleTest, AFailedRebuildKeepsTheLastCompleteTables)
{
    const tradegen::McxDay d = smallDay();
    priceEveryContract(d);
    RecordingHost host(desk);
    run(host);
    const qint64 positions = count("NETPOS");
    const qint64 summaries = count("CLIENT_SUMM");
    const qint64 liveMargins = count("LIVEMARGIN");
    ASSERT_GT(positions, 0);

    con.exec("ALTER TABLE DLYMGN RENAME TO DLYMGN_AWAY");
    EXPECT_THROW(run(host), DbError);
    EXPECT_EQ(desk.StepNo, "9");
    EXPECT_EQ(count("NETPOS"), positions);
    EXPECT_EQ(count("CLIENT_SUMM"), summaries);
    EXPECT_FALSE(con.inTransaction());

    con.exec("ALTER TABLE DLYMGN_AWAY RENAME TO DLYMGN");
    con.exec("ALTER TABLE PARTYTRN RENAME TO PARTYTRN_AWAY");
    EXPECT_THROW(run(host), DbError);
    EXPECT_EQ(desk.StepNo, "21");
    EXPECT_EQ(count("CLIENT_SUMM"), summaries);
    EXPECT_EQ(count("LIVEMARGIN"), liveMargins);
}

TEST_P(RefreshCycleTest, BoxesThatChooseSteps)
{
    addClient("A");
    addLedger("A", "MCX", 1000);
    addSymbolMargin("A", "GOLD", "MCX", 400, 0);
    RecordingHost host(desk);
    host.boxes.ignoreMarginCalculation = true;
    host.boxes.activeClientsOnly = false;
    // Branch codes asked for without a back-office link: a notice, and the
    // cycle goes on.
    host.boxes.includeBranchCode = true;
    run(host);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].title, "Information");
    EXPECT_TRUE(host.messages[0].text.contains("\"Include Branch Code\""));
    EXPECT_EQ(host.events.front(), "message 5");
    EXPECT_EQ(host.displays(), 1);
    // "Ignore Margin Calculation" keeps the margins of the last pass.
    EXPECT_EQ(count("SYMBOLMARGIN"), 1);
    EXPECT_EQ(num(row("CLIENT_SUMM", "CODE = 'A'"), "MCX_MARGIN"), 400);

    host.boxes.ignoreMarginCalculation = false;
    host.boxes.includeBranchCode = false;
    run(host);
    EXPECT_EQ(count("SYMBOLMARGIN"), 0);
    EXPECT_EQ(num(row("CLIENT_SUMM", "CODE = 'A'"), "MCX_MARGIN"), 0);
}

TEST_P(RefreshCycleTest, RollOverRunsUnderTheStepAfterTheRates)
{
    desk.settings.OldExpiry = "05-02-2024";
    desk.settings.NewExpiry = "31-02-2024";
    RecordingHost host(desk);
    EXPECT_THROW(run(host), DbError);
    EXPECT_EQ(desk.StepNo, "4");
    host.boxes.ignoreImports = true;
    EXPECT_THROW(run(host), DbError);
    EXPECT_EQ(desk.StepNo, "3");
}

// The rate step reads what the settings choose: here the broadcast tables of
// both exchanges, which a new database makes on first use.
TEST_P(RefreshCycleTest, RatesComeThroughTheRateStep)
{
    desk.settings.McxEnabled = "Y";
    desk.settings.McxTradeFile = tempPath("none.csv");
    tradegen::writeMcxLines(desk.settings.McxTradeFile, tradegen::McxDay{}, 0, 0);
    desk.settings.BroadcastRates = "Y";
    RecordingHost host(desk);
    run(host);
    EXPECT_EQ(host.events, (std::vector<QString>{"capture MCX", "broadcast read 3", "broadcast read 4", "timer 5",
                                                 "display 22", "broadcast times 22"}));
    EXPECT_TRUE(con.tableExists("SECUMCX"));
    EXPECT_TRUE(con.tableExists("SECUNCDX"));
}

// With real-time financial update on, the deposits are read from the back
// office each cycle; a link that fails shows the step's error box, then
// "Error during Financial Update", and the cycle goes on.
TEST_P(RefreshCycleTest, AFailedDepositRefreshIsReportedAndTheCycleGoesOn)
{
    desk.settings.ComLink = "NOLINK";
    desk.RealtimeFinancial = "Y";
    desk.LinkSchema = "SYSADM";
    desk.SchemaOwner = "SYSADM";
    addClient("A");
    addLedger("A", "MCX", 5000);
    RecordingHost host(desk);
    host.boxes.activeClientsOnly = false;
    run(host);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].title, "Error");
    EXPECT_EQ(host.messages[1].title, "Error");
    EXPECT_EQ(host.messages[1].icon, CycleMessage::Icon::Critical);
    EXPECT_EQ(host.messages[1].text, "Error during Financial Update");
    EXPECT_EQ(host.events.front(), "status Financial Update...");
    EXPECT_EQ(host.displays(), 1);
    EXPECT_EQ(num(row("CLIENT_SUMM", "CODE = 'A'"), "MCX_DEPOSIT"), 5000); // the deposits kept
}

// Opening positions as the position import writes them are the brought-forward
// part of the next cycle's positions: every layout that stores them, each
// position valued at its own price and its contract's multiplier.
TEST_P(RefreshCycleTest, ImportedOpeningPositionsAreBroughtForward)
{
    using positions::PositionLayout;
    addClient("C1");
    addClient("C2");
    addContract("MCX", "FUTCOM", "GOLD", feb(), 10, 100);
    addContract("NCDEX", "FUTCOM", "SOYBEAN", feb(), 10, 1);
    addContract("TAVRO", "FUTCOM", "GOLD", feb(), 5, 2);
    addPrice("MCX", "FUTCOMGOLD05FEB2024", feb(), 62500);
    addPrice("NCDEX", "FUTCOMSOYBEAN05FEB2024", feb(), 4510);
    addPrice("TAVRO", "FUTCOMGOLD05FEB2024", feb(), 701);

    auto mcxLine = [](const char* client, const char* longLots, const char* shortLots, const char* price) {
        QStringList f(29, "0");
        f[0] = "04JAN2024";
        f[1] = "M1001";
        f[4] = client;
        f[5] = "FUTCOM";
        f[6] = "GOLD";
        f[7] = "05FEB2024";
        f[8] = f[9] = "";
        f[18] = longLots;
        f[20] = shortLots;
        f[28] = price;
        return f.join(',');
    };
    auto ncdexLine = [](const char* account, const char* client, int longField, const char* qty) {
        QStringList f(46, "0");
        f[0] = "04JAN2024";
        f[3] = "CM1";
        f[5] = "TM1";
        f[6] = account;
        f[7] = client;
        f[8] = "FUTCOM";
        f[9] = "SOYBEAN";
        f[10] = "05-FEB-2024";
        f[11] = f[12] = "";
        f[longField] = qty;
        f[37] = "4500.25";
        return f.join(',');
    };

    struct Case {
        const char* what;
        QString exchange;
        PositionLayout layout;
        QStringList lines;
        // EXCHANGE|CODE|SYMBOL|BFQTY|NET_QTY|NET_VALUE|PUR_VALUE|SALE_VALUE|MKTLOT|SAMEDAY_PL|MTM;
        // BFQTY and MKTLOT count contracts but for NCDEX
        QStringList expected;
    };
    const Case cases[] = {
        {"MCX exchange file, in lots",
         "MCX",
         PositionLayout::Exchange,
         {mcxLine("C1", "3", "0", "62000.5"), mcxLine("C2", "0", "2", "61000")},
         {"MCX|C1|GOLD|3|30|186001500|186001500|0|3|0|1498500", "MCX|C2|GOLD|-2|-20|-122000000|0|122000000|-2|0|-3000000"}},
        {"NCDEX exchange file, netted per client and contract",
         "NCDEX",
         PositionLayout::Exchange,
         {ncdexLine("C", "C1", 14, "10"), ncdexLine("P", "C1", 16, "4"), ncdexLine("C", "C2", 20, "3")},
         {"NCDEX|C1|SOYBEAN|6|6|27001.5|27001.5|0|6|0|58.5", "NCDEX|C2|SOYBEAN|-3|-3|-13500.75|0|13500.75|-3|0|-29.25"}},
        {"house file of the platform, in units",
         "TAVRO",
         PositionLayout::Dovrel,
         {"C1,FUTCOM,GOLD,05-FEB-2024,FUTCOMGOLD05FEB2024,-15,700.5,,"},
         {"TAVRO|C1|GOLD|-3|-15|-21015|0|21015|-3|0|-15"}},
        {"back-office file of both exchanges",
         "MCX",
         PositionLayout::Marvik,
         {"EXCHANGE,CLIENT,INSTRUMENT,SYMBOL,EXPIRY,A,B,BUYQTY,BUYRATE,SELLQTY,SELLRATE",
          "MCX,C1,FUTCOM,GOLD,05-FEB-2024,,,5,100.50,2,0", "NCDEX,C2,FUTCOM,SOYBEAN,05-FEB-2024,,,1,4500,7,0"},
         {"MCX|C1|GOLD|3|30|301500|301500|0|3|0|187198500", "NCDEX|C2|SOYBEAN|-6|-6|-27000|0|27000|-6|0|-60"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        con.exec("DELETE FROM COTRNMAST");
        QFile file(tempPath(QStringLiteral("positions%1.csv").arg(++n)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((c.lines.join('\n') + '\n').toLatin1());
        file.close();
        positions::PositionImportRequest r;
        r.exchange = c.exchange;
        r.layout = c.layout;
        r.fileDate = QDate(2024, 1, 4);
        r.positionDate = day();
        r.filePath = file.fileName();
        r.ncdexMemberId = "N1";
        const positions::PositionImportResult imported = positions::importPositions(con, r);
        ASSERT_EQ(imported.outcome, positions::PositionImportResult::Outcome::Imported)
            << imported.message.toStdString();

        RecordingHost host(desk);
        host.boxes.activeClientsOnly = false;
        EXPECT_EQ(run(host), RefreshCycle::Outcome::Ran);
        EXPECT_TRUE(host.messages.empty());
        QStringList netpos;
        QSqlQuery q = con.exec("SELECT EXCHANGE, CODE, SYMBOL, BFQTY, NET_QTY, NET_VALUE, PUR_VALUE, SALE_VALUE, MKTLOT, "
                               "SAMEDAY_PL, MTM FROM NETPOS ORDER BY EXCHANGE, CODE");
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < 11; ++i)
                values << (i < 3 ? q.value(i).toString() : QString::number(q.value(i).toDouble(), 'g', 15));
            netpos << values.join('|');
        }
        EXPECT_EQ(netpos, c.expected);
    }
}

// An import of 50,000 opening positions leaves the planner knowing the trade
// table as it now is, so that the next cycle is planned for its real size:
// it reads the trades a few times in all, not once per client.
TEST_P(RefreshCycleTest, ABigImportLeavesFreshStatisticsForTheNextCycle)
{
    constexpr int kClients = 1000;
    constexpr int kSymbols = 50;
    QStringList lines;
    for (int s = 0; s < kSymbols; ++s) {
        const QString symbol = QStringLiteral("SYM%1").arg(s, 2, 10, QLatin1Char('0'));
        const QString name = addContract("TAVRO", "FUTCOM", symbol, feb(), 5, 2);
        addPrice("TAVRO", name, feb(), 700 + s);
        for (int c = 0; c < kClients; ++c)
            lines << QStringLiteral("C%1,FUTCOM,%2,05-FEB-2024,%3,%4,700.5,,")
                         .arg(c, 4, 10, QLatin1Char('0'))
                         .arg(symbol, name)
                         .arg((c + s) % 7 * 5 - 15);
    }
    {
        Transaction tx(con);
        auto clients = con.bulkInsert("PARTYMST", {"PAR_CODE", "PAR_NAME"});
        for (int c = 0; c < kClients; ++c)
            clients->addRow({QStringLiteral("C%1").arg(c, 4, 10, QLatin1Char('0')), QStringLiteral("Client")});
        clients->finish();
        tx.commit();
    }
    // The statistics of a database that was nearly empty when last looked at.
    con.refreshStatistics({"PARTYMST", "COCONTRACTS", "CODAILYPRICE", "COTRNMAST", "NETPOS"});

    QFile file(tempPath("positions.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((lines.join('\n') + '\n').toLatin1());
    file.close();
    positions::PositionImportRequest r;
    r.exchange = "TAVRO";
    r.layout = positions::PositionLayout::Dovrel;
    r.fileDate = QDate(2024, 1, 4);
    r.positionDate = day();
    r.filePath = file.fileName();
    ASSERT_EQ(positions::importPositions(con, r).outcome, positions::PositionImportResult::Outcome::Imported);
    ASSERT_EQ(count("COTRNMAST"), kClients * kSymbols);
    const std::optional<qint64> planned = con.dialect().plannedRows(con, "COTRNMAST");
    ASSERT_TRUE(planned.has_value());
    EXPECT_GT(*planned, kClients * kSymbols / 2);

    // How many trades were read, as the server counts them: a plan that
    // loops over the trades per client reads them once per client.
    const auto tradesRead = [this] {
        if (isSqlite())
            return qint64(0);
        con.exec("SELECT pg_stat_force_next_flush()");
        con.exec("SELECT pg_stat_clear_snapshot()");
        return con.scalar("SELECT COALESCE(t.seq_tup_read, 0) + (SELECT COALESCE(SUM(i.idx_tup_read), 0) "
                          "FROM pg_stat_user_indexes i WHERE i.relid = t.relid) "
                          "FROM pg_stat_user_tables t WHERE t.relid = to_regclass('cotrnmast')")
            .toLongLong();
    };
    const qint64 readBefore = tradesRead();
    RecordingHost host(desk);
    host.boxes.activeClientsOnly = false;
    EXPECT_EQ(run(host), RefreshCycle::Outcome::Ran);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(count("NETPOS"), kClients * kSymbols);
    EXPECT_LE(tradesRead() - readBefore, 10 * kClients * kSymbols);
}
