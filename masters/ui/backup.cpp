/*
 * A dialog that takes a folder and a file name, runs the database backup and shows its result or
 * its log. Start locks the button, sets the wait cursor and hands over to DatabaseBackup; the
 * finished signal leads to showEnd, which undoes both, tells the user and passes the outcome on as
 * backupFinished. While a run is under way the dialog refuses to close.
 */
#include "masters/ui/backup.h"

#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "masters/databasebackup.h"
#include "masters/ui/formparts.h"
#include "masters/ui/textwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using masters::ui::formButton;

backup::backup(Con3& con, QWidget* parent)
    : QDialog(parent), m_backup(new masters::DatabaseBackup(con, this))
{
    setObjectName(QStringLiteral("backup"));
    setWindowTitle(QStringLiteral("Backup of Database"));

    Text1 = masters::ui::named(new QLineEdit(this), "Text1");
    Text1->setMinimumWidth(Text1->fontMetrics().averageCharWidth() * 50);
    Text2 = masters::ui::named(new QLineEdit(this), "Text2");
    Command1 = formButton(QStringLiteral("Command1"), QStringLiteral("&Start"), QStringLiteral("Start the backup"), this);
    Command3 = formButton(QStringLiteral("Command3"), QStringLiteral("&View Log"), QStringLiteral("Show the log"), this);
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("&Exit"), QStringLiteral("Close"), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Full path for backup file"), this), 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("File Name (without Ext.)"), this), 1, 0);
    grid->addWidget(Text2, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({Command1, Command3, Command2}));

    connect(Command1, &QPushButton::clicked, this, &backup::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &backup::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &backup::Command2_Click);
    // Connected here, before any run, because finished() can arrive while start() is still
    // executing.
    connect(m_backup, &masters::DatabaseBackup::finished, this, &backup::showEnd);
}

bool backup::isRunning() const
{
    return m_backup->isRunning();
}

void backup::Command1_Click()
{
    const QString folder = Text1->text();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        messages::info(this, QStringLiteral("Information"), QStringLiteral("Specified Path Does not Exist"));
        return;
    }
    // start() would ignore a second call and send no finished() for it, so the wait cursor set
    // below would never be taken back.
    if (m_backup->isRunning())
        return;
    // Both must be set before start(): a backup that copies in process has already gone through
    // showEnd when start() returns, and a cursor set after that would stay.
    Command1->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_backup->start(folder, Text2->text());
}

void backup::showEnd(bool ok, const QString& message)
{
    // Override cursors form a stack, so this single restore matches the single one set in
    // Command1_Click. It comes before the message, so the user does not answer it under a wait
    // cursor.
    QApplication::restoreOverrideCursor();
    Command1->setEnabled(true);
    if (ok)
        messages::info(this, QStringLiteral("Message"), message);
    else
        messages::show(this, QMessageBox::Critical, QStringLiteral("Error"), message);
    Q_EMIT backupFinished(ok);
}

void backup::Command3_Click()
{
    // The path is built from what the boxes hold now, not from the last run, so the log of an
    // earlier backup can be opened by typing its folder and name. Only the schema export's log is
    // shown.
    const QString log = masters::BackupFiles::of(Text1->text(), Text2->text()).schemaLog;
    TextWindow* window = QFileInfo(log).isFile() ? TextWindow::ofFile(log, this) : nullptr;
    // Covers both a file that is not there and one for which no window could be made.
    if (!window) {
        messages::info(this, QStringLiteral("Information"), QStringLiteral("Specified File Does not Exist"));
        return;
    }
    window->showMaximized();
}

void backup::Command2_Click()
{
    // Exit takes the same way out as Escape and the window's close button, which QDialog also
    // sends through reject(), so the check for a running backup holds for all three.
    reject();
}

void backup::reject()
{
    // Closing would stop the export half written.
    if (m_backup->isRunning()) {
        messages::info(this, QStringLiteral("Information"),
                       QStringLiteral("The backup is still running; close this window once it has ended."));
        return;
    }
    QDialog::reject();
}
