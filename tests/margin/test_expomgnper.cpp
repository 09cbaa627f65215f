#include "foundation/ui/capsedit.h"
#include "margin/exposurepercenttable.h"
#include "margin/ui/expomgnper.h"
#include "margin/ui/marginscreens.h"
#include "tests/margin/marginfixture.h"
#include "tests/support/boxrecorder.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Grid = ExpoMgnPer::Column;

} // namespace

// COMTMPER with an entry-screen row of GOLD, two per-expiry MCX rows of SILVER
// and a row whose name holds an underscore.
class ExpoMgnPerTest : public MarginDbTest {
protected:
    void SetUp() override
    {
        MarginDbTest::SetUp();
        if (HasFatalFailure())
            return;
        con.exec("INSERT INTO COMTMPER (INSTRUMENT, LOTSIZE, MTMVALPER) VALUES ('GOLD', 100, 5)");
        addPercent("SILVER", 4, "MCX", mt::feb());
        addPercent("SILVER", 6, "MCX", mt::mar());
        con.exec("INSERT INTO COMTMPER (INSTRUMENT, LOTSIZE, MTMVALPER) VALUES ('S_X', 1, 1)");
    }

    // The table as "INSTRUMENT|LOTSIZE|MTMVALPER|EXPIRYDATE" by row id.
    QStringList table()
    {
        QSqlQuery q = con.exec("SELECT INSTRUMENT, LOTSIZE, MTMVALPER, EXPIRYDATE FROM COMTMPER ORDER BY ROW_ID");
        QStringList out;
        while (q.next())
            out << QStringList{q.value(0).toString(), QString::number(q.value(1).toDouble()),
                               QString::number(q.value(2).toDouble()),
                               Con3::toDate(q.value(3)).toString(Qt::ISODate)}
                       .join('|');
        return out;
    }

    static QString cell(ExpoMgnPer& s, int row, int column)
    {
        const QTableWidgetItem* item = s.Grid1->item(row, column);
        return item ? item->text() : QString();
    }
    static void type(ExpoMgnPer& s, int row, int column, const QString& text)
    {
        s.Grid1->item(row, column)->setText(text);
    }
};

TEST_P(ExpoMgnPerTest, ListsRowsByPrefix)
{
    ExpoMgnPer screen(con);
    EXPECT_EQ(screen.windowTitle(), "Exposure Margin Percentage  Entry/Edit");
    EXPECT_EQ(screen.Grid1->rowCount(), 4);
    EXPECT_TRUE(screen.Grid1->isColumnHidden(Grid::RowId));
    EXPECT_EQ(cell(screen, 0, Grid::Instrument), "GOLD");
    EXPECT_EQ(cell(screen, 0, Grid::Lotsize), "100");
    EXPECT_EQ(cell(screen, 0, Grid::MtmPercent), "5");
    struct Case {
        QString filter;
        int rows;
    } cases[] = {{"S", 3}, {"SI", 2}, {"S_", 1}, {"S%", 0}, {"G", 1}, {"X", 0}, {"", 4}};
    for (const Case& c : cases) {
        screen.Text1->setText(c.filter);
        EXPECT_EQ(screen.Grid1->rowCount(), c.rows) << c.filter.toStdString();
    }
}

// Each line is saved to the row it came from: a renamed line renames its own
// row, and per-expiry rows of one instrument keep their own values.
TEST_P(ExpoMgnPerTest, SaveWritesEachLineToItsOwnRow)
{
    BoxRecorder boxes;
    ExpoMgnPer screen(con);
    type(screen, 0, Grid::Instrument, "SILVER");
    type(screen, 0, Grid::Lotsize, "12 5");
    type(screen, 2, Grid::MtmPercent, "7.5%");
    screen.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Message");
    EXPECT_EQ(boxes.boxes[0].text, "Exposure Margin % Successfully Saved");
    EXPECT_EQ(table(), (QStringList{"SILVER|125|5|", "SILVER|0|4|2024-02-20", "SILVER|0|7.5|2024-03-20", "S_X|1|1|"}));
}

// Added lines are inserted once; removed rows go at the next save, also when a
// filter brought them back; a line without an instrument is not saved.
TEST_P(ExpoMgnPerTest, AddAndDeleteRows)
{
    BoxRecorder boxes;
    ExpoMgnPer screen(con);
    screen.Command3->click();
    EXPECT_EQ(screen.Grid1->currentRow(), 4);
    EXPECT_EQ(screen.Grid1->currentColumn(), static_cast<int>(Grid::Instrument));
    type(screen, 4, Grid::Instrument, "zinc");
    type(screen, 4, Grid::Lotsize, "5");
    type(screen, 4, Grid::MtmPercent, "abc");
    screen.Command3->click(); // left without an instrument
    screen.Command3->click();
    type(screen, 6, Grid::Instrument, "LEAD");
    screen.Grid1->setCurrentCell(6, Grid::Instrument);
    screen.Command4->click(); // never saved: nothing to delete
    screen.Grid1->setCurrentCell(0, Grid::Instrument);
    screen.Command4->click(); // GOLD
    EXPECT_EQ(screen.Combo1->count(), 1);

    screen.Command1->click();
    screen.Command1->click(); // zinc is added no second time
    EXPECT_EQ(table(), (QStringList{"SILVER|0|4|2024-02-20", "SILVER|0|6|2024-03-20", "S_X|1|1|", "zinc|5|0|"}));
    EXPECT_EQ(screen.Combo1->count(), 0);

    screen.Grid1->setCurrentCell(2, Grid::Instrument);
    screen.Command4->click(); // S_X
    screen.Text1->setText("S_"); // back in the grid, still removed at the save
    EXPECT_EQ(screen.Grid1->rowCount(), 1);
    screen.Command1->click();
    EXPECT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(table(), (QStringList{"SILVER|0|4|2024-02-20", "SILVER|0|6|2024-03-20", "zinc|5|0|"}));
}

// Typed numbers are stored as the columns (NUMERIC(14,4)) keep them, on both
// engines alike, so that the exposure margin is the same on either; a value
// too large for its column is refused, naming it.
TEST_P(ExpoMgnPerTest, TypedNumbersAreStoredToTheColumnsScale)
{
    BoxRecorder boxes;
    ExpoMgnPer screen(con);
    type(screen, 0, Grid::Lotsize, "12.34565");
    type(screen, 0, Grid::MtmPercent, "1.082478");
    screen.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Message");
    EXPECT_EQ(table()[0], "GOLD|12.3457|1.0825|");

    const QStringList before = table();
    type(screen, 3, Grid::MtmPercent, "123456789012");
    screen.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].title, "Error");
    EXPECT_TRUE(boxes.boxes[1].text.contains("COMTMPER.MTMVALPER")) << boxes.boxes[1].text.toStdString();
    EXPECT_EQ(table(), before);
}

// A refused statement saves nothing, shows the error and keeps the removals.
TEST_P(ExpoMgnPerTest, RefusedSaveChangesNothing)
{
    BoxRecorder boxes;
    ExpoMgnPer screen(con);
    const QStringList before = table();
    type(screen, 1, Grid::MtmPercent, "9");
    screen.Grid1->setCurrentCell(0, Grid::Instrument);
    screen.Command4->click();
    failOn("DELETE", "COMTMPER");
    screen.Command1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Error");
    EXPECT_EQ(table(), before);
    EXPECT_EQ(screen.Combo1->count(), 1);
}

// The screen binds no keys: Esc leaves it open, Enter presses no button.
TEST_P(ExpoMgnPerTest, EscAndEnterDoNothing)
{
    ExpoMgnPer screen(con);
    screen.show();
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_TRUE(screen.isVisible());
    QTest::keyClick(screen.Grid1, Qt::Key_Return);
    QTest::keyClick(&screen, Qt::Key_F9);
    EXPECT_TRUE(screen.isVisible());
    screen.Command2->click();
    EXPECT_FALSE(screen.isVisible());
}

// A refresh waits while the save writes and its box is up, then goes on.
TEST_P(ExpoMgnPerTest, RefreshWaitsForTheSave)
{
    QTimer refresh;
    refresh.start(60000);
    bool runningDuringBox = true;
    const auto previous = messages::setHandler([&](const messages::Box&) {
        runningDuringBox = refresh.isActive();
        return true;
    });
    ExpoMgnPer screen(con, &refresh);
    screen.Command1->click();
    messages::setHandler(previous);
    EXPECT_FALSE(runningDuringBox);
    EXPECT_TRUE(refresh.isActive());
}

// The cycle lets the window handle events, so Save can be pressed while it
// runs: the save then waits for it, and says so.
TEST_P(ExpoMgnPerTest, SaveWaitsWhileARefreshCycleRuns)
{
    bool cycleRunning = true;
    ExpoMgnPer screen(con, DeskRefresh(nullptr, [&] { return cycleRunning; }));
    const QStringList before = table();
    type(screen, 0, Grid::Instrument, "SILVER");
    BoxRecorder boxes;
    screen.Command1->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Information: A refresh is under way: save the percentages again when "
                                          "it has finished."}));
    EXPECT_EQ(table(), before);

    cycleRunning = false;
    boxes.boxes.clear();
    screen.Command1->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Message: Exposure Margin % Successfully Saved"}));
    EXPECT_EQ(table().value(0), "SILVER|100|5|");
}

INSTANTIATE_DB_TEST(ExpoMgnPerTest);

TEST(CellNumber, LeadingNumberWithBlanksIgnored)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12 5", 125}, {"7.5%", 7.5}, {" 3", 3}, {"abc", 0}, {"", 0}, {"-2.5x", -2.5}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(margin::cellNumber(c.text), c.value) << c.text;
}

TEST_P(ExpoMgnPerTest, RegistersUnderMaster)
{
    TestDeskContext desk(con);
    registerMarginScreens(desk);
    const auto screen = desk.makeAt("ExpoMgnPer", DeskMenu::Master, "m_Expomgn");
    EXPECT_NE(qobject_cast<ExpoMgnPer*>(screen.get()), nullptr);
}
