#pragma once
#include <QKeyEvent>
#include <QLineEdit>
#include <optional>

// A data-entry box as the desk's forms use it: every typed character is
// upper-cased before the box takes it (unless switched off, as for file
// paths, whose case matters here), the whole text is selected when the box
// gets the focus, and Enter can move on to the next control like Tab.
class CapsLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CapsLineEdit(QWidget* parent = nullptr);
    void setEnterMovesFocus(bool on) { m_enterMovesFocus = on; }
    void setUpperCase(bool on) { m_upperCase = on; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool m_enterMovesFocus = false;
    bool m_upperCase = true;
};

// The key press with its letters as capitals, as the desk's data-entry boxes
// take typed text; none when it types no small letter.
std::optional<QKeyEvent> capitalKey(const QKeyEvent& event);
