/*
 * Shows what one lot of each symbol requires, in a grid whose columns depend on the exchange.
 * Choosing an exchange empties the grid and lays it out; Show then reads the groups and fills both
 * the grid, as display values, and m_cells, as the raw values. Printing works from the grid, the
 * export from m_cells under the grid's headings. Grid and m_cells therefore have to be emptied and
 * filled together.
 */
#include "margin/dailymargin/ui/span_per1.h"

#include "foundation/con3.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridprint.h"
#include "foundation/ui/messages.h"
#include "foundation/workbook/sheetexport.h"
#include "margin/dailymargin/perlotmargin.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Rows the grid starts a Show with; it grows only when the groups reach the last of them.
constexpr int kShowRows = 18;
const QString kTitle = QStringLiteral("Symbol Wise Margin (Per Lot)");

// The two lists must differ in length, 7 against 11, because mcxLayout tells the layouts apart by
// column count.
const QStringList kMcxHeadings{"Symbol", "Expiry Date", "LotSize", "Price", "Span", "Span %", "Span per Share"};
const QStringList kNcdexHeadings{"Symbol",       "Expiry Date", "LotSize", "Price",        "Span",          "Span %",
                                 "Expo. Margin", "Expo. Mgn %", "Total %", "Total Margin", "Span per Share"};

template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QVariant value(const std::optional<double>& v)
{
    // A missing figure becomes a null QVariant, so it stays distinct from a real 0.
    return v ? QVariant(*v) : QVariant();
}

QVariantList mcxCells(const dailymargin::PerLotGroup& g)
{
    // Same order as kMcxHeadings: a cell's place in this list is its column.
    return {g.symbol, g.expiry, value(g.lotSize), g.price, value(g.span), value(g.spanPercent), value(g.perUnit)};
}

QVariantList ncdexCells(const dailymargin::PerLotGroup& g)
{
    // Must follow kNcdexHeadings item by item; the per-share figure moves from column 7 to column
    // 11 here.
    return {g.symbol,           g.expiry,          value(g.lotSize),   g.price,
            value(g.span),      value(g.spanPercent), value(g.exposure),  value(g.percent),
            value(g.totalPercent), value(g.totalMargin), value(g.perUnit)};
}

QVariant shown(const QVariant& v)
{
    // Only the grid gets dates as text; m_cells keeps the QDate for the workbook.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    return v;
}

} // namespace

SPAN_PER1::SPAN_PER1(Con3& con, std::function<void()> openPercentages, QWidget* parent)
    : QDialog(parent), m_con(con), m_openPercentages(std::move(openPercentages))
{
    setObjectName(QStringLiteral("SPAN_PER1"));
    setWindowTitle(kTitle);
    buildControls();
    // The captions' keys press their buttons; Esc the exit button.
    BindCaptionKeys(this);
    // Defaults set last, as public members, so a caller can swap either dialog after construction.
    choosePrinter = gridprint::askPrinter;
    chooseExportFile = WorkbookExportChooser(QStringLiteral("Export to Excel"), QStringLiteral("SymbolMargin.xlsx"));
}

void SPAN_PER1::buildControls()
{
    menuBar = named(new QMenuBar(this), "menuBar");
    m_option = named(menuBar->addMenu(QStringLiteral("&Options")), "m_option");
    m_show = named(m_option->addAction(QStringLiteral("Show")), "m_show");
    m_show->setShortcut(Qt::Key_F8);
    m_print = named(m_option->addAction(QStringLiteral("Print")), "m_print");
    m_print->setShortcut(Qt::Key_F12);
    m_exit = named(m_option->addAction(QStringLiteral("Exit")), "m_exit");
    marper = named(menuBar->addAction(QStringLiteral("Margin Percentage")), "marper");
    marper->setEnabled(bool(m_openPercentages));

    Combo2 = named(new QComboBox(this), "Combo2");
    Combo2->addItems({QStringLiteral("MCX"), QStringLiteral("NCDEX"), QStringLiteral("TAVRO")});
    Command1 = named(new QPushButton(QStringLiteral("Show(F8)"), this), "Command1");
    Command3 = named(new QPushButton(QStringLiteral("Print(F12)"), this), "Command3");
    // Stays disabled until a Show has succeeded.
    Command3->setEnabled(false);
    Command2 = named(new QPushButton(QStringLiteral("Exit(Esc)"), this), "Command2");
    Command4 = named(new QPushButton(QStringLiteral("Export to Excel"), this), "Command4");
    Grid1 = deskgrid::make(this, QStringLiteral("Grid1"), 7, 1, kMcxHeadings);

    auto* top = new QHBoxLayout;
    top->addWidget(named(new QLabel(QStringLiteral("Exchange"), this), "Label2"));
    top->addWidget(Combo2);
    for (QPushButton* b : {Command1, Command3, Command2}) {
        // Buttons in a QDialog are auto-default, so without this Enter could press one of them.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    Command4->setAutoDefault(false);
    bottom->addWidget(Command4);
    bottom->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addLayout(bottom);
    resize(980, 520);

    // The activated signal comes from the user's choice only, not from setCurrentText in code.
    connect(Combo2, &QComboBox::activated, this, &SPAN_PER1::Combo2_Click);
    connect(Command1, &QPushButton::clicked, this, &SPAN_PER1::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &SPAN_PER1::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &SPAN_PER1::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &SPAN_PER1::Command4_Click);
    connect(m_show, &QAction::triggered, this, &SPAN_PER1::Command1_Click);
    connect(m_print, &QAction::triggered, this, &SPAN_PER1::Command3_Click);
    connect(m_exit, &QAction::triggered, this, &SPAN_PER1::Command2_Click);
    connect(marper, &QAction::triggered, this, [this] {
        if (m_openPercentages)
            m_openPercentages();
    });
}

void SPAN_PER1::Form_Load()
{
    const int widths[] = {15, 10, 5, 12, 12, 12, 12};
    for (int c = 1; c <= 7; ++c)
        deskgrid::setColumnWidthChars(Grid1, c, widths[c - 1]);
    // Setting the text does not emit activated, so the layout is called by hand on the next line.
    Combo2->setCurrentText(QStringLiteral("MCX"));
    Combo2_Click();
}

// Esc is not bound on this screen.
bool SPAN_PER1::mcxLayout() const
{
    // Reads the layout off the grid itself, so the cells built by Show match the columns that are
    // there.
    return Grid1->columnCount() == kMcxHeadings.size();
}

void SPAN_PER1::emptyGrid(int rows)
{
    // Clears the items but leaves the headings; m_cells goes with them so that an export cannot
    // carry rows of an earlier Show.
    Grid1->clearContents();
    Grid1->setRowCount(rows);
    m_cells.clear();
}

void SPAN_PER1::layOutGrid(bool mcx)
{
    // Any exchange other than MCX gets the wider NCDEX layout, TAVRO included.
    const QStringList& headings = mcx ? kMcxHeadings : kNcdexHeadings;
    Grid1->setColumnCount(int(headings.size()));
    for (int c = 1; c <= headings.size(); ++c) {
        deskgrid::setHeading(Grid1, c, headings[c - 1]);
        // Symbol, expiry and lot size are plain; from Price on, the columns show two decimals.
        deskgrid::setColumnKind(Grid1, c, c >= 4 ? deskgrid::CellKind::TwoDecimals : deskgrid::CellKind::Plain);
        // Form_Load sizes only the first seven columns; the extra NCDEX ones start from the
        // header's default before being widened to their headings.
        if (c > 7)
            Grid1->setColumnWidth(c - 1, Grid1->horizontalHeader()->defaultSectionSize());
        deskgrid::widenToHeading(Grid1, c);
    }
}

void SPAN_PER1::Combo2_Click()
{
    emptyGrid(1);
    layOutGrid(Combo2->currentText() == QLatin1String("MCX"));
}

void SPAN_PER1::Command1_Click()
{
    // Emptied before the read, so a failure leaves a blank grid rather than the figures of an
    // earlier Show.
    emptyGrid(kShowRows);
    const bool mcx = mcxLayout();
    std::vector<dailymargin::PerLotGroup> groups;
    try {
        groups = dailymargin::perLotMargins(m_con, dailymargin::perLotReportFor(Combo2->currentText()));
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    // Grid rows and columns count from 1 in these calls, while the cell list counts from 0.
    int row = 1;
    for (const dailymargin::PerLotGroup& g : groups) {
        // A filled grid always ends with a blank row.
        if (Grid1->rowCount() == row)
            Grid1->setRowCount(row + 1);
        const QVariantList cells = mcx ? mcxCells(g) : ncdexCells(g);
        for (int c = 1; c <= cells.size(); ++c)
            deskgrid::setCell(Grid1, c, row, shown(cells[c - 1]));
        // The unformatted values are kept, in the order of the rows shown.
        m_cells.append(cells);
        ++row;
    }
    Command3->setEnabled(true);
}

void SPAN_PER1::Command3_Click()
{
    // Title and landscape are set before the dialog, so they are what the user starts from;
    // cancelling prints nothing.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kTitle);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!choosePrinter(printer, this))
        return;
    gridprint::print(Grid1, kTitle, printer);
}

void SPAN_PER1::Command2_Click()
{
    reject();
}

void SPAN_PER1::Command4_Click()
{
    const auto file = chooseExportFile(this);
    if (!file)
        return;
    // Taken from the grid, so the headings fit whichever layout m_cells was filled for.
    QStringList headings;
    for (int c = 1; c <= Grid1->columnCount(); ++c)
        headings << deskgrid::heading(Grid1, c);
    try {
        workbook::exportSheet(*file, QStringLiteral("Margin"), headings, m_cells);
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"),
                   QStringLiteral("File Successfully Exported : ") + QFileInfo(*file).absoluteFilePath());
}
