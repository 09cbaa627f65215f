/*
 * Edits the expiry dates that raise the alert and lists the stored trades that fall on them.
 * Form_Load fills the date grid and Command2_Click the trade grid, so a caller that wants both on
 * show runs both before exec. A date is checked when the user leaves its cell and again on saving,
 * since the cell being edited has not been left yet. Each check that passes is followed at once by
 * a read of the shared NormalisedDate, before another check can replace it.
 */
#include "riskdesk/ui/expalert.h"

#include "foundation/dates.h"
#include "foundation/dberror.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/refreshhold.h"
#include "riskdesk/expiryalert.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// The text is committed before the editor is closed, because closing alone would drop it. NoHint
// keeps the view from opening a neighbouring cell afterwards.
void AlertDateGrid::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

ExpAlert::ExpAlert(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
    , m_trades(new GridModel(this))
{
    setObjectName(QStringLiteral("ExpAlert"));
    setWindowTitle(QStringLiteral("Expiry Alert"));

    Grid1 = new AlertDateGrid(kStartRows, 1, this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->verticalHeader()->hide();
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    deskgrid::setHeading(Grid1, 1, QStringLiteral("Expiry Date"));
    deskgrid::setColumnWidthChars(Grid1, 1, 12);
    Grid1->horizontalHeader()->setStretchLastSection(true);
    Grid1->setMaximumWidth(Grid1->fontMetrics().horizontalAdvance(QString(16, '0')) + 24);

    const QStringList headings{"TradeNo",     "Client Code", "Symbol", "Expiry Date",
                               "Traded Qty",  "Trade Price", "User ID"};
    QList<GridModel::Column> columns;
    for (const QString& h : headings)
        columns.append({h, deskgrid::CellKind::Plain});
    m_trades->setColumns(columns);
    m_trades->setStartRows(kStartRows);
    Grid2 = makeGridView(this, QStringLiteral("Grid2"), m_trades);

    Command1 = new QPushButton(QStringLiteral("Save(F9)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Show(F8)"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("Exit(Esc)"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    for (QPushButton* b : {Command1, Command2, Command3})
        b->setAutoDefault(false);

    auto* grids = new QHBoxLayout;
    grids->addWidget(Grid1);
    grids->addWidget(Grid2, 1);
    auto* buttons = buttonRow({Command1, Command2, Command3});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(860, 380);

    connect(Command1, &QPushButton::clicked, this, &ExpAlert::Command1_Click);
    // Command2_Click lets a failed read through to whoever calls it directly. Behind the button
    // there is no such caller, and an exception must not leave a Qt slot, so it ends in an error
    // box here.
    connect(Command2, &QPushButton::clicked, this, [this] {
        try {
            Command2_Click();
        } catch (const std::exception& e) {
            ShowErrMsg(errorText(e), this);
        }
    });
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    // The cell that was left is checked, not the one entered. On the first move there is no former
    // cell, Qt passes -1, and checkLeftCell turns it away.
    connect(Grid1, &QTableWidget::currentCellChanged, this,
            [this](int, int, int previousRow, int previousColumn) { checkLeftCell(previousRow, previousColumn); });
    // The captions' keys press their buttons.
    BindCaptionKeys(this);
}

void ExpAlert::Form_Load()
{
    fillDates(ReadAlertDates(m_con));
}

// The old contents go first: when the new list is shorter, rows that stay in the grid would
// otherwise keep their former dates.
void ExpAlert::fillDates(const QStringList& dates)
{
    Grid1->clearContents();
    Grid1->setRowCount(deskgrid::rowsAfterFill(int(dates.size()), kStartRows));
    for (int r = 0; r < dates.size(); ++r)
        deskgrid::setCell(Grid1, 1, r + 1, dates[r]);
}

QString ExpAlert::dateText(int row) const
{
    return deskgrid::cell(Grid1, 1, row);
}

QString ExpAlert::tradeText(int column, int row) const
{
    return m_trades->text(row - 1, column - 1);
}

void ExpAlert::reopen(int row, int column)
{
    // Back into the cell, once the move that left it is over.
    QTimer::singleShot(0, this, [this, row, column] {
        // Going back leaves the cell the user had moved to; the flag keeps that cell from being
        // checked and perhaps refused in its turn.
        m_checking = true;
        Grid1->setCurrentCell(row, column);
        m_checking = false;
        Grid1->editItem(Grid1->item(row, column));
    });
}

void ExpAlert::checkLeftCell(int row, int column)
{
    if (m_checking || row < 0 || column < 0)
        return;
    // A cell that was never filled has no item. That and an empty text both mean "no date here"
    // and are accepted.
    QTableWidgetItem* item = Grid1->item(row, column);
    if (!item || item->text().isEmpty())
        return;
    QString text = item->text();
    if (DateTextCheck(text)) {
        item->setText(NormalisedDate);
        return;
    }
    messages::info(this, QStringLiteral("Validate"), QStringLiteral("Invalid Date"));
    // The refused text is removed before the cell opens again, so if the user then leaves it blank
    // the save simply passes over it.
    item->setText(QString());
    reopen(row, column);
}

// Collects the dates from the grid, skipping blank cells, and stores them in one call. At the
// first bad date it stops with nothing stored, though cells above it may already be rewritten in
// the normal form.
void ExpAlert::Command1_Click()
{
    // F9 can be pressed while a date is still being typed; without this the loop would read the
    // cell's former text.
    Grid1->commitOpenEditor();
    // Every date is checked before anything is stored, so a bad one loses
    // no saved date.
    QList<QDate> dates;
    for (int r = 0; r < Grid1->rowCount(); ++r) {
        QTableWidgetItem* item = Grid1->item(r, 0);
        if (!item || item->text().trimmed().isEmpty())
            continue;
        QString text = item->text().trimmed();
        if (!DateTextCheck(text)) {
            messages::info(this, QStringLiteral("Validate"), QStringLiteral("Invalid Date"));
            reopen(r, 0);
            return;
        }
        item->setText(NormalisedDate);
        // The dereference relies on a passed check leaving a date in NormalisedDate that fromDmy
        // can read.
        dates << *dates::fromDmy(NormalisedDate);
    }
    // Asked for after the checks, so the guard is not held while an "Invalid Date" box waits for
    // the user. Without a hold nothing is stored.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the dates"));
    if (!hold)
        return;
    try {
        SaveAlertDates(m_con, dates);
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Expiry Saved Successfully"));
}

void ExpAlert::Command2_Click()
{
    m_trades->setRows(ReadAlertTrades(m_con));
}
