/*
 * Shows one day's closing rates in an editable grid and saves them back as a whole. Both listings
 * go through fill, which rebuilds every cell and keeps the full contract name behind the symbol;
 * saveGrid later reads the rows from the cells alone. Keys arrive either through the cell editor's
 * delegate or through the grid's event filter, and both end in gridKey. Cursor moves are steered
 * to the editable columns by guideCursor, with m_guiding raised while the code itself moves the
 * cursor. Work that opens an editor after a focus or cursor change is queued with a zero timer.
 */
#include "prices/ui/rateentry.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/rounding.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "prices/contractname.h"
#include "prices/fieldvalues.h"
#include "prices/keyedrates.h"
#include "foundation/context/desk.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// Price cells take numbers, the other editable cells capitals.
class CellEditors : public QStyledItemDelegate {
public:
    // `keys` answers the keys the form gives a meaning of its own; true
    // when it did.
    CellEditors(std::function<bool(int key)> keys, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_keys(std::move(keys))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new CapsLineEdit(parent);
        if (index.column() == rateentry::Price || index.column() == rateentry::Strike) {
            // The pattern also accepts unfinished entries such as an empty text, "-" or ".", so
            // that typing can pass through them; saveGrid has to cope with what is left in the
            // cell.
            static const QRegularExpression number(QStringLiteral("^-?\\d*\\.?\\d*$"));
            editor->setValidator(new QRegularExpressionValidator(number, editor));
        }
        return editor;
    }

protected:
    // Seen before the delegate's own handling, which would take Enter and
    // Esc for the editor alone.
    bool eventFilter(QObject* editor, QEvent* event) override
    {
        // Esc is the form's Exit(Esc), not the cell's cancel: the delegate
        // would claim it before the form's shortcut sees it.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Keypad Enter carries KeypadModifier, so that one and Shift are ignored. With Ctrl or
            // Alt held the key goes to the delegate's normal handling.
            if (!(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) && m_keys(key->key()))
                return true;
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    std::function<bool(int key)> m_keys;
};

// The working date as a QDate; today's date stands in when the desk's text does not parse.
QDate workDateOf(const Desk& desk)
{
    return dates::fromDmy(desk.WorkDate).value_or(QDate::currentDate());
}

// The grid shows at least 10 rows and always one empty row after the last
// listed one once the list is longer.
int rowsFor(qsizetype listed)
{
    // Three listed rows give 10 grid rows, ten give 11.
    return int(std::max<qsizetype>(10, listed + 1));
}

QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Fifteen significant digits keep a typed decimal such as 0.1 readable, without the binary tail
// that 17 digits would show.
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

rateentry::rateentry(Con3& con, const Desk& desk, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_desk(desk)
    , m_refresh(std::move(refresh))
{
    setObjectName("rateentry");
    setWindowTitle("Closing Rate Entry");

    Grid1 = new QTableWidget(10, 6, this);
    Grid1->setObjectName("Grid1");
    Grid1->setHorizontalHeaderLabels({"Symbol", "Expiry Date", "Price", "Exchange", "Strike", "OptionType"});
    // While a cell is open its editor has the keyboard, so the delegate passes keys to the same
    // gridKey that the grid's event filter uses.
    Grid1->setItemDelegate(new CellEditors([this](int key) { return gridKey(key); }, Grid1));
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    const int charWidth = Grid1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {15, 10, 10, 8, 8, 8};
    for (int c = 0; c < 6; ++c)
        Grid1->setColumnWidth(c, (widths[c] + 2) * charWidth);
    // Runs before currentCellChanged is connected, so building the empty grid does not trigger
    // guideCursor.
    fill(std::vector<prices::RateRow>{});

    Command1 = new QPushButton("Show(F8)", this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton("Save(F9)", this);
    Command2->setObjectName("Command2");
    Command3 = new QPushButton("Exit(Esc)", this);
    Command3->setObjectName("Command3");
    // Buttons in a QDialog are auto-default, and Enter would press one of them instead of moving
    // down the grid.
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAutoDefault(false);

    auto* bar = new QMenuBar(this);
    m_option = bar->addMenu("&Options");
    m_option->setObjectName("m_option");
    m_show = m_option->addAction("Show");
    m_show->setObjectName("m_show");
    m_show->setShortcut(Qt::Key_F8);
    m_save = m_option->addAction("Save");
    m_save->setObjectName("m_save");
    m_save->setShortcut(Qt::Key_F9);
    m_exit = m_option->addAction("Exit");
    m_exit->setObjectName("m_exit");

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(Grid1);
    auto* buttons = buttonRow({Command1, Command2, Command3});
    layout->addLayout(buttons);
    resize(Grid1->horizontalHeader()->length() + 80, 360);

    // The button and the menu action share this wrapper because Command1_Click throws on a failed
    // read, and an exception must not leave a slot into Qt's event loop.
    const auto show = [this] { showList(&rateentry::Command1_Click); };
    connect(Command1, &QPushButton::clicked, this, show);
    connect(m_show, &QAction::triggered, this, show);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(m_save, &QAction::triggered, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
    connect(Grid1, &QTableWidget::currentCellChanged, this, &rateentry::guideCursor);
    Grid1->installEventFilter(this);
    // The signal covers the whole application, so gridFocusChanged filters out moves that do not
    // enter the grid. It is needed because the cell editors, not only Grid1, can hold the focus.
    connect(qApp, &QApplication::focusChanged, this, &rateentry::gridFocusChanged);
    // Esc is Exit(Esc) also while a cell is open for typing.
    BindCaptionKeys(this);
}

void rateentry::showList(void (rateentry::*list)())
{
    try {
        (this->*list)();
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
    }
}

// Replaces the whole grid content; anything typed and not saved is lost. Columns from Price
// onwards are editable, symbol and expiry are not.
template <typename List>
void rateentry::fill(const List& rows)
{
    Grid1->clearContents();
    Grid1->setRowCount(rowsFor(qsizetype(rows.size())));
    // Blank rows get items too, so that they can be opened for typing and every cell of the grid
    // has an item to read.
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < Grid1->rowCount(); ++r)
            Grid1->setItem(r, c, cell({}, c >= Price));
    int r = 0;
    for (const prices::RateRow& row : rows) {
        QTableWidgetItem* symbol = cell(prices::symbolOf(row.contractName), false);
        // The row is saved under the contract it was listed for.
        symbol->setData(Qt::UserRole, row.contractName);
        Grid1->setItem(r, Symbol, symbol);
        Grid1->setItem(r, ExpiryDate, cell(dates::format(row.expiry, "dd-Mon-yyyy"), false));
        Grid1->setItem(r, Price, cell(number(row.price), true));
        Grid1->setItem(r, Exchange, cell(row.exchange, true));
        Grid1->setItem(r, Strike, cell(number(row.strike), true));
        Grid1->setItem(r, OptionType, cell(row.optionType, true));
        ++r;
    }
}

void rateentry::Command1_Click()
{
    // Override cursors form a stack, so each path out, including the exception, has to restore
    // exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        fill(prices::missingPrices(m_con, workDateOf(m_desk)));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

// Lists the prices already stored, with the same cursor and exception handling as Command1_Click.
void rateentry::showdata()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        fill(prices::storedPrices(m_con, workDateOf(m_desk)));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    Grid1->repaint();
    QApplication::restoreOverrideCursor();
}

void rateentry::Command2_Click()
{
    // Leaving the current cell commits what is being typed into it; the
    // cursor comes back to it after the save, whatever the save said.
    const int row = Grid1->currentRow();
    const int column = Grid1->currentColumn();
    // Closing the editor can shift the focus and the current cell; the flag keeps guideCursor and
    // gridFocusChanged from answering with moves of their own.
    m_guiding = true;
    Grid1->setCurrentCell(-1, -1);
    m_guiding = false;
    saveGrid();
    // Without a previous cell, or with the dialog hidden, there is no cursor to bring back and no
    // editor to open.
    if (row >= 0 && isVisible()) {
        m_guiding = true;
        Grid1->setCurrentCell(row, column);
        m_guiding = false;
        if (QTableWidgetItem* item = Grid1->currentItem(); item && (item->flags() & Qt::ItemIsEditable) && !cellOpen())
            Grid1->editItem(item);
    }
}

// Works in two passes: all rows are read and checked first, and only then is the database touched.
// One unreadable row therefore stops the save before anything is written.
void rateentry::saveGrid()
{
    std::vector<prices::RateRow> rates;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        const QString text = [&](int c) { return Grid1->item(r, c) ? Grid1->item(r, c)->text() : QString(); }(Symbol);
        // The blank filler rows have no symbol. The symbol column is read-only, so typing a price
        // into such a row does not make it a saved one.
        if (text.isEmpty())
            continue;
        // Dereferences without a check, relying on fill having put an item in every cell.
        const auto at = [&](int c) { return Grid1->item(r, c)->text(); };
        prices::RateRow rate;
        // The contract name comes from the item's hidden data, since the visible text is only the
        // symbol part of it.
        rate.contractName = Grid1->item(r, Symbol)->data(Qt::UserRole).toString();
        const QString expiryText = at(ExpiryDate);
        // An empty expiry is valid and becomes a null QDate, while the optional is empty only for
        // text that does not parse. An empty strike likewise counts as 0.
        const std::optional<QDate> expiry =
            expiryText.isEmpty() ? std::optional<QDate>(QDate()) : dates::parse(expiryText, "dd-Mon-yyyy");
        const std::optional<double> strike =
            at(Strike).trimmed().isEmpty() ? std::optional<double>(0.0) : prices::readNumber(at(Strike).toLocal8Bit());
        if (!expiry || !strike) {
            ShowErrMsg(QStringLiteral("Row %1 (%2): the strike \"%3\" is not a number; nothing was saved.")
                           .arg(r + 1)
                           .arg(text, at(Strike)),
                       this);
            return;
        }
        rate.expiry = *expiry;
        rate.strike = *strike;
        // The price has no error branch here, unlike the strike: whatever leadingNumber makes of
        // the text is what gets saved.
        rate.price = leadingNumber(at(Price));
        rate.exchange = at(Exchange);
        rate.optionType = at(OptionType);
        rates.push_back(rate);
    }
    // The hold is a local, so it lasts through the save and the closing message. It is requested
    // after the checks, so a row with bad input does not involve the write guard at all.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the rates"));
    if (!hold)
        return;
    try {
        prices::saveKeyedRates(m_con, workDateOf(m_desk), rates);
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    messages::info(this, "Message", "Closing Rates Successfully Updated!");
}

void rateentry::focusGridStart()
{
    Grid1->setFocus(Qt::OtherFocusReason);
    Grid1->setCurrentCell(0, Price);
    QTableWidgetItem* start = Grid1->item(0, Price);
    // Setting the current cell may already have opened the editor through the edit triggers;
    // asking for a second one would fail.
    if (start && !cellOpen())
        Grid1->editItem(start);
}

// The timer lets the show event finish first, so that the grid is visible when the focus is set
// and the editor opens.
void rateentry::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each opening lists afresh: the cursor starts in the first price.
    QTimer::singleShot(0, this, [this] { focusGridStart(); });
}

// Cell editors are direct children of the viewport. A closed one is hidden and deleted later by
// the event loop, so only a visible one counts as open.
bool rateentry::cellOpen() const
{
    const QList<QLineEdit*> editors = Grid1->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    return std::any_of(editors.begin(), editors.end(), [](const QLineEdit* e) { return e->isVisible(); });
}

bool rateentry::inGrid(const QWidget* w) const
{
    return w && (w == Grid1 || Grid1->isAncestorOf(w));
}

// The grid receiving the focus from elsewhere by the keyboard starts at the
// first price; a click keeps the cell clicked, and the cell editors coming
// and going move the focus within the grid only.
void rateentry::gridFocusChanged(QWidget* old, QWidget* now)
{
    // A null old widget means that the focus came from outside the program, for instance on
    // returning to its window; the cursor then stays where it was.
    if (m_guiding || !inGrid(now) || inGrid(old) || !old)
        return;
    // Qt delivers FocusIn before it emits focusChanged, so eventFilter has already stored the
    // reason for this very move.
    if (m_gridFocusReason == Qt::MouseFocusReason || m_gridFocusReason == Qt::ActiveWindowFocusReason)
        return;
    QTimer::singleShot(0, this, [this] { focusGridStart(); });
}

void rateentry::moveDown(int rows)
{
    // Stops at both ends: in a 10-row grid, down from row 9 stays on 9. With no current cell both
    // values are -1, so one step down gives row 0 in the Price column.
    const int row = std::clamp(Grid1->currentRow() + rows, 0, Grid1->rowCount() - 1);
    const int column = std::max(Grid1->currentColumn(), int(Price));
    // A new current cell commits what was typed and closes its editor.
    Grid1->setCurrentCell(row, column);
    if (QTableWidgetItem* item = Grid1->item(row, column); item && !cellOpen())
        Grid1->editItem(item);
}

bool rateentry::gridKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        moveDown(1);
        return true;
    case Qt::Key_Up:
        moveDown(-1);
        return true;
    default:
        return false;
    }
}

// Records why the grid got the focus and answers its navigation keys; FocusIn is only observed and
// still reaches the grid.
bool rateentry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid1 && event->type() == QEvent::FocusIn)
        m_gridFocusReason = static_cast<QFocusEvent*>(event)->reason();
    // The grid's own keys when no cell is open for typing.
    if (watched == Grid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) && gridKey(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
// The cursor stays in the keyed columns: a move to the symbol goes to the
// price of that row, a move to the expiry to the price of the row above.
void rateentry::guideCursor(int row, int column, int previousRow, int)
{
    // A negative row means that the current cell was cleared, which needs no guiding.
    if (m_guiding || row < 0)
        return;
    int targetRow = row;
    if (column == Symbol)
        column = Price;
    else if (column == ExpiryDate) {
        column = Price;
        // Shift+Tab from the price in row 4 first lands on the expiry of row 4, and is sent on to
        // the price in row 3. From row 0 it stays in row 0.
        targetRow = std::max(previousRow - 1, 0);
    }
    // Setting the cell emits currentCellChanged again and would re-enter this method.
    m_guiding = true;
    Grid1->setCurrentCell(targetRow, column);
    m_guiding = false;
    // Opening the editor waits until the view has finished the move that raised this signal. By
    // then the cell may have changed, so the current item is looked up afresh.
    QTimer::singleShot(0, this, [this] {
        if (QTableWidgetItem* item = Grid1->currentItem(); item && (item->flags() & Qt::ItemIsEditable) && !cellOpen())
            Grid1->editItem(item);
    });
}
