/*
 * Lists the clients over their margin limit in a red-framed panel laid over its parent, and
 * exports that list to a workbook. refresh reads the list and hands it to showListed, which fills
 * the model and brings the panel up when there are rows. The export takes its headings and rows
 * from the same model, so it writes what the last refresh left there, not a new reading.
 */
#include "riskdesk/ui/exceededpanel.h"

#include "foundation/dberror.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/refreshhold.h"
#include "foundation/workbook/sheetexport.h"
#include "riskdesk/marginexceeded.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using deskgrid::CellKind;

namespace {

// showListed renames two of these columns by their index, and the rows it is given are laid out in
// this order, so a column moved here has to be moved there as well.
QList<GridModel::Column> exceededColumns()
{
    return {{"Client Code", CellKind::Text}, {"Client Name", CellKind::Text},
            {"Total Deposit", CellKind::TwoDecimals}, {"Margin", CellKind::TwoDecimals},
            {"Limit %", CellKind::TwoDecimals}, {"Margin Used %", CellKind::TwoDecimals}};
}

// An empty path from the file dialog becomes nullopt, so the caller can tell "no file" without
// knowing how the dialog reports a cancel.
std::optional<QString> askExportFile(QWidget* parent)
{
    const QString file = BrowseForSaveFile(parent, QStringLiteral("Export to Excel"), QStringLiteral("MarginExceed.xlsx"),
                                           QStringLiteral("Excel Workbook (*.xlsx);;All Files (*)"), QStringLiteral("xlsx"));
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace

ExceededPanel::ExceededPanel(Con3& con, QWidget* parent)
    : QFrame(parent)
    , chooseExportFile(askExportFile)
    , m_con(con)
    , m_model(new GridModel(this))
{
    setObjectName(QStringLiteral("Frame1"));
    setFrameShape(QFrame::NoFrame);
    // A child widget does not paint its own background by default; without this the grey set below
    // would not be seen and the window behind would show through.
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(grey);
    resize(deskgrid::twipsToPixels(this, 9975), deskgrid::twipsToPixels(this, 4935));

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The selector names the object, because a plain QFrame rule would also put the red border on
    // the label and the grid inside, which are frames too.
    Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 3px solid rgb(255, 0, 0); }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Shape1);

    Label11 = new QLabel(QStringLiteral("Margin Exceeded for These Clients"), Shape1);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignCenter);
    Label11->setAutoFillBackground(true);
    QPalette band = Label11->palette();
    band.setColor(QPalette::Window, QColor(255, 224, 192));
    Label11->setPalette(band);
    QFont bold = Label11->font();
    bold.setBold(true);
    Label11->setFont(bold);

    Picture1 = new QToolButton(Shape1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    Picture1->setIconSize(QSize(24, 24));
    Picture1->setAutoRaise(true);
    Picture1->setToolTip(QStringLiteral("Export to Excel"));
    Command2 = new QPushButton(QStringLiteral("Exit(Esc)"), Shape1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);

    m_model->setColumns(exceededColumns());
    m_model->setStartRows(15);
    Grid10 = makeGridView(Shape1, QStringLiteral("Grid10"), m_model);

    auto* inner = new QVBoxLayout(Shape1);
    inner->setContentsMargins(6, 6, 6, 6);
    inner->addWidget(Label11);
    inner->addWidget(Grid10, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Picture1);
    buttons->addStretch();
    buttons->addWidget(Command2);
    inner->addLayout(buttons);

    connect(Command2, &QPushButton::clicked, this, &ExceededPanel::Command2_Click);
    connect(Picture1, &QToolButton::clicked, this, &ExceededPanel::Picture1_Click);
    // The panel starts hidden, and showListed is what brings it up.
    hide();
}

void ExceededPanel::refresh(const Edition& edition)
{
    showListed(ReadMarginExceeded(m_con, edition));
}

void ExceededPanel::showListed(MarginExceeded listed)
{
    // Indexes count from 0, so "Total Deposit" becomes "Deposit" and "Margin" becomes "Profit/
    // Loss".
    if (listed.lossVariant) {
        m_model->setHeading(2, QStringLiteral("Deposit"));
        m_model->setHeading(3, QStringLiteral("Profit/ Loss"));
    }
    // Taken now because the rows are moved into the model below, after which listed.rows can no
    // longer be asked for its count.
    const bool any = listed.rows.rowCount() > 0;
    m_model->setStartRows(kStartRows);
    m_model->setRows(std::move(listed.rows));
    // The model has its new rows by this point, even if there are none, so a panel still open from
    // an earlier refresh does not keep clients who are back within their limit.
    if (!any)
        return;
    // Set at each showing, so the panel comes back to the same place; raise then puts it above the
    // other widgets of the window.
    move(deskgrid::twipsToPixels(this, 3840), deskgrid::twipsToPixels(this, 2160));
    show();
    raise();
}

void ExceededPanel::Command2_Click()
{
    hide();
}

void ExceededPanel::Picture1_Click()
{
    // Lives until the method returns, so the early returns for a missing file name or a failed
    // export let go of the timer too.
    const RefreshHold hold(m_refreshTimer);
    const std::optional<QString> file = chooseExportFile(this);
    if (!file || file->isEmpty()) {
        messages::info(this, QStringLiteral("Validate"), QStringLiteral("Enter Filename to Export"));
        return;
    }
    // Read from the model and not from exceededColumns, so that headings renamed by showListed
    // reach the workbook as the user sees them.
    QStringList headings;
    for (int c = 0; c < m_model->columnCount(); ++c)
        headings << m_model->heading(c);
    // The success message below is reached only if exportSheet returns without throwing; a failure
    // shows its own text and leaves.
    try {
        workbook::exportSheet(*file, QStringLiteral("Margin Exceed"), headings, rowLists(m_model->rows()));
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("File Exported Successfully"));
}

// Column and row count from 1: text(1, 1) is the client code of the first row.
QString ExceededPanel::text(int column, int row) const
{
    return m_model->text(row - 1, column - 1);
}
