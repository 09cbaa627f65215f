/*
 * Edits the stored path and import interval of a file type. The constructor makes sure the table
 * exists, selects the type and shows its stored values; choosing a type shows them again through
 * showStored. Save writes the boxes under the refresh hold, and reset then puts the form back to
 * its defaults. Errors leave the constructor as exceptions, but the handlers show them in a
 * message.
 */
#include "masters/ui/impsett.h"

#include "foundation/con3.h"
#include "foundation/ui/filebrowse.h"
#include "foundation/ui/formhelpers.h"
#include "masters/importsettings.h"
#include "masters/ui/formparts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace masters;
using masters::ui::formButton;

imp_sett::imp_sett(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName("imp_sett");
    setWindowTitle("Import Settings");

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItem("TRADE");
    // Adding the first item selects it; the selection is undone until the table is known to exist.
    Combo1->setCurrentIndex(-1);
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setMaxLength(100);
    Text1->setMinimumWidth(Text1->fontMetrics().averageCharWidth() * 48);
    Command1 = formButton("Command1", QString(), "Browse", this);
    Command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    Text2 = masters::ui::minutesBox("Text2", this);
    Text2->setText("5");
    Command4 = formButton("Command4", "&Save", "Save", this);
    Command2 = formButton("Command2", "&Exit", "Close", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Exchange", this), 0, 0);
    grid->addWidget(Combo1, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel("File Path", this), 1, 0);
    grid->addWidget(Text1, 1, 1);
    grid->addWidget(Command1, 1, 2);
    grid->addWidget(new QLabel("Import Time", this), 2, 0);
    grid->addLayout(masters::ui::minutesRow(Text2, this), 2, 1);
    auto* buttons = buttonRow({Command4, Command2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Must come before showStored, which reads the table. The signals are connected after both, so
    // the first read happens once and its exception reaches the caller instead of being caught in
    // Combo1_Click.
    EnsureImportSettingsTable(m_con);
    Combo1->setCurrentIndex(0);
    showStored();

    connect(Combo1, &QComboBox::currentIndexChanged, this, &imp_sett::Combo1_Click);
    connect(Command1, &QPushButton::clicked, this, &imp_sett::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &imp_sett::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &imp_sett::Command2_Click);
}

void imp_sett::showStored()
{
    const auto stored = ReadImportSetting(m_con, Combo1->currentText());
    // Nothing stored for this type yet: an empty path and the default of 5 minutes.
    if (!stored) {
        Text1->clear();
        Text2->setText("5");
        return;
    }
    Text1->setText(stored->path);
    // A row stored without minutes leaves the box empty rather than showing the default; Save then
    // does nothing until a digit is typed.
    Text2->setText(stored->minutes ? QString::number(*stored->minutes) : QString());
}

void imp_sett::Combo1_Click()
{
    // Runs as a slot, and an exception must not travel out through Qt's event loop.
    try {
        showStored();
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
    }
}

void imp_sett::Command1_Click()
{
    const QString chosen = BrowseForFile(this, "Open File To Import",
                                         {FileFilter("Excel Files", {"xls"}), FileFilter("All Files")}, Text1->text());
    // A cancelled dialog gives an empty string and must not wipe the path already there.
    if (!chosen.isEmpty())
        Text1->setText(chosen);
}

void imp_sett::Command4_Click()
{
    // An incomplete form is left as it is, without a message and before the refresh is held.
    if (Text2->text().isEmpty() || Text1->text().isEmpty())
        return;
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the setting"));
    if (!hold)
        return;
    try {
        // The box takes a single digit, so toInt() gives 0 to 9 here.
        SaveImportFile(m_con, Combo1->currentText(), Text1->text(), Text2->text().toInt());
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    // Reached only after a successful save; on an error the typed values stay for another try.
    reset();
}

void imp_sett::reset()
{
    // A change of index would otherwise run Combo1_Click, which reads the stored row and could
    // fill the boxes with the values just saved.
    const QSignalBlocker quiet(Combo1);
    Combo1->setCurrentIndex(0);
    Text1->clear();
    Text2->setText("5");
}

void imp_sett::Command2_Click()
{
    close();
}

void imp_sett::keyPressEvent(QKeyEvent* event)
{
    // Esc is bound to nothing on this form.
    if (event->key() == Qt::Key_Escape) {
        // Swallowed here because QDialog's own handling of Esc would close the form.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
