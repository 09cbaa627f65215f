/*
 * Dialog that composes a market-close message from a date, client codes and three symbol ticks,
 * and sends it through the chosen SMS gateway. Generate puts the text in the read-only box; Send
 * builds it again through GRDATA(), so what goes out follows the fields as they stand then, not
 * the text on show. Both buttons start disabled and follow the access code typed in Text5. The
 * connection is held by reference and has to outlive the dialog.
 */
#include "reports/ui/reportmsgsend.h"

#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/messages.h"
#include "reports/marketclose.h"
#include "reports/msgsetting.h"
#include "reports/smsmodule.h"
#include "reports/ui/formparts.h"
#include "reports/ui/sendingbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace reports;
using reports::ui::formButton;

namespace {

QCheckBox* tick(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

} // namespace

ReportMsg_Send::ReportMsg_Send(Con3& con, DeskRefresh refresh, QWidget* parent)
    : QDialog(parent)
    , m_con(con)
    , m_refresh(std::move(refresh))
{
    setObjectName("ReportMsg_Send");
    setWindowTitle("Message");

    Combo1 = new QComboBox(this);
    Combo1->setObjectName("Combo1");
    Combo1->addItems(SmsGateways());
    // Filling an empty combo box selects its first entry; -1 undoes that, so no gateway is chosen
    // by accident when the stored one cannot be read below.
    Combo1->setCurrentIndex(-1);
    Text2 = new QLineEdit(this);
    Text2->setObjectName("Text2");
    auto* codes = new CapsLineEdit(this);
    codes->setEnterMovesFocus(true);
    Text4 = codes;
    Text4->setObjectName("Text4");
    Text4->setText("PRO6,PRO3");
    Text3 = new QLineEdit(this);
    Text3->setObjectName("Text3");
    Text3->setText(SmsDefaultMobileNumbersSetting());
    Text3->setMinimumWidth(Text3->fontMetrics().averageCharWidth() * 40);
    Check1 = tick(this, "Check1", "Include GoldM");
    Check2 = tick(this, "Check2", "Include SilverM");
    Check3 = tick(this, "Check3", "Include GOLDHEDGE");
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Text1->setMinimumHeight(Text1->fontMetrics().height() * 14);
    Text5 = new QLineEdit(this);
    Text5->setObjectName("Text5");
    Text5->setEchoMode(QLineEdit::Password);
    Command1 = formButton(this, "Command1", "Generate");
    Command1->setEnabled(false);
    Command3 = formButton(this, "Command3", "Send");
    Command3->setEnabled(false);
    Command2 = formButton(this, "Command2", "Exit(Esc)");

    auto* form = new QFormLayout;
    form->addRow("SMS Gateway", Combo1);
    form->addRow("Date", Text2);
    form->addRow("ClientCode", Text4);
    form->addRow("Mobile No", Text3);
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(Check1);
    ticks->addWidget(Check2);
    ticks->addWidget(Check3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ticks);
    layout->addWidget(Text1);
    layout->addWidget(Text5);
    layout->addLayout(buttonRow({Command1, Command3, Command2}));

    // The first stored gateway, when the list offers it.
    try {
        // findText() gives -1 for a name that is not in the list, which leaves the box empty;
        // Command3_Click() then asks for a gateway.
        Combo1->setCurrentIndex(Combo1->findText(FirstMsgGateway(m_con)));
    } catch (const DbError& e) {
        // The dialog still opens after a failed read, and the gateway can be picked by hand.
        ShowErrMsg(e.message(), this);
    }

    Text2->installEventFilter(this);
    connect(Text5, &QLineEdit::textChanged, this, &ReportMsg_Send::Text5_Change);
    connect(Command1, &QPushButton::clicked, this, &ReportMsg_Send::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ReportMsg_Send::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ReportMsg_Send::Command3_Click);
}

// Reads the fields at the moment of the call, so two calls can give different messages when a
// field or the data changed in between.
QString ReportMsg_Send::GRDATA()
{
    return MarketCloseMessage(m_con, MarketCloseChoice{Text2->text(), Text4->text(), Check1->isChecked(),
                                                       Check2->isChecked(), Check3->isChecked()});
}

void ReportMsg_Send::Text5_Change()
{
    // Checked at every change of the text, so editing the code after a match locks both buttons
    // again.
    const bool open = SmsAccessCodeMatches(Text5->text());
    Command1->setEnabled(open);
    Command3->setEnabled(open);
}

void ReportMsg_Send::Command1_Click()
{
    try {
        // GRDATA() runs first: when it throws, the box keeps the message it showed before.
        Text1->setPlainText(GRDATA());
    } catch (const DbError& e) {
        messages::show(this, QMessageBox::Critical, "Error", e.message());
    }
}

void ReportMsg_Send::Command2_Click()
{
    close();
}

void ReportMsg_Send::Command3_Click()
{
    // Taken once, so that the check, the settings and the send all use the same name.
    const QString gateway = Combo1->currentText();
    try {
        SMSModule sms(m_con);
        // Copied at each send, so a changed sendTimeout holds from the next click on.
        sms.timeout = sendTimeout;
        if (gateway.isEmpty()) {
            messages::show(this, QMessageBox::Warning, "Validate", "Select the SMS Gateway");
            return;
        }
        // smsUrl is looked at only after the settings were loaded; an address of blanks counts as
        // none.
        if (!sms.LoadMsgSetting(gateway) || sms.smsUrl.trimmed().isEmpty()) {
            messages::show(this, QMessageBox::Warning, "Validate",
                           QStringLiteral("No address is saved for the SMS Gateway %1").arg(gateway));
            return;
        }
        // Built before the hold is taken, so a failing read ends in the handler without having
        // held up the refresh.
        const QString message = GRDATA();
        // No refresh cycle runs while the message waits for the gateway.
        const auto hold = holdRefreshForWrite(this, m_refresh, QStringLiteral("send the message"));
        // Without a hold nothing is sent. A hold that was granted lasts to the end of the try
        // block: it covers the whole send and is gone before the error or success box waits for
        // the user.
        if (!hold)
            return;
        withSendingBox(this, [&] { sms.SendSMS(gateway, Text3->text(), message); });
    } catch (const DbError& e) {
        messages::show(this, QMessageBox::Critical, "Error", e.message());
        return;
    }
    // Reached only when SendSMS() came back without throwing; the other paths have returned by
    // now.
    messages::info(this, "Alert", "SMS Send Successfully");
}

void ReportMsg_Send::keyPressEvent(QKeyEvent* event)
{
    // F9 works as Generate. The test for an enabled button keeps the access code in force for the
    // key too, and the key is accepted even while locked, so it goes no further.
    if (event->key() == Qt::Key_F9) {
        if (Command1->isEnabled())
            Command1_Click();
        event->accept();
        return;
    }
    // QDialog itself turns Esc into a reject, which the caption "Exit(Esc)" relies on.
    QDialog::keyPressEvent(event);
}

bool ReportMsg_Send::eventFilter(QObject* watched, QEvent* event)
{
    // Put off to the next turn of the event loop, because the box handles the focus and a mouse
    // click after this filter and would undo the selection. With Text2 as context the call is
    // dropped if the box is destroyed first.
    if (watched == Text2 && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, Text2, [this] { SelectAllText(Text2); });
    if (watched == Text2 && event->type() == QEvent::FocusOut)
        DateBoxCheck(Text2);
    // The focus events are handed on, since Text2 needs them for its own cursor and selection.
    return QDialog::eventFilter(watched, event);
}
