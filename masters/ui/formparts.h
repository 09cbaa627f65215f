#pragma once
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Controls that several of this subsystem's forms share.
namespace masters::ui {

// A form button that Enter does not press unless it has the focus.
QPushButton* formButton(const QString& name, const QString& caption, const QString& toolTip, QWidget* parent);
// A box for minutes stored in one digit: takes one digit and nothing else.
QLineEdit* minutesBox(const QString& name, QWidget* parent);
// The minutes box with its "Minutes" label after it.
QHBoxLayout* minutesRow(QLineEdit* box, QWidget* parent);

} // namespace masters::ui
