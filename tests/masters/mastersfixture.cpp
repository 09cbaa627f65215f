/*
 * Gives each masters test a prepared database together with a settings file and a data folder
 * under its own temporary path, and offers helpers to edit parameters, list connections and drive
 * a file dialog. SetUp points two environment variables at those paths before it prepares the
 * database, and TearDown unsets them because they hold for the whole process. Settings written by
 * writeLinks or setParameter before startDesk are in place when the desk context loads.
 */
#include "tests/masters/mastersfixture.h"

#include "foundation/schema/schema.h"
#include "masters/parameterrow.h"
#include "tests/support/testdeskcontext.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

void answerFileDialog(const std::function<void(QFileDialog&)>& answer)
{
    // The zero timer fires only once an event loop runs, which is the modal dialog's own. So this
    // must be called before the click that opens the dialog, as that click does not return until
    // the dialog closes.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no open-file dialog";
            return;
        }
        answer(*dialog);
    });
}

void chooseFile(QFileDialog& dialog, const QString& path)
{
    // selectFile() leaves the name box alone while it has the focus.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // QFileDialog::accept() is protected but QDialog::accept() is public; the call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog&>(dialog).accept();
}

void MastersTest::SetUp()
{
    DbTest::SetUp();
    qputenv("KELVORA_SETTINGS", tempPath("kelvora.ini").toUtf8());
    qputenv("XDG_DATA_HOME", tempPath("data").toUtf8());
    PrepareDatabase(con);
    setParameter("MCXENABLE", "N");
}

void MastersTest::TearDown()
{
    DbTest::TearDown();
    qunsetenv("KELVORA_SETTINGS");
    qunsetenv("XDG_DATA_HOME");
}

void MastersTest::setParameter(const QString& column, const QVariant& value)
{
    // A column name cannot be bound as a placeholder, so it is put into the text after
    // checkedIdentifier; the value is bound.
    con.exec(QStringLiteral("UPDATE PARAMETER SET %1 = ?").arg(Con3::checkedIdentifier(column)), {value});
}

QVariant MastersTest::parameter(const QString& column)
{
    return con.scalar(QStringLiteral("SELECT %1 FROM PARAMETER").arg(Con3::checkedIdentifier(column)));
}

void MastersTest::clearScreenColumns()
{
    for (const masters::ParameterField& f : masters::ParameterFields())
        setParameter(f.column, QVariant());
}

void MastersTest::writeLinks(const QStringList& names)
{
    QSettings ini(tempPath("kelvora.ini"), QSettings::IniFormat);
    for (const QString& name : names) {
        ini.setValue(QStringLiteral("links/%1/engine").arg(name), "sqlite");
        ini.setValue(QStringLiteral("links/%1/file").arg(name), tempPath(name + ".db"));
    }
    ini.sync();
}

std::unique_ptr<TestDeskContext> MastersTest::startDesk()
{
    auto desk = std::make_unique<TestDeskContext>(con);
    desk->loadSettings();
    return desk;
}
