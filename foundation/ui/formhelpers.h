#pragma once
#include <QKeySequence>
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

// The key a button's caption names: "Save(F9)" F9, "Exit(Esc)" and a plain
// "Exit" (or "&Exit") Esc; none for other captions.
QKeySequence CaptionKey(const QString& caption);
// Makes every key the screen's buttons name press its button anywhere on the
// screen, also while a grid cell or a box is being typed into, and only while
// the button is enabled. A key a menu item of the screen carries already is
// left to that item (the same command).
void BindCaptionKeys(QWidget* screen);
