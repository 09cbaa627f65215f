/*
 * Drives the main window through its widgets and public methods on a prepared database. Most tests
 * load it with startMain() without showing it, call applyLogin() in place of the login dialog, and
 * tick DataTimer_Timer() by hand instead of waiting for seconds to pass. A refresh cycle goes on
 * after the tick or click that began it, so finishCycle() has to come before its results are
 * checked. ObservedMain replaces the last step, the display, with a counter and a hook; the
 * countdown, the timer and the Pause caption are the state these tests follow.
 */
#include "app/screens.h"
#include "foundation/connectionsettings.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/firstuser.h"
#include "foundation/userlogin.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/gridmodel.h"
#include "masters/ui/parameter.h"
#include "riskdesk/ui/exceededpanel.h"
#include "riskdesk/ui/mainwindow.h"
#include "tests/riskdesk/cyclewait.h"
#include "tests/riskdesk/displayfixture.h"
#include "tests/riskdesk/deskfixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// The main window with its display step observed.
class ObservedMain : public Main {
public:
    // Goes up once for each cycle that gets as far as the display, which is how the tests tell how
    // many cycles ran.
    int displays = 0;
    // Runs inside the display step, where a test can throw or try to start another cycle.
    std::function<void()> duringDisplay;
    // Runs when the window asks whether to show saved data only, which comes before the import
    // steps, so throwing here fails a cycle early.
    std::function<void()> atFirstStep;
    bool showSavedDataOnly() const override
    {
        if (atFirstStep)
            atFirstStep();
        return Main::showSavedDataOnly();
    }
    // Main's own display is not called, so the grids stay unfilled in these tests. The count goes
    // up before the hook runs, so a display that throws is counted too.
    void displayStoredData(const DisplayData&) override
    {
        ++displays;
        if (duringDisplay)
            duringDisplay();
    }
};

// Waits with the event loop running, so timers, queued calls and deferred deletes can bring the
// condition about. The condition is asked again after the loop, so it must give the same answer
// when called repeatedly.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

} // namespace

class MainWindowTest : public DeskTest {
protected:
    // Loads the window without showing it, so no activation asks for a login. EXPECT is used
    // because ASSERT cannot return from a function with a result; a failed load is reported and
    // the window is handed back all the same.
    std::unique_ptr<ObservedMain> startMain()
    {
        auto w = std::make_unique<ObservedMain>();
        EXPECT_TRUE(w->Form_Load(settings()));
        return w;
    }
};
INSTANTIATE_DB_TEST(MainWindowTest);

TEST_P(MainWindowTest, StartupLaysOutTheWindow)
{
    // The parameters are set before the window loads, because the load reads them into the check
    // box and the deposit grid.
    setParameter("USERIDIMP", "Y");
    setParameter("MCX_DEPOSIT", 12.5);
    setParameter("NCDEX_USED_DEPOSIT", 3);
    auto w = startMain();
    EXPECT_EQ(w->windowTitle(), "TALVEX ( Kelvora )( Version 0)");
    EXPECT_EQ(w->desk().CompanyName, "Kelvora");
    EXPECT_EQ(w->Text1->text(), QDate::currentDate().toString("dd-MM-yyyy"));
    EXPECT_EQ(w->desk().WorkDate, w->Text1->text());
    EXPECT_EQ(w->Label14->text(), "Next Data Refresh will start in: 20");
    // The countdown text is there already, but nothing counts until a login starts the timer.
    EXPECT_FALSE(w->DataTimer->isActive());
    EXPECT_EQ(w->DataTimer->interval(), 1000);
    EXPECT_TRUE(w->LoginPending());
    EXPECT_FALSE(w->BroadcastReading());
    EXPECT_TRUE(w->Check1->isChecked());
    EXPECT_FALSE(w->Check10->isChecked());
    EXPECT_TRUE(w->Check2->isChecked());
    EXPECT_TRUE(w->Check6->isChecked());
    // The window is not shown, so isVisible() would be false for all its widgets. isVisibleTo()
    // tells whether the widget would appear along with the window.
    EXPECT_FALSE(w->Frame1->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Text1->isVisibleTo(w.get()));
    EXPECT_EQ(w->Command4->text(), "Pause");
    EXPECT_EQ(w->dbuser, settings().user);
    EXPECT_EQ(w->fodb, "TALVEX");

    // The cast is unchecked: it holds as long as the grid's own model is the GridModel itself,
    // without a sorting proxy between them.
    const auto* clients = static_cast<const GridModel*>(w->Grid1->model());
    EXPECT_EQ(clients->columnCount(), 10);
    EXPECT_EQ(w->Grid4->columnCount(), 10);
    // viewHeading() counts columns from 1, so 10 is the last of the ten; the model's kind() counts
    // from 0.
    EXPECT_EQ(viewHeading(w->Grid1, 1), "CODE");
    EXPECT_EQ(viewHeading(w->Grid1, 10), "COMB_NET");
    EXPECT_EQ(clients->kind(0), deskgrid::CellKind::Text);
    EXPECT_EQ(clients->kind(1), deskgrid::CellKind::TwoDecimals);
    EXPECT_EQ(clients->rowCount(), 18);
    EXPECT_EQ(deskgrid::columnKind(w->Grid4, 2), deskgrid::CellKind::TwoDecimals);
    EXPECT_TRUE(w->Grid1->isSortingEnabled());
    for (QTableWidget* totals : {w->Grid4, w->Grid5, w->Grid6})
        EXPECT_TRUE(totals->horizontalHeader()->isHidden()) << totals->objectName().toStdString();
    EXPECT_EQ(w->Combo1->count(), 10);
    EXPECT_EQ(w->Combo1->currentIndex(), -1);
    EXPECT_EQ(w->Combo2->currentText(), "Desc");
    // Amounts get two decimals: 12.5 shows as 12.50 and 3 as 3.00, and a figure this test did not
    // set shows as 0.00.
    EXPECT_EQ(deskgrid::cell(w->Grid9, 2, 1), "12.50");
    EXPECT_EQ(deskgrid::cell(w->Grid9, 2, 2), "0.00");
    EXPECT_EQ(deskgrid::cell(w->Grid9, 4, 2), "3.00");
    EXPECT_EQ(w->SSTab1->tabText(2), "Trade Details");
    // Nothing is being refreshed before anyone has logged in.
    EXPECT_EQ(w->Label15->text(), "");

    // Each widget must carry its name as its object name. findChild() descends through frames and
    // tabs, so moving a widget to another container does not break this, but renaming it does.
    for (const char* name :
         {"Label14", "Command4", "Command1", "Label15", "Text2", "Text11", "Check8", "Check3", "Check2", "Check4",
          "Check5", "Check7", "Check9", "Check6", "Check10", "Check11", "Grid8", "Grid9", "Text6", "Text7",
          "Combo1", "Combo2", "SSTab1", "Grid1", "Grid4", "Grid7", "Text5", "Grid_Trade", "Grid2", "Grid5",
          "Text3", "Grid3", "Grid6", "Text4", "Text25", "Text16", "Command3", "Frame1", "Grid10", "Command2",
          "Picture1", "Label11", "Text1", "Check1", "Label1", "Label4", "Label8"})
        EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
    // A timer is no widget, so it needs a lookup of its own.
    EXPECT_NE(w->findChild<QTimer*>("DataTimer"), nullptr);
}

namespace {

// A menu's items as the user sees them: object name and caption, in order.
QStringList itemsOf(const QWidget* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->objectName() + "|" + action->text();
    return items;
}

} // namespace

TEST_P(MainWindowTest, MenusOfTheWholeDeskComeFromTheRegistry)
{
    auto w = startMain();
    // Before any screen registers: the window's own commands and the
    // greyed items of screens not built yet.
    for (const char* name : {"m_clientmaster", "m_drcrlist", "m_dataref", "m_oblfutopt", "symb_net"})
        EXPECT_FALSE(w->findChild<QAction*>(name)->isEnabled()) << name;
    for (const char* name : {"m_update", "m_exit"})
        EXPECT_TRUE(w->findChild<QAction*>(name)->isEnabled()) << name;
    // This item has no greyed placeholder; it comes into being when its screen registers.
    EXPECT_EQ(w->findChild<QAction*>("m_parameters"), nullptr);

    registerAllScreens(*w);
    // A menu stands in the bar as an action with a name of its own, so the bar lists m_help_bar
    // while the menu itself is found as m_help.
    EXPECT_EQ(itemsOf(w->menuBar()),
              QStringList({"m_master_bar|&Master", "m_process_bar|&Process", "m_reports_bar|&Reports",
                           "m_dataref|Data Refresh", "dbback|DataBase Backup", "m_custom_view|Customize View",
                           "m_query_bld|&Query", "m_dpttable|Drop Temporary Tables",
                           "symb_net|Symbolwise Net Position", "m_oblfutopt|Obligation Fut/Opt", "m_exit|&Exit",
                           "m_help_bar|&Help"}));
    EXPECT_EQ(itemsOf(w->findChild<QMenu*>("m_help")), QStringList({"m_about|&About"}));
    EXPECT_EQ(itemsOf(w->m_master),
              QStringList({"m_clientmaster|Client Master", "m_parameters|Parameters",
                           "m_cruser|UserID Maintenance", "m_Expomgn|Exposure Margin % Entry/Edit",
                           "clent|Closing Rate Entry", "m_marginbenmst|Symbol Master(Margin Benefit)",
                           "smsgt|SMS GateWay Setting", "m_impsett|Import Settings",
                           "m_timesett|Change Time Setting", "m_brokslab|Client Brokerage Slabs",
                           "m_clnt_export|Client Master Export", "m_clnt_import|Client Master Import"}));
    EXPECT_EQ(itemsOf(w->m_process),
              QStringList({"m_daystart|Day Start", "trded|Trade Edit", "m_contimp|Contract Master Import",
                           "m_UserImp|UserID File Import", "m_posimp|Position File Import",
                           "import_sm2|Closing Price Import", "m_riskparam|Risk Parametes Import",
                           "m_finimp|Financial Import", "m_Expomgnimp|Exposure Margin % Import",
                           "m_margimp|DLYMGN Import", "smssend|SMS Send", "m_update|Start Update"}));
    // In a caption a doubled ampersand shows as one, while a single one marks the shortcut key.
    EXPECT_EQ(itemsOf(w->m_reports),
              QStringList({"m_netpos|Net Position", "m_drcrlist|Debtor/Creditor List",
                           "m_comp_margin|Comparative Margin Report",
                           "m_symbolwisemargin|Symbolwise/ClientWise Margin", "Symmarg|Symbol Wise Margin",
                           "m_expalert|Expiry Alert", "m_turnover_detail|Turnover Report",
                           "m_depmgn|Deposit Margin Report",
                           "m_clientdetail|Client Position && Margin Detail",
                           "m_openpos|Open Position Report", "m_depositrep|Deposit Report",
                           "m_mtmsumm|MTM Summary"}));
    // Every screen built opens from its item; the others stay greyed.
    const QStringList greyed;
    for (QWidget* menu : std::initializer_list<QWidget*>{w->m_master, w->m_process, w->m_reports, w->menuBar()}) {
        for (const QAction* action : menu->actions()) {
            // Entries that open a submenu have no screen of their own and are passed over. The
            // greyed list is empty, so each remaining item has to be enabled.
            if (!action->menu()) {
                EXPECT_EQ(action->isEnabled(), !greyed.contains(action->objectName()))
                    << action->objectName().toStdString();
            }
        }
    }

    // A placeholder's screen, once built, takes its greyed item.
    w->registerScreen("DRCRList", [](DeskContext&, QWidget* parent) { return new QDialog(parent); });
    EXPECT_TRUE(w->findChild<QAction*>("m_drcrlist")->isEnabled());
}

TEST_P(MainWindowTest, TheSettingsFormsOpenFromMaster)
{
    auto w = startMain();
    registerAllScreens(*w);
    for (const char* item : {"m_impsett", "m_timesett"}) {
        SCOPED_TRACE(item);
        QString opened;
        // Triggering the item blocks until its dialog closes, so the dialog is read and dismissed
        // from a timer that fires inside its event loop. It has to be queued before the trigger.
        // If no dialog comes up, the text stays empty and the comparison fails.
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->objectName() + "|" + modal->windowTitle();
                static_cast<QDialog*>(modal)->reject();
            }
        });
        w->findChild<QAction*>(item)->trigger();
        EXPECT_EQ(opened, QByteArray(item) == "m_impsett" ? "imp_sett|Import Settings"
                                                           : "time_sett|Change Time Setting");
    }
}

TEST_P(MainWindowTest, ScreensRegisterAtTheirPlaceAndOpenOneAnother)
{
    auto w = startMain();
    int built = 0;
    // Builds a dialog that accepts itself as soon as its event loop runs, so openScreen() returns
    // without anyone at the keyboard. The counter shows whether a screen was really built.
    const auto dialog = [&built](DeskContext& desk, QWidget* parent) {
        EXPECT_EQ(parent, desk.window());
        ++built;
        auto* form = new QDialog(parent);
        QTimer::singleShot(0, form, &QDialog::accept);
        return form;
    };
    // The number orders an item within its menu: 25 puts it directly after the Debtor/Creditor
    // List, and 1000 puts the next one at the end.
    w->registerScreen("Between", {DeskMenu::Reports, "Between", "m_between", 25}, dialog);
    w->registerScreen("Last", {DeskMenu::Reports, "Last", "m_last", 1000}, dialog);
    w->registerScreen("About", {DeskMenu::Help, "&About", "m_about", 10}, dialog);
    // Registered without a menu place, so it can be reached by name through openScreen() only.
    w->registerScreen("NoItem", dialog);
    const QStringList reports = itemsOf(w->m_reports);
    EXPECT_EQ(reports.indexOf("m_between|Between"), reports.indexOf("m_drcrlist|Debtor/Creditor List") + 1);
    EXPECT_EQ(reports.last(), "m_last|Last");
    // Registering a screen in the Help menu must not move that menu from the end of the bar.
    EXPECT_EQ(itemsOf(w->menuBar()).last(), "m_help_bar|&Help");
    EXPECT_EQ(itemsOf(w->findChild<QMenu*>("m_help")), QStringList{"m_about|&About"});

    EXPECT_TRUE(w->openScreen("NoItem"));
    EXPECT_TRUE(w->openScreen("Between"));
    EXPECT_EQ(built, 2);
    EXPECT_FALSE(w->openScreen("NotRegistered"));

    // View-only closes Master and Process, and their screens with them.
    w->registerScreen("OnMaster", {DeskMenu::Master, "On Master", "m_onmaster", 5}, dialog);
    EXPECT_TRUE(w->screenAvailable("OnMaster"));
    w->applyLogin(login::Outcome::DefaultLogin);
    EXPECT_FALSE(w->screenAvailable("OnMaster"));
    EXPECT_FALSE(w->openScreen("OnMaster"));
    EXPECT_TRUE(w->screenAvailable("Between"));
    // A refused screen is not even built: the count is still that of the two opened before the
    // login.
    EXPECT_EQ(built, 2);
}

TEST_P(MainWindowTest, ReloadedSettingsTakeEffectInTheWindow)
{
    // Run under two companies because the edition changes the countdown at the start; reloaded
    // settings have to win under both.
    for (const char* company : {"Kelvora", "YDK PORTFOLIO LTD"}) {
        SCOPED_TRACE(company);
        setCompany(company);
        auto w = startMain();
        // A value that neither reload produces, so the checks show that the countdown was really
        // set again.
        w->refreshCountdown().set(7);
        DeskSettings settings = w->desk().settings;
        settings.McxTradeFile = "/reloaded/Trade.csv";
        settings.UserIdWiseImport = true;
        // The last argument is in minutes and the countdown in seconds: 0.5 gives 30, and 2
        // further down gives 120.
        w->applyReloadedSettings(settings, "Y", 0.5);
        EXPECT_EQ(w->desk().settings.McxTradeFile, "/reloaded/Trade.csv");
        EXPECT_EQ(w->desk().RealtimeFinancial, "Y");
        EXPECT_TRUE(w->Check1->isChecked());
        EXPECT_EQ(w->refreshCountdown().value(), 30);
        w->DataTimer_Timer();
        EXPECT_EQ(w->Label14->text(), "Next Import will start in: 29");
        settings.UserIdWiseImport = false;
        w->applyReloadedSettings(settings, "N", 2);
        EXPECT_FALSE(w->Check1->isChecked());
        EXPECT_EQ(w->refreshCountdown().value(), 120);
    }
}

TEST_P(MainWindowTest, TheParameterScreenIsShownOnceAndModeless)
{
    auto w = startMain();
    registerAllScreens(*w);
    QAction* item = w->findChild<QAction*>("m_parameters");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    // The screen is modeless, so the trigger returns while it is still open and no timer is needed
    // to close it.
    item->trigger();
    auto screens = w->findChildren<Parameter*>();
    ASSERT_EQ(screens.size(), 1);
    EXPECT_TRUE(screens[0]->isVisible());
    EXPECT_FALSE(screens[0]->isModal());
    // Text that was never saved marks this instance. If the second trigger built a new screen or
    // reloaded this one, it would be gone.
    screens[0]->Text1->setText("/typed/Trade.csv");
    item->trigger();
    EXPECT_EQ(w->findChildren<Parameter*>().size(), 1);
    EXPECT_EQ(screens[0]->Text1->text(), "/typed/Trade.csv");
    screens[0]->Command2->click();
    // The screen may outlive the click that closes it, so the check lets the event loop run until
    // no such child is left.
    EXPECT_TRUE(waitFor([&] { return w->findChildren<Parameter*>().isEmpty(); }));
}

TEST_P(MainWindowTest, NewcomerSetsTheTradeFileAndTheNextRefreshCapturesIt)
{
    // Points the per-user data folder at the test's own directory, so the run leaves the real one
    // alone. It is set before the window starts.
    qputenv("XDG_DATA_HOME", tempPath("data").toUtf8());
    tradegen::McxDay day;
    day.tradeDate = QDate::currentDate();
    day.clients = 30;
    day.contracts = 10;
    day.userIds = 5;
    tradegen::insertMcxContracts(con, day);
    tradegen::insertClients(con, day);
    // A blank in the name and an extension in capitals have to survive being saved as a parameter
    // and opened by the refresh.
    const QString file = tempPath("Trades Today.CSV");
    tradegen::writeMcxLines(file, day, 0, 200);

    auto w = startMain();
    BoxRecorder boxes;
    {
        // The screen works on the running window, and its scope ends before the refresh: the new
        // path has to take effect without a restart.
        Parameter screen(*w);
        screen.Text1->setText(file);
        screen.Combo10->setCurrentText("Y");
        screen.Text4->setText(day.memberId);
        screen.Command1->click();
        screen.Command2->click();
    }
    ASSERT_TRUE(refreshNow(*w));
    // All 200 lines written to the file arrive as trades, which needs the file path, the member
    // and the day's contracts to have been picked up.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE EXCHANGE = 'MCX'").toInt(), 200);
    // The refresh then reports what it could not find (the rate workbook, the day's prices).
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].text, "Parameters Updated Successfully");
    qunsetenv("XDG_DATA_HOME");
}

TEST_P(MainWindowTest, MissingCompanyRowEndsTheStart)
{
    BoxRecorder rec;
    con.exec("DELETE FROM PARA");
    // Built directly, because startMain() reports a failed load as a test failure.
    ObservedMain w;
    EXPECT_FALSE(w.Form_Load(settings()));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Error");
    EXPECT_TRUE(rec.boxes[0].text.contains("PARA"));
    EXPECT_FALSE(w.isVisible());
    // A failed start has to give its connection back, since no later exit will do it.
    EXPECT_FALSE(w.connection().isOpen());

    // Now the company is found and the load gets further, up to a parameter without a value. The
    // message has to name that column, so that the user knows what to fill in.
    con.exec("INSERT INTO PARA (EXCHANGE, COMPANY) VALUES ('NCDEX', 'Kelvora')");
    setParameter("VANTRO_NEW", QVariant());
    ObservedMain again;
    EXPECT_FALSE(again.Form_Load(settings()));
    EXPECT_TRUE(rec.boxes.back().text.contains("VANTRO_NEW"));
}

TEST_P(MainWindowTest, CompanyNameEditions)
{
    // The editions differ in how strictly they read the name. In small letters it still ticks
    // Check10, but the countdown of 120 and the changed headings below need the exact capitals.
    setCompany("ydk portfolio ltd");
    {
        auto w = startMain();
        EXPECT_TRUE(w->Check10->isChecked());
        EXPECT_EQ(w->Label14->text(), "Next Data Refresh will start in: 20");
        EXPECT_EQ(viewHeading(w->Grid2, 7), "Buy Qty");
    }
    setCompany("YDK PORTFOLIO LTD");
    setParameter("GRID1_WIDTH", 15000);
    auto w = startMain();
    EXPECT_TRUE(w->Check10->isChecked());
    EXPECT_EQ(w->Label14->text(), "Next Data Refresh will start in: 120");
    EXPECT_EQ(viewHeading(w->Grid2, 7), "Today's Net Qty");
    EXPECT_EQ(viewHeading(w->Grid2, 15), "INTRA MTM");
    // columnWidth() counts from 0, so index 7 is the eighth column.
    EXPECT_EQ(w->Grid2->columnWidth(7), 0); // column 8 hidden
    // The parameter is in twips and its size in pixels depends on the screen, so the expected
    // width is converted here instead of written as a number.
    const int width = deskgrid::twipsToPixels(w.get(), 15000);
    EXPECT_EQ(w->Grid1->maximumWidth(), width);
    EXPECT_EQ(w->SSTab1->maximumWidth(), width);
    EXPECT_EQ(w->Grid4->maximumWidth(), width);
}

TEST_P(MainWindowTest, CountdownRunsTheCycleAtZero)
{
    auto w = startMain();
    w->applyLogin(login::Outcome::UserLogin);
    EXPECT_TRUE(w->DataTimer->isActive());
    // The countdown starts at 20, so 19 ticks leave 1 and the next one starts the cycle. The event
    // loop does not run between these calls, so the real timer adds no tick of its own.
    for (int i = 0; i < 19; ++i)
        w->DataTimer_Timer();
    EXPECT_EQ(w->Label14->text(), "Next Import will start in: 1");
    EXPECT_EQ(w->displays, 0);
    w->DataTimer_Timer();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_EQ(w->displays, 1);
    EXPECT_EQ(w->desk().StepNo, "22");
    // The starting 20 gives way to the refresh interval read during the cycle.
    EXPECT_EQ(w->Label14->text(), "Data Refresh in: 120");
    EXPECT_TRUE(w->DataTimer->isActive());
}

TEST_P(MainWindowTest, PauseAndResumeByCaption)
{
    BoxRecorder rec;
    auto w = startMain();
    w->applyLogin(login::Outcome::UserLogin);
    // An odd value in mid-count: after pause and resume the next tick has to give 36, which shows
    // that resuming goes on from where it stood.
    w->refreshCountdown().set(37);
    w->Command4->click();
    EXPECT_EQ(w->Command4->text(), "Resume");
    EXPECT_FALSE(w->DataTimer->isActive());
    w->Command4->click();
    EXPECT_EQ(w->Command4->text(), "Pause");
    EXPECT_TRUE(w->DataTimer->isActive());
    w->DataTimer_Timer();
    EXPECT_EQ(w->Label14->text(), "Next Import will start in: 36");

    // Paused: a normal "Show" run leaves the timer off ...
    w->Command4->click();
    w->Command1->click();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_EQ(w->displays, 1);
    EXPECT_FALSE(w->DataTimer->isActive());
    // A run started by hand leaves a paused countdown as it was.
    EXPECT_EQ(w->refreshCountdown().value(), 36);
    // ... a failing one starts it again, the caption still reading "Resume".
    w->duringDisplay = [] { throw DbError("no such table: CLIENT_SUMM"); };
    w->Command1->click();
    ASSERT_TRUE(finishCycle(*w));
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The number in the title is the step the cycle had reached: the display is step 22, the same
    // value a finished cycle leaves in StepNo.
    EXPECT_EQ(rec.boxes[0].title, "Error at Line No : 22");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(rec.boxes[0].text, "no such table: CLIENT_SUMM");
    EXPECT_TRUE(w->DataTimer->isActive());
    EXPECT_EQ(w->Command4->text(), "Resume");
    // The button goes by its caption, not by the timer: under "Resume" it starts the timer, even
    // though the failed run has already done so, and turns the caption back.
    w->Command4->click();
    EXPECT_EQ(w->Command4->text(), "Pause");
    EXPECT_TRUE(w->DataTimer->isActive());
}

TEST_P(MainWindowTest, NoCycleRunsBehindTheCycleErrorBox)
{
    auto w = startMain();
    w->applyLogin(login::Outcome::UserLogin);
    ObservedMain* main = w.get();
    // Fails before the import steps are done, while the timer still runs.
    int cycles = 0;
    // Counts each attempt before failing it, so a second cycle would show in the count even though
    // none gets through.
    w->atFirstStep = [&cycles] {
        ++cycles;
        throw DbError("disk I/O error");
    };
    int boxes = 0;
    // Stays -1 if no box comes up, so the check below cannot pass by accident.
    int cyclesWhileBoxUp = -1;
    const auto previous = messages::setHandler([&](const messages::Box&) {
        ++boxes;
        // The box stays up for longer than the countdown has left.
        main->refreshCountdown().set(1);
        // Runs the event loop for longer than the timer's interval of one second. With the
        // countdown at 1, a timer still running would reach zero here and start a second cycle.
        QTest::qWait(1500);
        cyclesWhileBoxUp = cycles;
        return true;
    });
    w->Command1->click();
    EXPECT_TRUE(finishCycle(*w));
    // Put back before the checks, because the handler refers to this test's local variables.
    messages::setHandler(previous);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(cyclesWhileBoxUp, 1);
    EXPECT_TRUE(w->DataTimer->isActive());
}

TEST_P(MainWindowTest, UnreadableIntervalKeepsTheLastOne)
{
    BoxRecorder rec;
    auto w = startMain();
    w->applyLogin(login::Outcome::UserLogin);
    // Cleared after the start, so the failure comes from the cycle reading the interval again. It
    // is reported in a box, but the display still takes place.
    setParameter("REFTIME", QVariant());
    for (int i = 0; i < 20; ++i)
        w->DataTimer_Timer();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_EQ(w->displays, 1);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Error");
    EXPECT_EQ(w->Label14->text(), "Data Refresh in: 20");
    // The kept interval has to work as a countdown and not just as a label: another 20 ticks must
    // lead to a second display.
    for (int i = 0; i < 20; ++i)
        w->DataTimer_Timer();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_EQ(w->displays, 2); // still refreshing
}

TEST_P(MainWindowTest, NoCycleStartsInsideARunningOne)
{
    auto w = startMain();
    w->applyLogin(login::Outcome::UserLogin);
    // The hook is stored in the window itself, so a plain pointer to that window cannot outlive
    // it.
    ObservedMain* main = w.get();
    w->duringDisplay = [main] {
        // Both ways of starting a cycle, the button and the countdown, are tried from inside a
        // running one. Either getting through would raise the display count to 2.
        main->Command1->click();
        main->refreshCountdown().set(1);
        main->DataTimer_Timer(); // the countdown reaches zero meanwhile
    };
    w->Command1->click();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_EQ(w->displays, 1);
    EXPECT_EQ(w->Label14->text(), "Data Refresh in: 120"); // set again for the zero reached meanwhile
    // With the hook gone, one more cycle shows that the block is lifted when a cycle ends.
    w->duringDisplay = {};
    w->Command1->click();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_EQ(w->displays, 2);
}

TEST_P(MainWindowTest, DefaultLoginIsViewOnly)
{
    auto w = startMain();
    w->applyLogin(login::Outcome::DefaultLogin);
    // Ticked and locked, so a view-only user cannot turn from the saved data to a real refresh.
    EXPECT_TRUE(w->Check3->isChecked());
    EXPECT_FALSE(w->Check3->isEnabled());
    EXPECT_FALSE(w->m_master->isEnabled());
    EXPECT_FALSE(w->m_process->menuAction()->isEnabled());
    EXPECT_TRUE(w->m_reports->isEnabled());
    EXPECT_TRUE(w->DataTimer->isActive());
    auto dialog = [](DeskContext&, QWidget* parent) { return new QDialog(parent); };
    // Registering a screen normally enables its greyed item. After a view-only login that must not
    // reopen Data Refresh or Customize View, while the backup stays allowed.
    w->registerScreen("Data_Ref", dialog);
    w->registerScreen("Custom_View", dialog);
    w->registerScreen("backup", dialog);
    EXPECT_FALSE(w->m_dataref->isEnabled());
    EXPECT_FALSE(w->m_custom_view->isEnabled());
    EXPECT_TRUE(w->findChild<QAction*>("dbback")->isEnabled());
    EXPECT_TRUE(w->findChild<QAction*>("m_exit")->isEnabled());

    // A saved-data run does not stop the timer.
    w->Command1->click();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_EQ(w->displays, 1);
    EXPECT_TRUE(w->DataTimer->isActive());
}

TEST_P(MainWindowTest, FirstActivationAsksForTheFirstUserThenTheLogin)
{
    BoxRecorder rec;
    auto w = startMain();
    // Two dialogs follow each other, each blocking in an event loop of its own, so a repeating
    // timer looks at whichever is up and answers it by its type.
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* first = qobject_cast<FirstUserForm*>(modal)) {
            first->UserId->setText("ADMIN");
            first->Password->setText("START1");
            first->PasswordAgain->setText("START1");
            first->SaveButton->click();
        } else if (auto* form = qobject_cast<login*>(modal)) {
            form->Text1->setText("ADMIN");
            form->Text2->setText("start1");
            form->Command2->click();
        }
    });
    // Started before the window is shown, because the dialogs that follow have nobody else to
    // answer them.
    driver.start();
    w->show();
    // The timer starts when the login is accepted, so it marks the end of both dialogs.
    EXPECT_TRUE(waitFor([&] { return w->DataTimer->isActive(); }));
    EXPECT_FALSE(w->LoginPending());
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_TRUE(CheckLogin(con, "ADMIN", "START1"));

    // Later activations do not ask again.
    w->DataTimer->stop();
    // The driver is still running and would answer another login, which would start the timer
    // again. A timer that stays off shows that nothing was asked.
    w->Form_Activate();
    EXPECT_FALSE(w->DataTimer->isActive());
}

TEST_P(MainWindowTest, LoginExitEndsTheProgram)
{
    // With a user in the table the activation goes straight to the login form, not to the one for
    // the first user.
    con.exec("INSERT INTO USERFILE (USERID, PASSWRD) VALUES ('ASHA', 'x')");
    auto w = startMain();
    QSignalSpy ended(w.get(), &Main::programEnded);
    // Queued beforehand, because Form_Activate() does not return until the login dialog has ended.
    QTimer::singleShot(50, [] {
        if (auto* form = qobject_cast<login*>(QApplication::activeModalWidget()))
            form->Command1->click();
    });
    w->Form_Activate();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(w->connection().isOpen());
    EXPECT_FALSE(w->DataTimer->isActive());
}

TEST_P(MainWindowTest, ExitAndCloseBoxReleaseTheConnection)
{
    auto w = startMain();
    QSignalSpy ended(w.get(), &Main::programEnded);
    w->findChild<QAction*>("m_exit")->trigger();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(w->connection().isOpen());
    // Closing the window after the exit must not announce the end a second time; whoever listens
    // would otherwise shut down twice.
    w->close();
    EXPECT_EQ(ended.count(), 1);

    auto other = startMain();
    QSignalSpy otherEnded(other.get(), &Main::programEnded);
    other->show();
    other->close();
    EXPECT_EQ(otherEnded.count(), 1);
    EXPECT_FALSE(other->connection().isOpen());
}

TEST_P(MainWindowTest, QueryBuilderStopsTheTimerWhileOpen)
{
    auto w = startMain();
    w->applyLogin(login::Outcome::UserLogin);
    // Starts as true, so the test also fails if the dialog never opens.
    bool timerWhileOpen = true;
    Main* main = w.get();
    w->registerScreen("querybld", [&timerWhileOpen, main](DeskContext&, QWidget* parent) {
        auto* dialog = new QDialog(parent);
        QTimer::singleShot(0, dialog, [&timerWhileOpen, main, dialog] {
            timerWhileOpen = main->DataTimer->isActive();
            dialog->accept();
        });
        return dialog;
    });
    // Paused beforehand to show that closing the query builder starts the timer regardless. As
    // after a failed cycle, the caption keeps reading "Resume", and the countdown goes on from its
    // old value.
    w->Command4->click(); // paused
    w->refreshCountdown().set(30);
    w->findChild<QAction*>("m_query_bld")->trigger();
    EXPECT_FALSE(timerWhileOpen);
    EXPECT_TRUE(w->DataTimer->isActive());
    EXPECT_EQ(w->Command4->text(), "Resume");
    EXPECT_EQ(w->refreshCountdown().value(), 30);
}

TEST_P(MainWindowTest, SpreadBenefitBoxFillsTheExpiries)
{
    // The later expiry is inserted first, so the result depends on the dates and not on the order
    // of the rows: 29-02-2024 is the earlier one.
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, EXPIRYDATE) VALUES ('MCX', ?), ('MCX', ?)",
             {QDate(2024, 4, 30), QDate(2024, 2, 29)});
    auto w = startMain();
    // The box is ticked at the start. Unticking it fills the first expiry and leaves the second
    // for the user; ticking it again clears both.
    w->Check6->click();
    EXPECT_FALSE(w->Check6->isChecked());
    EXPECT_EQ(w->Text6->text(), "29-02-2024");
    EXPECT_EQ(w->Text7->text(), "");
    w->Check6->click();
    EXPECT_EQ(w->Text6->text(), "");
    EXPECT_EQ(w->Text7->text(), "");
}

TEST_P(MainWindowTest, BroadcastReadStartsTheConfiguredFeeder)
{
    BoxRecorder rec;
    auto w = startMain();
    w->Check4->click(); // nothing configured: silently off
    EXPECT_FALSE(w->BroadcastReading());
    EXPECT_TRUE(rec.boxes.empty());

    QTemporaryDir dir;
    const QString program = dir.filePath("feeder.sh");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script has to stay alive, since a feeder that ended at once could not show that
    // unticking leaves it running.
    f.write("#!/bin/sh\nexec sleep 60\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set while the window is open, so the path has to be read when the box is ticked and not once
    // at the start.
    setLocalSetting("FeederPath", program);
    // The first attempt left the box ticked although nothing started, so it takes two clicks to
    // tick it again.
    w->Check4->click(); // unticked: nothing happens
    w->Check4->click();
    EXPECT_TRUE(w->BroadcastReading());
    w->Check4->click();
    EXPECT_TRUE(w->BroadcastReading()); // unticking neither stops it nor clears the flag
}

TEST_P(MainWindowTest, StartUpdateReportsEachFailureAndCompletes)
{
    BoxRecorder rec;
    auto w = startMain();
    w->findChild<QAction*>("m_update")->trigger();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Message");
    EXPECT_EQ(rec.boxes[0].text, "Updation Completed...");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);

    con.exec("DROP TABLE POSITION"); // the run changes a column of it
    w->findChild<QAction*>("m_update")->trigger();
    // At least three boxes: the first run's completion, one or more errors, and this run's
    // completion. A failed statement does not end the run.
    ASSERT_GE(rec.boxes.size(), 3u);
    EXPECT_EQ(rec.boxes[1].title, "Error");
    EXPECT_EQ(rec.boxes.back().title, "Message");
    EXPECT_TRUE(rec.boxes.back().text.startsWith("Updation Completed...\n"));
    // The closing message gives the number of failures, which is all the boxes less the two
    // completion messages: three boxes mean 1.
    EXPECT_TRUE(rec.boxes.back().text.contains(QString::number(rec.boxes.size() - 2)));
    // The pointer has to be back to normal even after a run with failures.
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

class NewDatabaseTest : public DbTest {};
INSTANTIATE_DB_TEST(NewDatabaseTest);

// No table or row is added before the start. A PARA table without its row ends the start with an
// error, but a new database has to be given what the window needs, without a box.
TEST_P(NewDatabaseTest, StartsOnAnEmptyDatabase)
{
    BoxRecorder rec;
    ObservedMain w;
    ASSERT_TRUE(w.Form_Load(settings()));
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(w.windowTitle(), "TALVEX ( Kelvora )( Version 0)");
    EXPECT_EQ(w.Label14->text(), "Next Data Refresh will start in: 20");
    EXPECT_EQ(w.desk().ViewColCount, 10);
    EXPECT_TRUE(con.tableExists("USERFILE"));
    // USERFILE is created without users, which is the state in which the first activation asks for
    // the first user.
    EXPECT_FALSE(HasProgramUsers(con));
}
