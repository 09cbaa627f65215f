/*
 * Two dialogs that move client records through a file: clnt_export writes them from a back-office
 * database, clnt_import adds them to this program's client master. An export needs two steps in
 * order: Command3_Click opens the link kept in m_source, then Command1_Click writes the file
 * through it. An import needs only a file name, typed or browsed for, and holds the desk's refresh
 * before it writes. Both run inside the click handler and report their progress by a line count in
 * the Records box.
 */
#include "masters/ui/clntexchange.h"

#include "daystart/backoffice.h"
#include "foundation/con3.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "masters/clientfile.h"
#include "masters/ui/formparts.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using masters::ui::formButton;

namespace {

QLineEdit* namedBox(QWidget* parent, const char* name)
{
    return masters::ui::named(new QLineEdit(parent), name);
}

// Used by both dialogs, so the box has the object name Text3 in each. It is read-only because only
// the running transfer writes to it.
QLineEdit* recordsBox(QWidget* parent)
{
    QLineEdit* box = namedBox(parent, "Text3");
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    // Room for about 12 digits, plus 12 pixels for the frame and margins.
    box->setMaximumWidth(box->fontMetrics().averageCharWidth() * 12 + 12);
    return box;
}

// The count as it grows, drawn at once.
masters::LineCount showCount(QLineEdit* box)
{
    // The transfer runs within a click handler, so the event loop does not get to paint in the
    // meantime; setText alone would show just the final count. The box is captured as a plain
    // pointer and must outlive the returned function.
    return [box](qint64 lines) {
        box->setText(QString::number(lines));
        box->repaint();
    };
}

} // namespace

// ---- export ----

clnt_export::clnt_export(Con3& con, QString iniPath, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_iniPath(std::move(iniPath))
{
    setObjectName(QStringLiteral("clnt_export"));
    setWindowTitle(QStringLiteral("BF Position Export"));
    Text1 = namedBox(this, "Text1");
    Command3 = formButton(QStringLiteral("Command3"), QString(), QStringLiteral("Connect"), this);
    Command3->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    Text2 = namedBox(this, "Text2");
    Text2->setMinimumWidth(Text2->fontMetrics().averageCharWidth() * 48);
    Text3 = recordsBox(this);
    // The ampersand marks the key used with Alt. The two buttons need different letters: X for
    // export, E for exit.
    Command1 = formButton(QStringLiteral("Command1"), QStringLiteral("E&xport"), QString(), this);
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("&Exit"), QString(), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Database"), this), 0, 0);
    grid->addWidget(Text1, 0, 1);
    grid->addWidget(Command3, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Export File"), this), 1, 0);
    grid->addWidget(Text2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Records"), this), 2, 0);
    grid->addWidget(Text3, 2, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({Command1, Command2}));

    connect(Command3, &QPushButton::clicked, this, &clnt_export::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &clnt_export::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &clnt_export::Command2_Click);
}

// Defined here, where backoffice.h has made BackOfficeLink a complete type, which a unique_ptr
// needs in order to destroy its object.
clnt_export::~clnt_export() = default;

// Opens the link that Command1_Click exports from. A blank name does nothing and leaves an
// existing link in place.
void clnt_export::Command3_Click()
{
    const QString name = Text1->text().trimmed();
    if (name.isEmpty())
        return;
    // The old link goes before the new one is tried. If the connection fails, m_source stays empty
    // and an export is refused, instead of reading from the database connected before.
    m_source.reset();
    try {
        m_source = std::make_unique<daystart::BackOfficeLink>(m_con, name, m_iniPath);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Successfully Connected to ") + name);
}

// Checks the file name first, then the link, so each missing step gets its own message and nothing
// is written until both are there.
void clnt_export::Command1_Click()
{
    if (Text2->text().isEmpty()) {
        messages::info(this, QStringLiteral("Validate"), QStringLiteral("Export File is Missing!"));
        Text2->setFocus();
        return;
    }
    if (!m_source) {
        ShowErrMsg(QStringLiteral("Not connected to a database: connect first"), this);
        return;
    }
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The link supplies both the reader and the full name of table PARTYMST under SYSADM; the
        // typed file name goes through exportFileName before it is used. showCount is called with
        // the number of lines as the export proceeds.
        masters::exportClients(m_source->reader(), m_source->table(QStringLiteral("SYSADM"), QStringLiteral("PARTYMST")),
                               masters::exportFileName(Text2->text()), showCount(Text3));
        QApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // Reached only when the export ended without a DbError.
    messages::info(this, QStringLiteral("Message"), QStringLiteral("Position Exported Successfully"));
}

void clnt_export::Command2_Click()
{
    reject();
}

// ---- import ----

clnt_import::clnt_import(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("clnt_import"));
    setWindowTitle(QStringLiteral("BF Position Import"));
    Text2 = namedBox(this, "Text2");
    Text2->setMinimumWidth(Text2->fontMetrics().averageCharWidth() * 48);
    Command3 = formButton(QStringLiteral("Command3"), QString(), QStringLiteral("Open File to Import"), this);
    Command3->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Text3 = recordsBox(this);
    Command1 = formButton(QStringLiteral("Command1"), QStringLiteral("&Import"), QString(), this);
    Command2 = formButton(QStringLiteral("Command2"), QStringLiteral("&Exit"), QString(), this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Import File"), this), 0, 0);
    grid->addWidget(Text2, 0, 1);
    grid->addWidget(Command3, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Records"), this), 1, 0);
    grid->addWidget(Text3, 1, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow({Command1, Command2}));

    // The file dialog sits behind a member that Command3_Click calls, so another way of choosing a
    // file can be assigned without changing the handler.
    chooseFile = [](QWidget* parent, const QString& current) -> std::optional<QString> {
        const QString file = BrowseForFile(parent, QStringLiteral("Open File To Import"),
                                           {FileFilter(QStringLiteral("Text Files"), {QStringLiteral("txt")}),
                                            FileFilter(QStringLiteral("All Files"))},
                                           current);
        // An empty name means that the user cancelled, which is passed on as no value.
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };

    connect(Command3, &QPushButton::clicked, this, &clnt_import::Command3_Click);
    connect(Command1, &QPushButton::clicked, this, &clnt_import::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &clnt_import::Command2_Click);
}

void clnt_import::Command3_Click()
{
    // After a cancel the name already in the box stays. The test for an empty name also covers a
    // chooser that returns one in place of no value.
    if (const auto file = chooseFile(this, Text2->text()); file && !file->isEmpty())
        Text2->setText(*file);
}

// Imports the named file and reports the counts. The name is checked before the hold is asked for,
// so a missing name does not disturb the refresh.
void clnt_import::Command1_Click()
{
    if (Text2->text().isEmpty()) {
        messages::info(this, QStringLiteral("Validate"), QStringLiteral("File Name is Missing!"));
        Text2->setFocus();
        return;
    }
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("import the file"));
    // Without the hold the file is not read and the client master is not touched.
    if (!hold)
        return;
    masters::ClientImport result;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The result carries three counts for the message: lines, clients added, and codes kept as
        // they were.
        result = masters::importClients(m_con, Text2->text(), showCount(Text3));
        QApplication::restoreOverrideCursor();
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    // With 10 lines, 7 added and 3 kept, the text reads "7 of 10 clients added. 3 codes already in
    // the client master were left as they were."
    QString text = QStringLiteral("Position File Imported Successfully\n%1 of %2 clients added.")
                       .arg(result.added)
                       .arg(result.lines);
    // The sentence about existing codes appears only when there were some.
    if (result.kept > 0)
        text += QStringLiteral(" %1 codes already in the client master were left as they were.").arg(result.kept);
    messages::info(this, QStringLiteral("Message"), text);
}

void clnt_import::Command2_Click()
{
    reject();
}
