/*
 * Feeds a line edit capitals by replacing the key event before the base class sees it, and adds
 * the Enter and focus behaviour around that.
 */
#include "foundation/ui/capsedit.h"

#include "foundation/ui/formhelpers.h"

#include <QKeyEvent>
#include <QTimer>

CapsLineEdit::CapsLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void CapsLineEdit::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_enterMovesFocus) {
        focusNextChild();
        // Accepting the event keeps Enter from travelling on to the dialog and its default button.
        event->accept();
        return;
    }
    std::optional<QKeyEvent> capital = m_upperCase ? capitalKey(*event) : std::nullopt;
    if (!capital) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QLineEdit::keyPressEvent(&*capital);
    // The base class marked the copy, while Qt looks at the original to decide whether the parent
    // gets the key.
    event->setAccepted(capital->isAccepted());
}

std::optional<QKeyEvent> capitalKey(const QKeyEvent& event)
{
    const QString upper = event.text().toUpper();
    // Digits, arrows and letters already capital come out unchanged, so the original event is used
    // for them.
    if (upper == event.text())
        return std::nullopt;
    return std::make_optional<QKeyEvent>(event.type(), event.key(), event.modifiers(), upper, event.isAutoRepeat(),
                                         static_cast<quint16>(event.count()));
}

void CapsLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A mouse click places the cursor after focusing; select once it has.
    QTimer::singleShot(0, this, [this] { SelectAllText(this); });
}
