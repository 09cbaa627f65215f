/*
 * Tests the expiry alert: a list of dates in EXPALERT, and a form that comes up during a refresh
 * when a stored trade expires on one of them. The same form edits the list, checking dates both
 * when a cell is left and on saving, and a save replaces the whole list. The last test has two
 * connections save at the same time. dateText and tradeText count rows from 1, while the table
 * widget's own calls count from 0.
 */
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/gridmodel.h"
#include "riskdesk/expiryalert.h"
#include "riskdesk/ui/expalert.h"
#include "riskdesk/ui/registerriskdesk.h"
#include "tests/riskdesk/displayfixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

class ExpiryAlertTest : public DisplayTest {
protected:
    // The tests vary number, client, expiry and status; the rest is fixed, so the expected rows
    // differ only in the first two and the date.
    void addTrade(int tradeNo, const QString& client, const QDate& expiry, const QString& status = "11")
    {
        insertRow("COTRNMAST", {{"TRADENO", tradeNo}, {"CLIENTCODE", client}, {"SYMBOL", "GOLD"},
                                {"EXPIRYDATE", expiry}, {"TRN_QTY", 10}, {"TRADEPRICE", 61000.5},
                                {"USERID", "U7"}, {"EXCHANGE", "MCX"}, {"TRADESTATUS", status}});
    }
    void addAlert(const QDate& d) { insertRow("EXPALERT", {{"EXPIRYDATE", d}}); }
    QStringList savedDates() { return ReadAlertDates(con); }
};
INSTANTIATE_DB_TEST(ExpiryAlertTest);

// The first refresh finds trades but no listed dates and must not open the form. Later trades 1
// and 2 match a listed date, while trade 3 expires on a date that is not listed.
TEST_P(ExpiryAlertTest, RefreshShowsTheAlertWhileAStoredTradeExpiresOnAListedDate)
{
    addTrade(1, "C1", QDate(2023, 12, 29), "13"); // an old opening position
    addTrade(2, "C2", QDate(2024, 2, 29));
    addTrade(3, "C3", QDate(2024, 3, 28));
    auto w = startMain();
    EXPECT_FALSE(whileModal<ExpAlert>([&] { w->refreshDisplay(); }, [](ExpAlert&) {}));

    addAlert(QDate(2023, 12, 29));
    addAlert(QDate(2024, 2, 29));
    addAlert(QDate(2024, 2, 29)); // listed twice: each trade still once
    bool checked = false;
    EXPECT_TRUE(whileModal<ExpAlert>([&] { w->refreshDisplay(); },
                                     [&](ExpAlert& alert) {
                                         EXPECT_EQ(alert.windowTitle(), "Expiry Alert");
                                         // A plain join with the date list would give three rows,
                                         // because 29 February is listed twice.
                                         EXPECT_EQ(alert.tradeModel()->entryCount(), 2);
                                         EXPECT_EQ(alert.tradeModel()->rowCount(), 10);
                                         QStringList trades;
                                         for (int r = 1; r <= 2; ++r) {
                                             QStringList cells;
                                             for (int c = 1; c <= 7; ++c)
                                                 cells << alert.tradeText(c, r);
                                             trades << cells.join('|');
                                         }
                                         trades.sort();
                                         EXPECT_EQ(trades, (QStringList{"1|C1|GOLD|29-12-2023|10|61000.5|U7",
                                                                        "2|C2|GOLD|29-02-2024|10|61000.5|U7"}));
                                         checked = true;
                                     }));
    EXPECT_TRUE(checked);
    // The display went on after the alert closed.
    EXPECT_EQ(w->Label15->text(), "");
}

// Works on the form without the main window. One bad date must stop the whole save before the
// stored list is touched; once it is cleared, the same grid is saved.
TEST_P(ExpiryAlertTest, SaveReplacesTheListAfterCheckingEveryDate)
{
    addAlert(QDate(2024, 1, 31));
    BoxRecorder rec;
    ExpAlert form(con);
    form.Form_Load();
    EXPECT_EQ(form.dateText(1), "31-01-2024");
    EXPECT_EQ(form.Grid1->rowCount(), 10);
    EXPECT_EQ(form.tradeModel()->rowCount(), 10); // no trades until Show

    // Six digits are read as day, month and two-digit year: 311224 becomes 31-12-2024. Setting
    // items does not move the current cell, so it is the save that has to check these dates.
    form.Grid1->setItem(0, 0, new QTableWidgetItem("311224"));
    form.Grid1->setItem(2, 0, new QTableWidgetItem("05-03-2024"));
    form.Grid1->setItem(3, 0, new QTableWidgetItem("05-03-2024"));
    form.Grid1->setItem(5, 0, new QTableWidgetItem("31-02-2024")); // no such day
    form.Command1->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Validate");
    EXPECT_EQ(rec.boxes[0].text, "Invalid Date");
    EXPECT_EQ(savedDates(), QStringList{"31-01-2024"}); // nothing lost
    // Runs the event loop for a moment, so that a cursor move queued by the form has happened
    // before the row is checked.
    QTest::qWait(20);
    EXPECT_EQ(form.Grid1->currentRow(), 5);

    form.Grid1->item(5, 0)->setText("");
    form.Command1->click();
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[1].title, "Message");
    EXPECT_EQ(rec.boxes[1].text, "Expiry Saved Successfully");
    // A successful save also writes the normalised date back into the grid.
    EXPECT_EQ(form.dateText(1), "31-12-2024");
    QStringList saved = savedDates();
    saved.sort();
    // The old 31-01-2024 is gone, blank rows are skipped, and the date entered twice is stored
    // twice.
    EXPECT_EQ(saved, (QStringList{"05-03-2024", "05-03-2024", "31-12-2024"}));

    // An empty grid empties the list, and the refresh raises no alert.
    addTrade(1, "C1", QDate(2024, 12, 31));
    // 31-12-2024 was on the list until now, so the trade just added would raise the alert if this
    // save did not remove it.
    form.Grid1->clearContents();
    form.Command1->click();
    EXPECT_EQ(rec.boxes.back().text, "Expiry Saved Successfully");
    EXPECT_TRUE(savedDates().isEmpty());
    EXPECT_FALSE(ExpiryAlertRaised(con));
}

// Moving the current cell is what triggers the check. A valid date is rewritten without a message;
// an invalid one is cleared and the cursor goes back to its cell.
TEST_P(ExpiryAlertTest, LeavingADateCellNormalisesOrRefusesIt)
{
    BoxRecorder rec;
    ExpAlert form(con);
    form.Form_Load();
    form.Grid1->setCurrentCell(0, 0);
    form.Grid1->setItem(0, 0, new QTableWidgetItem("311224"));
    form.Grid1->setCurrentCell(1, 0);
    EXPECT_EQ(form.dateText(1), "31-12-2024");
    EXPECT_TRUE(rec.boxes.empty());

    form.Grid1->setItem(1, 0, new QTableWidgetItem("31-02-2024"));
    form.Grid1->setCurrentCell(2, 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Validate");
    EXPECT_EQ(rec.boxes[0].text, "Invalid Date");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(form.dateText(2), "");
    // The return to the refused cell takes place after the move that left it, so the event loop
    // must run before row and editing state are checked.
    QTest::qWait(20);
    EXPECT_EQ(form.Grid1->currentRow(), 1);
    EXPECT_TRUE(form.Grid1->isEditing());
}

// The date grid has at least ten rows and keeps a blank one at the end, so twelve dates need 13.
// The menu item does not exist until the screens are registered.
TEST_P(ExpiryAlertTest, TwelveDatesFillThirteenRowsAndTheReportsMenuOpensTheForm)
{
    for (int d = 1; d <= 12; ++d)
        addAlert(QDate(2024, d, 1));
    auto w = startMain();
    EXPECT_EQ(w->findChild<QAction*>("m_expalert"), nullptr);
    registerRiskDeskScreens(*w);
    QAction* item = w->findChild<QAction*>("m_expalert");
    // An ASSERT, because the lines below use the pointer.
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    EXPECT_TRUE(whileModal<ExpAlert>([&] { item->trigger(); },
                                     [](ExpAlert& form) {
                                         EXPECT_EQ(form.Grid1->rowCount(), 13);
                                         EXPECT_EQ(form.dateText(12), "01-12-2024");
                                         EXPECT_EQ(form.dateText(13), "");
                                         EXPECT_EQ(form.tradeModel()->entryCount(), 0);
                                     }));
}

// The save must wait for the other desk's transaction and then delete what that desk has written.
// A delete that ran earlier could miss the uncommitted 1 January, and three dates would remain
// instead of two.
TEST_P(ExpiryAlertTest, TwoDesksSavingAtOnceLeaveOneList)
{
    addAlert(QDate(2023, 1, 1));
    // Another desk is halfway through its save: the old list gone, its own
    // dates written, not yet committed.
    std::atomic<bool> saving{false};
    // Written by the thread before it sets saving, and read here after join, so the two never use
    // it at the same time.
    QString otherError;
    std::thread other([&] {
        try {
            Con3 desk;
            desk.open(settings());
            Transaction t(desk);
            desk.lockExclusive(QStringLiteral("EXPALERT"));
            desk.exec("DELETE FROM EXPALERT");
            desk.exec(QStringLiteral("INSERT INTO EXPALERT (EXPIRYDATE) VALUES (%1)").arg(desk.dateParameter()),
                      {QDate(2024, 1, 1)});
            saving = true;
            // Holds the lock long enough for the main thread to reach its own save. Without the
            // pause the commit could come first, and the two saves would not overlap.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            t.commit();
        } catch (const DbError& e) {
            otherError = e.message();
            // Set on failure too, or the main thread would wait for the flag forever.
            saving = true;
        }
    });
    // Waits until the other desk holds the lock and has written its date, so that the save below
    // really starts second.
    while (!saving)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SaveAlertDates(con, {QDate(2024, 2, 1), QDate(2024, 2, 2)});
    other.join();
    EXPECT_EQ(otherError, QString());
    QStringList saved = savedDates();
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"01-02-2024", "02-02-2024"}));
}
