/*
 * Builds two net position dialogs and fills their grids on demand. Each constructor makes the
 * boxes, fixes the type of each grid column, lays out the form and then connects the buttons. Show
 * empties the grid, hands the current box contents to a report function and gives the returned
 * rows to the grid model behind the table view. A database error ends in a message box and leaves
 * the form open. In the scripwise form a flag fixed at construction decides which boxes exist.
 */
#include "reports/ui/netposforms.h"

#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/messages.h"
#include "reports/positionreports.h"
#include "reports/ui/formparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using deskgrid::CellKind;
using reports::ui::formButton;
using reports::ui::named;

namespace {

QComboBox* comboBox(QWidget* parent, const char* name, const QStringList& items, bool editable)
{
    auto* combo = named(new QComboBox(parent), name);
    combo->setEditable(editable);
    combo->addItems(items);
    return combo;
}

CapsLineEdit* capsBox(QWidget* parent, const char* name)
{
    auto* box = named(new CapsLineEdit(parent), name);
    box->setEnterMovesFocus(true);
    return box;
}

} // namespace

// Combo3, Text4 and Combo4 are made only when clientFirm is false and otherwise stay null, so code
// using them must test the flag or the pointer first.
ScripwiseNetPos::ScripwiseNetPos(Con3& con, bool clientFirm, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_clientFirm(clientFirm)
{
    setObjectName(clientFirm ? QStringLiteral("ScripwiseNetPosYDK") : QStringLiteral("ScripwiseNetPos"));
    setWindowTitle(QStringLiteral("Scripwise Net Position"));
    Combo2 = comboBox(this, "Combo2", {"NCDEX", "MCX", "TAVRO", "All"}, true);
    Text2 = capsBox(this, "Text2");
    Combo1 = comboBox(this, "Combo1", {}, true);
    Text1 = named(new QLineEdit(this), "Text1");
    Text3 = capsBox(this, "Text3");
    Check1 = named(new QCheckBox(QStringLiteral("Symbol Wise Consolidated"), this), "Check1");
    Check2 = named(new QCheckBox(QStringLiteral("GroupClient Wise Consolidated"), this), "Check2");
    Command1 = formButton(this, "Command1", QStringLiteral("Show(F8)"));
    Command2 = formButton(this, "Command2", QStringLiteral("Exit(Esc)"));
    grid = new GridModel(this);
    QList<GridModel::Column> columns;
    // Columns 0 and 1 are text, 2 to 6 whole numbers, 7 onwards two decimals. The kinds go by
    // position: a heading inserted at place 3 would push the present column 6 to 7 and give it
    // decimals.
    for (int c = 0; c < reports::kScripwiseHeadings.size(); ++c)
        columns.append({reports::kScripwiseHeadings[c],
                        c < 2 ? CellKind::Text : c < 7 ? CellKind::Whole : CellKind::TwoDecimals});
    grid->setColumns(columns);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    deskgrid::setColumnWidthChars(Grid1, 1, 30); // contract and expiry

    auto* filters = new QGridLayout;
    // Each label and box pair takes two grid columns: column 2 puts the label in grid column 4 and
    // the box in 5.
    auto place = [&](int row, int column, const QString& label, QWidget* box) {
        filters->addWidget(new QLabel(label, this), row, column * 2);
        filters->addWidget(box, row, column * 2 + 1);
    };
    place(0, 0, QStringLiteral("Exchange"), Combo2);
    place(0, 1, QStringLiteral("Expiry Date"), Combo1);
    place(1, 0, QStringLiteral("Symbol"), Text2);
    place(1, 1, QStringLiteral("Client"), Text1);
    place(1, 2, QStringLiteral("Multi Clients"), Text3);
    if (!clientFirm) {
        Combo3 = comboBox(this, "Combo3", {}, true);
        Text4 = named(new QLineEdit(this), "Text4");
        Combo4 = comboBox(this, "Combo4", {"FF", "CE", "PE"}, true);
        // Adding items to an empty combo box selects the first one; -1 takes that back, so the
        // option type starts blank.
        Combo4->setCurrentIndex(-1);
        place(0, 2, QStringLiteral("Symbol"), Combo3);
        place(2, 0, QStringLiteral("Stkprice"), Text4);
        place(2, 1, QStringLiteral("Optype"), Combo4);
    }
    filters->addWidget(Check1, 3, 0, 1, 2);
    filters->addWidget(Check2, 3, 2, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command1, Command2}));
    resize(1000, 600);

    // Both lists share one try block: if the symbols fail to load, the expiry dates are not asked
    // for. Either way the form still opens, and both boxes accept typed text.
    try {
        if (Combo3) {
            Combo3->addItems(reports::contractSymbols(con, true));
            Combo3->setCurrentIndex(-1);
        }
        Combo1->addItems(reports::expiryDatesAfter(con, GetServerDate(con), !clientFirm));
        Combo1->setCurrentIndex(-1);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
    // In an editable box this sets the text and leaves the index alone, so the choice must be read
    // with currentText, as Show does; currentIndex would still point at NCDEX.
    Combo2->setCurrentText(QStringLiteral("MCX"));
    if (clientFirm) {
        Check1->setChecked(true);
        Text2->setText(QStringLiteral("GOLD"));
    }
    connect(Command1, &QPushButton::clicked, this, &ScripwiseNetPos::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

void ScripwiseNetPos::Command1_Click()
{
    reports::NetPosFilters f;
    f.symbols = Text2->text();
    f.exchange = Combo2->currentText();
    f.expiry = Combo1->currentText();
    f.client = Text1->text();
    f.clients = Text3->text();
    if (!m_clientFirm) {
        f.symbol = Combo3->currentText();
        f.strike = Text4->text();
        f.optionType = Combo4->currentText();
    }
    // Emptied before the query, so a refused or failed request leaves no rows of an earlier one
    // beside the new filters.
    grid->clearRows();
    try {
        grid->setRows(reports::scripwiseNetPos(
            m_con, {Check1->isChecked(), Check2->isChecked(), m_clientFirm}, f));
    } catch (const reports::ReportInputError& e) {
        messages::show(this, QMessageBox::Information, QStringLiteral("Validate"), e.message);
        if (e.box == QLatin1String("Stkprice") && Text4)
            Text4->setFocus();
        else
            Combo1->setFocus();
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

conetpos::conetpos(Con3& con, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
{
    setObjectName(QStringLiteral("conetpos"));
    setWindowTitle(QStringLiteral("Detailed Net Position"));
    Combo1 = comboBox(this, "Combo1", {"MCX", "NCDEX", "TAVRO", "ALL"}, false);
    Combo1->setCurrentText(QStringLiteral("ALL"));
    Text1 = named(new QLineEdit(this), "Text1");
    Check1 = named(new QCheckBox(QStringLiteral("Open Position Only"), this), "Check1");
    Check2 = named(new QCheckBox(QStringLiteral("Symbolwise Summarize"), this), "Check2");
    Command1 = formButton(this, "Command1", QStringLiteral("Show(F8)"));
    Command2 = formButton(this, "Command2", QStringLiteral("Exit(Esc)"));
    grid = new GridModel(this);
    QList<GridModel::Column> columns;
    // Columns 0 to 4 stay text and 12 onwards are plain. From 6 to 11 whole and two-decimal
    // columns alternate, so a heading added before 12 needs these numbers changed too.
    for (int c = 0; c < reports::kConetposHeadings.size(); ++c) {
        CellKind kind = CellKind::Text;
        if (c == 5 || c == 6 || c == 8 || c == 10)
            kind = CellKind::Whole;
        else if (c == 7 || c == 9 || c == 11)
            kind = CellKind::TwoDecimals;
        else if (c > 11)
            kind = CellKind::Plain;
        columns.append({reports::kConetposHeadings[c], kind});
    }
    grid->setColumns(columns);
    grid->setStartRows(14);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    deskgrid::setColumnWidthChars(Grid1, 3, 24); // symbol, option type and strike

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Exchange"), this));
    filters->addWidget(Combo1);
    filters->addWidget(new QLabel(QStringLiteral("Client Code"), this));
    filters->addWidget(Text1);
    filters->addWidget(Check1);
    filters->addWidget(Check2);
    filters->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command1, Command2}));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1200, 700);

    connect(Command1, &QPushButton::clicked, this, &conetpos::Command1_Click);
    // The signal clicked is not sent by setChecked, so setting the box in code loads nothing.
    // Check2 has no such connection and takes effect at the next Show.
    connect(Check1, &QCheckBox::clicked, this, &conetpos::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    BindCaptionKeys(this);
}

// Reads the filters afresh each time, whether started by the button or by Check1. After a database
// error the grid stays empty.
void conetpos::Command1_Click()
{
    grid->clearRows();
    try {
        grid->setRows(reports::netPositions(m_con, Combo1->currentText(), Text1->text(), Check1->isChecked(),
                                            Check2->isChecked()));
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}
