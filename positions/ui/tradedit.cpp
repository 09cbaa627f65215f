/*
 * Lists stored trades by a filter and takes new ones in the same grid, saving those that were
 * keyed. Command3_Click turns the filter controls into a query and fillGrid shows the result, with
 * a blank row at the end. Leaving a cell runs leaveCell, which checks it, fills dependent cells
 * and may hold the cursor. Command6_Click validates and stores the rows that have no row id.
 * m_filling marks changes made by the program, so they set off neither cell checks nor totals.
 * Handlers run inside reporting, which shows database errors.
 */
#include "positions/ui/tradedit.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/functions.h"
#include "foundation/rounding.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "positions/ui/entrygrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace positions;
using masters::ui::Lookup;

namespace {

QString number(const QVariant& v)
{
    // Fifteen significant digits, because the default of six would turn 1234567 into
    // "1.23457e+06". The 'g' format also drops trailing zeros, so 250.0 shows as "250".
    return v.isNull() || !v.isValid() ? QString() : QString::number(v.toDouble(), 'g', 15);
}

CapsLineEdit* box(QWidget* parent, const char* name, bool locked = false)
{
    auto* b = new CapsLineEdit(parent);
    b->setObjectName(QLatin1String(name));
    b->setEnterMovesFocus(true);
    b->setReadOnly(locked);
    return b;
}

QComboBox* list(QWidget* parent, const char* name, const QStringList& entries)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(entries);
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in another
    // control could then press one.
    b->setAutoDefault(false);
    return b;
}

QToolButton* helpButton(QWidget* parent, const char* name, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(tip);
    return b;
}

// Runs a handler as the screen's buttons do: a failing statement is shown in
// the shared error box.
template <typename F>
void reporting(QWidget* parent, F&& work)
{
    try {
        work();
    } catch (const DbError& e) {
        // Work may throw after it has set the wait cursor, as a failed listTrades does in
        // Command3_Click. Without an override cursor this call does nothing. Exceptions other than
        // DbError pass through.
        QApplication::restoreOverrideCursor();
        ShowErrMsg(e.message(), parent);
    }
}

} // namespace

tradedit::tradedit(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_deskRefresh(std::move(refresh))
{
    setObjectName(QStringLiteral("tradedit"));
    setWindowTitle(QStringLiteral("Trade Entry/Edit"));
    setWindowState(windowState() | Qt::WindowMaximized);
    // The lookups of this screen all go through this one function and hand their results back in
    // the variables passed by reference.
    m_runLookup = [this](Lookup::Form form, masters::ui::LookupVariables& vars) {
        return masters::ui::showLookup(form, m_con, vars, this);
    };
    // The order is fixed: layOut places the controls made first and creates the menu actions, and
    // connectHandlers wires both.
    buildControls();
    layOut();
    connectHandlers();
}

void tradedit::buildControls()
{
    Combo3 = list(this, "Combo3", {"NCDEX", "MCX", "NMCE", "TAVRO"});
    Combo3->setCurrentText(QStringLiteral("MCX"));
    Text12 = box(this, "Text12");
    Text12->setText(dates::toDmy(QDate::currentDate()));
    Text2 = box(this, "Text2", true);
    Command1 = helpButton(this, "Command1", QStringLiteral("Contract Help"));
    Text3 = box(this, "Text3");
    Command2 = helpButton(this, "Command2", QStringLiteral("CLient Help"));
    Text4 = box(this, "Text4", true);
    Combo1 = list(this, "Combo1", tradeSearchChoices());
    Text9 = box(this, "Text9");
    Combo5 = list(this, "Combo5", tradeSearchChoices());
    // No entry is selected at first, so filter() passes an empty search name for this pair until a
    // choice is made or REF selects "None".
    Combo5->setCurrentIndex(-1);
    Text13 = box(this, "Text13");
    Combo6 = list(this, "Combo6", {"Both", "Sale Qty", "Buy Qty"});
    Combo2 = list(this, "Combo2", {"Symbol-Time", "Symbol-ExpiryDate", "Trade Time"});
    Text5 = box(this, "Text5");
    Text6 = box(this, "Text6");
    Text7 = box(this, "Text7");
    Text8 = box(this, "Text8");

    Grid1 = new EntryGrid(9, this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setHorizontalHeaderLabels({"Client", "Client Name", "Name Of Contract", "Multiplier", "Qty",
                                      "Trade Price", "Brok", "Control No", "Row Id"});
    // A width of 0 hides the column. Hidden columns still hold values that the code reads, such as
    // the multiplier and the row id, and EntryGrid::moveNext steps over them.
    const int widths[] = {65, 200, 170, 0, 55, 70, 0, 0, 0};
    for (int c = 0; c < 9; ++c) {
        if (widths[c] == 0)
            Grid1->setColumnHidden(c, true);
        else
            Grid1->setColumnWidth(c, widths[c]);
    }
    // Room for the lookup buttons beside the text.
    for (int c : {Client, Contract}) {
        // The delegate draws the button inside the cell, so the column grows by 24 pixels to leave
        // the text its planned width: 65 becomes 89 for the client.
        Grid1->setButtonColumn(c);
        Grid1->setColumnWidth(c, widths[c] + 24);
    }
    // Contract names run to 24 characters and more.
    Grid1->setColumnWidth(Contract, std::max(Grid1->columnWidth(Contract),
                                             Grid1->fontMetrics().horizontalAdvance(QStringLiteral("OPTFUTALUMINIUM20MAR2027")) + 36));
    Grid1->verticalHeader()->setDefaultSectionSize(Grid1->fontMetrics().height() + 8);
    // Locks must be set before the first row is appended, because setText applies them only to
    // items it creates.
    for (int c : {Contract, Multiplier, Brok})
        Grid1->setLockedColumn(c);
    Grid1->setNumberColumn(TradePrice, 2);
    // The grid keeps a blank row at the end for entry, also when no trades are listed.
    Grid1->appendBlankRow();

    Command3 = button(this, "Command3", QStringLiteral("Show/Add(F8)"));
    Command6 = button(this, "Command6", QStringLiteral("Save(F9)"));
    Command5 = button(this, "Command5", QStringLiteral("Refresh(F2)"));
    Command4 = button(this, "Command4", QStringLiteral("Exit(Esc)"));
    Command7 = button(this, "Command7", QStringLiteral("Delete(Ctrl+D)"));
    // The button is hidden, but its menu action with Ctrl+D stays connected to the same handler.
    Command7->hide();
}

void tradedit::layOut()
{
    auto* bar = new QMenuBar(this);
    m_option = bar->addMenu(QStringLiteral("&Options"));
    m_option->setObjectName(QStringLiteral("m_option"));
    const auto action = [this](const char* name, const QString& caption, const QKeySequence& key) {
        QAction* a = m_option->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        return a;
    };
    // F3 opens the client lookup for the filter box. While the grid or its editor has focus on a
    // button column, the grid claims the key first and looks up the cell instead.
    m_chelp = action("m_chelp", QStringLiteral("Client Help"), Qt::Key_F3);
    m_show = action("m_show", QStringLiteral("Show"), Qt::Key_F8);
    m_save = action("m_save", QStringLiteral("Save"), Qt::Key_F9);
    m_refresh = action("m_refresh", QStringLiteral("Refresh"), Qt::Key_F2);
    m_delete = action("m_delete", QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_D));
    // No shortcut is set: Esc already rejects a QDialog, which is also what this action does.
    m_exit = action("m_exit", QStringLiteral("Exit"), {});

    auto* top = new QGridLayout;
    const auto label = [this](const QString& text) { return new QLabel(text, this); };
    top->addWidget(label("Exchange"), 0, 0);
    top->addWidget(Combo3, 0, 1);
    top->addWidget(label("Trade Date"), 0, 2);
    top->addWidget(Text12, 0, 3);
    top->addWidget(label("Contract"), 0, 4);
    auto* contract = new QHBoxLayout;
    contract->addWidget(Text2, 1);
    contract->addWidget(Command1);
    top->addLayout(contract, 0, 5);
    top->addWidget(label("Client"), 1, 0);
    auto* client = new QHBoxLayout;
    client->addWidget(Text3, 1);
    client->addWidget(Command2);
    top->addLayout(client, 1, 1);
    top->addWidget(Text4, 1, 2, 1, 4);
    top->addWidget(label("Search"), 2, 0);
    top->addWidget(Combo1, 2, 1);
    top->addWidget(Text9, 2, 2);
    top->addWidget(label("Search"), 2, 3);
    top->addWidget(Combo5, 2, 4);
    top->addWidget(Text13, 2, 5);
    top->addWidget(label("Trade Qty"), 3, 0);
    top->addWidget(Combo6, 3, 1);
    top->addWidget(label("Order By"), 3, 2);
    top->addWidget(Combo2, 3, 3);
    top->addWidget(Command3, 3, 5);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label("USer Id"));
    bottom->addWidget(Text5);
    bottom->addWidget(label("Original Client ID"));
    bottom->addWidget(Text6);
    bottom->addWidget(label("Qty Totals"));
    bottom->addWidget(Text7);
    bottom->addWidget(Text8);
    bottom->addStretch(1);
    for (QPushButton* b : {Command6, Command5, Command4, Command7})
        bottom->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addLayout(bottom);

    // Enter follows this chain as well as Tab, since eventFilter uses focusNextChild for the combo
    // boxes. The main path runs from the exchange through the filters to the grid and the buttons;
    // help buttons and secondary boxes come last.
    const QList<QWidget*> order{Combo3, Text12, Text2, Text3, Text4, Combo1, Text9, Combo2, Command3, Grid1,
                                Command6, Command5, Command4, Command1, Command2, Text5, Text6, Text7, Text8,
                                Combo5, Text13, Combo6};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(900, 600);
}

void tradedit::connectHandlers()
{
    // Wraps a member function so that a DbError thrown in it is shown instead of escaping through
    // Qt's signal delivery. A button and its menu action get the same wrapper, so both behave
    // alike.
    const auto run = [this](void (tradedit::*handler)()) {
        return [this, handler] { reporting(this, [this, handler] { (this->*handler)(); }); };
    };
    connect(Command3, &QPushButton::clicked, this, run(&tradedit::Command3_Click));
    connect(m_show, &QAction::triggered, this, run(&tradedit::Command3_Click));
    connect(Command6, &QPushButton::clicked, this, run(&tradedit::Command6_Click));
    connect(m_save, &QAction::triggered, this, run(&tradedit::Command6_Click));
    connect(Command5, &QPushButton::clicked, this, run(&tradedit::Command5_Click));
    connect(m_refresh, &QAction::triggered, this, run(&tradedit::Command5_Click));
    connect(Command7, &QPushButton::clicked, this, run(&tradedit::Command7_Click));
    connect(m_delete, &QAction::triggered, this, run(&tradedit::Command7_Click));
    connect(Command4, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
    connect(Command1, &QToolButton::clicked, this, run(&tradedit::Command1_Click));
    connect(Command2, &QToolButton::clicked, this, run(&tradedit::Command2_Click));
    connect(m_chelp, &QAction::triggered, this, run(&tradedit::Command2_Click));

    connect(Grid1, &EntryGrid::leavingCell, this, [this](int row, int column, int, int, bool* cancel) {
        if (m_filling)
            return;
        // The flag is assigned only if leaveCell returns. When it throws, the error is shown,
        // *cancel stays false and the cursor moves on, so a failing database cannot trap the user
        // in a cell.
        reporting(this, [&] { *cancel = leaveCell(row, column); });
    });
    connect(Grid1, &EntryGrid::cellButtonClicked, this, [this](int row, int column) {
        reporting(this, [&] { cellLookup(row, column, false); });
    });
    connect(Grid1, &EntryGrid::lookupKey, this, [this](int row, int column) {
        reporting(this, [&] { cellLookup(row, column, true); });
    });
    connect(Grid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Totals depend on the quantity column alone. Bulk fills are skipped here because they
        // would add up the whole grid once per row.
        if (!m_filling && item->column() == Qty)
            ShowGridTotal();
    });
    connect(Grid1, &QTableWidget::cellPressed, this, [this] { reporting(this, [this] { Grid1_Click(); }); });

    for (QWidget* w : {static_cast<QWidget*>(Text12), static_cast<QWidget*>(Text3), static_cast<QWidget*>(Grid1),
                       static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2), static_cast<QWidget*>(Combo3)})
        w->installEventFilter(this);
}

void tradedit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing sets the focus; a later one leaves it where the user had it.
    if (!m_shown) {
        m_shown = true;
        Text12->setFocus();
    }
}

bool tradedit::eventFilter(QObject* watched, QEvent* event)
{
    // Switching to another window or opening a popup also sends FocusOut, but the user has not
    // left the box then, so no date check or client query runs.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == Text12)
            DateBoxCheck(Text12);
        else if (watched == Text3)
            reporting(this, [this] { Text3_LostFocus(); });
    }
    // The first entry puts the cursor in the top client cell. Later ones keep the current cell,
    // until REF clears the flag. Row 0 exists because the grid is never left without its blank
    // row.
    if (event->type() == QEvent::FocusIn && watched == Grid1 && !m_gridFocused) {
        m_gridFocused = true;
        Grid1->setCurrentCell(0, Client);
    }
    // The keys are consumed, so Enter in one of the three watched lists moves on like Enter in a
    // text box.
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TradeListFilter tradedit::filter() const
{
    TradeListFilter f;
    f.exchange = Combo3->currentText();
    QString date = Text12->text();
    // A text that fails the check leaves tradeDate as a null QDate, which Command3_Click
    // recognises with isValid(). An empty text is tested for separately and ends the same way.
    if (DateTextCheck(date) && !date.isEmpty())
        f.tradeDate = dates::fromDmy(date).value_or(QDate());
    f.contract = Text2->text();
    f.client = Text3->text();
    f.searches[0] = {Combo1->currentText(), Text9->text()};
    f.searches[1] = {Combo5->currentText(), Text13->text()};
    // Anything but the two named entries counts as both sides; the sort order below falls back to
    // symbol and time in the same manner.
    f.side = Combo6->currentText() == QLatin1String("Sale Qty") ? TradeListFilter::Side::Sale
             : Combo6->currentText() == QLatin1String("Buy Qty") ? TradeListFilter::Side::Buy
                                                                  : TradeListFilter::Side::Both;
    f.order = Combo2->currentText() == QLatin1String("Symbol-ExpiryDate") ? TradeListFilter::Order::SymbolExpiry
              : Combo2->currentText() == QLatin1String("Trade Time")      ? TradeListFilter::Order::TradeTime
                                                                           : TradeListFilter::Order::SymbolTime;
    return f;
}

void tradedit::emptyGrid()
{
    // Removing rows moves the current cell. Without the flag leaveCell would check a row that is
    // going away and might show a message or open a lookup.
    m_filling = true;
    // The editor must close while its row still exists.
    Grid1->commitEditor();
    Grid1->setRowCount(0);
    Grid1->appendBlankRow();
    m_filling = false;
}

void tradedit::fillGrid(const std::vector<ListedTrade>& trades)
{
    m_filling = true;
    Grid1->commitEditor();
    Grid1->setUpdatesEnabled(false);
    Grid1->setRowCount(0);
    // All rows are created in one step, before the model's signals are blocked, so the view knows
    // the new row count.
    Grid1->setRowCount(int(trades.size()));
    {
        // The view learns of the rows above and paints what it shows once
        // filled; a signal per cell would cost more than the query.
        const QSignalBlocker quiet(Grid1->model());
    // Items are placed with setItem here, which bypasses EntryGrid::setText and its column locks,
    // so the flag has to be cleared by hand.
    const auto locked = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    int r = 0;
    for (const ListedTrade& t : trades) {
        Grid1->setItem(r, Client, new QTableWidgetItem(t.client));
        Grid1->setItem(r, ClientName, new QTableWidgetItem(t.clientName));
        Grid1->setItem(r, Contract, locked(t.contract));
        Grid1->setItem(r, Multiplier, locked(number(t.multiplier)));
        Grid1->setItem(r, Qty, new QTableWidgetItem(number(t.quantity)));
        Grid1->setItem(r, TradePrice, new QTableWidgetItem(number(t.price)));
        Grid1->setItem(r, Brok, locked(QStringLiteral("0")));
        Grid1->setItem(r, ControlNo, new QTableWidgetItem(QStringLiteral("0")));
        // A row id marks a trade that is already stored: keyedRows skips such rows, and
        // Grid1_Click uses the id to find who entered the trade.
        Grid1->setItem(r, RowId, new QTableWidgetItem(QString::number(t.rowId)));
        ++r;
    }
    }
    // The blank row has an empty row id, so whatever is typed into it counts as a new trade. It is
    // appended after the signal blocker is gone, and the view hears of it.
    Grid1->appendBlankRow();
    Grid1->setUpdatesEnabled(true);
    m_filling = false;
}

void tradedit::Command3_Click()
{
    const TradeListFilter f = filter();
    // Both checks come before the wait cursor and the query, so a refusal leaves the grid as it
    // was.
    if (!f.tradeDate.isValid()) {
        messages::show(this, QMessageBox::NoIcon, QString(), QStringLiteral("Invalid Date"));
        return;
    }
    if (const auto refused = checkTradeListFilter(f)) {
        messages::info(this, QStringLiteral("Validate"), refused->message);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // If the query throws, fillGrid has not run and the old rows remain; reporting then takes the
    // wait cursor away.
    const std::vector<ListedTrade> trades = listTrades(m_con, f);
    fillGrid(trades);
    // Going to the entry row is the program's move, so the cell being left must not be checked.
    m_filling = true;
    Grid1->setCurrentCell(Grid1->rowCount() - 1, Client);
    m_filling = false;
    // Needed here because the fill held back the totals that a changed quantity normally sets off.
    ShowGridTotal();
    QApplication::restoreOverrideCursor();
}

void tradedit::ShowGridTotal()
{
    QStringList cells;
    // The blank row is passed along too; quantityTotals gets the raw texts and sorts out bought
    // and sold.
    for (int r = 0; r < Grid1->rowCount(); ++r)
        cells << Grid1->text(r, Qty);
    const QuantityTotals totals = quantityTotals(cells);
    Text7->setText(QString::number(totals.bought, 'g', 15));
    Text8->setText(QString::number(totals.sold));
}

QString tradedit::tradeDateForLookup() const
{
    QString date = Text12->text();
    // An unusable date gives an empty text, so the contract lookup still opens, just without a
    // trade date.
    if (!DateTextCheck(date) || date.isEmpty())
        return {};
    return dates::toDmy(GetOraDate(date));
}

QString tradedit::contractLookup()
{
    // The variables live on between lookups. Clearing the result first keeps an earlier contract
    // from passing for a new pick, so callers can take an empty return as no choice.
    m_lookupVars.v_cont.clear();
    m_lookupVars.v_exch = Combo3->currentText();
    m_lookupVars.v_expdate = tradeDateForLookup();
    m_runLookup(Lookup::Form::conthelp, m_lookupVars);
    return m_lookupVars.v_cont;
}

void tradedit::lookUpMultiplier(int row)
{
    // When no multiplier is found the cell keeps its present text.
    if (const auto m = contractMultiplier(m_con, Combo3->currentText(), Grid1->text(row, Contract)))
        Grid1->setText(row, Multiplier, QString::number(*m, 'g', 15));
}

// Returns true to hold the cursor in the cell. The grid has committed the typed text by then, so
// text() gives the new value.
bool tradedit::leaveCell(int row, int column)
{
    const QString cell = Grid1->text(row, column);
    // Once the last row has a client, another blank row follows. With one row in the grid, a typed
    // client makes it two, and keyedRows, which leaves out the last, now includes row 0. This also
    // gives the step out of the trade price a row to go to.
    if (row == Grid1->rowCount() - 1 && column == Client && !cell.isEmpty())
        Grid1->appendBlankRow();
    switch (column) {
    case Client:
        // An empty client is let through, so the user can leave the blank row freely.
        if (cell.isEmpty())
            return false;
        if (!ClientExists(m_con, cell)) {
            messages::info(this, QStringLiteral("Validate"), QStringLiteral("Invalid Client Code"));
            return true;
        }
        Grid1->setText(row, ClientName, GetClientName(m_con, cell));
        // A contract already in the row is kept. Otherwise the filter's contract is used, then the
        // one picked in the lookup, and last the one used before; m_lastContract changes only when
        // one of the first two gave something.
        if (Grid1->text(row, Contract).isEmpty()) {
            QString contract = Text2->text().trimmed();
            if (contract.isEmpty())
                contract = contractLookup();
            if (contract.isEmpty())
                contract = m_lastContract;
            else
                m_lastContract = contract;
            Grid1->setText(row, Contract, contract);
            lookUpMultiplier(row);
            // Enter itself goes from column 0 to 1. Two more steps lead to 2 and then, past hidden
            // column 3, to 4, so the cursor lands on the quantity. After a click or an arrow key
            // the grid drops the request.
            Grid1->sendEnter(2);
        }
        return false;
    case Contract:
        if (!cell.isEmpty())
            lookUpMultiplier(row);
        return false;
    case Qty:
        // Only values above the limit are refused; the limit itself passes. The column has no
        // number validator, so the leading number is taken from free text.
        if (leadingNumber(cell) > kMaxKeyedQuantity) {
            messages::show(this, QMessageBox::NoIcon, QString(), QStringLiteral("Max Value for Qty is 999999"));
            return true;
        }
        return false;
    // Too high a price holds the cursor. Otherwise a move made by the program gets one extra step,
    // while sendEnter ignores the request after a click or an arrow key.
    case TradePrice:
        if (leadingNumber(cell) > kMaxKeyedPrice) {
            messages::show(this, QMessageBox::NoIcon, QString(),
                           QStringLiteral("Max Value for Trade Price is 99999.00"));
            return true;
        }
        // Enter or Tab out of the price has made the step to the next row.
        if (Grid1->leaveCause() != EntryGrid::Cause::Step)
            Grid1->sendEnter(1);
        return false;
    default:
        return false;
    }
}

void tradedit::cellLookup(int row, int column, bool fromKey)
{
    if (column == Client) {
        m_lookupVars.v_client.clear();
        m_runLookup(Lookup::Form::clienthelp, m_lookupVars);
        // An empty result leaves the cell alone. A picked client is only written here; the check
        // and the client name follow when the cell is left.
        if (!m_lookupVars.v_client.isEmpty())
            Grid1->setText(row, Client, m_lookupVars.v_client);
    } else if (column == Contract) {
        const QString contract = contractLookup();
        if (!contract.isEmpty()) {
            Grid1->setText(row, Contract, contract);
            // A click on the cell's button leaves the multiplier to leaveCell, which looks it up
            // when the cursor leaves the contract cell.
            if (fromKey)
                lookUpMultiplier(row);
        }
    }
}

void tradedit::Command1_Click()
{
    // Text2 is read-only, so its contract comes from this lookup, and closing the lookup without a
    // choice empties it. The box filters the list and also supplies the contract for newly keyed
    // rows.
    Text2->setText(contractLookup());
}

void tradedit::Command2_Click()
{
    m_lookupVars.v_client.clear();
    m_runLookup(Lookup::Form::clienthelp, m_lookupVars);
    // Without a choice both the code and the name stay, so the two boxes keep matching.
    if (m_lookupVars.v_client.isEmpty())
        return;
    Text3->setText(m_lookupVars.v_client);
    Text4->setText(GetClientName(m_con, m_lookupVars.v_client));
}

void tradedit::Text3_LostFocus()
{
    // An empty code clears the name without asking the database.
    Text4->setText(Text3->text().isEmpty() ? QString() : GetClientName(m_con, Text3->text()));
}

void tradedit::Grid1_Click()
{
    const int row = Grid1->currentRow();
    // Keyed rows and the blank row have no row id, so there is no stored trade to ask about.
    if (row < 0 || Grid1->text(row, RowId).isEmpty())
        return;
    const TradeIdentity id = tradeIdentity(m_con, Grid1->text(row, RowId).toLongLong());
    if (!id.userId.isNull() && id.userId.isValid())
        Text5->setText(id.userId.toString());
    if (!id.orgClientId.isNull() && id.orgClientId.isValid())
        Text6->setText(id.orgClientId.toString());
}

void tradedit::Command7_Click()
{
    const int row = Grid1->currentRow();
    if (row < 0)
        return;
    // Removing the current row moves the cursor, and the vanished row must not be checked on the
    // way out.
    m_filling = true;
    Grid1->commitEditor();
    // Only the grid row goes; this handler sends nothing to the database.
    Grid1->removeRow(row);
    // Keyed trades are saved from every row but the last: the blank entry
    // row stays last.
    if (row >= Grid1->rowCount())
        Grid1->appendBlankRow();
    m_filling = false;
}

std::vector<KeyedTrade> tradedit::keyedRows() const
{
    std::vector<KeyedTrade> rows;
    // The bound r + 1 leaves out the last row, which is the blank one. With 4 rows, rows 0 to 2
    // are looked at, and those with a row id are skipped as already stored.
    for (int r = 0; r + 1 < Grid1->rowCount(); ++r) {
        if (!Grid1->text(r, RowId).isEmpty())
            continue;
        // The row number is passed counting from 1, so grid row 0 becomes 1. The cells go along as
        // plain text for checkKeyedTrades to judge.
        rows.push_back({r + 1, Grid1->text(r, Client), Grid1->text(r, Contract), Grid1->text(r, Multiplier),
                        Grid1->text(r, Qty), Grid1->text(r, TradePrice)});
    }
    return rows;
}

bool tradedit::ValidateRows()
{
    // A returned text is the reason for refusal, shown as it is; no value means the rows may be
    // saved.
    if (const auto refused = checkKeyedTrades(m_con, Combo3->currentText(), keyedRows())) {
        messages::info(this, QStringLiteral("Validate"), *refused);
        return false;
    }
    return true;
}

void tradedit::SAVEDATA(const QDate& tradeDate, const std::vector<KeyedTrade>& rows)
{
    saveKeyedTrades(m_con, Combo3->currentText(), tradeDate, rows);
}

void tradedit::Command6_Click()
{
    // Save can be reached by F9 while a cell is still being edited. Without this the text in the
    // editor would be missing from the validated and stored rows.
    Grid1->commitEditor();
    if (!ValidateRows())
        return;
    QString date = Text12->text();
    // The date is checked before the hold, because GetOraDate below relies on a text that passed.
    if (!DateTextCheck(date) || date.isEmpty()) {
        messages::show(this, QMessageBox::NoIcon, QString(), QStringLiteral("Invalid Date"));
        return;
    }
    // The hold lasts to the end of the method, so it covers the confirmation as well as the save.
    // An empty one ends the attempt with the rows still in the grid.
    const std::optional<RefreshHold> hold = holdRefreshForWrite(this, m_deskRefresh, QStringLiteral("Save"));
    if (!hold)
        return;
    if (messages::confirm(this, QStringLiteral("Confirmation"), QStringLiteral("Save These Entries?"))) {
        // A save that fails stores nothing and keeps the rows for another try.
        SAVEDATA(GetOraDate(date), keyedRows());
    }
    // A DbError from SAVEDATA skips this line on its way to reporting, and that is how the keyed
    // rows survive a failed save.
    emptyGrid();
}

void tradedit::REF()
{
    emptyGrid();
    Text12->setText(dates::toDmy(QDate::currentDate()));
    for (CapsLineEdit* b : {Text2, Text3, Text4, Text5, Text6, Text9, Text13})
        b->clear();
    Combo1->setCurrentText(QStringLiteral("None"));
    Combo5->setCurrentText(QStringLiteral("None"));
    Combo2->setCurrentText(QStringLiteral("Symbol-Time"));
    // The next time the grid gets focus, the cursor starts again at the first client cell.
    m_gridFocused = false;
}

void tradedit::Command5_Click()
{
    REF();
}
