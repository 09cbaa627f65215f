#pragma once
#include "foundation/con3.h"
#include "foundation/context/desk.h"
#include "foundation/context/ui/deskcontext.h"
#include "foundation/ui/login.h"
#include "foundation/ui/refreshhold.h"
#include "riskdesk/countdown.h"
#include "riskdesk/cycleworker.h"
#include "riskdesk/refreshcycle.h"
#include "prices/rates/liveworkbook.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>

class ClientGridPanel;
class ClientGridSizes;
class DepositStripPanel;
class DrillDownPanel;
class ExceededPanel;
class FeederLauncher;
class LiveRatesPanel;
class TradeStatusPanel;
class TradeSummaryPanel;
class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
struct DeskStart;

// The desk's main window: it starts the desk, holds the window's connection
// and the program-wide values, asks for the login, counts down to each
// refresh and has the refresh cycle run on its worker (CycleWorker), and its
// menus open every other screen. It answers the cycle's RefreshHost calls on
// its own thread. Screens see it only as their DeskContext.
class Main : public QMainWindow, public RefreshHost, public DeskContext {
    Q_OBJECT
public:
    explicit Main(QWidget* parent = nullptr);
    ~Main() override;

    // The start-up: opens the connection and loads everything the desk needs.
    // On failure the error is shown and false returned: the program must end
    // without showing the window.
    bool Form_Load(const ConnectionSettings& connection);
    // First activation: the first user of a new installation, then the login.
    void Form_Activate();
    // What a login unlocks.
    void applyLogin(login::Outcome outcome);

    // DeskContext
    using DeskContext::registerScreen;
    void registerScreen(const QString& formName, const ScreenPlace& place, ScreenFactory factory) override;
    bool screenAvailable(const QString& formName) const override;
    bool openScreen(const QString& formName) override;
    void applyReloadedSettings(const DeskSettings& settings, const QString& realtimeFinancial,
                               double refTimeMinutes) override;
    void setClosingRateEntry(ScreenFactory factory) override;
    Con3& connection() override { return m_con; }
    Desk& desk() override { return m_desk; }
    QWidget* window() override { return this; }
    ClientGridWidths* clientGridWidths() override;
    RefreshCountdown& refreshCountdown() { return m_countdown; }
    bool BroadcastReading() const { return m_broadcastReading; }
    // The live-rate workbook attached at start-up (price mode "Y").
    prices::rates::LiveRateWorkbook& RateWorkbook() { return m_rateWorkbook; }
    // Fills the "Live Rates" tab with the working date's prices. Throws DbError.
    void ShowLiveRates();
    // The display as a refresh ends it, read now on the window's own
    // connection. Throws DbError.
    void refreshDisplay();
    // The display's pieces, each also run on its own by a click or a tab.
    // Throw DbError unless said otherwise.
    void ShowGridTotal();
    void ShowGridTotal_1();
    void ShowGridTotal_2();
    void ShowTradeInfo();
    void ShowTradeSummary();
    // A double-click on a cell of the client grid (columns and rows from 1):
    // column 1 loads that client's positions and margins; any column
    // refills the two totals rows.
    void ShowClientPositions(int column, int row);
    // Moves the client grid's current cell to the last row of that client.
    void FindClientRow(const QString& code);
    ClientGridPanel& clientGrid() { return *m_clientGrid; }
    DrillDownPanel& drillDown() { return *m_drillDown; }
    DepositStripPanel& depositStrip() { return *m_depositStrip; }
    // Exchange and symbol of the margin row handed to the additional-margin form.
    QString EXCH;
    QString SYM;
    bool LoginPending() const { return m_loginPending; }
    // True from the start of a refresh cycle until the window has handled its end.
    bool refreshCycleRunning() const { return m_gate->cycleRunning(); }
    // True while the cycle may be writing: it runs and is not waiting for
    // the window (its own boxes and forms may write while it waits).
    bool refreshCycleWriting() const { return refreshCycleRunning() && !m_worker->waitingOnWindow(); }
    // The refresh as a screen that writes sees it: its timer, whether the
    // cycle is writing, and the gate that keeps cycles out of its writes.
    DeskRefresh refreshForWrites() override
    {
        return {DataTimer, [this] { return refreshCycleWriting(); }, m_gate};
    }
    QString dbuser;  // the connection's user, from the local settings
    QString fodb;    // the connection's service alias

    // Handlers, public so that tests and other screens can run them.
    void DataTimer_Timer();
    void Command4_Click();
    void Command1_Click();
    void Command3_Click();
    void Check4_Click();
    void Check6_Click();
    void Command2_Click();
    void Text2_KeyPress();
    // Double-clicks on the drill-down grids: the trade book of a position's
    // symbol, the additional-margin details of a margin row.
    void Grid2_DblClick(int column, int row);
    void Grid3_DblClick(int column, int row);
    void SSTab1_Click(int tab);
    void m_update_Click();
    void m_query_bld_Click();
    void m_dpttable_Click();
    void symb_net_Click();
    void m_exit_Click();

    // RefreshHost
    bool showSavedDataOnly() const override;
    CycleBoxes cycleBoxes() const override;
    void stopRefreshTimer() override;
    DisplayRequest displayRequest() const override;
    void displayStoredData(const DisplayData& data) override;
    void showCaptureResult(const CaptureResult& result) override;
    void showCycleMessage(const CycleMessage& message) override;
    bool showClosingRateEntry() override;
    void showProgress(const QString& text) override;
    void showMarginStatus(const QString& text) override;
    void clearMarginStatusBox() override;
    void showBroadcastTimes() override;

    // Controls, named as the forms name them.
    QLabel* Label14;
    QPushButton* Command4;
    QPushButton* Command1;
    QLabel* Label15;
    QLineEdit* Text2;
    QLineEdit* Text11;
    QCheckBox* Check8;
    QCheckBox* Check3;
    QCheckBox* Check2;
    QCheckBox* Check4;
    QCheckBox* Check5;
    QCheckBox* Check7;
    QCheckBox* Check9;
    QCheckBox* Check6;
    QCheckBox* Check10;
    QCheckBox* Check11;
    QTableWidget* Grid8;
    QTableWidget* Grid9;
    QLineEdit* Text6;
    QLineEdit* Text7;
    QLabel* Label8;
    QComboBox* Combo1;
    QComboBox* Combo2;
    QTabWidget* SSTab1;
    QTableView* Grid1;
    QTableWidget* Grid4;
    QTableWidget* Grid7;
    QLineEdit* Text5;
    QTableWidget* Grid_Trade;
    QLabel* Label1;
    QLineEdit* Text3;
    QTableView* Grid2;
    QTableWidget* Grid5;
    QLabel* Label4;
    QLineEdit* Text4;
    QTableView* Grid3;
    QTableWidget* Grid6;
    QLineEdit* Text25;
    QLineEdit* Text16;
    QPushButton* Command3;
    ExceededPanel* Frame1;
    QLabel* Label11;
    QToolButton* Picture1;
    QPushButton* Command2;
    QTableView* Grid10;
    QLineEdit* Text1;
    QCheckBox* Check1;
    QTimer* DataTimer;

    QMenu* m_master;
    QMenu* m_process;
    QMenu* m_reports;
    QAction* m_dataref;
    QAction* m_custom_view;

Q_SIGNALS:
    // The program must end now ("&Exit", the login's "EXIT", the close box),
    // after the refresh cycle under way, if any, has stopped.
    void programEnded();
    // A refresh cycle has ended and the window has handled its end.
    void refreshCycleEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct MenuCommand;

    void buildControls();
    QWidget* buildTopPanel();
    QWidget* buildFilterRow();
    QWidget* buildTickBoxes();
    QWidget* buildTabs();
    void buildMenus();

    void applyStart(const DeskStart& start);
    // Starts a cycle on the worker unless one runs; during a write it starts
    // when the write ends.
    void runRefreshCycle();
    void cycleEnded(const CycleEnd& end);
    // The countdown set again from the interval, after a cycle it asked for.
    void restartCountdown();
    // The expiry alert, over the trades it lists, until the user closes it.
    void showExpiryAlert();
    // A drill-down asked for by the user; a failure shows the error box.
    void showAsked(const std::function<void()>& show);
    // Shows a box with the refresh timer stopped, so that no cycle starts
    // behind it; the timer runs again afterwards if it ran before.
    void withTimerHeld(const std::function<void()>& showBox);
    void showCaptureBoxes(const CaptureResult& result);
    // The live rates asked for by the tab or the search box; a failure shows the error box.
    void showLiveRatesAsked();
    void showScreen(const QString& formName, bool modal);
    // Gives the screen the item of its place, made where the place says
    // unless the menus already hold an item of that name.
    void placeMenuItem(const QString& formName, const ScreenPlace& place);
    QWidget* menuOf(DeskMenu menu);
    void updateMenuStates();
    void endProgram();
    void finishEnding();

    Con3 m_con;
    Desk m_desk;
    RefreshGate* m_gate;
    std::unique_ptr<CycleWorker> m_worker;
    RefreshCountdown m_countdown;
    FeederLauncher* m_feeder;
    LiveRatesPanel* m_liveRates = nullptr;
    ClientGridPanel* m_clientGrid = nullptr;
    std::unique_ptr<ClientGridSizes> m_gridSizes; // what the customise-view screen sets
    DrillDownPanel* m_drillDown = nullptr;
    DepositStripPanel* m_depositStrip = nullptr;
    TradeStatusPanel* m_tradeStatus = nullptr;
    TradeSummaryPanel* m_tradeSummary = nullptr;
    prices::rates::LiveRateWorkbook m_rateWorkbook;
    bool m_loginPending = true;
    bool m_broadcastReading = false;
    bool m_viewOnly = false;
    bool m_ended = false;
    bool m_countdownDue = false; // the countdown reached zero: set it again after the cycle
    bool m_checkingDate = false;
    QMap<QString, ScreenFactory> m_screens;
    QMap<QString, bool> m_screenModal; // as its item shows it
    ScreenFactory m_closingRateEntry;
    QMenu* m_help = nullptr;
    QMap<QString, QPointer<QDialog>> m_modeless;
    QMap<QAction*, QStringList> m_itemForms;
};
