/*
 * Two event filters give widgets shared keyboard habits: one turns Enter into a step along the
 * focus chain, the other runs a callback when a line edit loses focus. Each filter is a child of
 * the widget it watches, so it lives exactly as long as that widget.
 */
#include "prices/ui/formkeys.h"

#include "foundation/ui/formhelpers.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace prices::ui {
namespace {

class EnterMovesFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsEnterPress(event))
            return false;
        if (QWidget* w = qobject_cast<QWidget*>(watched); w && w->window()) {
            // The window moves the focus, so that it leaves the box as Tab would.
            QWidget* next = w->nextInFocusChain();
            // Skips widgets that Tab would skip; the chain is a ring, so coming back to w means
            // there is nowhere to go.
            while (next && next != w && !(next->focusPolicy() & Qt::TabFocus && next->isEnabled() && next->isVisible()))
                next = next->nextInFocusChain();
            if (next && next != w)
                next->setFocus(Qt::TabFocusReason);
        }
        // Enter is consumed even when focus stays put, so it cannot reach a dialog's default
        // button.
        return true;
    }
};

class LeaveWatcher : public QObject {
public:
    LeaveWatcher(QObject* parent, std::function<void()> handler)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::FocusOut || m_running)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        // A handler that moves the focus itself must not start a second run.
        m_running = true;
        m_handler();
        m_running = false;
        return false;
    }

private:
    std::function<void()> m_handler;
    bool m_running = false;
};

} // namespace

void moveFocusOnEnter(QWidget* widget)
{
    widget->installEventFilter(new EnterMovesFocus(widget));
}

void onLeaving(QLineEdit* box, std::function<void()> handler)
{
    box->installEventFilter(new LeaveWatcher(box, std::move(handler)));
}

} // namespace prices::ui
