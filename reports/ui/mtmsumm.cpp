/*
 * Shows each code's MTM beside its balance for a chosen day, with rows coloured by band, and
 * imports prices from a file on request or when a countdown runs out. Timer1 ticks once a second;
 * at zero it runs the same import as the button, and a successful import reads the grid again. The
 * import, its messages and that second read all run under m_busy, which keeps another import from
 * starting and stops the countdown. The hold on the desk's refresh covers the database import
 * alone.
 */
#include "reports/ui/mtmsumm.h"

#include "foundation/con3.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/messages.h"
#include "foundation/workbook/workbook.h"
#include "reports/mtmsummary.h"
#include "reports/ui/formparts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using deskgrid::CellKind;
using reports::ui::formButton;
using reports::ui::named;

namespace {

// The bands' colours as the desk's grids of old gave them.
QColor bandColour(reports::MtmBand band)
{
    switch (band) {
    case reports::MtmBand::Above80:
        return QColor(0xC0, 0x40, 0x00);
    case reports::MtmBand::From60To80:
        return QColor(0x00, 0x00, 0xFF);
    // Leaves the switch for the last return, which also gives a colour to any value not listed, so
    // each path returns one.
    case reports::MtmBand::UpTo60:
        break;
    }
    return QColor(0x00, 0x80, 0x80);
}

// While it lives the countdown waits.
struct BusyFlag {
    // Remembers the flag's former value and puts that back, instead of simply clearing it. When
    // Command4_Click fails inside Command2_Click, the inner object finds true and restores true,
    // so the import stays marked as busy until the outer one restores false. The flag is held by
    // reference and must outlive this object.
    explicit BusyFlag(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = m_was; }
    bool& m_flag;
    bool m_was;
};

} // namespace

MTMSumm::MTMSumm(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("MTMSumm"));
    setWindowTitle(QStringLiteral("MTM Summary"));
    auto* menuBar = named(new QMenuBar(this), "menuBar");
    QMenu* m_option = named(menuBar->addMenu(QStringLiteral("&Options")), "m_option");
    QAction* m_import = named(m_option->addAction(QStringLiteral("Import")), "m_import");
    m_import->setShortcut(Qt::Key_F9);
    QAction* m_show = named(m_option->addAction(QStringLiteral("Show")), "m_show");
    m_show->setShortcut(Qt::Key_F8);
    QAction* m_exit = named(m_option->addAction(QStringLiteral("Exit")), "m_exit");

    DTP1 = named(new QDateEdit(QDate::currentDate(), this), "DTP1");
    DTP1->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    DTP1->setCalendarPopup(true);
    Text1 = named(new QLineEdit(this), "Text1");
    Command1 = named(new QToolButton(this), "Command1");
    Command1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    Text2 = named(new QLineEdit(this), "Text2");
    Text2->setReadOnly(true);
    auto* Label4 = named(new QLabel(QStringLiteral("Next Import in"), this), "Label4");
    Label11 = named(new QLabel(QString::number(countdown), this), "Label11");
    for (QLabel* label : {Label4, Label11})
        label->setStyleSheet(QStringLiteral("color: blue"));
    Command2 = formButton(this, "Command2", QStringLiteral("Import(F9)"));
    Command4 = formButton(this, "Command4", QStringLiteral("Show(F8)"));
    Command3 = formButton(this, "Command3", QStringLiteral("Exit(Esc)"));
    grid = new GridModel(this);
    grid->setColumns({{QStringLiteral("Code"), CellKind::Text},
                      {QStringLiteral("MTM"), CellKind::TwoDecimals},
                      {QStringLiteral("Balance"), CellKind::TwoDecimals}});
    grid->setStartRows(10);
    Grid1 = makeGridView(this, QStringLiteral("Grid1"), grid);
    reports::ui::setColumnWidths(Grid1, {16, 16, 16});

    auto* inputs = new QGridLayout;
    inputs->addWidget(new QLabel(QStringLiteral("Date"), this), 0, 0);
    inputs->addWidget(DTP1, 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("File Path"), this), 1, 0);
    inputs->addWidget(Text1, 1, 1);
    inputs->addWidget(Command1, 1, 2);
    inputs->addWidget(new QLabel(QStringLiteral("Records"), this), 2, 0);
    inputs->addWidget(Text2, 2, 1);
    inputs->addWidget(Label4, 3, 0);
    inputs->addWidget(Label11, 3, 1);
    inputs->setColumnStretch(1, 1);
    auto* legend = new QHBoxLayout;
    // Ties each colour box and its label to a band. The colours come from bandColour, as those of
    // the grid rows do, so changing a colour there keeps the legend right.
    const struct {
        const char* box;
        const char* label;
        reports::MtmBand band;
        const char* text;
    } legends[] = {
        {"Text3", "Label5", reports::MtmBand::Above80, "MTM>= 80% of Balance"},
        {"Text4", "Label6", reports::MtmBand::From60To80, "MTM<= 80%  and >=60% of Balance"},
        {"Text5", "Label7", reports::MtmBand::UpTo60, "MTM<= 60% of Balance"},
    };
    for (const auto& l : legends) {
        auto* box = named(new QLineEdit(this), l.box);
        box->setReadOnly(true);
        box->setFixedWidth(24);
        // name() gives the colour as #rrggbb, which a style sheet accepts; Above80 becomes
        // "#c04000".
        box->setStyleSheet(QStringLiteral("background: %1").arg(bandColour(l.band).name()));
        legend->addWidget(box);
        legend->addWidget(named(new QLabel(QString::fromLatin1(l.text), this), l.label));
    }
    legend->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addLayout(inputs);
    layout->addWidget(Grid1, 1);
    layout->addLayout(legend);
    layout->addLayout(buttonRow({Command2, Command4, Command3}));
    resize(700, 600);
    setWindowState(windowState() | Qt::WindowMaximized);

    // Turns the empty path of a cancelled dialog into no value, so that Command1_Click leaves the
    // path in Text1 alone.
    chooseFile = [](QWidget* parent, const QString& current) -> std::optional<QString> {
        const QString file = BrowseForFile(parent, QStringLiteral("Open File To Import"),
                                           {FileFilter(QStringLiteral("Excel Files"), {"xls", "xlsx"}),
                                            FileFilter(QStringLiteral("All Files"))},
                                           current);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    connect(Command1, &QToolButton::clicked, this, &MTMSumm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &MTMSumm::Command2_Click);
    connect(m_import, &QAction::triggered, this, &MTMSumm::Command2_Click);
    connect(Command4, &QPushButton::clicked, this, &MTMSumm::Command4_Click);
    connect(m_show, &QAction::triggered, this, &MTMSumm::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);
    BindCaptionKeys(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // In milliseconds: one tick a second, so the countdown is in seconds.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &MTMSumm::Timer1_Timer);
    Timer1->start();
    // The Enter sent at load shows the day.
    Command4_Click();
}

void MTMSumm::Command1_Click()
{
    if (const std::optional<QString> file = chooseFile(this, Text1->text()))
        Text1->setText(*file);
}

// Message boxes run their own event loop, so ticks still arrive while one is open. Dropping them
// while m_busy is set keeps the count from running on behind the box. An import started by hand
// does not reset the count.
void MTMSumm::Timer1_Timer()
{
    if (m_busy)
        return;
    --countdown;
    Label11->setText(QString::number(countdown));
    if (countdown > 0)
        return;
    // Returns only when the import and its messages are done, so the next 20 seconds are counted
    // from then. A count of 1 goes to 0, the import runs, and the label then shows 20. The count
    // restarts the same way when the import was refused or failed.
    Command2_Click();
    countdown = 20;
    Label11->setText(QString::number(countdown));
}

void MTMSumm::Command2_Click()
{
    // Refuses a second import while the first is still waiting in a message box, for example when
    // the shortcut is used again.
    if (m_busy)
        return;
    // Set before the check for a path, so the countdown also waits while the message about the
    // missing file is open.
    BusyFlag busy(m_busy);
    if (Text1->text().isEmpty()) {
        messages::show(this, QMessageBox::Information, QStringLiteral("Validate"),
                       QStringLiteral("Import File is Missing!"));
        Text1->setFocus();
        return;
    }
    // Declared outside the block because it is read after it. The inner braces end the hold's life
    // before the result message, which may stay open for long, and before the grid is read again.
    reports::MtmPriceImport result;
    {
        const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("import the prices"));
        if (!hold)
            return;
        try {
            result = reports::importMtmPrices(m_con, Text1->text(), DTP1->date());
        } catch (const DbError& e) {
            ShowErrMsg(e.message(), this);
            // Returning here destroys the hold and then the busy flag; the record count and the
            // grid keep their former contents.
            return;
        }
    }
    Text2->setText(QString::number(result.inserted));
    // Speaks up only when rows were skipped: 120 prices with 3 nameless rows give a message, 120
    // with none only update the Records box. A clean import by the timer therefore never waits for
    // a click.
    if (result.withoutContract > 0)
        messages::show(this, QMessageBox::Information, QStringLiteral("Information"),
                       QStringLiteral("Prices imported: %1. Rows without a contract name, skipped: %2.")
                           .arg(result.inserted)
                           .arg(result.withoutContract));
    // Still under the busy flag, so the countdown waits for this as well.
    Command4_Click();
}

void MTMSumm::Command4_Click()
{
    // Cleared first, so a failed query leaves an empty grid and not another day's figures under
    // the chosen date.
    grid->clearRows();
    GridRows rows;
    try {
        rows = reports::mtmSummary(m_con, DTP1->date());
    } catch (const DbError& e) {
        // Needed for the message alone: when Show was pressed by hand or the dialog is just
        // opening, nothing else holds back Timer1, which is already running.
        BusyFlag busy(m_busy);
        ShowErrMsg(e.message(), this);
        return;
    }
    // One style per row, in row order, so a style's index is its row's index. Columns count from 0
    // here: 1 is the MTM and 2 the balance, and a cell that is no number counts as 0. By the
    // legend's bounds, an MTM of 850 on a balance of 1000 is 85 % and belongs to the Above80
    // colour.
    std::vector<GridModel::RowStyle> styles;
    for (int r = 0; r < rows.rowCount(); ++r)
        styles.push_back({bandColour(reports::mtmBand(rows.at(r, 1).toDouble(), rows.at(r, 2).toDouble())),
                          QColor(Qt::white), false});
    // Rows and styles are set together from the same result; setting one without the other would
    // put colours on the wrong rows.
    grid->setRows(rows);
    grid->setRowStyles(std::move(styles));
}
