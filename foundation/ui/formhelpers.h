#pragma once
#include <QString>
#include <initializer_list>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QWidget;

// The last date text DateTextCheck accepted; read right after a true answer.
extern QString NormalisedDate;

// The shared error box: normal pointer again, the error's text titled "Error".
void ShowErrMsg(const QString& description, QWidget* parent = nullptr);
// Normalises a typed date in the box; a bad one gets "Invalid Date" and the
// user is put back into the box with its text selected.
void DateBoxCheck(QLineEdit* box);
// The same rule on a text; shows nothing. True when empty or a date.
bool DateTextCheck(QString& text);
void SelectAllText(QLineEdit* box);
// A form's row of command buttons, flush right.
QHBoxLayout* buttonRow(std::initializer_list<QAbstractButton*> buttons);
