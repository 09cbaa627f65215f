#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/ui/formhelpers.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("kelvora");
    QApplication::setApplicationDisplayName("Kelvora");

    Con3 con;
    try {
        con.open(ConnectionSettings::load());
    } catch (const DbError& e) {
        ShowErrMsg(e.message());
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle("Kelvora");
    window.resize(1200, 800);
    window.show();
    return app.exec();
}
