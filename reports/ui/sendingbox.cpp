/*
 * Shows a modal busy box, then runs the work on the calling thread; the box goes when the work
 * returns or throws.
 */
#include "reports/ui/sendingbox.h"

#include <QApplication>
#include <QProgressDialog>

void withSendingBox(QWidget* parent, const std::function<void()>& work)
{
    QProgressDialog box(QStringLiteral("Sending..."), QString(), 0, 0, parent);
    box.setObjectName("SendingBox");
    box.setWindowTitle(QStringLiteral("Message"));
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    box.setCancelButton(nullptr);
    box.show();
    // Lets the box appear now, as work() may keep the event loop from running.
    QApplication::processEvents();
    work();
}
