/*
 * Opens the data refresh screen as the desk would, clicks its buttons and reads the outcome back
 * from the database and from the boxes shown. SetUp stores trades of status 11 and 13, one net
 * position and an empty day table, so the partial wipe and the whole one can be told apart by what
 * is left. The screen comes from screen(), which relies on SetUp having registered the screens
 * first.
 */
#include "daystart/liverates.h"
#include "daystart/ui/data_ref.h"
#include "daystart/ui/daystartscreens.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tests/support/boxrecorder.h"
#include "tests/support/dbfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>

using daystart::LiveRateCall;
using daystart::LiveRateSignature;

class DataRefTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would run on a connection that may not be ready.
        if (HasFatalFailure())
            return;
        PrepareDatabase(con);
        for (const char* status : {"11", "13"})
            con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS) VALUES ('MCX', ?)", {status});
        con.exec("INSERT INTO NETPOS (CODE) VALUES ('C1')");
        con.createEmptyCopy("COTRNMAST", dayTable);
        registerDayStartScreens(ctx);
    }

    // The screen as the desk builds it from its menu item.
    std::unique_ptr<Data_Ref> screen(bool cycleRunning = false)
    {
        ctx.desk().WorkDate = "16-05-2024";
        ctx.cycleRunning = cycleRunning;
        std::unique_ptr<Data_Ref> s(dynamic_cast<Data_Ref*>(ctx.make("Data_Ref").release()));
        // A failed cast gives null, so the clock is set only on a real screen. It reads 17 May
        // 2024, one day past the work date, which keeps the test independent of the day it runs.
        if (s)
            s->clock = [this] { return workDate.addDays(1); };
        return s;
    }
    QStringList statuses()
    {
        QSqlQuery q = con.exec("SELECT TRADESTATUS FROM COTRNMAST ORDER BY 1");
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    qint64 netPositions() { return con.scalar("SELECT COUNT(*) FROM NETPOS").toLongLong(); }

    TestDeskContext ctx{con};
    // Refers into ctx, so it must stay declared after it: members are initialised in declaration
    // order.
    QTimer& timer = ctx.refreshTimer;
    const QDate workDate{2024, 5, 16};
    // The exchange followed by the work date as ddMMyyyy. It must agree with the date that
    // screen() gives the desk, or the wipe would look for another table.
    const QString dayTable = "MCX16052024";
};
INSTANTIATE_DB_TEST(DataRefTest);

TEST_P(DataRefTest, OpensFromDataRefreshWithTheWholeWipeAndTheOldSignatureChosen)
{
    const ScreenPlace place = ctx.placeOf("Data_Ref");
    EXPECT_EQ(place.menu, DeskMenu::Bar);
    EXPECT_EQ(place.caption, "Data Refresh");
    EXPECT_EQ(place.objectName, "m_dataref");
    EXPECT_TRUE(place.modal);
    const auto s = screen();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->windowTitle(), "Data Refresh");
    EXPECT_EQ(s->Label1->text(), "DATA REFRESH");
    EXPECT_EQ(s->Check1->text(), "Today Trades Only");
    EXPECT_FALSE(s->Check1->isChecked());
    EXPECT_EQ(s->Command1->text(), "Start");
    EXPECT_EQ(s->Command2->text(), "Exit");
    EXPECT_EQ(s->OLD->text(), "Old Procudure Rate");
    EXPECT_EQ(s->NNEW->text(), "New Procudure Rate");
    EXPECT_TRUE(s->OLD->isChecked());
    EXPECT_EQ(s->Command3->text(), "Proceed");
    EXPECT_EQ(s->Command3->parentWidget(), s->Frame1);
}

TEST_P(DataRefTest, StartAsksThenWipesWhatTheBoxChoosesAndSaysSo)
{
    {
        const auto s = screen();
        s->Check1->setChecked(true);
        // Answers the question with no: both trades and the day table must still be there
        // afterwards.
        messages::setHandler([](const messages::Box&) { return false; });
        s->Command1->click();
        messages::setHandler({});
        EXPECT_EQ(statuses(), (QStringList{"11", "13"}));
        EXPECT_TRUE(con.tableExists(dayTable));

        BoxRecorder boxes;
        s->Command1->click();
        EXPECT_EQ(boxes.texts(), (QStringList{"Confirm: Are You Sure", "Message: Data is Refreshed Successfully"}));
        EXPECT_EQ(boxes.boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(boxes.boxes[1].icon, QMessageBox::Information);
        // With the box ticked only the status 11 trade goes. The status 13 trade and the net
        // position stay, and the day table is dropped.
        EXPECT_EQ(statuses(), QStringList{"13"});
        EXPECT_EQ(netPositions(), 1);
        EXPECT_FALSE(con.tableExists(dayTable));
    }
    // The whole wipe, the refresh held from the question to the end.
    const auto s = screen();
    // A minute is far longer than the test takes, so the timer does not fire and only its active
    // state matters.
    timer.start(60000);
    bool heldWhileAsking = false;
    messages::setHandler([&](const messages::Box&) {
        // Read inside the handler because the click has not returned yet; afterwards the timer is
        // running again. The value that remains is the one from the last box.
        heldWhileAsking = !timer.isActive();
        return true;
    });
    s->Command1->click();
    messages::setHandler({});
    EXPECT_TRUE(heldWhileAsking);
    EXPECT_TRUE(timer.isActive());
    // The first part left one trade of status 13 and one net position, so these two checks show
    // that the whole wipe takes them as well.
    EXPECT_EQ(statuses(), QStringList{});
    EXPECT_EQ(netPositions(), 0);
}

TEST_P(DataRefTest, AFailureIsShownAndNotCalledASuccess)
{
    // Removing a table the wipe needs makes it fail after the question has been answered.
    con.dropTable("FOMARGIN");
    const auto s = screen();
    BoxRecorder boxes;
    s->Command1->click();
    // Must stop the test on a wrong count, since the next line reads the second box.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title, "Error");
    EXPECT_EQ(statuses(), (QStringList{"11", "13"}));
    EXPECT_TRUE(con.tableExists(dayTable));
}

TEST_P(DataRefTest, WritesWaitForARefreshUnderWay)
{
    timer.start(60000);
    // With a cycle running, both buttons answer with a notice instead of a question, and the timer
    // is left running.
    const auto s = screen(true);
    BoxRecorder boxes;
    s->Command1->click();
    s->Command3->click();
    EXPECT_EQ(boxes.texts(),
              (QStringList{"Information: A refresh is under way: start the data refresh again when it has finished.",
                           "Information: A refresh is under way: proceed again when it has finished."}));
    EXPECT_EQ(statuses(), (QStringList{"11", "13"}));
    EXPECT_EQ(LiveRateCall::signatureInPlace(con), std::nullopt);
    EXPECT_TRUE(timer.isActive());
}

TEST_P(DataRefTest, ProceedPutsTheChosenSignatureInPlace)
{
    const auto s = screen();
    BoxRecorder boxes;
    // New goes first because Old is chosen when the screen opens; going back to Old then shows
    // that a second Proceed replaces the signature already in place.
    s->NNEW->setChecked(true);
    s->Command3->click();
    EXPECT_EQ(LiveRateCall::signatureInPlace(con), LiveRateSignature::New);
    s->OLD->setChecked(true);
    s->Command3->click();
    EXPECT_EQ(LiveRateCall::signatureInPlace(con), LiveRateSignature::Old);
    EXPECT_EQ(boxes.texts(), (QStringList{"Message: Process Done", "Message: Process Done"}));
    EXPECT_TRUE(con.tableExists("SECUMCX"));
    EXPECT_TRUE(con.tableExists("SECUNCDX"));
}
