/*
 * Drives the SMS settings form and the send form through their widgets and checks the message
 * boxes, the MSGSETTING table and what reaches a local gateway server. SetUp stores the access
 * code, address and numbers as local settings and registers the screens; each test then has the
 * desk make the forms it needs. The two forms meet only in the database: saveThroughScreen writes
 * the gateway row that the send form later posts with. Boxes pile up in one recorder over a test,
 * so a test clears it or looks at the last entry.
 */
#include "foundation/con3.h"
#include "reports/msgsetting.h"
#include "reports/ui/frmsmsgatewayset.h"
#include "reports/ui/reportmsgsend.h"
#include "reports/ui/reportsscreens.h"
#include "tests/reports/gatewayserver.h"
#include "tests/reports/reportsfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>

using namespace reports;
using namespace std::chrono_literals;

class SmsScreensTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        setLocal("SmsAccessCode", "KELSMS");
        setLocal("SmsGatewayAddress", "http://10.1.1.1:8080/send");
        setLocal("SmsMobileNumbers", "9800000001,9800000002");
        desk = std::make_unique<TestDeskContext>(con);
        registerReportsScreens(*desk);
    }
    std::unique_ptr<FrmSMSGatewayset> settingsScreen()
    {
        // The desk hands out an owned dialog of a general type. Ownership passes through release()
        // into a pointer of the form's own type, so that tests can reach its widgets.
        auto dialog = desk->makeAt("FrmSMSGatewayset", DeskMenu::Master, "smsgt");
        return std::unique_ptr<FrmSMSGatewayset>(qobject_cast<FrmSMSGatewayset*>(dialog.release()));
    }
    std::unique_ptr<ReportMsg_Send> sendScreen()
    {
        auto dialog = desk->makeAt("ReportMsg_Send", DeskMenu::Process, "smssend");
        return std::unique_ptr<ReportMsg_Send>(qobject_cast<ReportMsg_Send*>(dialog.release()));
    }
    // Fills five boxes and leaves Text5 and the access code in Text7 alone. The fixed values
    // (user, pwd, WKEY) are the ones later checks look for in the stored row and in the posted
    // body.
    static void fill(FrmSMSGatewayset& s, const QString& sender, const QString& address)
    {
        s.Text1->setText(sender);
        s.Text2->setText("user");
        s.Text3->setText("pwd");
        s.Text4->setText(address);
        s.Text6->setText("WKEY");
    }
    void saveThroughScreen(const QString& address)
    {
        auto s = settingsScreen();
        // The code must come before the click: Command1 is disabled until it matches, and click()
        // on a disabled button does nothing.
        s->Text7->setText("KELSMS");
        // Choosing the gateway loads its stored row into the boxes, or empties them when there is
        // none, so it has to happen before fill() or the filled values would be lost.
        s->Combo1->setCurrentIndex(0);
        fill(*s, "KELVRA", address);
        s->Command1->click();
    }
    std::unique_ptr<TestDeskContext> desk;
    BoxRecorder boxes;
};
INSTANTIATE_DB_TEST(SmsScreensTest);

TEST_P(SmsScreensTest, TheAccessCodeUnlocksBothFormsInAnyLetterCase)
{
    auto settings = settingsScreen();
    auto send = sendScreen();
    // Stored code, typed text and whether the forms should open. Letter case is ignored (kelSms
    // opens KELSMS), but one letter too many or too few keeps them closed.
    const struct {
        const char* code;
        const char* typed;
        bool open;
    } cases[] = {{"KELSMS", "KELSMS", true}, {"KELSMS", "kelSms", true}, {"KELSMS", "KELSMSX", false},
                 {"KELSMS", "KELSM", false}, {"KELSMS", "", false},        {"", "", false}};
    for (const auto& c : cases) {
        setLocal("SmsAccessCode", c.code);
        // A different text goes in first so that the typed one is a change each time: QLineEdit
        // signals textChanged only when the text differs, and two cases in a row may type the
        // same.
        settings->Text7->setText(QStringLiteral("~"));
        send->Text5->setText(QStringLiteral("~"));
        settings->Text7->setText(c.typed);
        send->Text5->setText(c.typed);
        // The list type is spelled out because buttons and line edits are different pointer types,
        // from which no common element type is deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{settings->Command1, settings->Command3, settings->Text1,
                                                          settings->Text2, settings->Text3, settings->Text4,
                                                          settings->Text5, settings->Text6, send->Command1,
                                                          send->Command3})
            EXPECT_EQ(w->isEnabled(), c.open) << c.code << " / " << c.typed << " " << w->objectName().toStdString();
        // The gateway list and Command2 are not behind the code and stay usable in every case.
        EXPECT_TRUE(settings->Combo1->isEnabled());
        EXPECT_TRUE(settings->Command2->isEnabled());
    }
    // F9 generates only while Generate is open.
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the same event on the stack can
    // be sent again below.
    QApplication::sendEvent(send.get(), &f9);
    EXPECT_EQ(send->Text1->toPlainText(), "");
    setLocal("SmsAccessCode", "KELSMS");
    send->Text5->setText("kelsms");
    QApplication::sendEvent(send.get(), &f9);
    EXPECT_TRUE(send->Text1->toPlainText().startsWith("Respected Sir,"));
}

TEST_P(SmsScreensTest, SettingsSaveBehindTheCodeAndShowTheStoredRow)
{
    auto s = settingsScreen();
    EXPECT_EQ(s->windowTitle(), "SMS Gateway Setting");
    // Until a gateway is chosen, the address box shows the local setting stored in SetUp.
    EXPECT_EQ(s->Combo1->currentIndex(), -1);
    EXPECT_EQ(s->Text4->text(), "http://10.1.1.1:8080/send");
    EXPECT_EQ(s->Text6->maxLength(), 30);
    EXPECT_EQ(s->Text6->echoMode(), QLineEdit::Password);
    EXPECT_EQ(s->Text3->echoMode(), QLineEdit::Password);

    // No row: all six boxes empty, the default address too.
    s->Combo1->setCurrentIndex(0);
    EXPECT_EQ(s->Text4->text(), "");

    s->Text7->setText("KELSMS");
    // A sender of blanks counts as missing, so the save stops at the validation box and writes no
    // row.
    fill(*s, "   ", "http://10.1.1.1:8080/send");
    s->Command1->click();
    EXPECT_EQ(boxes.texts(), QStringList({"validate: All Values Are Manditory"}));
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM MSGSETTING").toInt(), 0);

    for (int i = 0; i < 2; ++i) { // saved twice: still one row
        // The blanks around the sender are trimmed before storing: the row is shown below as
        // KELVRA. Text5 stays empty and does not stop the save.
        fill(*s, " KELVRA ", "http://10.1.1.1:8080/send");
        s->Command1->click();
    }
    // mid(1) skips the validation box recorded earlier in this test.
    EXPECT_EQ(boxes.texts().mid(1), QStringList({"Message: SMS Gateway Setting Successfully Saved",
                                                 "Message: SMS Gateway Setting Successfully Saved"}));
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM MSGSETTING").toInt(), 1);
    // Saved and refreshed: the boxes are empty again.
    EXPECT_EQ(s->Text2->text(), "");

    // Leaving the list shows the stored row again over what was typed.
    s->Combo1->setCurrentIndex(0);
    s->Text2->setText("typed");
    // Sent straight to the list, so the test does not depend on which window really has the focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(s->Combo1, &out);
    EXPECT_EQ(s->Text1->text(), "KELVRA");
    EXPECT_EQ(s->Text2->text(), "user");
    EXPECT_EQ(s->Text3->text(), "pwd");
    EXPECT_EQ(s->Text6->text(), "WKEY");

    s->Combo1->setCurrentIndex(-1); // no gateway chosen: nothing deleted, success all the same
    s->Command3->click();
    EXPECT_EQ(boxes.texts().last(), "Message: SMS Gateway Setting Successfully Deleted");
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM MSGSETTING").toInt(), 1);
    s->Combo1->setCurrentIndex(0);
    s->Command3->click();
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM MSGSETTING").toInt(), 0);

    // A refresh cycle under way: nothing is written.
    desk->cycleRunning = true;
    fill(*s, "KELVRA", "http://x/");
    s->Command1->click();
    // The delete above emptied the table, so a row written by this click would show as 1.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM MSGSETTING").toInt(), 0);
}

TEST_P(SmsScreensTest, SendPostsTheMessageAndReportsTheGatewaysAnswer)
{
    GatewayServer server;
    {
        // Opened while no gateway row is stored, so nothing is selected. The block ends this
        // form's life before a row is saved.
        auto send = sendScreen();
        EXPECT_EQ(send->Combo1->currentIndex(), -1);
        EXPECT_EQ(send->Text3->text(), "9800000001,9800000002");
        EXPECT_EQ(send->Text4->text(), "PRO6,PRO3");
        send->Text5->setText("KELSMS");
        send->Command3->click();
        EXPECT_EQ(boxes.texts(), QStringList({"Validate: Select the SMS Gateway"}));
        send->Combo1->setCurrentIndex(0);
        send->Command3->click();
        EXPECT_EQ(boxes.texts().last(), "Validate: No address is saved for the SMS Gateway SINFINI");
    }
    saveThroughScreen(server.url());
    // Saving recorded its own success box; clearing it lets the whole list be compared after the
    // send.
    boxes.boxes.clear();

    // With a row stored, a new form comes up with that gateway already selected.
    auto send = sendScreen();
    EXPECT_EQ(send->Combo1->currentText(), "SINFINI");
    send->Text5->setText("KELSMS");
    send->Text2->setText("14-12-2026");
    // Bounds the wait for an answer to half a second, so a silent gateway cannot hold the test up
    // for long.
    send->sendTimeout = 500ms;
    send->Command3->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Alert: SMS Send Successfully"}));
    // An assertion that stops the test, because the next line indexes the first request.
    ASSERT_EQ(server.requests.size(), 1);
    // FullyDecoded undoes percent-encoding, but QUrlQuery leaves a plus sign as it is. The blank
    // at the end of the message therefore compares equal only when it was posted as %20.
    const QUrlQuery body(QString::fromLatin1(server.requests[0].body));
    EXPECT_EQ(body.queryItemValue("to", QUrl::FullyDecoded), "9800000001,9800000002");
    EXPECT_EQ(body.queryItemValue("workingkey", QUrl::FullyDecoded), "WKEY");
    EXPECT_EQ(body.queryItemValue("message", QUrl::FullyDecoded), send->GRDATA() + " ");

    // A stored row without an address posts nothing.
    con.exec("UPDATE MSGSETTING SET MSGIPIN = NULL");
    send->Command3->click();
    EXPECT_EQ(boxes.texts().last(), "Validate: No address is saved for the SMS Gateway SINFINI");
    EXPECT_EQ(server.requests.size(), 1);
    con.exec("UPDATE MSGSETTING SET MSGIPIN = ?", {server.url()});

    // The server still answers here, so this is the refusal message with its status, distinct from
    // the unreachable case below.
    server.status = 500;
    send->Command3->click();
    EXPECT_EQ(boxes.texts().last(), "Error: The SMS gateway refused the message: HTTP status 500 (Server Error)");

    server.stop();
    boxes.boxes.clear();
    send->Command3->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    // Only the start is compared; the reason after the colon is left open.
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("The SMS gateway could not be reached:"));

    // A bad date ends in the error box before anything is posted.
    boxes.boxes.clear();
    // February 2026 has 28 days, so this text has the right shape but names no date.
    send->Text2->setText("31-02-2026");
    send->Command1->click();
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
}
