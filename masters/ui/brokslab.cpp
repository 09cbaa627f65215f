/*
 * Edits a client's brokerage slabs in a grid, keyed by code, brokerage type and exchange. The
 * controls give that key: leaving the code box or choosing a brokerage type makes ShowSlabs read
 * the stored slabs again, and a save collects the grid rows, has them checked, asks, writes and
 * ends in the same ShowSlabs. Grid rows and columns count from 1 in the deskgrid helpers and in
 * Grid1_LeaveCell, but from 0 in Qt's own calls, so conversions by one recur throughout. The
 * hidden last column carries each slab's row identity from load to save, and m_typeCode holds the
 * brokerage type code in force.
 */
#include "masters/ui/brokslab.h"

#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/functions.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "masters/ui/formparts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace masters;
using masters::ui::formButton;
using masters::ui::named;

namespace {

// Qt selects the first entry when items go into an empty combo box, so a list that must start
// blank needs its index set to -1 afterwards.
QComboBox* dropDown(QWidget* parent, const char* name, const QStringList& entries)
{
    auto* list = named(new QComboBox(parent), name);
    list->addItems(entries);
    return list;
}

} // namespace

// The controls must exist before Form_Load, which sets three of the combo boxes.
brokslab::brokslab(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("brokslab"));
    setWindowTitle(QStringLiteral("Client Brokerage Slabs"));
    buildControls();
    Form_Load();
}

// Qt's default tab order is the order of creation, so making the controls in reading order also
// decides where Enter and Tab go next.
void brokslab::buildControls()
{
    Option1 = named(new QRadioButton(QStringLiteral("Client Id"), this), "Option1");
    Option2 = named(new QRadioButton(QStringLiteral("Slab Id"), this), "Option2");
    Option3 = named(new QRadioButton(QStringLiteral("Common"), this), "Option3");
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* b : {Option1, Option2, Option3})
        kinds->addButton(b);
    Option1->setChecked(true);

    Combo4 = dropDown(this, "Combo4", {QStringLiteral("NCDEX"), QStringLiteral("MCX")});
    Text1 = named(new CapsLineEdit(this), "Text1");
    Text1->setEnterMovesFocus(true);
    Text2 = named(new QLineEdit(this), "Text2");
    Text2->setReadOnly(true);
    Text2->setMinimumWidth(Text2->fontMetrics().averageCharWidth() * 30);
    Combo1 = dropDown(this, "Combo1",
                      {QStringLiteral("Normal"), QStringLiteral("Delivery"), QStringLiteral("Same Day"), QStringLiteral("C/F")});
    Combo2 = dropDown(this, "Combo2", {QStringLiteral("Single Side"), QStringLiteral("Both Side")});
    // No side is chosen at the start; saveKey turns index -1 into an empty side flag.
    Combo2->setCurrentIndex(-1);
    Combo3 = dropDown(this, "Combo3", {QStringLiteral("AllTyp")});
    Combo3->setEnabled(false);
    Text3 = named(new CapsLineEdit(this), "Text3");
    Text3->setEnterMovesFocus(true);

    // RowId is 8, so the grid gets eight columns for seven captions; the eighth is the hidden
    // identity column.
    Grid1 = deskgrid::make(this, QStringLiteral("Grid1"), RowId, 0,
                           {QStringLiteral("Slab Date From"), QStringLiteral("Slab Date To"), QStringLiteral("Symbol"),
                            QStringLiteral("Brok Type"), QStringLiteral("Fixed Brok (%)"),
                            QStringLiteral("Min. Brok (Rs.)"), QStringLiteral("Expiry Brok (%)")});
    Grid1->setColumnHidden(RowId - 1, true);
    // Editing opens on any trigger, including a mere change of the current cell, so typing can
    // start straight away after the cursor moves.
    Grid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The two date columns get 12 characters, the others 14. The hidden column is left out.
    for (int c = SlabFrom; c <= ExpiryBrok; ++c)
        deskgrid::setColumnWidthChars(Grid1, c, c <= SlabTo ? 12 : 14);

    Command6 = formButton(QStringLiteral("Command6"), QString(), QStringLiteral("Save"), this);
    Command6->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    Command3 = formButton(QStringLiteral("Command3"), QString(), QStringLiteral("Exit"), this);
    Command3->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    auto* top = new QGridLayout;
    auto* kindRow = new QHBoxLayout;
    for (QRadioButton* b : {Option1, Option2, Option3})
        kindRow->addWidget(b);
    kindRow->addStretch();
    top->addLayout(kindRow, 0, 0, 1, 4);
    top->addWidget(new QLabel(QStringLiteral("Exchange"), this), 1, 0);
    top->addWidget(Combo4, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Client Code"), this), 2, 0);
    top->addWidget(Text1, 2, 1);
    top->addWidget(Text2, 2, 2, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Brok. Type"), this), 3, 0);
    top->addWidget(Combo1, 3, 1);
    top->addWidget(Combo2, 3, 2);
    top->addWidget(new QLabel(QStringLiteral("Instrument Type"), this), 4, 0);
    top->addWidget(Combo3, 4, 1);
    top->addWidget(new QLabel(QStringLiteral("Symbol"), this), 5, 0);
    top->addWidget(Text3, 5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addLayout(buttonRow({Command6, Command3}));
    resize(820, 480);

    // These controls have no Enter handling of their own, so eventFilter supplies it. The casts
    // give the list one element type, which the loop over a braced list needs.
    for (QWidget* w : {static_cast<QWidget*>(Combo4), static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2),
                       static_cast<QWidget*>(Combo3), static_cast<QWidget*>(Option1), static_cast<QWidget*>(Text2)})
        w->installEventFilter(this);
    // Text1 is watched for loss of focus only; its Enter key is already handled by
    // setEnterMovesFocus.
    Text1->installEventFilter(this);

    // The activated signal comes from a choice by the user, not from setCurrentText, so code that
    // sets Combo1 must set m_typeCode as well, as Form_Load does.
    connect(Combo1, &QComboBox::activated, this, &brokslab::Combo1_Click);
    connect(Grid1, &QTableWidget::currentCellChanged, this, &brokslab::cellLeft);
    connect(Command6, &QPushButton::clicked, this, &brokslab::Command6_Click);
    connect(Command3, &QPushButton::clicked, this, &brokslab::Command3_Click);
}

// Sets the starting key without reading any slabs: there is no client code yet. The type code is
// written directly because setting Combo1 here does not run Combo1_Click.
void brokslab::Form_Load()
{
    Combo4->setCurrentText(QStringLiteral("NCDEX"));
    Combo1->setCurrentText(QStringLiteral("Normal"));
    m_typeCode = QStringLiteral("NN");
    Combo2->setEnabled(false);
}

// The side can be chosen for "Same Day" only. m_typeCode must be updated before ShowSlabs, which
// reads the slabs by it.
void brokslab::Combo1_Click()
{
    m_typeCode = brokTypeCode(Combo1->currentText(), m_typeCode);
    Combo2->setEnabled(Combo1->currentText() == QLatin1String("Same Day"));
    ShowSlabs();
}

// Runs when the cursor really leaves the code box. An unknown code is refused only under "Client
// Id"; under "Slab Id" or "Common" it need not be a client, so its slabs are looked up all the
// same.
void brokslab::Text1_LostFocus()
{
    if (Text1->text().isEmpty())
        return;
    try {
        if (ClientExists(m_con, Text1->text())) {
            Text2->setText(GetClientName(m_con, Text1->text()));
        } else if (Option1->isChecked()) {
            messages::show(this, QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Invalid Client Code"));
            Text1->setFocus();
            return;
        }
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    ShowSlabs();
}

// Rebuilds the grid from the database for the current key; whatever was typed but not saved is
// dropped. With an empty code, or after a failed read, the grid is left without rows, not even the
// empty one.
void brokslab::ShowSlabs()
{
    // Clearing and filling the grid moves the current cell. Without the blocker each move would
    // reach cellLeft and could raise date messages about rows being replaced.
    const QSignalBlocker quiet(Grid1);
    Grid1->setRowCount(0);
    if (Text1->text().isEmpty())
        return;
    StoredSlabs stored;
    try {
        stored = loadSlabs(m_con, {Text1->text(), m_typeCode, Combo4->currentText()});
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // The side shown follows the stored slabs. With no slabs, or a flag other than S or B, the
    // choice already in Combo2 stays.
    if (!stored.slabs.empty()) {
        if (stored.sideFlag == QLatin1String("S"))
            Combo2->setCurrentIndex(0);
        else if (stored.sideFlag == QLatin1String("B"))
            Combo2->setCurrentIndex(1);
    }
    int row = 0;
    for (const Slab& s : stored.slabs) {
        // insertRow counts from 0 and setCell from 1: the first slab is inserted at 0, and the
        // increment leaves row at 1 for its cells.
        Grid1->insertRow(row++);
        // The order must match the Column enum: SlabFrom is 1 and takes cells[0], RowId is 8 and
        // takes cells[7]. A new column has to be added in both places.
        const QVariant cells[] = {s.from, s.to, s.symbol, s.brokType, s.fixedBrok, s.fixMin, s.optionExpiry, s.rowId};
        for (int c = SlabFrom; c <= RowId; ++c)
            deskgrid::setCell(Grid1, c, row, cells[c - 1]);
    }
    addEmptyRow();
    // Puts the cursor at the start of the empty row. With three stored slabs the grid has four
    // rows, and the cell is row 3, column 0 in Qt's count.
    Grid1->setCurrentCell(Grid1->rowCount() - 1, SlabFrom - 1);
}

void brokslab::addEmptyRow()
{
    Grid1->insertRow(Grid1->rowCount());
}

// Only the two date columns are checked, and an empty date may be left. The normalised text is
// written back before the check, so a refused date is shown in the form that was judged.
bool brokslab::Grid1_LeaveCell(int row, int column)
{
    if (column != SlabFrom && column != SlabTo)
        return true;
    QString text = deskgrid::cell(Grid1, column, row);
    if (text.isEmpty())
        return true;
    // Date cells: a date typed without separators becomes dd-mm-yyyy.
    text = dates::normaliseTyped(text);
    deskgrid::setCell(Grid1, column, row, text);
    if (!dates::isDayMonthYear(text)) {
        messages::show(this, QMessageBox::NoIcon, QString(), QStringLiteral("Invalid Date"));
        return false;
    }
    if (column != SlabFrom)
        return true;
    // Only the last row grows the grid. Once a row has been added below, coming back to this date
    // adds no second one.
    if (row == Grid1->rowCount())
        addEmptyRow();
    // The first row has nothing above it to compare with.
    if (row > 1) {
        const QString aboveTo = deskgrid::cell(Grid1, SlabTo, row - 1);
        if (!startsAfter(text, aboveTo)) {
            messages::show(this, QMessageBox::NoIcon, QString(),
                           QStringLiteral("This Date Must be greater than above date:(") + aboveTo);
            return false;
        }
    }
    return true;
}

// Qt counts cells from 0 here and gives -1 when there was no previous cell, hence the early return
// and the two added ones.
void brokslab::cellLeft(int row, int column, int previousRow, int previousColumn)
{
    if (m_movingBack || previousRow < 0 || previousColumn < 0 || (row == previousRow && column == previousColumn))
        return;
    if (Grid1_LeaveCell(previousRow + 1, previousColumn + 1))
        return;
    // Back into the cell once the move has finished.
    QTimer::singleShot(0, this, [this, previousRow, previousColumn] {
        // Moving back is itself a cell change. The flag stops cellLeft from checking the cell just
        // entered and sending the cursor around again.
        m_movingBack = true;
        Grid1->setCurrentCell(previousRow, previousColumn);
        m_movingBack = false;
    });
}

// Collects the rows in grid order, so index 0 is the first grid row; SAVEDATA relies on this to
// find a refused slab. With four rows in the grid, rows 1 to 3 are taken.
std::vector<Slab> brokslab::gridSlabs() const
{
    std::vector<Slab> slabs;
    // The last row is the empty one a new slab is typed into: never saved.
    for (int row = 1; row < Grid1->rowCount(); ++row) {
        Slab s;
        const QTableWidgetItem* id = Grid1->item(row - 1, RowId - 1);
        // A row typed in by the user has no stored identity, so rowId keeps its default value.
        if (id && !id->text().isEmpty())
            s.rowId = id->text().toLongLong();
        const auto cell = [this, row](int column) { return deskgrid::cell(Grid1, column, row).trimmed(); };
        // Dates are normalised again because the current cell may not have been left yet: pressing
        // Save does not change the grid's current cell.
        s.from = dates::normaliseTyped(cell(SlabFrom));
        s.to = dates::normaliseTyped(cell(SlabTo));
        s.symbol = cell(Symbol);
        s.brokType = cell(BrokType);
        s.fixedBrok = cell(FixedBrok);
        s.fixMin = cell(MinBrok);
        s.optionExpiry = cell(ExpiryBrok);
        slabs.push_back(s);
    }
    return slabs;
}

SlabSave brokslab::saveKey() const
{
    SlabSave save;
    save.key = {Text1->text(), brokTypeCode(Combo1->currentText(), m_typeCode), Combo4->currentText()};
    save.sideFlag = Combo2->currentIndex() == 0 ? QStringLiteral("S")
                  : Combo2->currentIndex() == 1 ? QStringLiteral("B")
                                                : QString();
    save.instrument = Combo3->currentText();
    save.slabId = Option2->isChecked();
    return save;
}

// The order is check, question, write, so the user is asked only about entries that passed. After
// a refusal, a "no" or a database error, the grid keeps what was typed.
void brokslab::SAVEDATA()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the slabs"));
    if (!hold)
        return;
    const std::vector<Slab> slabs = gridSlabs();
    // A grid with just its empty row, or with no rows at all, has nothing to save and ends without
    // a message.
    if (slabs.empty())
        return;
    const SlabSave save = saveKey();
    try {
        if (const auto refusal = checkSlabs(m_con, save, slabs)) {
            messages::info(this, QStringLiteral("Validate"), refusal->message);
            // A negative slab index means the refusal concerns no grid row, so the cursor goes to
            // the client code. Otherwise the index fits Qt's count as it is, while the column
            // counts from 1.
            if (refusal->slab < 0) {
                Text1->setFocus();
            } else {
                Grid1->setFocus();
                Grid1->setCurrentCell(refusal->slab, refusal->column - 1);
            }
            return;
        }
        if (!messages::confirm(this, QStringLiteral("Confirmation"), QStringLiteral("Save These Entries?")))
            return;
        saveSlabs(m_con, save, slabs);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // The new slabs now have their row identities: a second save changes them.
    ShowSlabs();
}

void brokslab::Command6_Click()
{
    SAVEDATA();
}

void brokslab::Command3_Click()
{
    reject();
}

void brokslab::keyPressEvent(QKeyEvent* event)
{
    if (!masters::ui::formKey(event, [this] { Command3_Click(); }))
        QDialog::keyPressEvent(event);
}

bool brokslab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A message box or another window taking over, or a context menu opening, does not count
        // as leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Text1_LostFocus();
        return false;
    }
    // Enter moves to the next control and is consumed here, so neither the control nor the dialog
    // acts on it.
    if (event->type() == QEvent::KeyPress && watched != Text1) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
