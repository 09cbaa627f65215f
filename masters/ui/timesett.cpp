/*
 * Edits the stored minutes of the report chosen in Combo1, through ReadImportSetting and
 * SaveShowTime. The constructor makes sure the table exists, then shows the stored value; a change
 * of report shows it again, and a save resets the form.
 */
#include "masters/ui/timesett.h"

#include "foundation/con3.h"
#include "foundation/ui/formhelpers.h"
#include "masters/importsettings.h"
#include "masters/ui/formparts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace masters;
using masters::ui::formButton;

time_sett::time_sett(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName("time_sett");
    setWindowTitle("Change Time Setting");

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItem("NETPOS");
    Combo1->setCurrentIndex(-1);
    Text1 = masters::ui::minutesBox("Text1", this);
    Text1->setText("1");
    Command4 = formButton("Command4", "&Save", "Save", this);
    Command2 = formButton("Command2", "&Exit", "Close", this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Report", this), 0, 0);
    grid->addWidget(Combo1, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel("Show Time", this), 1, 0);
    grid->addLayout(masters::ui::minutesRow(Text1, this), 1, 1);
    auto* buttons = buttonRow({Command4, Command2});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Must come before showStored(), which reads the table. An exception from either leaves the
    // constructor, so the caller gets no form.
    EnsureImportSettingsTable(m_con);
    Combo1->setCurrentIndex(0);
    showStored();

    // Connected after the first selection, so that showStored() does not run twice. The handler
    // catches what it throws because an exception must not pass through Qt's signal delivery.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
        try {
            showStored();
        } catch (const std::exception& e) {
            ShowErrMsg(errorText(e), this);
        }
    });
    connect(Command4, &QPushButton::clicked, this, &time_sett::Command4_Click);
    connect(Command2, &QPushButton::clicked, this, &time_sett::Command2_Click);
}

// No stored row shows 5, a row without minutes an empty box, a row with 10 shows 10.
void time_sett::showStored()
{
    const auto stored = ReadImportSetting(m_con, Combo1->currentText());
    Text1->setText(!stored ? QStringLiteral("5") : stored->minutes ? QString::number(*stored->minutes) : QString());
}

void time_sett::Command4_Click()
{
    if (Text1->text().isEmpty())
        return;
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the setting"));
    if (!hold)
        return;
    try {
        SaveShowTime(m_con, Combo1->currentText(), Text1->text().toInt());
    } catch (const std::exception& e) {
        ShowErrMsg(errorText(e), this);
        return;
    }
    // Keeps the reset from running showStored() through the index signal. The box shows 1
    // afterwards, whatever was saved.
    const QSignalBlocker quiet(Combo1);
    Combo1->setCurrentIndex(0);
    Text1->setText("1");
}

// The form's cancel button: Esc presses it.
void time_sett::Command2_Click()
{
    close();
}
