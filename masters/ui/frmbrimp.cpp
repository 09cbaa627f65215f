/*
 * Lets the user name a file and loads it through masters::importUserIdFile, showing the number of
 * lines as it goes. Browse only fills the file box, and Import reads the path from there, so a
 * typed path works just as well. Import checks the path, takes the refresh hold and then runs the
 * import in the same thread, with a callback that updates the record count.
 */
#include "masters/ui/frmbrimp.h"

#include "foundation/con3.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "masters/ui/formparts.h"
#include "masters/useridfile.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using masters::ui::formButton;
using masters::ui::named;

frmbrimp::frmbrimp(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("frmbrimp"));
    setWindowTitle(QStringLiteral("Branch File Import"));
    Text1 = named(new QLineEdit(this), "Text1");
    Text1->setMinimumWidth(Text1->fontMetrics().averageCharWidth() * 48);
    Command1 = formButton(QStringLiteral("Command1"), QString(), QStringLiteral("Open File To Import"), this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("&Import"), QString(), this);
    recimp = named(new QLineEdit(this), "recimp");
    // Shows the count and takes no input; Command2_Click is what writes to it.
    recimp->setReadOnly(true);
    recimp->setAlignment(Qt::AlignRight);
    recimp->setMaximumWidth(recimp->fontMetrics().averageCharWidth() * 12 + 12);
    Command3 = formButton(QStringLiteral("Command3"), QStringLiteral("&Exit"), QString(), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("File Name"), this), 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Command1, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Records"), this), 1, 0);
    grid->addWidget(recimp, 1, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({Command2, Command3}));

    // Set before the buttons are connected, so browsing has a dialog from the start. A replacement
    // must keep to the same answer: a path, or nullopt when nothing was chosen.
    chooseFile = [](QWidget* parent, const QString& current) -> std::optional<QString> {
        const QString file =
            BrowseForFile(parent, QStringLiteral("Open File To Import"), {FileFilter(QStringLiteral("All Files"))}, current);
        // BrowseForFile's empty string is taken as a cancelled dialog.
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    connect(Command1, &QPushButton::clicked, this, &frmbrimp::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmbrimp::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmbrimp::Command3_Click);
}

void frmbrimp::Command1_Click()
{
    // Tests for an empty path as well as for nullopt, since a replaced chooseFile may return
    // either. Both leave the typed path alone.
    if (const auto file = chooseFile(this, Text1->text()); file && !file->isEmpty())
        Text1->setText(*file);
}

void frmbrimp::Command2_Click()
{
    // Cleared before the checks, so that a refused file does not stand beside the count of the
    // previous import.
    recimp->clear();
    const QFileInfo file(Text1->text());
    // isFile() is false for a folder as well as for a path that does not exist.
    if (Text1->text().isEmpty() || !file.isFile()) {
        messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"), QStringLiteral("Invalid File"));
        return;
    }
    // Kept in a local until the method returns, so the refresh stays held during the whole import
    // and the message after it.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("import the file"));
    if (!hold)
        return;
    qint64 loaded = 0;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        loaded = masters::importUserIdFile(m_con, Text1->text(), {}, [this](qint64 lines) {
            recimp->setText(QString::number(lines));
            // The import keeps the event loop from running, so setText alone would only schedule a
            // paint; repaint() draws the count at once.
            recimp->repaint();
        });
        QApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        // The callback may have left a count of lines behind, which would look like records
        // loaded.
        recimp->clear();
        ShowErrMsg(e.message(), this);
        return;
    }
    // The returned total replaces the last progress figure, which counted lines reported during
    // the run.
    recimp->setText(QString::number(loaded));
    messages::info(this, QStringLiteral("Message"), QStringLiteral("File Successfully Imported"));
}

void frmbrimp::Command3_Click()
{
    reject();
}
