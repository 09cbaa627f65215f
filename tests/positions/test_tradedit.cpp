/*
 * Exercises the trade entry screen at three levels: by calling its click handlers, by moving the
 * grid's cursor in code, and by sending real keystrokes to the focused editor. The fixture makes
 * the screen through the desk's menu registration, so the refresh guard is the one the desk
 * supplies, and replaces the lookup dialogs with a function that returns the picks a test has set.
 * Quantities are keyed and shown in lots but stored in units, so the 250 units of an MCX trade
 * with lot 100 appear as 2.5. Boxes records the messages and must be in place before the action
 * that raises them.
 */
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/ui/capsedit.h"
#include "foundation/ui/messages.h"
#include "positions/ui/entrygrid.h"
#include "positions/ui/positionsscreens.h"
#include "positions/ui/tradedit.h"
#include "tests/positions/positionsfixture.h"
#include "tests/support/testdeskcontext.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using masters::ui::Lookup;
using masters::ui::LookupVariables;

namespace {

// Records every box and answers questions as told.
struct Boxes {
    std::vector<messages::Box> boxes;
    bool answer = true;
    // Runs while a question is open and before it is answered, so a test can look at the state of
    // things at that moment.
    std::function<void()> onQuestion;
    Boxes()
    {
        // The handler captures this object, so it must not outlive it; the one it displaces is
        // kept to be put back.
        m_previous = messages::setHandler([this](const messages::Box& b) {
            boxes.push_back(b);
            if (b.icon == QMessageBox::Question && onQuestion)
                onQuestion();
            // The same answer goes back for every box, whether or not it asked something.
            return answer;
        });
    }
    ~Boxes() { messages::setHandler(m_previous); }
    QStringList texts() const
    {
        QStringList out;
        for (const messages::Box& b : boxes)
            out << b.title + ": " + b.text;
        return out;
    }

private:
    std::function<bool(const messages::Box&)> m_previous;
};

const QString kGold = "FUTCOMGOLD05FEB2024";
const QString kCopper = "FUTCOMCOPPER29FEB2024";

} // namespace

// The screen on MCX, 5 January 2024: GOLD (lot 100, multiplier 10) and
// COPPER (lot 1000, multiplier 2); clients A1 and A2.
class TradeScreenTest : public PositionsTest {
protected:
    void SetUp() override
    {
        PositionsTest::SetUp();
        // A fatal failure in the base SetUp does not leave this function by itself.
        if (HasFatalFailure())
            return;
        addContract("MCX", kGold, 100, 10);
        addContract("MCX", kCopper, 1000, 2);
        // Only these two codes are known clients; tests use ZZ for one the master does not have.
        for (const char* code : {"A1", "A2"})
            con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES (?, ?)",
                     {QString(code), QStringLiteral("Name of ") + code});
        freshScreen();
    }

    // The screen as the desk's menu item makes it.
    void freshScreen()
    {
        // The screen goes first, before the context that made it is replaced.
        screen.reset();
        context = std::make_unique<TestDeskContext>(con);
        registerPositionsScreens(*context);
        auto dialog = context->makeAt("tradedit", DeskMenu::Process, "trded");
        // Ownership passes from the dialog to the fixture. The cast is unchecked and relies on
        // this menu entry making a tradedit.
        screen.reset(static_cast<tradedit*>(dialog.release()));
        // Matches the date addTrade stores under; a new screen starts on today's date and would
        // list none of those trades.
        screen->Text12->setText("05-01-2024");
        // Answers in place of the lookup dialogs and notes each request as form, exchange and
        // date, for instance "conthelp MCX 05-01-2024". With contractPick empty the contract is
        // left as it came, which stands for closing the lookup without a pick.
        screen->setLookupRunner([this](Lookup::Form form, LookupVariables& vars) {
            lookups << (Lookup::formName(form) + " " + vars.v_exch + " " + vars.v_expdate);
            if (form == Lookup::Form::conthelp && !contractPick.isEmpty())
                vars.v_cont = contractPick;
            if (form == Lookup::Form::clienthelp)
                vars.v_client = clientPick;
            return true;
        });
    }

    void addTrade(const QString& client, double qty, const QString& time = "10:00:00")
    {
        // The quantity is in units. The client id is NULL and BUYSELLIND is left out, and tests
        // below depend on both.
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADE_DATE, CLIENTCODE, SECURITYNAME, SYMBOL, TRADE_TIME, "
                 "TRN_QTY, TRADEPRICE, TRADESTATUS, MULTIPLIER, USERID, ORGCLIENTID) "
                 "VALUES ('MCX', ?, ?, ?, 'GOLD', ?, ?, 60000, '11', 10, 'U7', NULL)",
                 {fileDate(), client, kGold, time, qty});
    }

    EntryGrid* grid() const { return screen->Grid1; }
    int lastRow() const { return grid()->rowCount() - 1; }
    QString cell(int row, int column) const { return grid()->text(row, column); }

    // Types into a cell and leaves it for the cell on its right, as a
    // programmatic move does; returns whether the cursor stayed.
    bool typeAndLeave(int row, int column, const QString& text)
    {
        // The text is set while the cell is current, so that moving off it is what sets off the
        // screen's checks.
        grid()->setCurrentCell(row, column);
        grid()->setText(row, column, text);
        grid()->setCurrentCell(row, column + 1);
        // Lets pending events run first, so that a cursor move the screen has queued is counted in
        // the answer.
        QApplication::processEvents();
        return grid()->currentRow() == row && grid()->currentColumn() == column;
    }

    // Keys into whatever has the focus.
    void keys(const QString& text)
    {
        // The focused widget is looked up for each character, because typing can open an editor
        // that takes over the focus.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void key(Qt::Key k)
    {
        QTest::keyClick(QApplication::focusWidget(), k);
        QApplication::processEvents();
    }

    // Declared before the screen so that it is destroyed after it.
    std::unique_ptr<TestDeskContext> context;
    std::unique_ptr<tradedit> screen;
    QStringList lookups;
    QString contractPick;
    QString clientPick;
};
INSTANTIATE_DB_TEST(TradeScreenTest);

TEST_P(TradeScreenTest, OpensWithItsDefaults)
{
    // A separate screen, because the fixture's own already has its date changed.
    tradedit fresh(con, {});
    EXPECT_EQ(fresh.windowTitle(), "Trade Entry/Edit");
    EXPECT_EQ(fresh.Combo3->currentText(), "MCX");
    EXPECT_EQ(fresh.Combo3->count(), 4);
    EXPECT_EQ(fresh.Text12->text(), dates::toDmy(QDate::currentDate()));
    EXPECT_EQ(fresh.Combo1->currentText(), "None");
    // Nothing is chosen here at the start, unlike the other combos.
    EXPECT_EQ(fresh.Combo5->currentIndex(), -1);
    EXPECT_EQ(fresh.Combo6->currentText(), "Both");
    EXPECT_EQ(fresh.Combo2->currentText(), "Symbol-Time");
    EXPECT_EQ(fresh.Grid1->rowCount(), 1);
    EXPECT_EQ(fresh.Grid1->horizontalHeaderItem(tradedit::Contract)->text(), "Name Of Contract");
    for (int c : {tradedit::Multiplier, tradedit::Brok, tradedit::ControlNo, tradedit::RowId})
        EXPECT_TRUE(fresh.Grid1->isColumnHidden(c)) << c;
    EXPECT_FALSE(fresh.Command7->isVisible());
    EXPECT_EQ(fresh.m_delete->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
}

TEST_P(TradeScreenTest, ShowAddListsTheDayInLotsWithTotals)
{
    // With lot 100 these read as 2.5 and -1.5 lots. ZZ traded earlier, so it comes first although
    // it was added second.
    addTrade("A1", 250, "10:00:00");
    addTrade("ZZ", -150, "09:00:00");
    screen->Command3_Click();
    // Two trades and the blank row for the next entry, which is where the cursor ends up.
    ASSERT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(cell(0, tradedit::Client), "ZZ");
    // A client missing from the master is still listed, only without a name.
    EXPECT_EQ(cell(0, tradedit::ClientName), "");
    EXPECT_EQ(cell(0, tradedit::Qty), "-1.5");
    EXPECT_EQ(cell(1, tradedit::ClientName), "Name of A1");
    EXPECT_EQ(cell(1, tradedit::Qty), "2.5");
    EXPECT_EQ(cell(1, tradedit::Multiplier), "10");
    EXPECT_EQ(cell(1, tradedit::Brok), "0");
    EXPECT_FALSE(cell(1, tradedit::RowId).isEmpty());
    EXPECT_EQ(cell(2, tradedit::Client), "");
    EXPECT_EQ(grid()->currentRow(), 2);
    EXPECT_EQ(screen->Text7->text(), "2.5");
    // The sale of 1.5 lots shows as 2: the sold total is a whole number without a sign, while the
    // bought total keeps its fraction.
    EXPECT_EQ(screen->Text8->text(), "2");

    // A click on a listed row shows its user id; a NULL client id leaves the box.
    screen->Text6->setText("KEEP");
    grid()->setCurrentCell(1, tradedit::Qty);
    screen->Grid1_Click();
    EXPECT_EQ(screen->Text5->text(), "U7");
    EXPECT_EQ(screen->Text6->text(), "KEEP");

    // Delete changes the grid only: the trade comes back with Show/Add.
    screen->Command7_Click();
    EXPECT_EQ(grid()->rowCount(), 2);
    screen->Command3_Click();
    EXPECT_EQ(grid()->rowCount(), 3);
}

TEST_P(TradeScreenTest, BadFiltersAreRefusedWithoutAQuery)
{
    // Would be listed if either query ran, so a grid that still has one row shows that both were
    // stopped.
    addTrade("A1", 100);
    Boxes boxes;
    // Well formed, but February has no 31st.
    screen->Text12->setText("31-02-2024");
    screen->Command3_Click();
    screen->Text12->setText("05-01-2024");
    screen->Combo1->setCurrentText("Qty");
    screen->Text9->setText("ABC");
    screen->Command3_Click();
    EXPECT_EQ(boxes.texts(), QStringList({"Kelvora: Invalid Date",
                                          "Validate: First Search: \"ABC\" is not a number to compare with Qty"}));
    EXPECT_EQ(grid()->rowCount(), 1);
}

TEST_P(TradeScreenTest, LeaveCellChecks)
{
    using C = tradedit::Column;
    struct Step {
        int column;
        QString text;
    };
    // stays tells whether the cursor is held in the cell, which is how a refusal shows besides its
    // box.
    struct Case {
        const char* name;
        QString contractBox;
        QString lookupPick;
        QString lastContract; // placed by an earlier row first
        std::vector<Step> steps;
        bool stays;
        QStringList boxes;
        int rows;
        QString contract;
        QString multiplier;
    };
    // A count of 2 means that leaving a filled client on the last row appended a blank one, which
    // happens even when the client is refused. The contract cases try its three sources one at a
    // time: the box, the lookup, and the last contract placed. The limits apply upwards only:
    // 999999 lots pass and 1000000 do not, while a sale of 5000000 is accepted.
    const std::vector<Case> cases = {
        {"unknown client: refused, one row appended", {}, {}, {}, {{C::Client, "ZZ"}}, true,
         {"Validate: Invalid Client Code"}, 2, "", ""},
        {"empty client: nothing", {}, {}, {}, {{C::Client, ""}}, false, {}, 1, "", ""},
        {"contract from the box", kCopper, {}, {}, {{C::Client, "A1"}}, false, {}, 2, kCopper, "2"},
        {"contract from the lookup", {}, kGold, {}, {{C::Client, "A1"}}, false, {}, 2, kGold, "10"},
        {"no pick, no last contract", {}, {}, {}, {{C::Client, "A1"}}, false, {}, 2, "", ""},
        {"no pick: the last contract", {}, {}, kCopper, {{C::Client, "A1"}}, false, {}, 2, kCopper, "2"},
        {"qty 999999 passes", {}, {}, {}, {{C::Qty, "999999"}}, false, {}, 1, "", ""},
        {"qty 1000000 refused", {}, {}, {}, {{C::Qty, "1000000"}}, true, {"Kelvora: Max Value for Qty is 999999"},
         1, "", ""},
        {"a large sale passes", {}, {}, {}, {{C::Qty, "-5000000"}}, false, {}, 1, "", ""},
        {"price 99999 passes", {}, {}, {}, {{C::TradePrice, "99999"}}, false, {}, 1, "", ""},
        {"price 99999.01 refused", {}, {}, {}, {{C::TradePrice, "99999.01"}}, true,
         {"Kelvora: Max Value for Trade Price is 99999.00"}, 1, "", ""},
        {"another contract brings its multiplier", {}, {}, {}, {{C::Contract, kCopper}}, false, {}, 1, kCopper, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last contract is remembered by the screen, so a reused one would carry it into the
        // next case.
        freshScreen();
        if (!c.lastContract.isEmpty()) {
            // Placing a contract through the lookup on a first row is what makes it the last
            // contract; the refresh then empties the grid but keeps it.
            contractPick = c.lastContract;
            typeAndLeave(0, C::Client, "A2");
            screen->Command5_Click(); // keeps the last contract
            // The refresh set the date back to today.
            screen->Text12->setText("05-01-2024");
        }
        contractPick = c.lookupPick;
        screen->Text2->setText(c.contractBox);
        // Set up after the preparation, so only the boxes of the case's own steps are compared.
        Boxes boxes;
        bool stayed = false;
        for (const Step& s : c.steps)
            stayed = typeAndLeave(0, s.column, s.text);
        EXPECT_EQ(stayed, c.stays);
        EXPECT_EQ(boxes.texts(), c.boxes);
        EXPECT_EQ(grid()->rowCount(), c.rows);
        EXPECT_EQ(cell(0, C::Contract), c.contract);
        EXPECT_EQ(cell(0, C::Multiplier), c.multiplier);
    }
}

TEST_P(TradeScreenTest, AFilledClientMovesTheCursorToQtyAndTheNameFollows)
{
    // typeAndLeave moves to the name column, so finding the cursor in Qty shows that the screen
    // moved it on.
    contractPick = kGold;
    typeAndLeave(0, tradedit::Client, "A1");
    EXPECT_EQ(cell(0, tradedit::ClientName), "Name of A1");
    EXPECT_EQ(lookups, QStringList{"conthelp MCX 05-01-2024"});
    EXPECT_EQ(grid()->currentRow(), 0);
    EXPECT_EQ(grid()->currentColumn(), tradedit::Qty);

    // Leaving a filled client of an earlier row appends nothing, and with a
    // contract in place nothing is looked up.
    lookups.clear();
    typeAndLeave(0, tradedit::Client, "A2");
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(cell(0, tradedit::ClientName), "Name of A2");
    EXPECT_TRUE(lookups.isEmpty());
    // Here the cursor stays where typeAndLeave put it: the jump to Qty does not happen for a
    // client whose row already has a contract.
    EXPECT_EQ(grid()->currentColumn(), tradedit::ClientName);

    // A price left within its limit other than by Enter or Tab moves on by
    // one cell: here from the hidden column beside it to the next row.
    typeAndLeave(0, tradedit::TradePrice, "61000");
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(grid()->currentColumn(), tradedit::Client);
}

TEST_P(TradeScreenTest, KeyedFromTheKeyboardAndSaved)
{
    // An earlier trade to list, so that saving can be seen to leave listed rows alone.
    addTrade("A2", 300);
    context->refreshTimer.start(60000);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    // Without an active window there is no focused widget to send the keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->Command3_Click();
    ASSERT_EQ(grid()->rowCount(), 2);
    grid()->setFocus();
    grid()->setCurrentCell(1, tradedit::Client);
    // The cell's editor has the keyboard.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));

    // Client, Enter: the lookup is left without a pick, so the contract
    // cell stays empty and F3 there picks one.
    keys("a1");
    key(Qt::Key_Return);

    QApplication::processEvents();
    EXPECT_EQ(cell(1, tradedit::Client), "A1");
    EXPECT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(grid()->currentColumn(), tradedit::Qty);
    grid()->setCurrentCell(1, tradedit::Contract);
    // Set only now, so the lookup that opened on leaving the client had nothing to give.
    contractPick = kGold;
    key(Qt::Key_F3);
    EXPECT_EQ(cell(1, tradedit::Contract), kGold);
    EXPECT_EQ(cell(1, tradedit::Multiplier), "10");
    key(Qt::Key_Return);
    EXPECT_EQ(grid()->currentColumn(), tradedit::Qty);
    keys("-2");
    key(Qt::Key_Return);
    keys("61000.505"); // the third decimal is not taken
    // Tab ends the price as Enter would, and the cursor goes to the client of the blank row below.
    key(Qt::Key_Tab);
    EXPECT_EQ(cell(1, tradedit::Qty), "-2");
    EXPECT_EQ(cell(1, tradedit::TradePrice), "61000.50");
    EXPECT_EQ(grid()->currentRow(), 2);
    EXPECT_EQ(grid()->currentColumn(), tradedit::Client);
    EXPECT_EQ(screen->Text8->text(), "2");

    Boxes boxes;
    bool timerHeld = false;
    // The timer is already stopped while the question is open, so the hold covers the wait for an
    // answer as well as the write.
    boxes.onQuestion = [&] { timerHeld = !context->refreshTimer.isActive(); };
    key(Qt::Key_F9);
    EXPECT_EQ(boxes.texts(), QStringList{"Confirmation: Save These Entries?"});
    EXPECT_TRUE(timerHeld);
    EXPECT_TRUE(context->refreshTimer.isActive());
    // A successful save empties the grid down to one blank row.
    EXPECT_EQ(grid()->rowCount(), 1);
    // -2 lots of 100 become -200 units with side 2. The trade of A2 appears once, so rows that
    // came from the list are not stored again; its side shows as "-" because addTrade never set
    // it.
    EXPECT_EQ(rows("CLIENTCODE, TRN_QTY, TRADEPRICE, BUYSELLIND", "MCX"),
              QStringList({"A1|-200|61000.5|2", "A2|300|60000|-"}));

    // Show/Add lists it with the earlier trade.
    key(Qt::Key_F8);
    // Both stored trades and the blank row.
    EXPECT_EQ(grid()->rowCount(), 3);
}

TEST_P(TradeScreenTest, SaveRefusesCancelsAndWaitsForTheRefresh)
{
    // Writes the cells directly without moving the cursor, so a bad value gets past the leave
    // checks and reaches Save.
    const auto keyRow = [&](int row, const QString& client, const QString& qty) {
        grid()->setText(row, tradedit::Client, client);
        grid()->setText(row, tradedit::Contract, kGold);
        grid()->setText(row, tradedit::Multiplier, "10");
        grid()->setText(row, tradedit::Qty, qty);
        grid()->setText(row, tradedit::TradePrice, "61000");
        grid()->appendBlankRow();
    };
    keyRow(0, "A1", "1");
    keyRow(1, "A2", "12A");
    {
        Boxes boxes;
        screen->Command6_Click();
        // Grid row 1 is named as row 2, since messages count from one. The rows stay in place so
        // the entry can be corrected.
        EXPECT_EQ(boxes.texts(), QStringList{"Validate: Amount must be numeric in Row: 2"});
        EXPECT_EQ(grid()->rowCount(), 3);
    }
    grid()->setText(1, tradedit::Qty, "3");
    {
        Boxes boxes;
        // While a refresh runs, Save stops before its question and keeps what was keyed.
        context->cycleRunning = true;
        screen->Command6_Click();
        EXPECT_EQ(boxes.texts(),
                  QStringList{"Information: A refresh is under way: Save again when it has finished."});
        EXPECT_EQ(grid()->rowCount(), 3);
        context->cycleRunning = false;
    }
    {
        Boxes boxes;
        // Answering no also empties the grid, unlike the two refusals above, though nothing is
        // stored.
        boxes.answer = false;
        screen->Command6_Click();
        EXPECT_EQ(boxes.texts(), QStringList{"Confirmation: Save These Entries?"});
        EXPECT_EQ(grid()->rowCount(), 1);
    }
    EXPECT_EQ(count(), 0);
    // None of the three attempts got as far as creating the copy table.
    EXPECT_FALSE(con.tableExists("COM_TEMP"));
}

TEST_P(TradeScreenTest, RefreshKeepsTheExchangeAndSide)
{
    screen->Combo3->setCurrentText("NCDEX");
    screen->Combo6->setCurrentText("Sale Qty");
    screen->Combo1->setCurrentText("UserId");
    screen->Text9->setText("U1");
    screen->Text2->setText(kGold);
    // A second row, so that the single row at the end shows the grid was emptied.
    grid()->appendBlankRow();
    screen->Command5_Click();
    EXPECT_EQ(screen->Combo3->currentText(), "NCDEX");
    EXPECT_EQ(screen->Combo6->currentText(), "Sale Qty");
    EXPECT_EQ(screen->Combo1->currentText(), "None");
    EXPECT_EQ(screen->Text9->text(), "");
    EXPECT_EQ(screen->Text2->text(), "");
    // The date is not among the things kept: it goes from 5 January back to today.
    EXPECT_EQ(screen->Text12->text(), dates::toDmy(QDate::currentDate()));
    EXPECT_EQ(grid()->rowCount(), 1);
}
