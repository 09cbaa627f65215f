/*
 * Builds the desk's main window, logs the user in and keeps the figures fresh. A one-second timer
 * counts down to runRefreshCycle, which gives the work to a CycleWorker behind a RefreshGate;
 * cycleEnded opens the gate again and, if the countdown had run out, restarts it. Other screens
 * come from factories registered by form name, and their menu items stay grey until then.
 * Form_Load comes first, then showing the window brings up the login, which starts the timer. Exit
 * and closing the window both go through endProgram, which lets a running cycle finish its step
 * before the connection closes.
 */
#include "riskdesk/ui/mainwindow.h"

#include "foundation/schema/schema.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/firstuser.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/userlogin.h"
#include "foundation/ui/deskgrid.h"
#include "riskdesk/expiryalert.h"
#include "riskdesk/ui/add_mar.h"
#include "riskdesk/ui/clientgridpanel.h"
#include "riskdesk/ui/clientgridsizes.h"
#include "riskdesk/ui/depositstrippanel.h"
#include "riskdesk/ui/dmarcode.h"
#include "riskdesk/ui/drilldownpanel.h"
#include "riskdesk/ui/exceededpanel.h"
#include "riskdesk/ui/expalert.h"
#include "riskdesk/ui/tradeinfo.h"
#include "riskdesk/ui/tradestatuspanel.h"
#include "riskdesk/feeder.h"
#include "riskdesk/localcodes.h"
#include "riskdesk/snapshot.h"
#include "riskdesk/startup.h"
#include "foundation/dates.h"
#include "prices/rates/broadcastrates.h"
#include "prices/rates/ui/liveratespanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>
#include <memory>

#ifndef KELVORA_REVISION
// The number applyStart puts in the window title; a build that does not define it shows version 0.
#define KELVORA_REVISION 0
#endif

namespace {

QCheckBox* tickBox(QWidget* parent, const QString& name, const QString& caption, bool ticked = false)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(ticked);
    return box;
}

// A width of 0 leaves the box free to grow. Otherwise the limit is that many average characters
// plus 12 pixels: at 7 pixels a character, 11 characters give 89.
QLineEdit* textBox(QWidget* parent, const QString& name, int widthChars = 0)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (widthChars > 0)
        box->setMaximumWidth(box->fontMetrics().averageCharWidth() * widthChars + 12);
    return box;
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// A strip of controls side by side, without margins of its own.
QHBoxLayout* rowOf(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

} // namespace

// One menu item: where it sits, its name and caption, and the form it shows
// (none for the commands that do their own work).
struct Main::MenuCommand {
    DeskMenu menu;
    int position; // in its menu; the bar's own menus are 10, 20 and 30
    const char* name;
    const char* caption;
    const char* form;
    // Has a meaning only together with a form; an item without one runs a handler that decides for
    // itself.
    bool modal;
};

namespace {

// Items keep their menu's order as screens register: each carries its position.
const char* const kPosition = "deskMenuPosition";

// Puts the action before the first one with a higher position, so equal positions keep their order
// of arrival: beside 10 and 30, a 20 lands between them and a second 30 goes last. Actions without
// the property are passed over. When none is higher, before stays null and Qt appends.
void insertAt(QWidget* menu, QAction* action, int position)
{
    action->setProperty(kPosition, position);
    QAction* before = nullptr;
    for (QAction* existing : menu->actions()) {
        const QVariant at = existing->property(kPosition);
        if (at.isValid() && at.toInt() > position) {
            before = existing;
            break;
        }
    }
    menu->insertAction(before, action);
}

} // namespace

// Sets up the worker, the controls, the menus and the connections between them. No database is
// touched here: the connection is opened in Form_Load, and handlers that may run earlier ask
// m_con.isOpen() first.
Main::Main(QWidget* parent)
    : QMainWindow(parent)
    , m_gate(new RefreshGate(this))
    , m_worker(std::make_unique<CycleWorker>(m_desk))
    , m_feeder(new FeederLauncher(this))
{
    setObjectName("Main");
    setWindowTitle(messages::applicationTitle());
    m_worker->setRateWorkbook(&m_rateWorkbook);
    connect(m_worker.get(), &CycleWorker::ended, this, &Main::cycleEnded);
    connect(m_gate, &RefreshGate::cycleDue, this, &Main::runRefreshCycle);
    // Has to come before the connections below, which use the buttons, boxes and panels created
    // here.
    buildControls();
    buildMenus();

    DataTimer = new QTimer(this);
    DataTimer->setObjectName("DataTimer");
    // One tick is one step of the countdown. The timer is not started here; applyLogin does that
    // once the user is in.
    DataTimer->setInterval(1000);
    connect(DataTimer, &QTimer::timeout, this, &Main::DataTimer_Timer);
    connect(Command4, &QPushButton::clicked, this, &Main::Command4_Click);
    connect(Command1, &QPushButton::clicked, this, &Main::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Main::Command3_Click);
    connect(Check4, &QCheckBox::clicked, this, &Main::Check4_Click);
    connect(Check6, &QCheckBox::clicked, this, &Main::Check6_Click);
    m_depositStrip->setRefresh(refreshForWrites());
    // Frame1 keeps the pointer it is given, so this has to follow the creation of the timer above.
    Frame1->setRefreshTimer(DataTimer);
    connect(Text2, &QLineEdit::returnPressed, this, &Main::Text2_KeyPress);
    // Runs through showAsked, so a database error in the drill-down becomes a message box and does
    // not escape from the slot.
    connect(m_clientGrid, &ClientGridPanel::cellDoubleClicked, this,
            [this](int column, int row) { showAsked([=, this] { ShowClientPositions(column, row); }); });
    connect(m_drillDown, &DrillDownPanel::positionDoubleClicked, this, &Main::Grid2_DblClick);
    connect(m_drillDown, &DrillDownPanel::marginDoubleClicked, this, &Main::Grid3_DblClick);
    connect(SSTab1, &QTabWidget::currentChanged, this, &Main::SSTab1_Click);
    // The near-expiry boxes are watched for loss of focus; eventFilter checks the date when the
    // user leaves one.
    Text6->installEventFilter(this);
    Text7->installEventFilter(this);
}

// The worker was handed m_desk and the rate workbook to use, so it is destroyed by hand first,
// while both still exist.
Main::~Main()
{
    // The cycle under way stops after its step, before the window goes.
    m_worker.reset();
}

// ---- layout ----

void Main::buildControls()
{
    auto* central = new QWidget(this);
    central->setObjectName("MainArea");
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(buildTopPanel());
    layout->addWidget(buildFilterRow());
    layout->addWidget(buildTickBoxes());
    // The tabs get three parts of the spare height and the drill-down two: of 500 pixels, 300 and
    // 200.
    layout->addWidget(buildTabs(), 3);
    m_drillDown = new DrillDownPanel(central);
    // These members are second names for widgets that the panel created and laid out. They give
    // the window short access and must not be deleted or laid out again here.
    Label1 = m_drillDown->Label1;
    Text3 = m_drillDown->Text3;
    Grid2 = m_drillDown->Grid2;
    Grid5 = m_drillDown->Grid5;
    Label4 = m_drillDown->Label4;
    Text4 = m_drillDown->Text4;
    Grid3 = m_drillDown->Grid3;
    Grid6 = m_drillDown->Grid6;
    layout->addWidget(m_drillDown, 2);

    // Never shown by this window: applyStart keeps the work date in this box, and the UserID
    // setting in the hidden tick box below.
    Text1 = textBox(central, "Text1");
    Text1->hide();
    Check1 = tickBox(central, "Check1", "UserID wise Import");
    Check1->hide();
    // Left out of the layout on purpose: the panel floats over the other controls and sets its own
    // place when it has clients to list.
    Frame1 = new ExceededPanel(m_con, central);
    Label11 = Frame1->Label11;
    Picture1 = Frame1->Picture1;
    Command2 = Frame1->Command2;
    Grid10 = Frame1->Grid10;
    setCentralWidget(central);
}

QWidget* Main::buildTopPanel()
{
    auto* panel = new QWidget(this);
    QHBoxLayout* row = rowOf(panel);

    m_tradeStatus = new TradeStatusPanel(panel);
    Grid8 = m_tradeStatus->Grid8;
    m_depositStrip = new DepositStripPanel(m_con, panel);
    Grid9 = m_depositStrip->Grid9;
    deskgrid::fitRows(Grid9);
    // The width of all columns plus the frame on both sides, so the strip shows whole without a
    // horizontal scroll bar.
    Grid9->setFixedWidth(Grid9->horizontalHeader()->length() + 2 * Grid9->frameWidth());

    auto* refresh = new QGridLayout;
    Label14 = label(panel, "Label14", QString());
    QFont bold = Label14->font();
    bold.setBold(true);
    Label14->setFont(bold);
    // The caption is also the state: Command4_Click and cycleEnded compare it with "Pause" to
    // learn whether the timer is running or paused. A change of wording here has to be made there
    // too.
    Command4 = button(panel, "Command4", "Pause");
    Command1 = button(panel, "Command1", "Show");
    // Empty until a refresh runs: nothing is being refreshed before the login.
    Label15 = label(panel, "Label15", QString());
    Command3 = button(panel, "Command3", "Save Same Day Margin");
    refresh->addWidget(Label14, 0, 0, 1, 3);
    refresh->addWidget(Command4, 1, 0);
    refresh->addWidget(Command1, 1, 1);
    refresh->addWidget(Command3, 1, 2);
    refresh->addWidget(Label15, 2, 0, 1, 3);

    row->addWidget(m_tradeStatus);
    row->addWidget(m_depositStrip);
    row->addLayout(refresh);
    row->addStretch();
    return panel;
}

QWidget* Main::buildFilterRow()
{
    auto* panel = new QWidget(this);
    QHBoxLayout* row = rowOf(panel);

    auto* code = new CapsLineEdit(panel);
    code->setObjectName("Text2");
    code->setMaximumWidth(code->fontMetrics().averageCharWidth() * 12 + 12);
    Text2 = code;
    Text11 = textBox(panel, "Text11", 12);
    Label8 = label(panel, "Label8", "Order by");
    Combo1 = new QComboBox(panel);
    Combo1->setObjectName("Combo1");
    Combo1->setMinimumContentsLength(16);
    Text6 = textBox(panel, "Text6", 11);
    Text7 = textBox(panel, "Text7", 11);
    Text25 = textBox(panel, "Text25", 20);
    Text16 = textBox(panel, "Text16", 20);

    auto* expiry = new QGridLayout;
    expiry->setVerticalSpacing(0);
    // One label stands over both boxes, and the blanks inside it push the second name above Text7.
    expiry->addWidget(label(panel, "Label12", "  Exp(Mcx)                    NCDEX"), 0, 0, 1, 2);
    expiry->addWidget(Text6, 1, 0);
    expiry->addWidget(Text7, 1, 1);

    row->addWidget(label(panel, "Label2", "Code"));
    row->addWidget(Text2);
    row->addWidget(label(panel, "Label3", "Group"));
    row->addWidget(Text11);
    row->addSpacing(12);
    row->addWidget(Label8);
    row->addWidget(Combo1);
    row->addSpacing(12);
    row->addLayout(expiry);
    row->addSpacing(12);
    row->addWidget(label(panel, "Label25", "MCX(BroadCast)"));
    row->addWidget(Text25);
    row->addWidget(label(panel, "Label16", "NCDEX(BroadCast)"));
    row->addWidget(Text16);
    row->addStretch();
    return panel;
}

QWidget* Main::buildTickBoxes()
{
    auto* panel = new QWidget(this);
    QHBoxLayout* row = rowOf(panel);
    // The ticks are not acted on one by one, except for Check4 and Check6, which have click
    // handlers. The rest are read when a cycle or a display asks for them.
    Check8 = tickBox(panel, "Check8", "Ignore Imports");
    Check3 = tickBox(panel, "Check3", "Show Saved Data Only");
    Check2 = tickBox(panel, "Check2", "Active Clients Only", true);
    Check4 = tickBox(panel, "Check4", "Broad Cast Read");
    Check5 = tickBox(panel, "Check5", "Include Branch Code");
    Check7 = tickBox(panel, "Check7", "Ignore Margin Calculation");
    Check9 = tickBox(panel, "Check9", "Copy CNEW");
    Check6 = tickBox(panel, "Check6", "Consider Spread Mgn Ben (For Expo mgn)", true);
    Check10 = tickBox(panel, "Check10", "Exclude 13(Trades) in Avgrate");
    for (QCheckBox* box : {Check8, Check3, Check2, Check4, Check5, Check7, Check9, Check6, Check10})
        row->addWidget(box);
    row->addStretch();
    return panel;
}

QWidget* Main::buildTabs()
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");

    auto* clients = new QWidget(SSTab1);
    auto* clientLayout = new QVBoxLayout(clients);
    auto* orderRow = new QHBoxLayout;
    Combo2 = new QComboBox(clients);
    Combo2->setObjectName("Combo2");
    Combo2->addItems({"Asc", "Desc"});
    Check11 = tickBox(clients, "Check11", "Include Trnx Tax");
    orderRow->addWidget(Combo2);
    orderRow->addWidget(Check11);
    orderRow->addStretch();
    m_clientGrid = new ClientGridPanel(clients);
    Grid1 = m_clientGrid->Grid1;
    Grid4 = m_clientGrid->Grid4;
    deskgrid::fitRows(Grid4);
    clientLayout->addLayout(orderRow);
    clientLayout->addWidget(m_clientGrid, 1);
    // SSTab1_Click tells the tabs apart by index, so the order of the addTab calls counts: 0 is
    // the client summary, 1 the live rates and 2 the trade details.
    SSTab1->addTab(clients, "Client Summary");

    auto* rates = new LiveRatesPanel(SSTab1);
    m_liveRates = rates;
    Text5 = rates->Text5;
    Grid7 = rates->Grid7;
    rates->setSearchHandler([this] { showLiveRatesAsked(); });
    SSTab1->addTab(rates, "Live Rates");

    m_tradeSummary = new TradeSummaryPanel(SSTab1);
    Grid_Trade = m_tradeSummary->Grid_Trade;
    SSTab1->addTab(m_tradeSummary, "Trade Details");
    return SSTab1;
}

// ---- menus ----

void Main::buildMenus()
{
    // The window's own commands, and the items of screens not built yet
    // (greyed until one registers); every other screen brings its item
    // with its place when it registers.
    using enum DeskMenu;
    static const MenuCommand items[] = {
        {Master, 10, "m_clientmaster", "Client Master", "ClientMaster", true},
        {Master, 30, "m_cruser", "UserID Maintenance", "cruser", true},
        {Master, 70, "smsgt", "SMS GateWay Setting", "FrmSMSGatewayset", true},
        {Process, 10, "m_daystart", "Day Start", "DayStart", true},
        {Process, 20, "trded", "Trade Edit", "tradedit", true},
        {Process, 40, "m_UserImp", "UserID File Import", "frmbrimp", true},
        {Process, 110, "smssend", "SMS Send", "ReportMsg_Send", true},
        {Process, 120, "m_update", "Start Update", nullptr, true},
        {Reports, 10, "m_netpos", "Net Position", "conetpos", false},
        {Reports, 20, "m_drcrlist", "Debtor/Creditor List", "DRCRList", true},
        {Reports, 30, "m_comp_margin", "Comparative Margin Report", "Comp_Margin", true},
        {Reports, 40, "m_symbolwisemargin", "Symbolwise/ClientWise Margin", "SymbolClientMargin", true},
        {Reports, 70, "m_turnover_detail", "Turnover Report", "Turnover_Detail", true},
        {Reports, 80, "m_depmgn", "Deposit Margin Report", "Dep_mgn", true},
        {Bar, 40, "m_dataref", "Data Refresh", "Data_Ref", true},
        {Bar, 50, "dbback", "DataBase Backup", "backup", true},
        {Bar, 60, "m_custom_view", "Customize View", "Custom_View", true},
        {Bar, 70, "m_query_bld", "&Query", nullptr, true},
        {Bar, 80, "m_dpttable", "Drop Temporary Tables", nullptr, true},
        {Bar, 90, "symb_net", "Symbolwise Net Position", nullptr, true},
        {Bar, 100, "m_oblfutopt", "Obligation Fut/Opt", "FUT_OPT_OBLI", true},
        {Bar, 110, "m_exit", "&Exit", nullptr, true},
    };

    QMenuBar* bar = menuBar();
    int barPosition = 0;
    // barPosition is captured by reference, so each call moves on by ten and the three menus keep
    // the order in which they are made.
    auto barMenu = [bar, &barPosition](const char* name, const QString& caption) {
        auto* menu = new QMenu(caption, bar);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(QStringLiteral("%1_bar").arg(QLatin1String(name)));
        insertAt(bar, menu->menuAction(), barPosition += 10);
        return menu;
    };
    m_master = barMenu("m_master", "&Master");
    m_process = barMenu("m_process", "&Process");
    m_reports = barMenu("m_reports", "&Reports");

    for (const MenuCommand& item : items) {
        QWidget* menu = menuOf(item.menu);
        auto* action = new QAction(item.caption, menu);
        action->setObjectName(item.name);
        insertAt(menu, action, item.position);
        if (item.form) {
            const QString form = item.form;
            const bool modal = item.modal;
            // m_itemForms says which forms must be registered before the item is enabled;
            // m_screenModal lets openScreen show the form the same way as the menu does.
            m_itemForms[action] = {form};
            m_screenModal[form] = modal;
            connect(action, &QAction::triggered, this, [this, form, modal] { showScreen(form, modal); });
        }
    }
    // Kept because updateMenuStates compares items with these two pointers to lock them for a
    // view-only login.
    m_dataref = findChild<QAction*>("m_dataref");
    m_custom_view = findChild<QAction*>("m_custom_view");

    // Looks the item up by object name, so each name passed below has to stand in the table above.
    // The action is returned so that the caller can also record the form it depends on.
    auto command = [this](const char* name, void (Main::*handler)()) {
        QAction* action = findChild<QAction*>(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    command("m_update", &Main::m_update_Click);
    // These items run a handler of their own, but the handler ends by showing a form, so they too
    // stay grey until that form is registered.
    m_itemForms[command("m_query_bld", &Main::m_query_bld_Click)] = {"querybld"};
    m_itemForms[command("m_dpttable", &Main::m_dpttable_Click)] = {"droptemptable"};
    m_itemForms[command("symb_net", &Main::symb_net_Click)] = {"ScripwiseNetPos"};
    command("m_exit", &Main::m_exit_Click);
    updateMenuStates();
}

// Gives the widget that holds a menu's items. The Help menu is made the first time something asks
// for it, so a desk without help screens shows no empty menu; Bar items go straight onto the menu
// bar.
QWidget* Main::menuOf(DeskMenu menu)
{
    switch (menu) {
    case DeskMenu::Master:
        return m_master;
    case DeskMenu::Process:
        return m_process;
    case DeskMenu::Reports:
        return m_reports;
    case DeskMenu::Help:
        if (!m_help) {
            // After every other item of the bar, as is usual.
            m_help = new QMenu(QStringLiteral("&Help"), menuBar());
            m_help->setObjectName("m_help");
            m_help->menuAction()->setObjectName("m_help_bar");
            insertAt(menuBar(), m_help->menuAction(), std::numeric_limits<int>::max());
        }
        return m_help;
    case DeskMenu::Bar:
    case DeskMenu::None:
        break;
    }
    return menuBar();
}

// Registering a name again replaces its factory. A form that brings no menu place keeps the mode
// already known for it, for instance from the built-in item that opens it, and takes its own only
// when there is none.
void Main::registerScreen(const QString& formName, const ScreenPlace& place, ScreenFactory factory)
{
    m_screens[formName] = std::move(factory);
    if (place.menu != DeskMenu::None)
        placeMenuItem(formName, place);
    else if (!m_screenModal.contains(formName))
        m_screenModal[formName] = place.modal;
    updateMenuStates();
}

// An item already known by its object name is taken over and stays where it is; otherwise a new
// one is made at the place given. Either way the form ends up with one item that opens it in the
// mode asked for.
void Main::placeMenuItem(const QString& formName, const ScreenPlace& place)
{
    QAction* action = place.objectName.isEmpty() ? nullptr : findChild<QAction*>(place.objectName);
    if (action) {
        // Without this the former handler would stay connected, and one click would open the old
        // screen and then the new one.
        disconnect(action, &QAction::triggered, this, nullptr);
    } else {
        QWidget* menu = menuOf(place.menu);
        action = new QAction(menu);
        action->setObjectName(place.objectName);
        insertAt(menu, action, place.position);
    }
    if (!place.caption.isEmpty())
        action->setText(place.caption);
    m_itemForms[action] = {formName};
    m_screenModal[formName] = place.modal;
    const bool modal = place.modal;
    connect(action, &QAction::triggered, this, [this, formName, modal] { showScreen(formName, modal); });
}

// A form has to be registered, and each menu item that leads to it has to be enabled, its menu
// included. A form without an item is available as soon as it is registered. This way a view-only
// login cannot reach by name what its menus refuse.
bool Main::screenAvailable(const QString& formName) const
{
    if (!m_screens.contains(formName))
        return false;
    for (auto it = m_itemForms.cbegin(); it != m_itemForms.cend(); ++it) {
        if (!it.value().contains(formName))
            continue;
        // Items placed on the bar itself have no QMenu as parent; the cast gives null and their
        // own state decides.
        const auto* menu = qobject_cast<const QMenu*>(it.key()->parent());
        if (!it.key()->isEnabled() || (menu && !menu->isEnabled()))
            return false;
    }
    return true;
}

// True means the form was available and was asked for. A factory that then fails reports it in
// showScreen, and the result is still true. For a modal form the call returns after the user has
// closed it.
bool Main::openScreen(const QString& formName)
{
    if (!screenAvailable(formName))
        return false;
    showScreen(formName, m_screenModal.value(formName, true));
    return true;
}

// Made on first use, so buildControls must have run; the window keeps ownership and callers get a
// plain pointer.
ClientGridWidths* Main::clientGridWidths()
{
    if (!m_gridSizes)
        m_gridSizes = std::make_unique<ClientGridSizes>(m_clientGrid, SSTab1);
    return m_gridSizes.get();
}

void Main::setClosingRateEntry(ScreenFactory factory)
{
    m_closingRateEntry = std::move(factory);
}

// Works out each item's state afresh from the registered screens, the edition and m_viewOnly. It
// can be called at any time, and has to be called after one of these changes, as registerScreen,
// applyStart and applyLogin do.
void Main::updateMenuStates()
{
    // The form behind this item depends on the edition, which is not known when the menus are
    // built, so the entry is written again on each call.
    if (QAction* symbNet = findChild<QAction*>("symb_net"))
        m_itemForms[symbNet] = {m_desk.edition.ydk ? "ScripwiseNetPosYDK" : "ScripwiseNetPos"};
    for (auto it = m_itemForms.cbegin(); it != m_itemForms.cend(); ++it) {
        bool available = true;
        for (const QString& form : it.value())
            available = available && m_screens.contains(form);
        const bool locked = m_viewOnly && (it.key() == m_dataref || it.key() == m_custom_view);
        it.key()->setEnabled(available && !locked);
    }
    // A view-only login loses these two menus as a whole, while Reports stays open to it.
    for (QMenu* menu : {m_master, m_process}) {
        menu->setEnabled(!m_viewOnly);
        menu->menuAction()->setEnabled(!m_viewOnly);
    }
}

// Creates the form through its factory and shows it. An unregistered name or a factory that
// returns null ends quietly; a factory that throws ends in an error box.
void Main::showScreen(const QString& formName, bool modal)
{
    const auto factory = m_screens.constFind(formName);
    if (factory == m_screens.cend())
        return;
    if (!modal) {
        // A modeless screen is shown once; choosing it again brings it forward.
        if (QDialog* open = m_modeless.value(formName)) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
    }
    QDialog* screen = nullptr;
    try {
        screen = (*factory)(*this, this);
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    if (!screen)
        return;
    if (modal) {
        // exec returns when the user closes the form. It is deleted at once, since its parent,
        // this window, would otherwise keep it until the program ends.
        screen->exec();
        delete screen;
        return;
    }
    // A modeless form outlives this call, so Qt deletes it when it is closed.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    m_modeless[formName] = screen;
    screen->show();
}

// ---- start-up and login ----

bool Main::Form_Load(const ConnectionSettings& connection)
{
    // Raised before the window is shown, so that the first showEvent finds it and brings up the
    // login.
    m_loginPending = true;
    m_broadcastReading = false;
    dbuser = connection.user;
    fodb = connection.serviceAlias;
    try {
        m_con.open(connection);
        // StartDesk fills m_desk before applyStart begins, and applyStart depends on that: it
        // reads the company name, edition, settings and work date from there.
        applyStart(StartDesk(m_con, m_desk, QDate::currentDate()));
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        m_con.close();
        return false;
    }
    // Reached only when the connection is open and the start-up data was read, so the worker gets
    // settings that are known to connect.
    m_worker->prepare(m_con.settings());
    return true;
}

void Main::applyStart(const DeskStart& start)
{
    setWindowTitle(QStringLiteral("TALVEX ( %1 )( Version %2)").arg(m_desk.CompanyName).arg(KELVORA_REVISION));
    if (m_desk.edition.ydkPortfolio)
        Check10->setChecked(true);
    for (QTableWidget* totals : {Grid4, Grid5, Grid6}) {
        totals->horizontalHeader()->hide();
        deskgrid::fitRows(totals);
    }
    Text1->setText(m_desk.WorkDate);
    Check1->setChecked(m_desk.settings.UserIdWiseImport);

    const StartupParameters& p = start.parameters;
    m_depositStrip->load(p);
    // The width is optional; when none is stored, the grid keeps the one it has.
    if (p.Grid1Width)
        clientGridWidths()->setGridWidth(*p.Grid1Width);

    m_clientGrid->layOut(start.columns, m_desk.ViewColCount);
    Combo1->clear();
    for (const ClientGridColumn& column : start.columns)
        Combo1->addItem(column.FieldName);
    Combo2->setCurrentText("Desc");
    // Adding the first entry to an empty combo box selects it, so the choice is taken back here.
    // Until the user picks a field, displayRequest then reads an empty order field.
    Combo1->setCurrentIndex(-1);

    m_countdown.set(start.firstCountdown);
    Label14->setText(StartupCountdownText(m_countdown.value()));
    // The live-rate workbook is read from its file: attaching is finding it readable.
    if (m_desk.settings.McxPriceMode == QLatin1String("Y")) {
        // A workbook that cannot be read is reported, but does not stop the start.
        const QString problem = m_rateWorkbook.InitRateExcel(m_desk.settings.McxPriceFile);
        if (!problem.isEmpty())
            ShowErrMsg(problem, this);
    }
    if (m_desk.edition.ydk)
        m_drillDown->applyYdkLayout();
    updateMenuStates();
}

// The login is posted to the event loop and not called from here, so the window is on the screen
// before a modal dialog opens over it.
void Main::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_loginPending)
        QTimer::singleShot(0, this, &Main::Form_Activate);
}

// Covers a window that is activated without a new show event. Both events may queue Form_Activate;
// the first run lowers m_loginPending and the later ones return.
void Main::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_loginPending)
        QTimer::singleShot(0, this, &Main::Form_Activate);
}

void Main::Form_Activate()
{
    if (!m_loginPending || m_ended)
        return;
    // Lowered before any dialog opens: closing a dialog activates this window again, and
    // changeEvent would otherwise queue a second login.
    m_loginPending = false;
    try {
        // A program without users gets the form for creating the first one, and the login follows.
        // If the check itself fails, the error is shown and the login still comes up.
        if (!HasProgramUsers(m_con)) {
            FirstUserForm first(m_con, this);
            first.exec();
        }
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
    }
    login form(m_con, DefaultLoginSetting(), this);
    form.exec();
    applyLogin(form.outcome());
}

void Main::applyLogin(login::Outcome outcome)
{
    switch (outcome) {
    case login::Outcome::UserLogin:
        DataTimer->start();
        break;
    case login::Outcome::DefaultLogin:
        // The default login may look at stored figures only: the box is ticked and locked, and
        // showSavedDataOnly reads it. m_viewOnly has to be set before updateMenuStates, which
        // takes the locks from it.
        Check3->setChecked(true);
        Check3->setEnabled(false);
        m_viewOnly = true;
        updateMenuStates();
        DataTimer->start();
        break;
    case login::Outcome::Exit:
        endProgram();
        break;
    case login::Outcome::None:
        break;
    }
}

void Main::applyReloadedSettings(const DeskSettings& settings, const QString& realtimeFinancial,
                                 double refTimeMinutes)
{
    // Takes over settings changed while the desk is open and starts the countdown anew, so a
    // shorter refresh time does not wait for the old one to run out.
    m_desk.settings = settings;
    m_desk.RealtimeFinancial = realtimeFinancial;
    Check1->setChecked(settings.UserIdWiseImport);
    m_countdown.set(CountdownSeconds(refTimeMinutes, m_desk.edition.ydk, CountdownMoment::ParameterScreenExit));
}

// ---- refresh timer and cycle ----

void Main::DataTimer_Timer()
{
    const bool due = m_countdown.tick();
    Label14->setText(TickCountdownText(m_countdown.value()));
    if (!due)
        return;
    // Remembers that the countdown ran out, so that cycleEnded sets a new one. A cycle started
    // with the Show button while time is left does not raise it, and the count goes on.
    m_countdownDue = true;
    if (!refreshCycleRunning())
        runRefreshCycle();
    // Else the running cycle's end sets the countdown again.
}

// Pausing stops the countdown, not a cycle already under way, and Command1 can still start one by
// hand.
void Main::Command4_Click()
{
    if (Command4->text() == QLatin1String("Pause")) {
        DataTimer->stop();
        Command4->setText("Resume");
    } else {
        DataTimer->start();
        Command4->setText("Pause");
    }
}

void Main::Command1_Click()
{
    runRefreshCycle();
}

void Main::Command3_Click()
{
    // The hold lasts until the method returns, so it covers the whole write. Without it nothing is
    // saved.
    const auto hold = holdRefreshForWrite(this, refreshForWrites(), QStringLiteral("save the same day margin"));
    if (!hold)
        return;
    try {
        SaveSameDayMargin(m_con);
    } catch (const std::exception& e) {
        withTimerHeld([&] { ShowErrMsg(errorText(e), this); });
    }
}

// The countdown, the Show button and the gate's cycleDue signal all start a cycle here. beginCycle
// lets one through at a time, and each success has to be matched by an endCycle, either in
// cycleEnded or below when the worker does not start; otherwise the gate would stay shut.
void Main::runRefreshCycle()
{
    if (m_ended || !m_con.isOpen())
        return;
    if (!m_gate->beginCycle())
        return;
    showProgress(QStringLiteral("Refreshing...."));
    // The window passes itself along as the side that the cycle asks for its tick boxes and that
    // shows its messages and results.
    if (!m_worker->start(m_con.settings(), *this)) {
        // The worker is still ending a stopped cycle.
        m_gate->endCycle();
    }
}

// Every ending comes through here, whether the cycle ran, failed or was stopped. The gate is
// opened first, before a message box can hold things up.
void Main::cycleEnded(const CycleEnd& end)
{
    m_gate->endCycle();
    m_desk.StepNo = end.stepNo;
    // The user left while the cycle was running. endProgram put off the closing until now, and
    // nothing more is shown.
    if (m_ended) {
        finishEnding();
        return;
    }
    if (end.kind == CycleEnd::Kind::Failed) {
        // No cycle may start behind the box; afterwards the timer runs
        // again, paused or not.
        DataTimer->stop();
        messages::show(this, QMessageBox::Critical, "Error at Line No : " + end.stepNo, end.error);
        // The user may have ended the program while the box was up, and then the timer must stay
        // off.
        if (!m_ended)
            DataTimer->start();
    } else if (end.kind == CycleEnd::Kind::Ran && Command4->text() == QLatin1String("Pause")) {
        // The caption "Pause" means the desk is not paused; with "Resume" on the button the timer
        // is left stopped.
        DataTimer->start();
    }
    // Set again only when the countdown had run out. After a cycle started by hand with 40 seconds
    // left, the count simply goes on.
    if (m_countdownDue && !m_ended)
        restartCountdown();
    Q_EMIT refreshCycleEnded();
}

void Main::restartCountdown()
{
    m_countdownDue = false;
    try {
        // Read from the database after each timed cycle, so a changed refresh time takes effect at
        // the next countdown without a restart.
        const double refTime = ReadRefTime(m_con);
        m_countdown.set(CountdownSeconds(refTime, m_desk.edition.ydk, CountdownMoment::AfterCycle));
    } catch (const std::exception& e) {
        // Keep refreshing at the last interval rather than stopping for good.
        m_countdown.restartLastInterval();
        withTimerHeld([&] { ShowErrMsg(errorText(e), this); });
    }
    Label14->setText(AfterCycleCountdownText(m_countdown.value()));
}

// Remembers whether the timer was running, so a box shown during a pause does not end the pause.
// Uses may be nested: the inner one finds the timer stopped and leaves it so, and the outer one
// starts it again. m_ended is asked afterwards because the program may end while the box is open.
void Main::withTimerHeld(const std::function<void()>& showBox)
{
    const bool running = DataTimer->isActive();
    DataTimer->stop();
    showBox();
    if (running && !m_ended)
        DataTimer->start();
}

bool Main::showSavedDataOnly() const
{
    return Check3->isChecked();
}

CycleBoxes Main::cycleBoxes() const
{
    CycleBoxes b;
    b.ignoreImports = Check8->isChecked();
    b.copyCnew = Check9->isChecked();
    b.includeBranchCode = Check5->isChecked();
    b.ignoreMarginCalculation = Check7->isChecked();
    b.considerSpreadBenefit = Check6->isChecked();
    b.excludeOpeningInAvgRate = Check10->isChecked();
    b.includeTransactionTax = Check11->isChecked();
    b.activeClientsOnly = Check2->isChecked();
    // Taken from the outcome of starting the feeder and not from Check4, which stays ticked even
    // when the feeder could not be started.
    b.broadcastReading = m_broadcastReading;
    b.clientCode = Text2->text();
    b.group = Text11->text();
    b.mcxNearExpiry = Text6->text();
    b.ncdexNearExpiry = Text7->text();
    return b;
}

void Main::stopRefreshTimer()
{
    // The countdown goes on counting while the worker calculates: the gate,
    // not a stopped timer, keeps a second cycle from starting, and the
    // countdown is set again when the cycle ends.
}

// Collects what the reading needs from the boxes, so that ReadDisplay works from plain values and
// not from widgets. The request also travels back with the data, for displayStoredData to use.
DisplayRequest Main::displayRequest() const
{
    DisplayRequest r;
    r.grid.includeBranch = Check5->isChecked();
    r.grid.orderField = Combo1->currentText();
    r.grid.orderDirection = Combo2->currentText();
    r.gridColumns = m_clientGrid->columnsFor(r.grid.includeBranch);
    // A work date that cannot be read as a date falls back to today.
    r.workDate = dates::fromDmy(m_desk.WorkDate).value_or(QDate::currentDate());
    r.rateSearch = m_liveRates->search();
    r.edition = m_desk.edition;
    return r;
}

// Reads and shows in one go; a failed read throws before any grid has been changed. The callback
// keeps StepNo at the step being read.
void Main::refreshDisplay()
{
    const DisplayData data = ReadDisplay(m_con, displayRequest(), [this](const char* stepNo) { m_desk.StepNo = stepNo; });
    displayStoredData(data);
}

// Puts one complete reading on the screen. StepNo is moved on along the way, so that a failure can
// be reported under the step where it happened.
void Main::displayStoredData(const DisplayData& data)
{
    m_desk.StepNo = QStringLiteral("22");
    // Uses the request the rows were read for, not the boxes as they stand now, so columns and
    // rows fit together even if the user has changed the order in the meantime.
    m_clientGrid->showRows(data.request.grid, data.clients);

    m_desk.StepNo = QStringLiteral("23");
    ShowGridTotal();
    m_liveRates->showRates(data.liveRates);
    m_tradeStatus->showStatus(data.tradeStatus);
    Grid1->viewport()->update();
    Label15->setText(QString());
    // Has to come before the two totals below, which add up the rows now in the drill-down.
    m_drillDown->showClient(data.firstClient, data.positions, data.margins);
    ShowGridTotal_1();
    ShowGridTotal_2();
    m_depositStrip->showFigures(data.depositStrip);
    // The alert is modal, so the grids are filled before it opens, and the margin panel waits
    // until it has been closed.
    if (data.expiryAlert)
        showExpiryAlert();
    Frame1->showListed(data.exceeded);
}

// Both lists are loaded before the dialog is shown. It receives the write guard because the user
// can save dates from it.
void Main::showExpiryAlert()
{
    ExpAlert alert(m_con, refreshForWrites(), this);
    alert.Form_Load();
    alert.Command2_Click();
    withTimerHeld([&] { alert.exec(); });
}

void Main::ShowGridTotal()
{
    m_clientGrid->ShowGridTotal();
}

void Main::ShowGridTotal_1()
{
    m_drillDown->ShowGridTotal_1();
}

void Main::ShowGridTotal_2()
{
    m_drillDown->ShowGridTotal_2();
}

void Main::ShowTradeInfo()
{
    m_tradeStatus->ShowTradeInfo(m_con);
}

void Main::ShowTradeSummary()
{
    m_tradeSummary->ShowTradeSummary(m_con);
}

// A double click on the code column loads that client; on another column it just adds up the
// totals again for the client already shown.
void Main::ShowClientPositions(int column, int row)
{
    if (column == 1)
        m_drillDown->showClient(m_con, m_clientGrid->text(1, row), m_desk.edition);
    ShowGridTotal_1();
    ShowGridTotal_2();
}

void Main::FindClientRow(const QString& code)
{
    m_clientGrid->FindClientRow(code);
}

void Main::Text2_KeyPress()
{
    const QString code = Text2->text().trimmed();
    if (!code.isEmpty())
        FindClientRow(code);
}

// Wrapper for readings the user asks for by a click: it does nothing without a connection, and an
// error ends in a box with the timer held, so that no countdown runs out behind it.
void Main::showAsked(const std::function<void()>& show)
{
    if (!m_con.isOpen())
        return;
    try {
        show();
    } catch (const std::exception& e) {
        withTimerHeld([&] { ShowErrMsg(errorText(e), this); });
    }
}

void Main::Grid2_DblClick(int column, int row)
{
    // Column 2 is the symbol; the other columns have no detail screen.
    if (column != 2)
        return;
    const QString exchange = m_drillDown->positionText(1, row);
    const QString symbol = m_drillDown->positionText(2, row);
    // Blank filler rows can be double-clicked too, and have no trades to look up.
    if (exchange.isEmpty() || symbol.isEmpty())
        return;
    TradeInfo book(m_con, this);
    book.Combo1->setCurrentText(exchange);
    book.Text1->setText(Text3->text());
    book.Text2->setText(symbol);
    // The fields above have to be filled first, since ShowTrade works from them. If it throws,
    // exec is skipped and the empty book is not shown. showAsked calls the lambda at once, so
    // capturing by reference is sound.
    showAsked([&] {
        book.ShowTrade();
        book.exec();
    });
}

void Main::Grid3_DblClick(int column, int row)
{
    // Column 5 is "Add. + Cash Mgn", the figure whose make-up the dialog shows.
    if (column != 5)
        return;
    EXCH = m_drillDown->marginText(1, row);
    SYM = m_drillDown->marginText(2, row);
    Add_Mar details(m_con, this);
    showAsked([&] {
        details.Form_Load(EXCH, SYM, Text4->text(), dates::fromDmy(m_desk.WorkDate).value_or(QDate::currentDate()));
        details.exec();
    });
}

// The live rates and the trade summary are read when their tab is opened. Tab 0 needs no reading
// here, because each display of data fills it.
void Main::SSTab1_Click(int tab)
{
    if (tab == 1)
        showLiveRatesAsked();
    else if (tab == 2)
        showAsked([this] { ShowTradeSummary(); });
}

void Main::Command2_Click()
{
    Frame1->Command2_Click();
}

void Main::keyPressEvent(QKeyEvent* event)
{
    // Esc on the window is the margin panel's Exit, its cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Command2->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool Main::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a near-expiry box, not the window, puts its date in shape.
    if (event->type() == QEvent::FocusOut && (watched == Text6 || watched == Text7) && !m_checkingDate) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another program or opening a context menu also takes the focus, but the
        // user has not finished with the box, so a half-typed date is left alone.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Guards against a second check, should the first one move the focus itself.
            m_checkingDate = true;
            DateBoxCheck(static_cast<QLineEdit*>(watched));
            m_checkingDate = false;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::ShowLiveRates()
{
    m_liveRates->ShowLiveRates(m_con, dates::fromDmy(m_desk.WorkDate).value_or(QDate::currentDate()));
}

void Main::showLiveRatesAsked()
{
    if (!m_con.isOpen())
        return;
    try {
        ShowLiveRates();
    } catch (const std::exception& e) {
        withTimerHeld([&] { ShowErrMsg(errorText(e), this); });
    }
}

// Any icon other than Critical or Warning is shown as Information.
void Main::showCycleMessage(const CycleMessage& message)
{
    const QMessageBox::Icon icon = message.icon == CycleMessage::Icon::Critical ? QMessageBox::Critical
        : message.icon == CycleMessage::Icon::Warning                           ? QMessageBox::Warning
                                                                                : QMessageBox::Information;
    withTimerHeld([&] { messages::show(this, icon, message.title, message.text); });
}

bool Main::showClosingRateEntry()
{
    // The closing-rate entry form as the prices register it for the cycle:
    // listing the traded contracts still without a price. A list that cannot
    // be read ends the cycle under its step.
    if (!m_closingRateEntry)
        return false;
    // Although this window is its parent, the pointer owns the form and deletes it on return; Qt
    // then takes it off the parent's list, so it is not deleted twice.
    const std::unique_ptr<QDialog> screen(m_closingRateEntry(*this, this));
    if (!screen)
        return false;
    withTimerHeld([&] { screen->exec(); });
    return true;
}

void Main::showProgress(const QString& text)
{
    Label15->setText(text);
}

void Main::showMarginStatus(const QString& text)
{
    Label4->setText(text);
}

void Main::clearMarginStatusBox()
{
    Text4->clear();
}

void Main::showBroadcastTimes()
{
    const QDate day = dates::fromDmy(m_desk.WorkDate).value_or(QDate::currentDate());
    Text25->setText(prices::rates::GetLastclosTime_mcx(m_con, day));
    Text16->setText(prices::rates::GetLastclosTime_NCDEX(m_con, day));
}

// One hold spans both boxes, so the timer does not start up between the message and the list of
// missing contracts.
void Main::showCaptureResult(const CaptureResult& result)
{
    withTimerHeld([&] { showCaptureBoxes(result); });
}

void Main::showCaptureBoxes(const CaptureResult& result)
{
    if (result.message) {
        const CaptureMessage& m = *result.message;
        const QMessageBox::Icon icon = m.icon == CaptureMessage::Icon::Information ? QMessageBox::Information
            : m.icon == CaptureMessage::Icon::Exclamation                          ? QMessageBox::Warning
                                                                                   : QMessageBox::NoIcon;
        messages::show(this, icon, m.title, m.text);
    }
    if (!result.missingContracts.isEmpty()) {
        Dmarcode missing(result.missingContracts, this);
        missing.exec();
    }
}

// ---- menu commands ----

void Main::m_update_Click()
{
    const auto hold = holdRefreshForWrite(this, refreshForWrites(), QStringLiteral("start the update"));
    if (!hold)
        return;
    setCursor(Qt::WaitCursor);
    // The callback shows each error as it comes and the report keeps them for the count: with two
    // failures the closing message gains the line "2 statement(s) failed."
    const SchemaRunReport report = UpdateSchema(m_con, [this](const QString& error) { ShowErrMsg(error, this); });
    unsetCursor();
    QString text = QStringLiteral("Updation Completed...");
    if (!report.errors.isEmpty())
        text += QStringLiteral("\n%1 statement(s) failed.").arg(report.errors.size());
    messages::info(this, "Message", text);
}

void Main::m_query_bld_Click()
{
    DataTimer->stop();
    showScreen("querybld", true);
    if (!m_ended)
        DataTimer->start();
}

void Main::m_dpttable_Click()
{
    bool ok = false;
    const QString entered = QInputDialog::getText(this, messages::applicationTitle(), "Enter Password",
                                                  QLineEdit::Password, QString(), &ok);
    // Cancel leaves ok false, so the text is compared only when the user confirmed it.
    if (ok && AccessCodeMatches(entered, DropTablesAccessCodeSetting()))
        showScreen("droptemptable", true);
}

void Main::symb_net_Click()
{
    // The same choice as in updateMenuStates, which enables the item by this form's name; the two
    // have to be changed together.
    showScreen(m_desk.edition.ydk ? "ScripwiseNetPosYDK" : "ScripwiseNetPos", true);
}

void Main::Check4_Click()
{
    if (!Check4->isChecked())
        return;
    // A feeder that is already running counts as success. A missing path just means no broadcast
    // is read and shows no message, while a failed start shows the reason.
    switch (m_feeder->start(FeederPathSetting())) {
    case FeederLauncher::Result::Started:
    case FeederLauncher::Result::AlreadyRunning:
        m_broadcastReading = true;
        break;
    case FeederLauncher::Result::NotConfigured:
        m_broadcastReading = false;
        break;
    case FeederLauncher::Result::FailedToStart:
        m_broadcastReading = false;
        ShowErrMsg(m_feeder->error(), this);
        break;
    }
}

void Main::Check6_Click()
{
    // With the spread benefit considered, the near-expiry dates are emptied. Unticking fills each
    // with the earliest expiry of its exchange, as a proposal the user can edit, and cycleBoxes
    // passes on what then stands there.
    if (Check6->isChecked()) {
        Text7->clear();
        Text6->clear();
        return;
    }
    try {
        Text7->setText(EarliestExpiry(m_con, "NCDEX"));
        Text6->setText(EarliestExpiry(m_con, "MCX"));
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
    }
}

void Main::m_exit_Click()
{
    endProgram();
}

// The event is accepted even while a cycle is running: the window goes at once, and the program
// ends when cycleEnded is reached.
void Main::closeEvent(QCloseEvent* event)
{
    endProgram();
    event->accept();
}

void Main::endProgram()
{
    if (m_ended)
        return;
    // Set before anything else, so that a second call, such as a close event after the Exit
    // command, returns at the top and programEnded is not emitted twice.
    m_ended = true;
    DataTimer->stop();
    if (refreshCycleRunning()) {
        // The cycle stops after its current step, shows nothing more, and
        // its end finishes the program.
        hide();
        m_worker->requestStop();
        return;
    }
    finishEnding();
}

// Reached from endProgram when no cycle is running, otherwise from cycleEnded, so the connection
// is not closed while a cycle is still at work.
void Main::finishEnding()
{
    m_con.close();
    Q_EMIT programEnded();
}
