/*
 * Runs the dialog that imports an exposure percentage file. The user types a path or picks one
 * through chooseFile, and Command1_Click checks that the box is filled, clears the earlier results
 * and, for MCX, hands over to MCX_IMPORT. That method checks the file, obtains a hold on the main
 * window's refresh and only then calls the importer, which reports its progress back into the
 * impno box.
 */
#include "margin/dailymargin/ui/expomgnimp.h"

#include "foundation/filecheck.h"
#include "foundation/con3.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/messages.h"
#include "margin/dailymargin/exposurefile.h"
#include "foundation/ui/refreshhold.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Returns the widget it was given, so creating, naming and storing a control fit in one
// expression.
template <class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

ExpoMgnImp::ExpoMgnImp(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent), m_con(con), m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("ExpoMgnImp"));
    setWindowTitle(QStringLiteral("Exposure Margin % Import"));
    // The buttons have to exist before BindCaptionKeys can tie keys to their captions.
    buildControls();
    // The captions' keys press their buttons; Esc the exit button.
    BindCaptionKeys(this);
    // Kept in a replaceable member, so the handler never calls the real dialog directly. The empty
    // string of a cancelled dialog becomes nullopt.
    chooseFile = [](QWidget* parent, const QString& current) -> std::optional<QString> {
        const QString file = BrowseForFile(parent, QStringLiteral("Open File To Import"),
                                           {FileFilter(QStringLiteral("Text Files"), {QStringLiteral("txt")}),
                                            FileFilter(QStringLiteral("All Files"))},
                                           current);
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
}

void ExpoMgnImp::buildControls()
{
    Combo1 = named(new QComboBox(this), "Combo1");
    Combo1->addItems({QStringLiteral("NCDEX"), QStringLiteral("MCX")});
    Combo1->setCurrentText(QStringLiteral("NCDEX"));
    Text2 = named(new QLineEdit(this), "Text2");
    Text2->setMinimumWidth(360);
    Command3 = named(new QPushButton(this), "Command3");
    Command3->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Command1 = named(new QPushButton(QStringLiteral("Proceed(F9)"), this), "Command1");
    Command2 = named(new QPushButton(QStringLiteral("Exit(Esc)"), this), "Command2");
    impno = named(new QLineEdit(this), "impno");
    impno->setReadOnly(true);
    status = named(new QLineEdit(this), "status");
    status->setReadOnly(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Exchange"), this), 0, 0);
    grid->addWidget(Combo1, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("File Name"), this), 1, 0);
    grid->addWidget(Text2, 1, 1);
    grid->addWidget(Command3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Records"), this), 2, 0);
    grid->addWidget(impno, 2, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Status"), this), 3, 0);
    grid->addWidget(status, 3, 1);

    // A push button in a QDialog is auto-default, so Enter in a text box could otherwise press one
    // of these two.
    for (QPushButton* b : {Command1, Command2})
        b->setAutoDefault(false);
    auto* buttons = buttonRow({Command1, Command2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &ExpoMgnImp::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ExpoMgnImp::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ExpoMgnImp::Command3_Click);
}

void ExpoMgnImp::Command3_Click()
{
    // A cancelled choice leaves the typed path alone, and so does an empty name from a replaced
    // chooseFile.
    if (const auto file = chooseFile(this, Text2->text()); file && !file->isEmpty())
        Text2->setText(*file);
}

void ExpoMgnImp::Command2_Click()
{
    reject();
}

void ExpoMgnImp::Command1_Click()
{
    // Only this test trims. MCX_IMPORT takes the text as typed, so blanks around a path stay part
    // of it.
    if (Text2->text().trimmed().isEmpty()) {
        messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"), QStringLiteral("File Name Can't Blank"));
        return;
    }
    // Cleared before the import starts, so a failed run does not show the previous run's count.
    impno->clear();
    status->clear();
    if (Combo1->currentText() == QLatin1String("MCX"))
        MCX_IMPORT();
}

void ExpoMgnImp::MCX_IMPORT()
{
    const QString path = Text2->text();
    // isFile is false for a folder as well as for a missing path. Testing here, before the hold,
    // leaves the refresh undisturbed by a mistyped name.
    if (!QFileInfo(path).isFile()) {
        messages::show(this, QMessageBox::Warning, QStringLiteral("Validate"),
                       QStringLiteral("File Doesn't Exist") + notAFileNote(path));
        return;
    }
    // The hold is a local that lives to the end of the method, so it spans the whole import.
    // Without one nothing is written.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("import the file"));
    if (!hold)
        return;
    try {
        // setText only schedules a paint for the event loop; repaint draws the count at once,
        // while the import still occupies this call.
        dailymargin::importMcxExposurePercentages(m_con, path, [this](qint64 n) {
            impno->setText(QString::number(n));
            impno->repaint();
        });
    } catch (const DbError& e) {
        // After an error the last reported count stays in impno, and the success message is
        // skipped.
        ShowErrMsg(e.message(), this);
        return;
    }
    messages::info(this, QStringLiteral("Message"), QStringLiteral("File Successfully Updated"));
}
