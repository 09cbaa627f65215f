/*
 * Shows message boxes, or passes them to an installed handler instead. show, ask and confirm each
 * settle the title, offer the box to the handler and open a blocking QMessageBox only when there
 * is none; info and error go through show.
 */
#include "foundation/ui/messages.h"

#include <QApplication>
#include <utility>

namespace messages {
namespace {

std::function<bool(const Box&)>& handler()
{
    // Created on first use and returned by reference, so setHandler can swap it in place.
    static std::function<bool(const Box&)> h;
    return h;
}

} // namespace

QString applicationTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Kelvora") : name;
}

std::function<bool(const Box&)> setHandler(std::function<bool(const Box&)> h)
{
    // Keep the returned handler and pass it back later to restore the earlier state.
    return std::exchange(handler(), std::move(h));
}

void show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    const QString shownTitle = title.isEmpty() ? applicationTitle() : title;
    if (handler()) {
        // The answer is dropped, since a box with only OK asks nothing.
        handler()({icon, shownTitle, text});
        return;
    }
    QMessageBox box(icon, shownTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void info(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, QMessageBox::Information, title, text);
}

void error(QWidget* parent, const QString& text)
{
    show(parent, QMessageBox::Information, QStringLiteral("Error"), text);
}

bool ask(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    const QString shownTitle = title.isEmpty() ? applicationTitle() : title;
    if (handler())
        return handler()({icon, shownTitle, text});
    QMessageBox box(icon, shownTitle, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Anything but Yes, including dismissing the box, counts as No.
    return box.exec() == QMessageBox::Yes;
}

bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    const QString shownTitle = title.isEmpty() ? applicationTitle() : title;
    if (handler())
        return handler()({QMessageBox::Question, shownTitle, text});
    QMessageBox box(QMessageBox::Question, shownTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // Enter confirms; dismissing the box counts as Cancel and gives false.
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

} // namespace messages
