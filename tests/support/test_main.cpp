#include "foundation/ui/messages.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform warns at every window that it cannot pass size hints
// or raise: thousands of lines that would bury a failing case's own output.
void dropPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    g_defaultHandler(type, context, text);
}

}

// Widgets are tested for real, on Qt's offscreen platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_defaultHandler = qInstallMessageHandler(dropPlatformNoise);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Kelvora");
    ::testing::InitGoogleTest(&argc, argv);
    // A box nobody expected would wait for a click that never comes: fail
    // the test instead of hanging the run.
    messages::setHandler([](const messages::Box& box) {
        ADD_FAILURE() << "unexpected message box \"" << box.title.toStdString() << "\": "
                      << box.text.toStdString();
        return false;
    });
    return RUN_ALL_TESTS();
}
