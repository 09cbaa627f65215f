/*
 * Checks the login from the password rules up to the forms. CheckLogin and the hashing functions
 * are called directly first; then the login and first-user forms are driven by clicks and keys,
 * with their message boxes collected in a BoxRecorder. A form reports its end through outcome() or
 * result(), so a refused attempt shows as outcome None plus a recorded box. USERFILE is the state
 * they share: whether it is empty decides if a first user may be added.
 */
#include "foundation/con3.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/firstuser.h"
#include "foundation/ui/formhelpers.h"
#include "foundation/ui/login.h"
#include "foundation/userlogin.h"
#include "tests/riskdesk/deskfixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>

class LoginTest : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        // Plain passwords here and a hashed one for RAVI below, so the same checks cover both ways
        // a row can hold its password. The NULL password must never match, not even an empty
        // entry.
        con.exec("INSERT INTO USERFILE (USERID, PASSWRD) VALUES ('ASHA', 'Secret1'), ('meena', 'x'),"
                 " ('NOPW', NULL)");
        con.exec("INSERT INTO USERFILE (USERID, PASSWRD) VALUES ('RAVI', ?)", {HashPassword("Pass9")});
    }
};
INSTANTIATE_DB_TEST(LoginTest);

// The password matches in any case, and so does the stored id, but the id passed in does not: the
// row 'meena' is found by MEENA, while asha does not find the row 'ASHA'.
TEST_P(LoginTest, CaseRules)
{
    struct Case {
        const char* id;
        const char* password;
        bool ok;
    } cases[] = {
        {"ASHA", "SECRET1", true},  {"ASHA", "secret1", true},  {"ASHA", "Secret", false},
        {"asha", "SECRET1", false}, // the id is compared as it stands (the box capitalises typing)
        {"MEENA", "X", true},       {"RAVI", "PASS9", true},    {"RAVI", "pass9", true},
        {"RAVI", "PASS", false},    {"NOPW", "", false},        {"", "", false},
        {"GHOST", "SECRET1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckLogin(con, c.id, c.password), c.ok) << c.id << " / " << c.password;
}

TEST(Passwords, StoredHashed)
{
    const QString a = HashPassword("secret");
    const QString b = HashPassword("SECRET");
    EXPECT_TRUE(a.startsWith(PasswordHashPrefix));
    // Equal passwords therefore cannot be found by comparing stored values; PasswordMatches has to
    // be given the stored hash and the typed text.
    EXPECT_NE(a, b); // salted
    EXPECT_FALSE(a.contains("SECRET", Qt::CaseInsensitive));
    EXPECT_TRUE(PasswordMatches(a, "Secret"));
    EXPECT_TRUE(PasswordMatches(b, "secret"));
    EXPECT_FALSE(PasswordMatches(a, "secret2"));
    EXPECT_FALSE(PasswordMatches(a, ""));
}

TEST_P(LoginTest, FirstUserOnlyOnAnEmptyTable)
{
    EXPECT_TRUE(HasProgramUsers(con));
    // Refused because the fixture's users are there. After the DELETE the same call works once,
    // and the row it adds blocks the next one.
    EXPECT_FALSE(AddFirstUser(con, "NEW", "pw"));
    con.exec("DELETE FROM USERFILE");
    EXPECT_FALSE(HasProgramUsers(con));
    EXPECT_TRUE(AddFirstUser(con, "admin", "Start1"));
    EXPECT_FALSE(AddFirstUser(con, "OTHER", "pw"));
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM USERFILE").toInt(), 1);
    // The id is stored in capitals, as the lookup compares it; kept as "admin" it would differ
    // from what the login box produces.
    EXPECT_EQ(con.scalar("SELECT USERID FROM USERFILE").toString(), "ADMIN");
    EXPECT_TRUE(con.scalar("SELECT PASSWRD FROM USERFILE").toString().startsWith(PasswordHashPrefix));
    EXPECT_TRUE(CheckLogin(con, "ADMIN", "START1"));
}

TEST_P(LoginTest, FormChecksAndReportsHowItEnded)
{
    BoxRecorder rec;
    login form(con, QString());
    form.show();
    // A widget has the focus only in the active window, so the hasFocus() check below depends on
    // this.
    QApplication::setActiveWindow(&form);

    // Typing is capitalised; Enter moves on instead of logging in.
    form.Text1->setFocus();
    QTest::keyClicks(form.Text1, "asha");
    EXPECT_EQ(form.Text1->text(), "ASHA");
    QTest::keyClick(form.Text1, Qt::Key_Return);
    EXPECT_TRUE(form.Text2->hasFocus());
    EXPECT_TRUE(rec.boxes.empty());
    QTest::keyClicks(form.Text2, "wrong");
    QTest::keyClick(form.Text2, Qt::Key_Return);
    EXPECT_TRUE(rec.boxes.empty());
    // Escape rejects a QDialog by default; this form has to stay open, since leaving is a choice
    // of its own that sets the outcome Exit.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());

    form.Command2->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Validate");
    EXPECT_EQ(rec.boxes[0].text, "Invalid User Id or Password!");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(form.outcome(), login::Outcome::None);
    EXPECT_TRUE(form.isVisible());
    // A refused login keeps the id, so only the password has to be entered again.
    EXPECT_EQ(form.Text1->text(), "ASHA");

    form.Text2->setText("secret1");
    form.Command2->click();
    EXPECT_EQ(form.outcome(), login::Outcome::UserLogin);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_P(LoginTest, DefaultLoginAndExit)
{
    BoxRecorder rec;
    {
        // Without a default user the button names the missing setting instead of trying a login.
        login unset(con, QString());
        unset.Command3->click();
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_TRUE(rec.boxes[0].text.contains("DefaultLogin"));
        EXPECT_EQ(unset.outcome(), login::Outcome::None);
    }
    {
        // A default user that USERFILE does not hold is refused with the same text as a wrong
        // password. The recorder spans all the forms of this test, so this box is the second, at
        // index 1.
        login unknown(con, "VIEWER");
        unknown.Command3->click();
        ASSERT_EQ(rec.boxes.size(), 2u);
        EXPECT_EQ(rec.boxes[1].text, "Invalid User Id or Password!");
        EXPECT_EQ(unknown.outcome(), login::Outcome::None);
    }
    con.exec("INSERT INTO USERFILE (USERID, PASSWRD) VALUES ('VIEWER', 'viewer')");
    login known(con, "VIEWER");
    known.Command3->click();
    EXPECT_EQ(known.outcome(), login::Outcome::DefaultLogin);
    EXPECT_EQ(known.Text1->text(), "VIEWER");

    login leaving(con, QString());
    leaving.Command1->click();
    EXPECT_EQ(leaving.outcome(), login::Outcome::Exit);
    // Still the two boxes of the refused attempts: neither the successful default login nor the
    // exit shows one.
    EXPECT_EQ(rec.boxes.size(), 2u);
}

TEST_P(LoginTest, FailingLookupKeepsTheFormOpen)
{
    BoxRecorder rec;
    login form(con, QString());
    // Dropped after the form is built, so the failure comes from the lookup behind the button. It
    // has to end in a box titled "Error", not "Validate", and must not escape the click.
    con.exec("DROP TABLE USERFILE");
    form.Text1->setText("ASHA");
    form.Text2->setText("SECRET1");
    form.Command2->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Error");
    EXPECT_EQ(form.outcome(), login::Outcome::None);
}

TEST_P(LoginTest, FirstUserFormAsksTwice)
{
    BoxRecorder rec;
    con.exec("DELETE FROM USERFILE");
    FirstUserForm form(con);
    form.UserId->setText("ADMIN");
    form.Password->setText("ONE");
    form.PasswordAgain->setText("TWO");
    form.SaveButton->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Validate");
    // The two entries are compared before anything is written, so a mismatch leaves the table
    // empty and the form can be corrected and saved again.
    EXPECT_FALSE(HasProgramUsers(con));

    form.PasswordAgain->setText("ONE");
    form.SaveButton->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(CheckLogin(con, "ADMIN", "one"));
}

// Enter moves from box to box and then presses the button it lands on: the
// first user and the login are made from the keyboard alone.
TEST_P(LoginTest, TheKeyboardAloneMakesTheFirstUserAndLogsIn)
{
    // The application object outlives this test, so the helper is owned here and deleted when the
    // test ends.
    const std::unique_ptr<QObject> enterPresses(LetEnterPressFocusedButtons(qApp));
    BoxRecorder rec;
    // Keys go to whichever widget has the focus at that moment, so a wrong step in the focus order
    // sends the text to the wrong box and the checks fail.
    const auto typeAndEnter = [](const char* text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    con.exec("DELETE FROM USERFILE");
    FirstUserForm first(con);
    first.show();
    QApplication::setActiveWindow(&first);
    first.UserId->setFocus();
    typeAndEnter("admin");
    typeAndEnter("start1");
    typeAndEnter("start1");
    // The third Enter merely lands on the button. It takes another Enter to press it, so finishing
    // the last box does not save by itself.
    ASSERT_TRUE(first.SaveButton->hasFocus());
    EXPECT_TRUE(first.isVisible());
    QTest::keyClick(first.SaveButton, Qt::Key_Return);
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_TRUE(CheckLogin(con, "ADMIN", "START1"));

    login form(con, QString());
    form.show();
    QApplication::setActiveWindow(&form);
    form.Text1->setFocus();
    typeAndEnter("admin");
    typeAndEnter("wrong");
    ASSERT_TRUE(form.Command2->hasFocus());
    QTest::keyClick(form.Command2, Qt::Key_Return);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Invalid User Id or Password!");
    EXPECT_EQ(form.outcome(), login::Outcome::None);
    // Typed keys are added to what the box holds, so it is emptied before the second attempt.
    form.Text2->clear();
    form.Text2->setFocus();
    typeAndEnter("start1");
    // The keypad's Enter has a key code of its own, Key_Enter instead of Key_Return, and must
    // press the button as well.
    QTest::keyClick(form.Command2, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form.outcome(), login::Outcome::UserLogin);
    // Enter on a button without the focus presses nothing.
    login other(con, QString());
    QTest::keyClick(other.Command1, Qt::Key_Return);
    EXPECT_EQ(other.outcome(), login::Outcome::None);
}
