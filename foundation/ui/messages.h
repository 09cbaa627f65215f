#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// Every message box of the desk goes through here, so that one place knows the
// application's title and tests can answer boxes without a screen.
namespace messages {

// The title shown by boxes that name none.
QString applicationTitle();

void show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);
void info(QWidget* parent, const QString& title, const QString& text);
void error(QWidget* parent, const QString& text); // information icon, title "Error"
// Yes/No question; true for Yes.
bool ask(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon = QMessageBox::Question);
// OK/Cancel question; true for OK.
bool confirm(QWidget* parent, const QString& title, const QString& text);

// A box as it would have been shown.
struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};
// Replaces the real boxes (tests): the handler sees each box and answers
// questions (true = Yes). Pass an empty function to restore real boxes.
// Returns the handler it replaces.
std::function<bool(const Box&)> setHandler(std::function<bool(const Box&)> handler);

} // namespace messages
