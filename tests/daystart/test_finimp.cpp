/*
 * Drives the finImp screen as a user would, typing a date and a path, choosing a layout and
 * pressing the button or F9, then checks the message boxes, the labels and the ledger behind it.
 * BoxRecorder collects the boxes, so it has to exist before the action that raises them. Tests
 * that depend on focus or keys first bring the window to the front with showActive.
 */
#include "daystart/ui/daystartscreens.h"
#include "daystart/ui/finimp.h"
#include "foundation/con3.h"
#include "tests/daystart/depositfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class FinImpTest : public DepositTest {
protected:
    // Focus changes and shortcuts work only in an active window, and activation is asynchronous,
    // hence the wait.
    void showActive(QWidget& screen)
    {
        screen.show();
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    }
    const QString today = QDate::currentDate().toString("dd-MM-yyyy");
};
INSTANTIATE_DB_TEST(FinImpTest);

TEST_P(FinImpTest, OpensOnTodayWithDovrelChosen)
{
    finImp screen(con);
    EXPECT_EQ(screen.windowTitle(), "Financial Balance Opening File Import");
    EXPECT_EQ(screen.Text1->text(), today);
    EXPECT_EQ(screen.Text2->text(), "");
    EXPECT_TRUE(screen.Option2->isChecked());
    EXPECT_EQ(screen.Option2->text(), "Dovrel");
    EXPECT_EQ(screen.Option1->text(), "Marvik");
    EXPECT_EQ(screen.Option3->text(), "Nse CASH");
    EXPECT_EQ(screen.Command1->text(), "Proceed(F9)");
    EXPECT_EQ(screen.Command2->text(), "Exit(Esc)");
    EXPECT_EQ(screen.m_proceed->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(screen.status->text(), "");
    EXPECT_EQ(screen.impno->text(), "");
}

TEST_P(FinImpTest, MissingInputIsRefusedAndTheLedgerKept)
{
    addLedgerRow("OLD", "MCX", 10, 0);
    const QString file = writeFile("dep.txt", "MCX,C1,5\n");
    // Each case has a single wrong input, so the message can come from that check alone. Text of
    // blanks counts as missing.
    const struct {
        QString date, path, message;
    } cases[] = {
        {"  ", file, "Please Specify Date"},
        {today, "  ", "File Name Can't Blank"},
        {today, tempPath("none.txt"), "File Doesn't Exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        finImp screen(con);
        screen.Text1->setText(c.date);
        screen.Text2->setText(c.path);
        BoxRecorder boxes;
        screen.Command1->click();
        // Fatal, because boxes[0] is read next and must exist.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].title, "Validate");
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(ledger().size(), 1u);
    }
}

TEST_P(FinImpTest, F9ImportsTheChosenLayoutOnTheTypedDate)
{
    addLedgerRow("OLD", "MCX", 10, 0);
    finImp screen(con);
    showActive(screen);
    screen.Text2->setText(writeFile("dep.txt", "C1|x|y|100\nC2|x|y|-7\nC1|x|y|250\n"));
    screen.Option1->setChecked(true);
    screen.Text1->setFocus();
    // Six digits are read as day, month and two-digit year. The cursor is still in the box when F9
    // arrives, so the date has to be completed to 04-03-2024 by the import itself, not by leaving
    // the box.
    screen.Text1->setText("040324");
    BoxRecorder boxes;
    QTest::keyClick(screen.Text1, Qt::Key_F9);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Message");
    EXPECT_EQ(boxes.boxes[0].text, "File Successfully Updated");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(screen.Text1->text(), "04-03-2024");
    // The number of writes: 100, -7 and 250. The ledger ends with two rows because C1's second
    // line replaces its first.
    EXPECT_EQ(screen.impno->text(), "3");
    EXPECT_TRUE(screen.status->text().startsWith("Importing For Client ")) << screen.status->text().toStdString();
    const QDate day(2024, 3, 4);
    EXPECT_EQ(ledger(), (std::vector<LedgerRow>{{"C1", "MCX", 250, 0, day}, {"C2", "MCX", 0, 7, day}}));
}

TEST_P(FinImpTest, AFailedRunShowsTheErrorAndKeepsTheLedger)
{
    // Filed under NSE, the rows an NSE cash import replaces, so its survival shows that the delete
    // was undone or never made.
    addLedgerRow("OLD", "NSE", 10, 0);
    finImp screen(con);
    screen.Option3->setChecked(true);
    screen.Text2->setText(writeFile("dep.txt", "N1,5\n\nN2,6\n"));
    BoxRecorder boxes;
    screen.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes.boxes[0].text.contains("Line 2")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(ledger(), (std::vector<LedgerRow>{{"OLD", "NSE", 10, 0}}));
    EXPECT_EQ(screen.impno->text(), "");
    // An override cursor belongs to the whole application, so one left behind by the failed run
    // would stay on after the screen is gone.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(FinImpTest, LeavingTheDateBoxChecksTheDate)
{
    finImp screen(con);
    showActive(screen);
    screen.Text1->setFocus();
    screen.Text1->setText("31-13-2024");
    // Created before the focus moves, since the check runs during the move. Month 13 makes the
    // date invalid, and the focus must then return to the date box.
    BoxRecorder boxes;
    screen.Text2->setFocus();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Invalid Date");
    EXPECT_TRUE(screen.Text1->hasFocus());
}

TEST_P(FinImpTest, EscClosesTheScreen)
{
    finImp screen(con);
    showActive(screen);
    QTest::keyClick(screen.Text2, Qt::Key_Escape);
    EXPECT_FALSE(screen.isVisible());
}

TEST_P(FinImpTest, TheFinancialImportItemShowsItModeless)
{
    TestDeskContext desk(con);
    registerDayStartScreens(desk);
    const auto screen = desk.makeAt("finImp", DeskMenu::Process, "m_finimp", false);
    // The cast gives null if the registration built some other screen under this name.
    EXPECT_NE(qobject_cast<finImp*>(screen.get()), nullptr);
    EXPECT_EQ(screen->parentWidget(), desk.window());
}
