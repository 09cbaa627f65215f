#pragma once
#include <QLatin1String>
#include <QString>
#include <functional>

class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

// Controls that several of this subsystem's forms share.
namespace masters::ui {

// The widget, named as the form names its control.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The keys of a form without a default button: Esc runs `exit` (nothing
// when it is empty) and Enter presses no button. True when the key was one
// of them.
bool formKey(QKeyEvent* event, const std::function<void()>& exit);

// A form button that Enter does not press unless it has the focus.
QPushButton* formButton(const QString& name, const QString& caption, const QString& toolTip, QWidget* parent);
// A box for minutes stored in one digit: takes one digit and nothing else.
QLineEdit* minutesBox(const QString& name, QWidget* parent);
// The minutes box with its "Minutes" label after it.
QHBoxLayout* minutesRow(QLineEdit* box, QWidget* parent);

} // namespace masters::ui
