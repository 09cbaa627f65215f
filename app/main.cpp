#include "app/screens.h"
#include "foundation/connectionsettings.h"
#include "foundation/ui/formhelpers.h"
#include "riskdesk/ui/mainwindow.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name titles the boxes that carry no title of their own. No display
    // name: the platform would append it to the main window's own title.
    QApplication::setApplicationName("Kelvora");
    LetEnterPressFocusedButtons(&app);

    Main window;
    registerAllScreens(window);
    if (!window.Form_Load(ConnectionSettings::load()))
        return 1;
    QObject::connect(&window, &Main::programEnded, &app, [] { QCoreApplication::exit(0); });
    // Maximised; the geometry covers screens without a window manager too.
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.showMaximized();
    return app.exec();
}
