#include "foundation/connectionsettings.h"
#include "riskdesk/mainwindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("kelvora");
    QApplication::setApplicationDisplayName("Kelvora");

    Main window;
    if (!window.Form_Load(ConnectionSettings::load()))
        return 1;
    QObject::connect(&window, &Main::programEnded, &app, [] { QCoreApplication::exit(0); });
    window.showMaximized();
    return app.exec();
}
