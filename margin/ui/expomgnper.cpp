/*
 * Loads exposure percentages into a grid, lets the user edit, add and remove lines, and writes
 * them all back in one save. A hidden column carries each line's stored row id as text, and an
 * empty id marks a line not yet stored. Removing a line only queues its id in the hidden Combo1;
 * the queue reaches the table with the next save and is emptied once that succeeds. The save
 * checks the numbers first, then takes the refresh hold, then writes, and a failure at any of
 * these steps leaves the grid and the queue for another try.
 */
#include "margin/ui/expomgnper.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "foundation/ui/refreshhold.h"
#include "margin/exposurepercenttable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter in a grid cell must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Fifteen significant digits show a stored 0.1 as "0.1", without binary rounding digits. A missing
// value becomes an empty cell, which stays distinct from 0.
QString numberText(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'g', 15) : QString();
}

} // namespace

ExpoMgnPer::ExpoMgnPer(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName("ExpoMgnPer");
    setWindowTitle("Exposure Margin Percentage  Entry/Edit");

    auto* symbolLabel = new QLabel("Symbol", this);
    Text1 = new CapsLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setEnterMovesFocus(true);
    symbolLabel->setBuddy(Text1);

    Grid1 = new QTableWidget(0, 4, this);
    Grid1->setObjectName("Grid1");
    Grid1->setHorizontalHeaderLabels({"Instrument", "Lotsize", "MTM(%)", QString()});
    Grid1->setColumnHidden(RowId, true);
    Grid1->horizontalHeader()->setStretchLastSection(false);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->setVisible(false);

    Command1 = button(this, "Command1", "Save(F9)");
    Command2 = button(this, "Command2", "Exit(Esc)");
    Command3 = button(this, "Command3", "Add Row");
    Command4 = button(this, "Command4", "Delete Row");

    auto* filter = new QHBoxLayout;
    filter->addWidget(symbolLabel);
    filter->addWidget(Text1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command3);
    buttons->addWidget(Command4);
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttons);
    resize(460, 420);

    // The grid is read again on each change of the symbol text, so it follows the filter as it is
    // typed.
    connect(Text1, &QLineEdit::textChanged, this, &ExpoMgnPer::showlist);
    connect(Command1, &QPushButton::clicked, this, &ExpoMgnPer::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ExpoMgnPer::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ExpoMgnPer::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &ExpoMgnPer::Command4_Click);
    // F9 saves and Esc leaves, as the captions say.
    BindCaptionKeys(this);

    // The first load needs Text1 and Grid1 to exist, so it comes last.
    showlist();
}

void ExpoMgnPer::showlist()
{
    std::vector<margin::ExposurePercent> rows;
    try {
        // The rows are read into a local list before the grid is touched, so a failed read leaves
        // the former lines on screen.
        rows = margin::ReadExposurePercents(m_con, Text1->text());
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // Going through zero rows drops the old items and the current cell before the new lines are
    // set.
    Grid1->setRowCount(0);
    Grid1->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const margin::ExposurePercent& e = rows[r];
        Grid1->setItem(r, Instrument, new QTableWidgetItem(e.instrument));
        Grid1->setItem(r, Lotsize, new QTableWidgetItem(numberText(e.lotSize)));
        Grid1->setItem(r, MtmPercent, new QTableWidgetItem(numberText(e.percent)));
        Grid1->setItem(r, RowId, new QTableWidgetItem(QString::number(e.id)));
    }
}

QString ExpoMgnPer::cellText(int row, int column) const
{
    // A cell that was never given an item has a null pointer here and reads as empty text.
    const QTableWidgetItem* item = Grid1->item(row, column);
    return item ? item->text() : QString();
}

// A cell whose text is no number is refused, never saved as 0: the box
// names it and the cell is opened again for typing.
bool ExpoMgnPer::readNumber(int row, int column, double& number)
{
    const std::optional<double> typed = margin::typedNumber(cellText(row, column));
    if (typed) {
        number = *typed;
        return true;
    }
    const QString heading = Grid1->horizontalHeaderItem(column)->text();
    // The last two texts go in through one arg call, which replaces both places at once, so a "%4"
    // inside the instrument name is not taken for a place marker. Grid row 0 is reported as row 1.
    messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"),
                   QStringLiteral("%1 of row %2 (%3) is not a number: \"%4\"")
                       .arg(heading)
                       .arg(row + 1)
                       .arg(cellText(row, Instrument), cellText(row, column)));
    Grid1->setCurrentCell(row, column);
    Grid1->setFocus();
    if (QTableWidgetItem* item = Grid1->item(row, column))
        Grid1->editItem(item);
    return false;
}

void ExpoMgnPer::Command1_Click()
{
    // What is being typed counts: F9 leaves the cell open, and another
    // current cell commits it.
    const int row = Grid1->currentRow();
    const int column = Grid1->currentColumn();
    Grid1->setCurrentCell(-1, -1);
    Grid1->setCurrentCell(row, column);
    std::vector<margin::ExposurePercentLine> lines;
    const int count = Grid1->rowCount();
    for (int r = 0; r < count; ++r) {
        margin::ExposurePercentLine line;
        // An empty id leaves line.id unset, which tells the save that the line has no stored row.
        const QString id = cellText(r, RowId);
        if (!id.isEmpty())
            line.id = id.toLongLong();
        line.instrument = cellText(r, Instrument);
        // A line with a blank instrument skips the number checks but is still added, so that
        // lines[r] stays grid row r. The ids that come back are matched to the rows by that index.
        if (!line.instrument.isEmpty()
            && (!readNumber(r, Lotsize, line.lotSize) || !readNumber(r, MtmPercent, line.percent)))
            return;
        lines.push_back(line);
    }
    // Taken after the checks, so a refused number never holds up the refresh. The local keeps the
    // hold until the method returns; without it nothing is written.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the percentages"));
    if (!hold)
        return;
    QList<qint64> removed;
    for (int i = 0; i < Combo1->count(); ++i)
        removed << Combo1->itemText(i).toLongLong();

    std::vector<std::optional<qint64>> ids;
    try {
        // Edited lines and removed ids go in the same call. On an error Combo1 is left as it is,
        // so the removals are sent again with the next save.
        ids = margin::SaveExposurePercents(m_con, lines, removed);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // Lines added here now carry their row's id: saving again updates them.
    for (int r = 0; r < count; ++r) {
        if (ids[r] && cellText(r, RowId).isEmpty())
            Grid1->setItem(r, RowId, new QTableWidgetItem(QString::number(*ids[r])));
    }
    messages::info(this, "Message", "Exposure Margin % Successfully Saved");
    // Cleared only after a successful save, as these removals are now done.
    Combo1->clear();
}

void ExpoMgnPer::Command2_Click()
{
    // Leaves without saving: edited lines and queued removals are not written.
    close();
}

void ExpoMgnPer::Command3_Click()
{
    const int row = Grid1->rowCount();
    Grid1->insertRow(row);
    // Each cell gets an empty item, the hidden id included, so the new line counts as not stored
    // until a save fills in its id.
    for (int c = 0; c <= RowId; ++c)
        Grid1->setItem(row, c, new QTableWidgetItem);
    Grid1->setCurrentCell(row, Instrument);
    Grid1->setFocus();
}

void ExpoMgnPer::Command4_Click()
{
    const int row = Grid1->currentRow();
    // With no current cell the row is -1 and there is nothing to remove.
    if (row < 0)
        return;
    const QString id = cellText(row, RowId);
    // A line with an id has a stored row to delete at the next save. One added here and never
    // saved just leaves the grid.
    if (!id.isEmpty())
        Combo1->addItem(id);
    Grid1->removeRow(row);
}

void ExpoMgnPer::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // QDialog would answer Enter by clicking its default button, so the key is accepted here and
    // goes no further.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
