/*
 * Runs a table whose editor opens on the editable cell the cursor enters, and where Enter, Tab and
 * F3 act alike with or without an open editor. In an editor these keys reach the delegate's
 * eventFilter, which commits and closes before it steps or asks for a lookup; otherwise
 * keyPressEvent handles them. A change of cell passes through currentChanged, which commits open
 * text, emits leavingCell and returns the cursor if a slot cancels. m_cause is set around steps,
 * key presses and clicks so that slots can read where a move came from.
 */
#include "positions/ui/entrygrid.h"

#include "foundation/ui/capsedit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTimer>
#include <utility>

namespace {

// The button is a square of the cell's height at the right edge, but at most half the cell wide.
// QRect::right() is left + width - 1, hence the + 1: a cell at x 0, 89 wide and 24 high, gets a
// button from x 65 to 88.
QRect buttonRect(const QRect& cell)
{
    const int width = std::min(cell.height(), cell.width() / 2);
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
}

} // namespace

// Editors that take capitals (numbers in number columns), the cell buttons,
// and F3 inside an editor.
class EntryGridDelegate : public QStyledItemDelegate {
public:
    explicit EntryGridDelegate(EntryGrid* grid)
        : QStyledItemDelegate(grid), m_grid(grid)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* editor = new CapsLineEdit(parent);
        if (const auto decimals = m_grid->m_numberColumns.find(index.column());
            decimals != m_grid->m_numberColumns.end()) {
            // With 2 decimals the pattern takes "12.34", "-.5" and an empty text but not "12.345";
            // with 0 it takes no point at all.
            const QRegularExpression number(
                decimals.value() > 0 ? QStringLiteral("^-?\\d*\\.?\\d{0,%1}$").arg(decimals.value())
                                     : QStringLiteral("^-?\\d*$"));
            editor->setValidator(new QRegularExpressionValidator(number, editor));
        }
        // The grid commits the open editor through this pointer. It is a QPointer, so it turns
        // null once the widget is deleted.
        m_grid->m_editor = editor;
        return editor;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_grid->isButtonColumn(index.column())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem text = option;
        const QRect button = buttonRect(option.rect);
        text.rect.setRight(button.left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton b;
        b.rect = button;
        b.text = QStringLiteral("...");
        b.state = QStyle::State_Enabled;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &b, painter, m_grid);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && m_grid->isButtonColumn(index.column())
            && buttonRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            const int row = index.row();
            const int column = index.column();
            // The signal goes out from the event loop, after the view has finished with the mouse
            // release, so a slot can open a dialog. Row and column are copied because a
            // QModelIndex is not meant to be kept beyond the call.
            QTimer::singleShot(0, m_grid, [grid = m_grid, row, column] { emit grid->cellButtonClicked(row, column); });
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Enter on the number pad carries KeypadModifier, so that has to count as unmodified
            // too.
            const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab)) {
                m_grid->stepFromEditor(editor);
                return true;
            }
        }
        // Accepting the ShortcutOverride makes Qt deliver F3 as a KeyPress instead of firing a
        // window shortcut on the same key. The lookup runs on that KeyPress alone, so one press
        // asks once.
        if (editor && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3
            && m_grid->isButtonColumn(m_grid->currentColumn())) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                m_grid->lookupFromEditor(editor);
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    EntryGrid* m_grid;
};

EntryGrid::EntryGrid(int columns, QWidget* parent)
    : QTableWidget(0, columns, parent)
{
    setItemDelegate(new EntryGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AllEditTriggers includes CurrentChanged, which opens an editor as soon as an editable cell
    // becomes current.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
}

void EntryGrid::setButtonColumn(int column)
{
    m_buttonColumns.insert(column);
}

void EntryGrid::appendBlankRow()
{
    const int row = rowCount();
    insertRow(row);
    for (int c = 0; c < columnCount(); ++c)
        setText(row, c, QString());
}

QString EntryGrid::text(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void EntryGrid::setText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* it = item(row, column)) {
        it->setText(text);
        return;
    }
    auto* it = new QTableWidgetItem(text);
    // The lock is applied when the item is made; an existing item keeps its flags. Columns must
    // therefore be locked before their rows are filled.
    if (m_lockedColumns.contains(column))
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    setItem(row, column, it);
}

void EntryGrid::sendEnter(int count)
{
    if (m_cause == Cause::Mouse || m_cause == Cause::Keys || count <= 0)
        return;
    // Counts from several calls add up: the first timer to fire takes the whole sum and the later
    // ones find 0.
    m_pendingMoves += count;
    QTimer::singleShot(0, this, &EntryGrid::applyPendingMoves);
}

void EntryGrid::applyPendingMoves()
{
    // The counter is zeroed before the loop, so moves that leavingCell slots request during these
    // steps start a new count with a timer of their own.
    for (int n = std::exchange(m_pendingMoves, 0); n > 0; --n)
        moveNext();
}

void EntryGrid::commitEditor()
{
    if (state() == QAbstractItemView::EditingState && m_editor) {
        commitData(m_editor);
        QTableWidget::closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    }
}

void EntryGrid::moveNext()
{
    const int row = currentRow();
    const int column = currentColumn();
    if (row < 0)
        return;
    int nextRow = row;
    int nextColumn = -1;
    for (int c = column + 1; c < columnCount() && nextColumn < 0; ++c)
        if (!isColumnHidden(c))
            nextColumn = c;
    if (nextColumn < 0) {
        if (row + 1 >= rowCount())
            return;
        nextRow = row + 1;
        for (int c = 0; c < columnCount() && nextColumn < 0; ++c)
            if (!isColumnHidden(c))
                nextColumn = c;
    }
    // setCurrentCell runs currentChanged before it returns, so leavingCell slots see Step.
    // Restoring the earlier cause afterwards keeps nested moves right.
    const Cause before = std::exchange(m_cause, Cause::Step);
    setCurrentCell(nextRow, nextColumn);
    m_cause = before;
}

void EntryGrid::stepFromEditor(QWidget* editor)
{
    // The order matters: the text has to be in the model before its editor closes, and the editor
    // closed before the cursor moves.
    commitData(editor);
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    moveNext();
}

void EntryGrid::lookupFromEditor(QWidget* editor)
{
    commitData(editor);
    QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
    const int row = currentRow();
    const int column = currentColumn();
    QTimer::singleShot(0, this, [this, row, column] { emit lookupKey(row, column); });
}

void EntryGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The setCurrentIndex below enters this method again, and m_reverting keeps that return trip
    // from asking the slots a second time. An invalid previous index means there is no cell to
    // check.
    if (!m_reverting && previous.isValid() && current != previous) {
        // The checks read what was typed into the cell being left.
        if (state() == QAbstractItemView::EditingState && m_editor)
            commitData(m_editor);
        bool cancel = false;
        emit leavingCell(previous.row(), previous.column(), current.row(), current.column(), &cancel);
        if (cancel) {
            // Steps still waiting would carry the cursor out of the cell it is being held in.
            m_pendingMoves = 0;
            m_reverting = true;
            // The view first completes the refused move, then goes back by an ordinary one, so its
            // own record of the current cell stays consistent.
            QTableWidget::currentChanged(current, previous);
            setCurrentIndex(model()->index(previous.row(), previous.column()));
            m_reverting = false;
            return;
        }
    }
    QTableWidget::currentChanged(current, previous);
}

void EntryGrid::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab)) {
        moveNext();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F3 && isButtonColumn(currentColumn()) && currentRow() >= 0) {
        emit lookupKey(currentRow(), currentColumn());
        event->accept();
        return;
    }
    // Any cell change the base class makes for this key is reported as Keys, which makes sendEnter
    // drop the moves a slot asks for.
    const Cause before = std::exchange(m_cause, Cause::Keys);
    QTableWidget::keyPressEvent(event);
    m_cause = before;
}

void EntryGrid::mousePressEvent(QMouseEvent* event)
{
    const Cause before = std::exchange(m_cause, Cause::Mouse);
    QTableWidget::mousePressEvent(event);
    m_cause = before;
}

bool EntryGrid::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Claims these keys ahead of window shortcuts, so that they arrive in keyPressEvent.
        if ((key->key() == Qt::Key_F3 && isButtonColumn(currentColumn())) || enter) {
            event->accept();
            return true;
        }
    }
    return QTableWidget::event(event);
}
