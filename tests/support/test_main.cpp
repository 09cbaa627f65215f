#include "foundation/ui/messages.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widgets are tested for real, on Qt's offscreen platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
