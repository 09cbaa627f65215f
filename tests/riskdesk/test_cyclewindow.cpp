#include "riskdesk/ui/mainwindow.h"
#include "tests/riskdesk/deskfixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

// The refresh cycle as the main window runs it.
class CycleWindowTest : public DeskTest {};
INSTANTIATE_DB_TEST(CycleWindowTest);

// An error in the first step ends the cycle with its box, and the timer runs
// again although the user had paused it.
TEST_P(CycleWindowTest, AnErrorAtTheFirstStepRestartsAPausedTimer)
{
    BoxRecorder boxes;
    Main w;
    ASSERT_TRUE(w.Form_Load(settings()));
    w.applyLogin(login::Outcome::UserLogin);
    // A trade file to read, and no trade table to store its trades in.
    w.desk().settings.McxEnabled = "Y";
    w.desk().settings.McxTradeFile = tempPath("mcx.csv");
    tradegen::McxDay day;
    day.tradeDate = QDate::currentDate();
    tradegen::writeMcxLines(tempPath("mcx.csv"), day, 0, 1);
    con.exec("ALTER TABLE COTRNMAST RENAME TO COTRNMAST_AWAY");
    w.Command4->click();
    ASSERT_FALSE(w.DataTimer->isActive());
    w.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error at Line No : 1");
    EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(w.DataTimer->isActive());
    EXPECT_EQ(w.Command4->text(), "Resume");
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM NETPOS").toInt(), 0);
}

TEST_P(CycleWindowTest, SaveSameDayMarginButton)
{
    BoxRecorder boxes;
    Main w;
    ASSERT_TRUE(w.Form_Load(settings()));
    con.exec("INSERT INTO SYMBOLMARGIN (CLIENTCD, SYMBOL, EXCHANGE, SPAN, MTMVALUE) VALUES ('A', 'GOLD', 'MCX', 10, 2)");
    w.Command3->click();
    EXPECT_EQ(con.scalar("SELECT SPAN FROM SYMBOLMARGIN_PREV WHERE CLIENTCD = 'A'").toDouble(), 10);
    EXPECT_TRUE(boxes.boxes.empty()); // no sign of success
    con.exec("ALTER TABLE SYMBOLMARGIN RENAME TO SYMBOLMARGIN_AWAY");
    w.Command3->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
}

// Prices still missing after the gap fill: the closing-rate entry form the
// prices register for the cycle opens, and the cycle goes on when it closes;
// without one, the missing prices are listed in a box.
TEST_P(CycleWindowTest, MissingPricesOpenTheClosingRateEntry)
{
    BoxRecorder boxes;
    Main w;
    ASSERT_TRUE(w.Form_Load(settings()));
    tradegen::McxDay day;
    day.tradeDate = QDate::currentDate();
    day.clients = 5;
    day.contracts = 2;
    tradegen::insertMcxContracts(con, day);
    tradegen::insertClients(con, day);
    w.desk().settings.McxEnabled = "Y";
    w.desk().settings.McxPriceMode = "I";
    w.desk().settings.McxMemberId = day.memberId;
    w.desk().settings.McxTradeFile = tempPath("mcx.csv");
    tradegen::writeMcxLines(tempPath("mcx.csv"), day, 0, 10);

    w.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Information");
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("No closing price of"));

    int shown = 0;
    w.setClosingRateEntry([&shown](DeskContext&, QWidget* parent) {
        ++shown;
        auto* form = new QDialog(parent);
        QTimer::singleShot(0, form, &QDialog::accept);
        return form;
    });
    w.Command1->click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(boxes.boxes.size(), 1u); // no box this time
    EXPECT_GT(con.scalar("SELECT COUNT(*) FROM NETPOS").toInt(), 0);
}
