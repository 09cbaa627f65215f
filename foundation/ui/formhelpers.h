#pragma once
#include <QKeySequence>
#include <QString>
#include <initializer_list>

class QAbstractButton;
class QCoreApplication;
class QEvent;
class QObject;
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
// A press of Return or of the keypad's Enter, whatever the modifiers.
bool IsEnterPress(const QEvent* event);
// Enter or Return on a push button that has the focus presses it, as Space
// does: the forms' boxes move the focus on with Enter, so a keyboard user
// lands on the button and presses it with the same key. Installed once on
// the application; the filter returned is the application's (deleting it
// ends the rule).
QObject* LetEnterPressFocusedButtons(QCoreApplication* app);
