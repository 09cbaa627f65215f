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
    return RUN_ALL_TESTS();
}
