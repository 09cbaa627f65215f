#include "riskdesk/ui/mainwindow.h"
#include "tests/riskdesk/cyclewait.h"
#include "tests/riskdesk/deskfixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The refresh cycle as the main window runs it.
class CycleWindowTest : public DeskTest {
protected:
    // A day of `trades` MCX trades in a trade file the window reads, over
    // contracts and clients stored beforehand; no prices.
    void tradeFileDay(Main& w, int clients, int contracts, int trades)
    {
        tradegen::McxDay day;
        day.tradeDate = QDate::currentDate();
        day.clients = clients;
        day.contracts = contracts;
        tradegen::insertMcxContracts(con, day);
        tradegen::insertClients(con, day);
        w.desk().settings.McxEnabled = "Y";
        w.desk().settings.McxPriceMode = "I";
        w.desk().settings.McxMemberId = day.memberId;
        w.desk().settings.McxTradeFile = tempPath("mcx.csv");
        tradegen::writeMcxLines(tempPath("mcx.csv"), day, 0, trades);
    }
};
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
    ASSERT_TRUE(finishCycle(w));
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
    tradeFileDay(w, 5, 2, 10);

    w.Command1->click();
    ASSERT_TRUE(finishCycle(w));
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
    ASSERT_TRUE(finishCycle(w));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(boxes.boxes.size(), 1u); // no box this time
    EXPECT_GT(con.scalar("SELECT COUNT(*) FROM NETPOS").toInt(), 0);
}

// "&Exit" while a cycle runs: the program ends once the cycle's step is over,
// with no box after it, and the tables of the last complete cycle stay whole.
TEST_P(CycleWindowTest, ExitDuringACycleEndsAfterTheStep)
{
    BoxRecorder boxes;
    Main w;
    ASSERT_TRUE(w.Form_Load(settings()));
    tradeFileDay(w, 20, 3, 100);
    ASSERT_TRUE(refreshNow(w));
    const qint64 positions = con.scalar("SELECT COUNT(*) FROM NETPOS").toLongLong();
    ASSERT_GT(positions, 0) << boxes.texts().join(" / ").toStdString();
    boxes.boxes.clear();

    QSignalSpy ended(&w, &Main::programEnded);
    // Another desk holds the write the cycle's step needs.
    con.begin();
    con.lockExclusive(QStringLiteral("PARTYMST new clients"));
    w.Command1->click();
    QTest::qWait(300);
    ASSERT_TRUE(w.refreshCycleRunning());
    w.findChild<QAction*>("m_exit")->trigger();
    EXPECT_EQ(ended.count(), 0); // not before the step is over
    EXPECT_FALSE(w.isVisible());
    con.rollback();
    EXPECT_TRUE(ended.wait(60000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(w.connection().isOpen());
    EXPECT_FALSE(w.refreshCycleRunning());
    QTest::qWait(100);
    EXPECT_EQ(boxes.texts().join(" / ").toStdString(), "");
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM NETPOS").toLongLong(), positions);
}
