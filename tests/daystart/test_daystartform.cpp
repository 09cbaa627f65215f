/*
 * Runs the day start screen from its process menu item on files written by the tests and a back
 * office filled by them, then checks row marks, message boxes and table contents. One fixture
 * covers the input checks, the select-all button and a run with one broken contract file. A second
 * fixture derives from it and adds good position files for three exchanges, which feed COTRNMAST
 * and, through BuildNetPositions, NETPOS. Desk settings have to be in place before a screen is
 * made, and ticks and paths before Command2 is clicked.
 */
#include "daystart/ui/daystart.h"
#include "daystart/ui/daystartscreens.h"
#include "foundation/con3.h"
#include "foundation/functions.h"
#include "riskdesk/netposition.h"
#include "tests/daystart/depositfixture.h"
#include "tests/positions/positionrows.h"
#include "tests/support/testdeskcontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>

class DayStartFormTest : public DepositTest {
protected:
    void SetUp() override
    {
        DepositTest::SetUp();
        if (HasFatalFailure())
            return;
        registerDayStartScreens(ctx);
        ctx.desk().WorkDate = "17-05-2024";
        // The same link and schema names that the step tests pass as their back office source;
        // rows told to read the back office depend on them.
        ctx.desk().settings.ComLink = "BOFFICE";
        ctx.desk().LinkSchema = "SYSADM";
        ctx.desk().SchemaOwner = "SYSADM";
    }
    std::unique_ptr<DayStart> screen()
    {
        std::unique_ptr<DayStart> s(
            dynamic_cast<DayStart*>(ctx.makeAt("DayStart", DeskMenu::Process, "m_daystart").release()));
        return s;
    }
    qint64 count(const QString& sql)
    {
        QSqlQuery q = con.exec(sql);
        // Gives -1 when the query yields no row, so that a missing result is not mistaken for a
        // count of zero.
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    TestDeskContext ctx{con};
};

INSTANTIATE_DB_TEST(DayStartFormTest);

TEST_P(DayStartFormTest, CheckInputsNamesTheFirstMissingFileAndFocusesItsBox)
{
    // The cases follow the order of the checks: Text1, Text2, Text10, Text9, Text4, Text3. Filling
    // or waiving one box moves the complaint to the next, which shows that only the first missing
    // file is named.
    struct Case {
        const char* what;
        std::function<void(DayStart&)> set;
        const char* message; // empty: passes
        const char* focus;
    } cases[] = {
        {"every path empty", [](DayStart&) {}, "MCX Contract Master File is Missing", "Text1"},
        {"mcx given", [](DayStart& s) { s.Text1->setText("a"); }, "NCDEX Contract Master File is Missing", "Text2"},
        {"contracts given",
         [](DayStart& s) {
             s.Text1->setText("a");
             s.Text2->setText("b");
         },
         "UserID File is Missing", "Text10"},
        {"user ids from the back office",
         [](DayStart& s) {
             s.Text1->setText("a");
             s.Text2->setText("b");
             // Taking the user ids from the back office waives Text10, so the complaint moves on
             // to the deposit file in Text9.
             s.Check17->setChecked(true);
         },
         "Deposit File is Missing", "Text9"},
        {"blanks count as a path, BO waives the deposit file",
         [](DayStart& s) {
             s.Text1->setText(" ");
             s.Text2->setText(" ");
             s.Text10->setText(" ");
             s.Check14->setChecked(true);
         },
         "MCX Position File is Missing", "Text4"},
        {"MCX positions from the back office",
         [](DayStart& s) {
             s.Text1->setText(" ");
             s.Text2->setText(" ");
             s.Text10->setText(" ");
             s.Check14->setChecked(true);
             // Check14 waives the deposit file and Check15 the MCX position file, which leaves
             // Text3 as the first box still needed.
             s.Check15->setChecked(true);
         },
         "NCDEX Position File is Missing", "Text3"},
        {"the TAVRO row is not checked",
         [](DayStart& s) {
             // Text11 is left empty while its row stays ticked, and the check still passes.
             for (QLineEdit* t : {s.Text1, s.Text2, s.Text10, s.Text9, s.Text4, s.Text3})
                 t->setText(" ");
         },
         "", ""},
        {"unticked rows need nothing",
         [](DayStart& s) {
             // These six ticks belong to the six boxes that are checked. With them off, empty
             // paths are accepted.
             for (QCheckBox* b : {s.Check1, s.Check2, s.Check11, s.Check10, s.Check5, s.Check4})
                 b->setChecked(false);
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxRecorder boxes;
        // A new screen for each case, so that paths and ticks from the previous one do not carry
        // over.
        auto s = screen();
        ASSERT_TRUE(s);
        s->show();
        // Qt reports a focus widget only for an active window, so the focus check below needs the
        // screen shown and activated first.
        QApplication::setActiveWindow(s.get());
        c.set(*s);
        const bool ok = s->CheckInputs();
        // An empty message starts with the terminating zero, so this expects true for the cases
        // that pass and false for those with a text.
        EXPECT_EQ(ok, !*c.message);
        if (*c.message) {
            EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Validate: ") + c.message});
            QApplication::processEvents();
            // The null test turns a lost focus into an empty name, which fails the comparison
            // instead of crashing the test.
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), c.focus);
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST_P(DayStartFormTest, SelectAllTogglesByItsCaption)
{
    auto s = screen();
    ASSERT_TRUE(s);
    // The rows that the button governs; all of them are ticked when the screen opens.
    const QList<QCheckBox*> ticks{s->Check1, s->Check2, s->Check3, s->Check11, s->Check10, s->Check5,
                                  s->Check4, s->Check24, s->Check7, s->Check6, s->Check9, s->Check8};
    for (QCheckBox* b : ticks)
        EXPECT_TRUE(b->isChecked()) << b->objectName().toStdString();
    // The first click ticks, although nothing was unticked, and changes the caption to
    // "Unchecked". With that caption showing, the next click clears the rows and brings back
    // "Select All".
    s->Command14->click();
    EXPECT_EQ(s->Command14->text(), "Unchecked");
    for (QCheckBox* b : ticks)
        EXPECT_TRUE(b->isChecked());
    s->Command14->click();
    EXPECT_EQ(s->Command14->text(), "Select All");
    for (QCheckBox* b : ticks)
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(s->Check22->isChecked());
    // Check18 is still ticked after the clear, so it is not among the boxes the button changes.
    EXPECT_TRUE(s->Check18->isChecked());
}

TEST_P(DayStartFormTest, ARunMarksEachRowAndABrokenFileFailsItsRowOnly)
{
    // One trade for the refresh row to wipe, and one NCDEX contract that has to survive the broken
    // NCDEX file.
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS) VALUES ('MCX', '11')");
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE) VALUES ('KEEP', 'NCDEX')");
    boClient("A", "Sundry Debtors/Creditors");
    boLedger("A", "MCX", 1000, 0, {}, workDate);
    // Ten days ahead of the server's date, so the contract has not expired whenever the test runs.
    // The C locale keeps the month name English, giving for example 27-MAY-2024.
    const QString expiry =
        QLocale::c().toString(GetServerDate(con).addDays(10), QStringLiteral("dd-MMM-yyyy")).toUpper();
    // A full MCX contract line has 50 fields. Those filled here are instrument, symbol, expiry,
    // lot, and the numerator and denominator of the multiplier.
    QStringList mcx(50);
    mcx[0] = "FUTCOM";
    mcx[4] = "GOLD";
    mcx[9] = expiry;
    mcx[18] = "100";
    mcx[48] = "1";
    mcx[49] = "1";

    auto s = screen();
    ASSERT_TRUE(s);
    s->Text1->setText(writeFile("mcx.csv", mcx.join(',').toUtf8() + "\n"));
    // Two fields are far too few for an NCDEX contract line, so this row fails while the others
    // have good input.
    s->Text2->setText(writeFile("ncdex.csv", "FUTCOM,GUAR\n"));
    s->Text10->setText(writeFile("ids.txt", "MCX,U1,A,,ST,OWN\n"));
    // Deposits come from the back office ledger filled above, so no deposit file is needed. It is
    // the source of the single PARTYTRN row expected at the end.
    s->Check14->setChecked(true);
    for (QCheckBox* b : {s->Check5, s->Check4, s->Check24})
        b->setChecked(false);
    BoxRecorder boxes;
    s->Command2->click();

    // Only the last text is compared, because the refresh question and the broken file bring boxes
    // of their own before it.
    EXPECT_EQ(boxes.texts().last(), "Message: Tasks Completed");
    for (auto [label, text] : {std::pair{s->Label37, "OK"}, {s->Label10, "OK"}, {s->Label11, "X"},
                               {s->Label32, "OK"}, {s->Label31, "OK"}}) {
        // The screen is never shown here, so isVisible() would be false even for a mark that is
        // set; isVisibleTo() asks whether it would appear together with its parent.
        EXPECT_TRUE(label->isVisibleTo(s.get())) << label->objectName().toStdString();
        EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
    }
    EXPECT_EQ(s->status->text(), "1");
    EXPECT_EQ(s->Label35->text(), "1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM COTRNMAST"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COCONTRACTS WHERE EXCHANGE = 'MCX'"), 1);
    // The contract stored before the run is still the only NCDEX one: the failed step neither
    // emptied its exchange nor added to it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM COCONTRACTS WHERE EXCHANGE = 'NCDEX'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM COBRANCHFILE WHERE IDNAME = 'OWN'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PARTYTRN"), 1);
}

// The three position rows with files of their own; the contracts they name.
class DayStartPositionRowsTest : public DayStartFormTest {
protected:
    void SetUp() override
    {
        DayStartFormTest::SetUp();
        if (HasFatalFailure())
            return;
        // The contracts and files hang on the server's date rather than the desk's fixed work
        // date, so an expiry 40 days ahead is still to come whenever the test runs.
        today = GetServerDate(con);
        expiry = today.addDays(40);
        dash = positionFileDate(expiry, true);
        for (const char* client : {"C001", "C002", "C003"})
            con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES (?, ?)", {client, client});
        // Only the TAVRO contract is stored here. The MCX and NCDEX ones come from contract files
        // in the whole run, or from addContracts() when those rows are off.
        con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, MKTLOT, "
                 "COMULTIPLIER) VALUES (?, 'TAVRO', 'FUTCOM', 'CRUDE', ?, 1, 1)",
                 {"FUTCOMCRUDE" + positionFileDate(expiry), expiry});
    }
    // Only the position rows ticked, each with a good file.
    std::unique_ptr<DayStart> positionScreen()
    {
        // The screen opens with its rows ticked, so the five others are switched off. Without
        // Check3 there is no wipe and no question, and a run shows only errors and the closing
        // message.
        auto s = screen();
        for (QCheckBox* b : {s->Check3, s->Check1, s->Check2, s->Check11, s->Check10})
            b->setChecked(false);
        // Only the expiry is set here; the client, symbol and quantity are those of the helper,
        // which the whole run later sees as C001 with 3 lots of GOLD.
        s->Text4->setText(writeFile("mcxpos.csv", mcxPositionLine({{7, positionFileDate(expiry)}}).toUtf8() + "\n"));
        s->Text3->setText(writeFile("ncdexpos.csv",
                                    ncdexPositionLine({{7, "C002"}, {9, "GUAR"}, {10, dash}}).toUtf8() + "\n"));
        // Fields 0 to 5 carry the client, symbol, expiry, contract name and quantity; the name
        // must equal that of the contract stored in SetUp.
        s->Text11->setText(writeFile("tavro.txt", dovrelPositionLine({{0, "C003"}, {2, "CRUDE"}, {3, dash},
                                                                      {4, "FUTCOMCRUDE" + positionFileDate(expiry)},
                                                                      {5, "75"}})
                                                          .toUtf8()
                                                      + "\n"));
        return s;
    }
    // For tests that leave the contract rows off: the MCX and NCDEX position lines need these
    // contracts to refer to.
    void addContracts()
    {
        con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, MKTLOT, "
                 "COMULTIPLIER) VALUES (?, 'MCX', 'FUTCOM', 'GOLD', ?, 100, 1), (?, 'NCDEX', 'FUTCOM', 'GUAR', ?, 10, 1)",
                 {"FUTCOMGOLD" + positionFileDate(expiry), expiry, "FUTCOMGUAR" + positionFileDate(expiry), expiry});
    }
    QStringList broughtForward()
    {
        // Does the work of the next refresh: builds the net positions for the server's date, on
        // which the test contracts have not expired, and returns them as text in client order.
        // QString::number drops trailing zeros, so a quantity of 3 reads "3" whatever numeric type
        // the database returns.
        NetPositionOptions options;
        options.workDate = today;
        BuildNetPositions(con, options);
        QStringList rows;
        QSqlQuery q = con.exec("SELECT CODE, EXCHANGE, SYMBOL, BFQTY FROM NETPOS ORDER BY CODE, EXCHANGE");
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).toString(), QString::number(q.value(3).toDouble()));
        return rows;
    }

    QDate today, expiry;
    QString dash;
};

INSTANTIATE_DB_TEST(DayStartPositionRowsTest);

// Every row with its file: each marked OK, the refresh held from the first
// box to the last, and the next refresh brings the positions forward.
TEST_P(DayStartPositionRowsTest, AWholeRunLoadsEveryRowAndARefreshShowsThePositions)
{
    auto s = positionScreen();
    // Undoes the unticking in positionScreen(), so that one run covers all eight rows.
    for (QCheckBox* b : {s->Check3, s->Check1, s->Check2, s->Check11, s->Check10})
        b->setChecked(true);
    // The expiry is the one in the position files. Contract rows run before position rows, so the
    // positions find contracts loaded moments earlier in the same run.
    s->Text1->setText(writeFile("mcx.csv", csvFields(50, {{0, "FUTCOM"}, {4, "GOLD"}, {9, dash}, {18, "100"},
                                                           {48, "1"}, {49, "1"}})
                                               .toUtf8()
                                               + "\n"));
    s->Text2->setText(writeFile("ncdex.csv", csvFields(29, {{1, "FUTCOM"}, {2, "GUAR"}, {3, dash}, {7, "1"},
                                                             {8, "1"}, {13, "10"}, {14, "01-DEC-2023"}, {15, dash}})
                                                 .toUtf8()
                                                 + "\n"));
    s->Text10->setText(writeFile("ids.txt", "MCX,U1,C001,,ST,OWN\n"));
    s->Check14->setChecked(true);
    boClient("C001", "Sundry Debtors/Creditors");
    boLedger("C001", "MCX", 1000, 0, {}, workDate);

    ctx.refreshTimer.start(60000);
    QStringList shown;
    bool held = true;
    const auto previous = messages::setHandler([&](const messages::Box& b) {
        shown << b.title + ": " + b.text;
        // Once one box appears with the timer active, this stays false. It would also stay true if
        // no box came, which the check on the shown texts rules out.
        held = held && !ctx.refreshTimer.isActive();
        return true;
    });
    s->Command2->click();
    // Has to come before the test ends, since the handler refers to local variables.
    messages::setHandler(previous);

    EXPECT_EQ(shown, QStringList({"Confirm: Are You Sure to Refresh Data ", "Message: Tasks Completed"}));
    EXPECT_TRUE(held);
    EXPECT_TRUE(ctx.refreshTimer.isActive());
    for (QLabel* mark : {s->Label37, s->Label10, s->Label11, s->Label32, s->Label31, s->Label14, s->Label13,
                         s->Label42}) {
        EXPECT_TRUE(mark->isVisibleTo(s.get())) << mark->objectName().toStdString();
        EXPECT_EQ(mark->text(), "OK") << mark->objectName().toStdString();
    }
    // One line in each position file, so one record on each counter.
    for (QLabel* records : {s->Label17, s->Label16, s->Label40})
        EXPECT_EQ(records->text(), "1") << records->objectName().toStdString();
    // Brought forward in lots: 3 MCX lots of 100 came in as 300 units.
    EXPECT_EQ(broughtForward(), QStringList({"C001|MCX|GOLD|3", "C002|NCDEX|GUAR|10", "C003|TAVRO|CRUDE|75"}));
}

// A failure in one position row marks it X, leaves its exchange's positions
// as they were, and the later rows run.
TEST_P(DayStartPositionRowsTest, ABrokenFileFailsItsRowOnly)
{
    addContracts();
    // Members are named by pointer because the screen is made anew for each case; path and mark
    // are looked up on the current one.
    struct Case {
        const char* row;
        QString exchange;
        QLineEdit* DayStart::*path;
        QLabel* DayStart::*mark;
    } cases[] = {
        {"MCX", "MCX", &DayStart::Text4, &DayStart::Label14},
        {"NCDEX", "NCDEX", &DayStart::Text3, &DayStart::Label13},
        {"TAVRO", "TAVRO", &DayStart::Text11, &DayStart::Label42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        con.exec("DELETE FROM COTRNMAST");
        // An older position in the exchange whose file is broken. It must come through the failed
        // import untouched.
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS, CLIENTCODE, TRN_QTY) VALUES (?, '13', 'OLD', 4)",
                 {c.exchange});
        auto s = positionScreen();
        (s.get()->*c.path)->setText(writeFile("broken.csv", "C001,FUTCOM,GOLD\n"));
        BoxRecorder boxes;
        s->Command2->click();
        // Exactly two boxes: the error of the broken row and the closing message. The refresh row
        // is off, so no question precedes them.
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].title, "Error");
        EXPECT_TRUE(boxes.boxes[0].text.contains("broken.csv")) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(boxes.texts().last(), "Message: Tasks Completed");
        // The member is picked before the comparison, so X is expected for the broken row's mark
        // and OK for the other two.
        for (QLabel* mark : {s->Label14, s->Label13, s->Label42})
            EXPECT_EQ(mark->text(), mark == s.get()->*c.mark ? "X" : "OK") << mark->objectName().toStdString();
        EXPECT_EQ(positionRows(con, "CLIENTCODE, TRN_QTY", c.exchange), QStringList{"OLD|4"});
        // The two good files bring in one position each, which shows that a failure does not stop
        // the rest.
        EXPECT_EQ(count("SELECT COUNT(*) FROM COTRNMAST WHERE CLIENTCODE <> 'OLD'"), 2);
    }
}

// "MURO*" desks revalue the opening options once the MCX step succeeded;
// "ZERV*" desks take the least deposits.
TEST_P(DayStartPositionRowsTest, EditionSwitchesActAsTheirNamesSay)
{
    addContracts();
    // The working date is Friday 17 May 2024: the previous working day is the 16th.
    con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
             "VALUES (?, 'NCDEX', 'OPTFUTGUAR', 40, 'PE', 12.5)",
             {QDate(2024, 5, 16)});
    // The option opens at 1 and closed at 12.5 the day before. It takes 12.5 only with the
    // upper-case name and a good MCX file; a broken file or the name in lower case leaves it at 1.
    struct Case {
        const char* company;
        bool mcxFileGood;
        double optionPrice;
    } cases[] = {{"MURO TRADING", true, 12.5}, {"MURO TRADING", false, 1}, {"muro trading", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.company) + (c.mcxFileGood ? " good" : " broken"));
        con.exec("DELETE FROM COTRNMAST");
        // Exchange, contract, strike and option type agree with the stored closing price, so the
        // price can be found for this option.
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS, INSTRUMENT_TYPE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, "
                 "TRADEPRICE, NETPRICE, CLIENTCODE) VALUES ('NCDEX', '13', 'OPTFUT', 'OPTFUTGUAR', 40, 'PE', 1, 1, 'A')");
        ctx.desk().CompanyName = c.company;
        // The edition is worked out from the name and must be set before the screen is made and
        // run, or the previous case's switches would still apply.
        ctx.desk().edition = Edition::fromCompanyName(c.company);
        auto s = positionScreen();
        // The NCDEX row stays off so that its import does not disturb the NCDEX option being
        // checked.
        s->Check4->setChecked(false);
        s->Check24->setChecked(false);
        if (!c.mcxFileGood)
            s->Text4->setText(writeFile("broken.csv", "X\n"));
        BoxRecorder boxes;
        s->Command2->click();
        EXPECT_EQ(boxes.texts().last(), "Message: Tasks Completed");
        // Both prices must move together: the one argument fills both places, giving "12.5|12.5"
        // or "1|1".
        EXPECT_EQ(positionRows(con, "TRADEPRICE, NETPRICE", "NCDEX"),
                  QStringList{QString("%1|%1").arg(c.optionPrice)});
    }

    // The same ledger entry is loaded under both spellings. The only difference expected is the
    // exchange it is booked under, so the switch depends on upper case here too.
    for (const char* company : {"ZERV A", "zerv a"}) {
        SCOPED_TRACE(company);
        ctx.desk().CompanyName = company;
        ctx.desk().edition = Edition::fromCompanyName(company);
        // Clears what the previous pass left in the back office, so that exactly one ledger row
        // can result.
        backOffice.exec("DELETE FROM PARTYMST");
        backOffice.exec("DELETE FROM PARTYTRN");
        boClient("A", "Sundry Debtors/Creditors");
        boLedger("A", "NCDEX", 500, 0, {}, QDate(2024, 5, 1));
        auto s = screen();
        // Leaves only the deposit row ticked.
        for (QCheckBox* b : {s->Check3, s->Check1, s->Check2, s->Check11, s->Check5, s->Check4, s->Check24})
            b->setChecked(false);
        s->Check14->setChecked(true);
        BoxRecorder boxes;
        s->Command2->click();
        EXPECT_EQ(s->Label31->text(), "OK");
        // The least rule books every exchange's balance under MCX.
        const std::vector<LedgerRow> rows = ledger();
        ASSERT_EQ(rows.size(), 1u);
        // The 500 owed under NCDEX is booked under MCX for "ZERV A" but keeps its own exchange for
        // "zerv a".
        EXPECT_EQ(rows[0].exchange, *company == 'Z' ? "MCX" : "NCDEX");
    }
}
