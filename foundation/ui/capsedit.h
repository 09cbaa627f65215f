#pragma once
#include <QLineEdit>

// A data-entry box as the desk's forms use it: every typed character is
// upper-cased before the box takes it, the whole text is selected when the
// box gets the focus, and Enter can move on to the next control like Tab.
class CapsLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CapsLineEdit(QWidget* parent = nullptr);
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_enterMovesFocus = false;
};
