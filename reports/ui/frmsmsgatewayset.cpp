/*
 * Edits the stored settings of one SMS gateway at a time. Picking a gateway in Combo1, or leaving
 * that list, loads its row into the boxes. Saving and deleting work on the gateway picked there
 * and, once the write has succeeded, go through Command2_Click to return to the first gateway with
 * empty boxes. Text7 governs the rest: at each change of its text the six setting boxes, Save and
 * Delete are enabled or disabled together, while the list, Refresh and Exit stay usable. Both
 * writes first need a hold on the desk's refresh and do nothing without one.
 */
#include "reports/ui/frmsmsgatewayset.h"

#include "foundation/con3.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "reports/msgsetting.h"
#include "reports/ui/formparts.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace reports;
using reports::ui::formButton;

namespace {

QLineEdit* box(QWidget* parent, const char* name, int maxLength, bool masked = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

FrmSMSGatewayset::FrmSMSGatewayset(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName("FrmSMSGatewayset");
    setWindowTitle("SMS Gateway Setting");

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItems(SmsGateways());
    // addItems has selected the first gateway; start with none picked. The signal is connected
    // further down, so nothing is loaded by this.
    Combo1->setCurrentIndex(-1);
    Text1 = box(this, "Text1", 30);
    Text5 = box(this, "Text5", 30);
    Text6 = box(this, "Text6", 30, true);
    Text2 = box(this, "Text2", 30);
    Text3 = box(this, "Text3", 30, true);
    Text4 = box(this, "Text4", 100);
    Text4->setMinimumWidth(Text4->fontMetrics().averageCharWidth() * 40);
    Text7 = box(this, "Text7", 32767, true);
    Command1 = formButton(this, "Command1", "Save");
    Command2 = formButton(this, "Command2", "Refresh");
    Command3 = formButton(this, "Command3", "Delete");
    Command4 = formButton(this, "Command4", "Exit");

    auto* form = new QFormLayout;
    form->addRow("SMS Gateway", Combo1);
    form->addRow("SMS Sender(GSM)", Text1);
    form->addRow("SMS Sender(CDMA)", Text5);
    form->addRow("Key", Text6);
    form->addRow("SMS UserId", Text2);
    form->addRow("SMS Password", Text3);
    form->addRow("SMS IPin", Text4);
    form->addRow(QString(), Text7);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({Command1, Command2, Command3, Command4}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Not caught here: a DbError leaves the constructor, and the caller gets no dialog.
    EnsureMsgSettingTable(m_con);
    Text4->setText(SmsDefaultAddressSetting());
    // Called by hand because textChanged is not connected yet; otherwise the boxes would start
    // enabled whatever the code.
    Text7_Change();

    connect(Combo1, &QComboBox::currentIndexChanged, this, &FrmSMSGatewayset::Combo1_Click);
    Combo1->installEventFilter(this);
    connect(Text7, &QLineEdit::textChanged, this, &FrmSMSGatewayset::Text7_Change);
    connect(Command1, &QPushButton::clicked, this, &FrmSMSGatewayset::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmSMSGatewayset::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmSMSGatewayset::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmSMSGatewayset::Command4_Click);
}

// Text7 is left out on purpose of both users of this list: clearing the settings keeps the access
// code, and locking them leaves the box that unlocks them enabled.
QList<QLineEdit*> FrmSMSGatewayset::settingBoxes() const
{
    return {Text1, Text2, Text3, Text4, Text5, Text6};
}

void FrmSMSGatewayset::clearBoxes()
{
    for (QLineEdit* edit : settingBoxes())
        edit->clear();
}

bool FrmSMSGatewayset::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the list shows the stored row again.
    if (watched == Combo1 && event->type() == QEvent::FocusOut)
        Combo1_Click();
    // The event is passed on, so the list still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// A gateway with no stored row empties the boxes, so the previous gateway's values cannot be saved
// under the new name. After a DbError the boxes keep what they held.
void FrmSMSGatewayset::Combo1_Click()
{
    try {
        const auto stored = ReadMsgSetting(m_con, Combo1->currentText());
        if (!stored) {
            clearBoxes();
            return;
        }
        Text2->setText(stored->userId);
        Text3->setText(stored->password);
        Text1->setText(stored->sender);
        Text5->setText(stored->senderCdma);
        Text4->setText(stored->address);
        Text6->setText(stored->key);
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
    }
}

void FrmSMSGatewayset::Text7_Change()
{
    const bool open = SmsAccessCodeMatches(Text7->text());
    Command1->setEnabled(open);
    Command3->setEnabled(open);
    for (QLineEdit* edit : settingBoxes())
        edit->setEnabled(open);
}

void FrmSMSGatewayset::Command1_Click()
{
    // Text5, the CDMA sender, is not among the required values and may be saved blank. Values of
    // spaces alone count as empty, but the trimming is for this test only: what is saved is the
    // text as typed.
    for (const QString& value : {Combo1->currentText(), Text1->text(), Text2->text(), Text3->text(), Text4->text(),
                                 Text6->text()}) {
        if (value.trimmed().isEmpty()) {
            messages::show(this, QMessageBox::Warning, "validate", "All Values Are Manditory");
            return;
        }
    }
    // The hold is a local of the whole method, so it outlasts the write and stays until the
    // closing message is dismissed.
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("save the setting"));
    if (!hold)
        return;
    try {
        // The values go in by position, in the order gateway, user id, password, sender, address,
        // CDMA sender, key, which is not the order of the box numbers. Combo1_Click must read them
        // back into the same boxes.
        SaveMsgSetting(m_con, MsgSetting{Combo1->currentText(), Text2->text(), Text3->text(), Text1->text(),
                                         Text4->text(), Text5->text(), Text6->text()});
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    Command2_Click();
    messages::info(this, "Message", "SMS Gateway Setting Successfully Saved");
}

void FrmSMSGatewayset::Command2_Click()
{
    // setCurrentIndex signals only a real change, so with the first gateway already picked the
    // handler is called directly. The boxes are emptied last, after that load, so the stored row
    // appears only when the list changes or loses focus.
    if (Combo1->currentIndex() == 0)
        Combo1_Click();
    else
        Combo1->setCurrentIndex(0);
    clearBoxes();
}

void FrmSMSGatewayset::Command3_Click()
{
    const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("delete the setting"));
    if (!hold)
        return;
    try {
        // The row is chosen by the gateway in the list; what stands in the boxes plays no part.
        DeleteMsgSetting(m_con, Combo1->currentText());
    } catch (const DbError& e) {
        ShowErrMsg(e.message(), this);
        return;
    }
    Command2_Click();
    messages::info(this, "Message", "SMS Gateway Setting Successfully Deleted");
}

void FrmSMSGatewayset::Command4_Click()
{
    close();
}
