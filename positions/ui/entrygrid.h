#pragma once
#include <QPointer>
#include <QSet>
#include <QTableWidget>

// A data-entry grid in the manner of the trade screens: the screen may keep
// the cursor in a cell it is about to leave (leavingCell's cancel flag puts
// it back), columns may carry a button that opens a lookup, F3 in such a
// column asks for the lookup, and Enter moves on to the next visible cell
// (from the row's last one to the next row's first), as Tab does.
class EntryGrid : public QTableWidget {
    Q_OBJECT
public:
    // How the cursor came to leave its cell.
    // Step: Enter or Tab; Mouse: a click; Keys: the arrow, Home, End and
    // page keys; Other: a move made by the program.
    enum class Cause { Step, Mouse, Keys, Other };

    EntryGrid(int columns, QWidget* parent = nullptr);

    // Columns whose cells show a button; a click on it raises cellButtonClicked.
    void setButtonColumn(int column);
    bool isButtonColumn(int column) const { return m_buttonColumns.contains(column); }
    // Columns the user cannot type into.
    void setLockedColumn(int column) { m_lockedColumns.insert(column); }
    // Columns whose editor takes numbers with at most `decimals` places.
    void setNumberColumn(int column, int decimals) { m_numberColumns.insert(column, decimals); }

    // Appends an empty row whose cells respect the column locks.
    void appendBlankRow();
    // Text of a cell, "" when the cell has no item.
    QString text(int row, int column) const;
    void setText(int row, int column, const QString& text);

    // Moves the cursor on as `count` Enter presses would, once the move under
    // way has ended. Moves asked while the cursor leaves a cell for one the
    // user clicked or keyed with the arrow keys are dropped: the user has
    // said where to go.
    void sendEnter(int count);
    // The cause of the cell change being reported by leavingCell.
    Cause leaveCause() const { return m_cause; }
    // Puts what is being typed into its cell and closes the editor, without
    // moving the cursor.
    void commitEditor();
    // One Enter press: the next visible cell.
    void moveNext();

signals:
    // The cursor is about to leave (row, column) for (newRow, newColumn);
    // setting *cancel keeps it where it was.
    void leavingCell(int row, int column, int newRow, int newColumn, bool* cancel);
    void cellButtonClicked(int row, int column);
    void lookupKey(int row, int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class EntryGridDelegate;
    // Enter or Tab in an editor: what was typed goes in, then one step on.
    void stepFromEditor(QWidget* editor);
    void lookupFromEditor(QWidget* editor);
    void applyPendingMoves();

    QSet<int> m_buttonColumns;
    QSet<int> m_lockedColumns;
    QHash<int, int> m_numberColumns;
    QPointer<QWidget> m_editor;
    Cause m_cause = Cause::Other;
    bool m_reverting = false;
    int m_pendingMoves = 0;
};
