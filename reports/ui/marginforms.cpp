/*
 * Shows margins in three dialogs, each a layer over report queries whose rows go into grid models:
 * by symbol and client, today against the previous day, and one client's positions with his
 * margins. Showing again drops the old rows even when the query fails, so figures from an earlier
 * request never stand under a new one. Comp_Margin works out its totals from the rows it has just
 * set and exports those same rows. ClientDetail instead remembers the client last shown and
 * queries again for its text file. Database errors are caught in the dialogs and shown as
 * messages.
 */
#include "reports/ui/marginforms.h"

#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/gridprint.h"
#include "foundation/ui/messages.h"
#include "foundation/workbook/sheetexport.h"
#include "reports/positionreports.h"
#include "reports/ui/formparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

using deskgrid::CellKind;
using reports::ui::formButton;
using reports::ui::named;
using reports::ui::setColumnWidths;

namespace {

// Pairs headings with cell kinds by position. The headings decide the number of columns; a heading
// beyond the end of the kinds gets Plain, since value() takes a default instead of running past
// the list. The parent owns the model.
GridModel* gridModel(QObject* parent, const QStringList& headings, const QList<CellKind>& kinds)
{
    auto* model = new GridModel(parent);
    QList<GridModel::Column> columns;
    for (int c = 0; c < headings.size(); ++c)
        columns.append({headings[c], kinds.value(c, CellKind::Plain)});
    model->setColumns(columns);
    return model;
}

// Headings of the comparison grid and of the exported sheet. Their order must match the columns of
// the report rows, and index 6 is the one the totals grid renames.
const QStringList kCompHeadings = {
    QStringLiteral("Client Code"),        QStringLiteral("Client Name"),        QStringLiteral("MCX Today Margin"),
    QStringLiteral("MCX Prevday Margin"), QStringLiteral("NCDEX Today Margin"), QStringLiteral("NCDEX PrevDay Margin"),
    QStringLiteral("Margin Difference")};
// Written as an ordinary first row of the exported sheet, so it needs one caption for each of the
// seven headings above.
const QVariantList kCompCaptions = {
    QStringLiteral("Client Code"),     QStringLiteral("Client Name"),        QStringLiteral("MCX Today Margin"),
    QStringLiteral("MCX Prev Margin"), QStringLiteral("NCDEX Today Margin"), QStringLiteral("NCDEX Prev Margin"),
    QStringLiteral("Margin Difference")};

} // namespace

SymbolClientMargin::SymbolClientMargin(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("SymbolClientMargin"));
    setWindowTitle(QStringLiteral("Symbol/Clientwise Margin"));
    Combo1 = named(new QComboBox(this), "Combo1");
    // Editable, so a symbol missing from the list can still be typed; Command1_Click reads the
    // text, not the index.
    Combo1->setEditable(true);
    Command1 = formButton(this, "Command1", QStringLiteral("Show(F8)"));
    Command2 = formButton(this, "Command2", QStringLiteral("Exit(Esc)"));
    grid = gridModel(this, {QStringLiteral("Symbol"), QStringLiteral("Client"), QStringLiteral("Span"),
                            QStringLiteral("MTM Value")},
                     {CellKind::Text, CellKind::Text, CellKind::TwoDecimals, CellKind::TwoDecimals});
    grid->setStartRows(10);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    setColumnWidths(Grid1, {15, 15, 15, 15});

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Symbol"), this));
    top->addWidget(Combo1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command1, Command2}));
    resize(560, 480);
    // A failure here is only reported: the dialog still opens, with an empty list.
    try {
        Combo1->addItems(reports::contractSymbols(con, false));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
    // Adding items to an empty combo box selects the first one; this takes that selection back.
    Combo1->setCurrentIndex(-1);
    connect(Command1, &QPushButton::clicked, this, &SymbolClientMargin::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

// QDialog's own handler turns Escape into reject(). Returning before it is reached keeps an Escape
// that arrives here from closing the dialog; other keys go on as usual.
void SymbolClientMargin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void SymbolClientMargin::Command1_Click()
{
    // Cleared before the query, so that a failure leaves an empty grid and not the rows of the
    // symbol asked for before.
    grid->clearRows();
    try {
        grid->setRows(reports::symbolClientMargins(m_con, Combo1->currentText()));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

Comp_Margin::Comp_Margin(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("Comp_Margin"));
    setWindowTitle(QStringLiteral("Comparative Margin Sheet"));
    Text1 = named(new QLineEdit(this), "Text1");
    Text2 = named(new QLineEdit(this), "Text2");
    Check1 = named(new QCheckBox(QStringLiteral("Symbolmargin_prev"), this), "Check1");
    Command1 = formButton(this, "Command1", QStringLiteral("Show(F8)"));
    Command3 = formButton(this, "Command3", QStringLiteral("Export"));
    Command2 = formButton(this, "Command2", QStringLiteral("Exit(Esc)"));
    const QList<CellKind> kinds{CellKind::Text,        CellKind::Text,        CellKind::TwoDecimals, CellKind::TwoDecimals,
                                CellKind::TwoDecimals, CellKind::TwoDecimals, CellKind::TwoDecimals};
    data = gridModel(this, kCompHeadings, kinds);
    data->setStartRows(16);
    QStringList totalHeadings = kCompHeadings;
    totalHeadings[6] = QStringLiteral("Difference");
    totals = gridModel(this, totalHeadings, kinds);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), data);
    grid2 = makeGridView(this, QStringLiteral("grid2"), totals);
    // Caps the totals grid at three heading heights, enough for its headings and the single row: a
    // 24-pixel heading gives at most 72 pixels.
    grid2->setMaximumHeight(grid2->horizontalHeader()->sizeHint().height() * 3);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Today"), this));
    top->addWidget(Text1);
    top->addWidget(new QLabel(QStringLiteral("Prev Day"), this));
    top->addWidget(Text2);
    top->addWidget(Check1);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addWidget(grid2);
    layout->addLayout(buttonRow({Command1, Command3, Command2}));
    resize(1000, 600);

    // GridRows takes the column count and then the cells in one flat list, so seven cells at seven
    // columns make one row. It stands until the first Show replaces it.
    GridRows label{7, {QStringLiteral("Total"), {}, {}, {}, {}, {}, {}}};
    totals->setRows(label);
    try {
        // Both dates share one try: if the first read fails, Today stays blank too. With no valid
        // margin file date, Prev Day is left empty for the user to fill.
        const QDate latest = reports::latestMarginFileDate(con);
        if (latest.isValid())
            Text2->setText(latest.toString(QStringLiteral("dd-MM-yyyy")));
        Text1->setText(GetServerDate(con).toString(QStringLiteral("dd-MM-yyyy")));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }

    chooseExportFile = WorkbookExportChooser(QString(), QStringLiteral("Comp_Margin.xlsx"));
    // The box pointer is captured by value, because the loop variable is gone by the time the
    // signal comes.
    for (QLineEdit* box : {Text1, Text2})
        connect(box, &QLineEdit::editingFinished, this, [box] { DateBoxCheck(box); });
    connect(Command1, &QPushButton::clicked, this, &Comp_Margin::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Comp_Margin::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

void Comp_Margin::keyPressEvent(QKeyEvent* event)
{
    // Handled before QDialog sees the key; any other key, Escape included, keeps the dialog's
    // standard behaviour.
    if (event->key() == Qt::Key_F8) {
        Command1_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Comp_Margin::Command1_Click()
{
    // Starts as seven columns with no rows. Both catch blocks fall through to the code below, so
    // after refused input or a database error the grid is emptied and the totals are worked out
    // afresh over nothing.
    GridRows rows{7, {}};
    try {
        // The previous day and the check box are the only inputs taken from the form; the Today
        // box is not passed on.
        rows = reports::comparativeMargins(m_con, Text2->text(), Check1->isChecked());
    } catch (const reports::ReportInputError& e) {
        // Focus goes to the input the report was built on: the check box when it is ticked,
        // otherwise the Prev Day box.
        messages::show(this, QMessageBox::Information, QStringLiteral("Validate"), e.message);
        (Check1->isChecked() ? static_cast<QWidget*>(Check1) : Text2)->setFocus();
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
    data->setRows(rows);
    ShowGridTotal();
}

// Reads the rows back from the data grid, so it has to run after they are set. The label and a
// blank fill the two text columns, and the sums from column index 2 on fill the other five: 2 + 5
// = 7, one full row. A different number of sums would break the row.
void Comp_Margin::ShowGridTotal()
{
    GridRows row{7, {QStringLiteral("Total"), {}}};
    const QVariantList sums = reports::columnTotals(data->rows(), 2);
    row.values.insert(row.values.end(), sums.begin(), sums.end());
    totals->setRows(row);
}

void Comp_Margin::Command3_Click()
{
    // An empty path is treated like a cancelled dialog. The rows come from the grid, so the sheet
    // holds what was last shown, even if the inputs have been edited since.
    const std::optional<QString> file = chooseExportFile(this);
    if (!file || file->isEmpty())
        return;
    // The captions' row stands above the clients in the sheet, as it did in
    // the grid of old.
    const QList<QVariantList> rows = QList<QVariantList>{kCompCaptions} + rowLists(data->rows());
    try {
        workbook::exportSheet(*file, QStringLiteral("Compare Margin"), kCompHeadings, rows);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::show(this, QMessageBox::Information, QStringLiteral("Message"), QStringLiteral("File Exported Successfully"));
}

ClientDetail::ClientDetail(Con3& con, QDate workDate, QDate prevCloseDate, QWidget* parent)
    : QDialog(parent)
    , reportFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
    , m_con(con)
    , m_workDate(workDate)
    , m_prevCloseDate(prevCloseDate)
{
    setObjectName(QStringLiteral("ClientDetail"));
    setWindowTitle(QStringLiteral("Client Position & Margin Detail"));
    Text1 = named(new QLineEdit(this), "Text1");
    Command1 = formButton(this, "Command1", QStringLiteral("Show"));
    Label4 = named(new QLabel(this), "Label4");
    Label8 = named(new QLabel(this), "Label8");
    Command7 = formButton(this, "Command7", QStringLiteral("Export Position"));
    Command8 = formButton(this, "Command8", QStringLiteral("Print"));
    positions = gridModel(this,
                          {QStringLiteral("Symbol"), QStringLiteral("Expiry Date"), QStringLiteral("Strike Price"),
                           QStringLiteral("Option Type"), QStringLiteral("BF Qty"), QStringLiteral("Buy Qty"),
                           QStringLiteral("Sale Qty"), QStringLiteral("Net Qty"), QStringLiteral("Net Value"),
                           QStringLiteral("Clos. Rate"), QStringLiteral("MTM")},
                          {CellKind::Text, CellKind::Text, CellKind::Plain, CellKind::Text, CellKind::Whole,
                           CellKind::Whole, CellKind::Whole, CellKind::Whole, CellKind::TwoDecimals,
                           CellKind::TwoDecimals, CellKind::TwoDecimals});
    positions->setStartRows(8);
    margins = gridModel(this, {QStringLiteral("Symbol"), QStringLiteral("SPAN"), QStringLiteral("MTM"), QStringLiteral("Total")},
                        {CellKind::Text, CellKind::TwoDecimals, CellKind::TwoDecimals, CellKind::TwoDecimals});
    margins->setStartRows(8);
    Grid2 = makeGridView(this, QStringLiteral("Grid2"), positions);
    Grid3 = makeGridView(this, QStringLiteral("Grid3"), margins);
    setColumnWidths(Grid2, {12, 10, 7, 6, 7, 7, 7, 7, 10, 10, 10});
    setColumnWidths(Grid3, {12, 10, 10, 10});

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Client"), this));
    top->addWidget(Text1);
    top->addWidget(Command1);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Label4);
    layout->addWidget(Grid2, 2);
    layout->addWidget(Label8);
    layout->addWidget(Grid3, 1);
    layout->addLayout(buttonRow({Command7, Command8}));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1000, 700);

    // The button and Enter in the client box do the same. Enter reaches no button as well, because
    // formButton turns auto-default off.
    connect(Command1, &QPushButton::clicked, this, [this] { showClient(Text1->text()); });
    connect(Text1, &QLineEdit::returnPressed, this, [this] { showClient(Text1->text()); });
    connect(Command7, &QPushButton::clicked, this, &ClientDetail::Command7_Click);
    // Printing starts only once the printer has been chosen; a refusal drops the printer object
    // unused.
    connect(Command8, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        if (gridprint::askPrinter(printer, this))
            printTo(printer);
    });
    // Sets the labels and both grids through the same path as any later client, here with no
    // client code.
    showClient(QString());
}

void ClientDetail::showClient(const QString& client)
{
    // Kept for the export, which must follow the client on screen and not a code typed into Text1
    // but not yet shown.
    v_client = client;
    Text1->setText(client);
    Label4->setText(QStringLiteral(" Client Position: ") + client);
    Label8->setText(QStringLiteral("Client's Symbol Wise Margin: ") + client);
    positions->clearRows();
    margins->clearRows();
    try {
        // The two queries share one try and run in this order. If the margins fail, the positions
        // already set stay visible beside an empty margin grid; if the positions fail, both grids
        // stay empty.
        positions->setRows(reports::clientPositions(m_con, client, m_workDate, m_prevCloseDate));
        margins->setRows(reports::clientMargins(m_con, client));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

// Takes the positions grid only; the margins are not in the document. Label4's text begins with a
// space, so for a client ABC the title reads "Client Position & Margin Detail - Client Position:
// ABC".
void ClientDetail::fillDocument(QTextDocument& document) const
{
    gridprint::fillDocument(document, Grid2, windowTitle() + QStringLiteral(" -") + Label4->text());
}

void ClientDetail::printTo(QPrinter& printer) const
{
    QTextDocument document;
    fillDocument(document);
    document.print(&printer);
}

// Runs its own query for v_client and the work date instead of copying the grid, so the file can
// differ from the screen if the data has changed in between. The file name is fixed: each export
// replaces the one before.
void ClientDetail::Command7_Click()
{
    const QString path = QDir(reportFolder).filePath(QStringLiteral("report.txt"));
    try {
        const GridRows rows = reports::clientPositionExport(m_con, v_client, m_workDate);
        const QString text = reports::fixedWidthText(QStringLiteral("Client Net Position: ") + v_client,
                                                     reports::kClientExportHeadings, rows);
        // QSaveFile does not create missing folders, so the folder has to exist before open().
        QDir().mkpath(reportFolder);
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure at
        // any of the three steps leaves an earlier report.txt as it was. The steps run in order
        // and stop at the first that fails. Rethrowing as DbError sends file errors to the same
        // message as database errors.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !file.commit())
            throw DbError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::show(this, QMessageBox::Information, QStringLiteral("Message"),
                   QStringLiteral("Client Net Position Exported to ") + QDir::toNativeSeparators(path));
}
