/*
 * Implements six report dialogs for margins, balances, turnover, obligations and open positions.
 * Constructors build the widgets and connect the buttons; a Show slot then calls a function in
 * reports with the dialog's connection and puts the returned rows into the GridModel behind Grid1.
 * A DbError is caught in the dialog and shown as a message, so it does not escape into Qt's event
 * handling. Two dialogs load while being constructed: FUT_OPT_OBLI, which has no grid and keeps no
 * connection, and Open_Pos, which reuses one grid for three successive views.
 */
#include "reports/ui/financeforms.h"

#include "foundation/con3.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/workbook/sheetexport.h"
#include "reports/financialreports.h"
#include "reports/ui/formparts.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using deskgrid::CellKind;
using reports::ui::formButton;
using reports::ui::named;
using reports::ui::setColumnWidths;

namespace {

// The report rows' colours, as the desk's grids of old gave them.
const QColor kBlue(0, 0, 255);

// The parent owns the model, so the dialogs keep a plain pointer to it and never delete it.
GridModel* reportGrid(QObject* parent, const QList<GridModel::Column>& columns, int startRows)
{
    auto* model = new GridModel(parent);
    model->setColumns(columns);
    model->setStartRows(startRows);
    return model;
}

// Only shows the message; the caller goes on afterwards, so a slot that must stop after a failure
// needs its own return.
void showFailure(QWidget* screen, const DbError& e)
{
    ShowErrMsg(e.message(), screen);
}

} // namespace

// ---- deposit margin ----

Dep_mgn::Dep_mgn(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("Dep_mgn"));
    setWindowTitle(QStringLiteral("Deposit-Margin Report"));
    Option1 = named(new QRadioButton(QStringLiteral("Client Code"), this), "Option1");
    Option2 = named(new QRadioButton(QStringLiteral("Pro Code"), this), "Option2");
    Option1->setChecked(true);
    Command5 = formButton(this, "Command5", QStringLiteral("Show(F8)"));
    Command8 = formButton(this, "Command8", QStringLiteral("E&xport "));
    Command4 = formButton(this, "Command4", QStringLiteral("Exit(Esc)"));
    // The first heading is the code and stays text, the others are amounts. Both the grid and the
    // export take their headings from this one list; the six widths below and the six-column empty
    // result in Command5_Click have to follow if it changes.
    QList<GridModel::Column> columns{{reports::kDepositMarginHeadings[0], CellKind::Text}};
    for (int c = 1; c < reports::kDepositMarginHeadings.size(); ++c)
        columns.append({reports::kDepositMarginHeadings[c], CellKind::TwoDecimals});
    grid = reportGrid(this, columns, 0);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    // Wide enough for a full day's totals.
    setColumnWidths(Grid1, {12, 18, 18, 18, 18, 18});

    auto* select = new QGroupBox(QStringLiteral("Select"), this);
    auto* options = new QHBoxLayout(select);
    options->addWidget(Option1);
    options->addWidget(Option2);
    auto* top = new QHBoxLayout;
    top->addWidget(select);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command5, Command8, Command4}));
    resize(900, 600);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Command8_Click only calls this chooser for a path, so the proposed file name is settled
    // here.
    chooseExportFile = WorkbookExportChooser(QString(), QStringLiteral("Deposit_Margin.xlsx"));
    connect(Command5, &QPushButton::clicked, this, &Dep_mgn::Command5_Click);
    connect(Command8, &QPushButton::clicked, this, &Dep_mgn::Command8_Click);
    connect(Command4, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

// Option1 and Option2 share a parent, so Qt keeps exactly one of them checked once one is; testing
// Option2 alone is enough to choose the mode.
void Dep_mgn::Command5_Click()
{
    // Starts as an empty result of the right width. If the query throws, the code below still
    // replaces the grid's contents, so the figures of an earlier Show do not remain under the
    // other option.
    GridRows rows{6, {}};
    try {
        rows = reports::depositMargins(m_con,
                                       Option2->isChecked() ? reports::DepositMarginMode::OwnAccounts
                                                            : reports::DepositMarginMode::Clients,
                                       reports::ownMarginCode());
    } catch (const DbError& e) {
        showFailure(this, e);
    }
    // Column 0 holds the code, so the totals begin at column 1.
    grid->setRows(reports::withTotalRow(rows, 1));
}

// Writes what the grid holds now and does not query again: the file matches the last Show, even if
// the other option has been chosen since.
void Dep_mgn::Command8_Click()
{
    const std::optional<QString> file = chooseExportFile(this);
    // No value and an empty path are both taken as a cancelled choice and end the slot without a
    // message.
    if (!file || file->isEmpty())
        return;
    try {
        workbook::exportSheet(*file, QStringLiteral("Deposit Margin"), reports::kDepositMarginHeadings,
                              rowLists(grid->rows()));
    } catch (const DbError& e) {
        showFailure(this, e);
        // Without this return the success message would follow the error.
        return;
    }
    messages::show(this, QMessageBox::Information, QStringLiteral("Message"),
                   QStringLiteral("File Successfully Exported : ") + QDir::toNativeSeparators(*file));
}

// ---- debtor/creditor list ----

DRCRList::DRCRList(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("DRCRList"));
    setWindowTitle(QStringLiteral("Debtor/Creditor List"));
    auto* Label1 = named(new QLabel(QStringLiteral("Debtor/Creditor List"), this), "Label1");
    QFont title = Label1->font();
    title.setBold(true);
    title.setUnderline(true);
    Label1->setFont(title);
    Label1->setAlignment(Qt::AlignCenter);
    auto* Label2 = named(new QLabel(QStringLiteral("Final Debit/Credit = Deposit+P/L"), this), "Label2");
    // Label1 took its own copy of the font in setFont, so dropping the underline here changes
    // Label2 only and leaves both bold.
    title.setUnderline(false);
    Label2->setFont(title);
    Label2->setAlignment(Qt::AlignCenter);
    Command1 = formButton(this, "Command1", QStringLiteral("Show(F8)"));
    Command2 = formButton(this, "Command2", QStringLiteral("Exit(Esc)"));
    grid = reportGrid(this,
                      {{QStringLiteral("Code"), CellKind::Text},
                       {QStringLiteral("Name"), CellKind::Text},
                       {QStringLiteral("Deposit"), CellKind::TwoDecimals},
                       {QStringLiteral("P/L"), CellKind::TwoDecimals},
                       {QStringLiteral("Final Debit"), CellKind::TwoDecimals},
                       {QStringLiteral("Final Credit"), CellKind::TwoDecimals}},
                      18);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    Grid1->setSortingEnabled(true);
    setColumnWidths(Grid1, {10, 30, 16, 16, 16, 16});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command1, Command2}));
    resize(900, 600);
    connect(Command1, &QPushButton::clicked, this, &DRCRList::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

// Clears the grid before the query, so after a failure the user sees an empty list and not the
// previous one. Rows and styles come from the same result: kinds[r] describes row r.
void DRCRList::Command1_Click()
{
    grid->clearRows();
    reports::BranchList list;
    try {
        list = reports::debtorCreditorList(m_con);
    } catch (const DbError& e) {
        showFailure(this, e);
        return;
    }
    grid->setRows(list.rows);
    std::vector<GridModel::RowStyle> styles;
    // One style is pushed for every kind, plain rows included, because a style is matched to its
    // row by position; skipping one would shift all that follow.
    for (std::size_t r = 0; r < list.kinds.size(); ++r) {
        // The first heading shares the subtotals' blue; later ones stand out bold.
        const bool heading = list.kinds[r] == reports::ListRowKind::Heading;
        // For the kinds Heading, plain, Subtotal, Heading the rows come out blue, plain, blue,
        // bold. An invalid QColor() means no colour of its own.
        if (list.kinds[r] == reports::ListRowKind::Subtotal || (heading && r == 0))
            styles.push_back({QColor(), kBlue, false});
        else
            styles.push_back({QColor(), QColor(), heading});
    }
    grid->setRowStyles(std::move(styles));
}

// ---- turnover ----

Turnover_Detail::Turnover_Detail(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("Turnover_Detail"));
    setWindowTitle(QStringLiteral("Turnover Detail"));
    Command1 = formButton(this, "Command1", QStringLiteral("Show"));
    Command2 = formButton(this, "Command2", QStringLiteral("Exit(Esc)"));
    grid = reportGrid(this,
                      {{QStringLiteral("Client Code"), CellKind::Text}, {QStringLiteral("Turnover"), CellKind::TwoDecimals}},
                      10);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    setColumnWidths(Grid1, {14, 26});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command1, Command2}));
    resize(480, 520);
    connect(Command1, &QPushButton::clicked, this, &Turnover_Detail::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

void Turnover_Detail::Command1_Click()
{
    // Emptied before the query, so a failure leaves no old turnover on show.
    grid->clearRows();
    try {
        grid->setRows(reports::turnoverByClient(m_con));
    } catch (const DbError& e) {
        showFailure(this, e);
    }
}

// ---- obligation ----

FUT_OPT_OBLI::FUT_OPT_OBLI(Con3& con, QDate workDate, QDate prevCloseDate, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FUT_OPT_OBLI"));
    setWindowTitle(QStringLiteral("Obligation"));
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    // Makes one read-only figure box. It captures the font by reference, so the font has to be
    // complete before the first call.
    auto box = [this, &font](const char* name) {
        auto* text = named(new QLineEdit(this), name);
        text->setAlignment(Qt::AlignRight);
        text->setReadOnly(true);
        text->setFont(font);
        return text;
    };
    Text1 = box("Text1");
    Text2 = box("Text2");
    auto* Label1 = named(new QLabel(QStringLiteral("Future"), this), "Label1");
    auto* Label2 = named(new QLabel(QStringLiteral("Option"), this), "Label2");
    Label1->setFont(font);
    Label2->setFont(font);
    auto* layout = new QVBoxLayout(this);
    // Pairs each label with its box, so that both rows are laid out by the same code.
    for (auto [label, text] : {std::pair{Label1, Text1}, std::pair{Label2, Text2}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(text, 1);
        layout->addLayout(row);
    }
    resize(320, 110);
    // The figures are read once, here, and stay as they are while the dialog lives; there is no
    // button to refresh them. On failure the dialog still comes into being, with both boxes empty,
    // after the message.
    try {
        const reports::Obligations figures = reports::obligations(con, workDate, prevCloseDate);
        Text1->setText(reports::obligationText(figures.futures));
        Text2->setText(reports::obligationText(figures.options));
    } catch (const DbError& e) {
        showFailure(this, e);
    }
}

// ---- open positions ----

Open_Pos::Open_Pos(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("Open_Pos"));
    setWindowTitle(QStringLiteral("Open Position Only"));
    DTPicker1 = named(new QDateEdit(QDate::currentDate(), this), "DTPicker1");
    DTPicker1->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    DTPicker1->setCalendarPopup(true);
    Command2 = formButton(this, "Command2", QStringLiteral("&Show"));
    Command3 = formButton(this, "Command3", QStringLiteral("&Exit"));
    // Made without reportGrid because the columns are not fixed: fill sets them anew for each
    // view.
    grid = new GridModel(this);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Trade Date"), this));
    top->addWidget(DTPicker1);
    top->addWidget(Command2);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command3}));
    resize(700, 520);
    connect(Command2, &QPushButton::clicked, this, &Open_Pos::symbolwise);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    // The double-click is passed on as plain row and column numbers; pickCell works out from the
    // grid itself which view was hit.
    connect(Grid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { pickCell(index.row(), index.column()); });
    BindCaptionKeys(this);
    // The Enter sent at load shows the day's symbols.
    symbolwise();
}

// Switches the grid to another view: columns first, then rows that fit them. The number of columns
// is also the only record of which view is showing, 3 for symbols, 5 for clients and 4 for user
// IDs, and pickCell relies on it. Adding or removing a column in a view means changing pickCell as
// well.
void Open_Pos::fill(const QList<GridModel::Column>& columns, const GridRows& rows)
{
    grid->setColumns(columns);
    grid->setRows(rows);
    // setColumnWidthChars is called with columns counted from 1, unlike the model's. The widths
    // are set again for every view because the number of columns differs.
    for (int c = 1; c <= columns.size(); ++c)
        deskgrid::setColumnWidthChars(Grid1, c, 13);
}

// Top view, one row per symbol and expiry. The rows are an argument of fill, so the query runs
// before fill touches the grid; if it throws, the view shown before stays as it was.
void Open_Pos::symbolwise()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        fill({{QStringLiteral("Symbol"), CellKind::Text},
              {QStringLiteral("Expiry Date"), CellKind::Text},
              {QStringLiteral("Qty"), CellKind::Plain}},
             reports::openPositionsBySymbol(m_con, DTPicker1->date()));
    } catch (const DbError& e) {
        // Qt stacks override cursors, so each one set needs exactly one restore on either way out.
        // It comes before the message, or the box would appear under a wait cursor.
        QApplication::restoreOverrideCursor();
        showFailure(this, e);
        return;
    }
    QApplication::restoreOverrideCursor();
}

// Second view: the clients behind one symbol and expiry. It lets DbError pass, because pickCell,
// its caller, restores the cursor and shows the message. Symbol and Expiry Date must stay next to
// each other, as pickCell reads the expiry from the column after the symbol.
void Open_Pos::clientcodewise(const QString& symbol, const QDate& expiry)
{
    fill({{QStringLiteral("client Code"), CellKind::Text},
          {QStringLiteral("User ID"), CellKind::Text},
          {QStringLiteral("Symbol"), CellKind::Text},
          {QStringLiteral("Expiry Date"), CellKind::Text},
          {QStringLiteral("Qty"), CellKind::Plain}},
         reports::openPositionsByClient(m_con, DTPicker1->date(), symbol, expiry));
}

// Last view, by user ID. Its four columns match neither case in pickCell, so a double-click here
// goes no further. Like clientcodewise, it leaves DbError to pickCell.
void Open_Pos::useridwise(const QString& symbol, const QDate& expiry)
{
    fill({{QStringLiteral("User ID"), CellKind::Text},
          {QStringLiteral("Symbol"), CellKind::Text},
          {QStringLiteral("Expiry Date"), CellKind::Text},
          {QStringLiteral("Qty"), CellKind::Plain}},
         reports::openPositionsByUserId(m_con, DTPicker1->date(), symbol, expiry));
}

// Opens the next view from a double-clicked cell: symbols lead to clients, clients to user IDs.
void Open_Pos::pickCell(int row, int column)
{
    // Only a symbol (symbol view) or a client code (client view) drills down.
    if (column != 0 || row < 0 || row >= grid->entryCount())
        return;
    const int columns = grid->columnCount();
    // Tells the view by its width. With 3 columns the symbol is in column 0 and the expiry in 1;
    // with 5 they are in 2 and 3; any other width gives -1 and nothing opens.
    const int symbolColumn = columns == 3 ? 0 : columns == 5 ? 2 : -1;
    if (symbolColumn < 0)
        return;
    // Both values are read into locals before the next view is filled, since fill replaces the
    // columns and rows they come from.
    const QString symbol = grid->value(row, symbolColumn).toString();
    const QDate expiry = grid->value(row, symbolColumn + 1).toDate();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (columns == 3)
            clientcodewise(symbol, expiry);
        else
            useridwise(symbol, expiry);
    } catch (const DbError& e) {
        // As in symbolwise, the cursor is restored before the message; the view that was
        // double-clicked remains, because the query failed before fill began.
        QApplication::restoreOverrideCursor();
        showFailure(this, e);
        return;
    }
    QApplication::restoreOverrideCursor();
}

// ---- deposit report ----

DepositRep::DepositRep(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("DepositRep"));
    setWindowTitle(QStringLiteral("Deposit Report"));
    auto* menuBar = named(new QMenuBar(this), "menuBar");
    QMenu* m_option = named(menuBar->addMenu(QStringLiteral("&Options")), "m_option");
    QAction* m_show = named(m_option->addAction(QStringLiteral("Show")), "m_show");
    m_show->setShortcut(Qt::Key_F8);
    QAction* m_exit = named(m_option->addAction(QStringLiteral("Exit")), "m_exit");
    Text2 = named(new QLineEdit(this), "Text2");
    Command1 = formButton(this, "Command1", QStringLiteral("Show(F8)"));
    Command2 = formButton(this, "Command2", QStringLiteral("Exit(Esc)"));
    Label1 = named(new QLabel(this), "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color: blue"));
    grid = reportGrid(this, {{QStringLiteral("Code"), CellKind::Text}, {QStringLiteral("Bal"), CellKind::TwoDecimals}}, 0);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    setColumnWidths(Grid1, {14, 18});

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Code"), this));
    top->addWidget(Text2);
    top->addWidget(Command1);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    // Set through the layout, which then keeps the menu bar above the other widgets and reserves
    // its height.
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addWidget(Label1);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command2}));
    resize(480, 520);
    // The menu entries and the buttons lead to the same slots, so a change to Show or Exit takes
    // effect in both.
    connect(m_show, &QAction::triggered, this, &DepositRep::Command1_Click);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
    connect(Command1, &QPushButton::clicked, this, &DepositRep::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

// Passes the code to ledgerBalances just as typed, with no trimming or check here. Label1 has no
// text until the first Show; its date is today's by this computer's clock and is not read from the
// result.
void DepositRep::Command1_Click()
{
    grid->clearRows();
    try {
        grid->setRows(reports::ledgerBalances(m_con, Text2->text()));
    } catch (const DbError& e) {
        showFailure(this, e);
    }
    Label1->setText(QStringLiteral("As On ") + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
}
