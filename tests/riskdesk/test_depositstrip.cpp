/*
 * Checks the deposit strip, a small grid with MCX in row 1 and NCDEX in row 2 that shows deposit,
 * margin, used percent and payin. A refresh works out margin and payin from the SYMBOLMARGIN and
 * NETPOS tables, an edit of a cell updates the percentage, and a save button writes its row's
 * deposit and used deposit to PARAMETER. The deskgrid helpers take the column first and count from
 * 1, while QTableWidget's item takes the row first and counts from 0: item(0, 3) is cell 4, 1.
 */
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/messages.h"
#include "riskdesk/depositstrip.h"
#include "riskdesk/ui/depositstrippanel.h"
#include "tests/riskdesk/displayfixture.h"

#include <QPushButton>
#include <QTableWidget>

class DepositStripTest : public DisplayTest {
protected:
    // Reads the figures straight from the table, past the panel. They stay variants, so a test can
    // tell a stored 0 from a NULL.
    QVariantMap parameterRow()
    {
        QSqlQuery q = con.exec("SELECT MCX_DEPOSIT, MCX_USED_DEPOSIT, NCDEX_DEPOSIT, NCDEX_USED_DEPOSIT FROM PARAMETER");
        EXPECT_TRUE(q.next());
        return {{"MCX_DEPOSIT", q.value(0)}, {"MCX_USED_DEPOSIT", q.value(1)}, {"NCDEX_DEPOSIT", q.value(2)},
                {"NCDEX_USED_DEPOSIT", q.value(3)}};
    }
};
INSTANTIATE_DB_TEST(DepositStripTest);

// Payin adds up MTM per exchange: 1500.5 - 500 gives 1000.50 for MCX, and the TAVRO row counts for
// neither line. The source of the margin depends on the edition, that of the payin does not.
TEST_P(DepositStripTest, RefreshSetsMarginsAndPayinPerExchange)
{
    insertRow("NETPOS", {{"CODE", "A"}, {"EXCHANGE", "MCX"}, {"MTM", 1500.5}});
    insertRow("NETPOS", {{"CODE", "B"}, {"EXCHANGE", "MCX"}, {"MTM", -500}});
    insertRow("NETPOS", {{"CODE", "B"}, {"EXCHANGE", "TAVRO"}, {"MTM", 77}});
    insertRow("SYMBOLMARGIN", {{"CLIENTCD", "A"}, {"EXCHANGE", "MCX"}, {"SYMBOL", "GOLD"}, {"SPAN", 250000},
                               {"SPAN_BEN", 50000}, {"MTMVALUE", 100000}, {"ADDMARGIN", 999999}});
    // The missing SPAN counts as 0, so B still adds its MTMVALUE of 50,000. A's ADDMARGIN is not
    // part of the sum.
    insertRow("SYMBOLMARGIN", {{"CLIENTCD", "B"}, {"EXCHANGE", "MCX"}, {"SYMBOL", "GOLD"}, {"SPAN", QVariant()},
                               {"MTMVALUE", 50000}});
    setParameter("MCX_USED_DEPOSIT", 7.25);
    const struct {
        const char* company;
        const char* mcxMargin;
        const char* ncdexMargin;
    } cases[] = {
        {"Kelvora", "3.50", "0.00"},       // (250000 - 50000 + 100000 + 50000) / 100000
        {"YDK SECURITIES", "7.25", "0.00"}, // the used deposits last saved
        {"DOVR COMMODITIES", "7.25", "0.00"},
    };
    for (const auto& c : cases) {
        // A new panel for each company keeps the figures of the case before out of the result.
        DepositStripPanel strip(con);
        strip.refresh(Edition::fromCompanyName(c.company));
        EXPECT_EQ(deskgrid::cell(strip.Grid9, 4, 1), c.mcxMargin) << c.company;
        EXPECT_EQ(deskgrid::cell(strip.Grid9, 4, 2), c.ncdexMargin) << c.company;
        EXPECT_EQ(deskgrid::cell(strip.Grid9, 6, 1), "1000.50") << c.company;
        EXPECT_EQ(deskgrid::cell(strip.Grid9, 6, 2), "0.00") << c.company;
    }
}

TEST_P(DepositStripTest, UsedPercentFollowsDepositAndMarginWithoutDividingByZero)
{
    // A deposit of 0 gives no value at all rather than 0 percent, and the grid shows that as an
    // empty cell.
    EXPECT_FALSE(UsedPercent(5, 0).has_value());
    EXPECT_DOUBLE_EQ(*UsedPercent(2.5, 10), 25.0);

    auto w = startMain();
    QTableWidget* grid = w->Grid9;
    // Setting the cells is enough to work out the percentage; no refresh runs before the check.
    deskgrid::setCell(grid, 2, 1, 10.0);
    deskgrid::setCell(grid, 4, 1, 2.5);
    EXPECT_EQ(deskgrid::cell(grid, 5, 1), "25.00");
    deskgrid::setCell(grid, 2, 1, 0.0);
    EXPECT_EQ(deskgrid::cell(grid, 5, 1), "");
    // The refresh's margin carries through too.
    deskgrid::setCell(grid, 2, 2, 4.0);
    // The margin becomes 100,000 / 100,000 = 1.00, a quarter of the deposit of 4.
    insertRow("SYMBOLMARGIN", {{"CLIENTCD", "A"}, {"EXCHANGE", "NCDEX"}, {"SPAN", 100000}, {"MTMVALUE", 0}});
    w->refreshDisplay();
    EXPECT_EQ(deskgrid::cell(grid, 5, 2), "25.00");
}

TEST_P(DepositStripTest, SaveStoresTheRowsFigures)
{
    BoxRecorder rec;
    auto w = startMain();
    QTableWidget* grid = w->Grid9;
    grid->item(0, 1)->setText("12.5");
    // Only the number at the start of the text is stored, here 3.25.
    grid->item(0, 3)->setText("3.25abc");
    w->findChild<QPushButton*>("Grid9Save1")->click();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Message");
    EXPECT_EQ(rec.boxes[0].text, "Deposit Updated");
    EXPECT_EQ(rec.boxes[0].icon, QMessageBox::Information);
    QVariantMap row = parameterRow();
    EXPECT_DOUBLE_EQ(row["MCX_DEPOSIT"].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(row["MCX_USED_DEPOSIT"].toDouble(), 3.25);
    // Saving the first row leaves the second row's deposit NULL.
    EXPECT_TRUE(row["NCDEX_DEPOSIT"].isNull());

    // An empty deposit stores 0; the MCX figures stay.
    grid->item(1, 1)->setText("");
    grid->item(1, 3)->setText("1.5");
    w->findChild<QPushButton*>("Grid9Save2")->click();
    row = parameterRow();
    EXPECT_DOUBLE_EQ(row["NCDEX_DEPOSIT"].toDouble(), 0.0);
    EXPECT_FALSE(row["NCDEX_DEPOSIT"].isNull());
    EXPECT_DOUBLE_EQ(row["NCDEX_USED_DEPOSIT"].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(row["MCX_DEPOSIT"].toDouble(), 12.5);

    // The next start shows what was saved.
    auto again = startMain();
    EXPECT_EQ(deskgrid::cell(again->Grid9, 2, 1), "12.50");
    EXPECT_EQ(deskgrid::cell(again->Grid9, 4, 2), "1.50");
}

// The refresh timer must stand still while the message is open and run again once the save is
// over.
TEST_P(DepositStripTest, NoRefreshRunsBehindTheSavesBox)
{
    auto w = startMain();
    w->applyLogin(login::Outcome::UserLogin);
    // Starts as true, so the test also fails if the save shows no message and the handler never
    // runs.
    bool runningUnderBox = true;
    const auto previous = messages::setHandler([&](const messages::Box&) {
        runningUnderBox = w->DataTimer->isActive();
        return true;
    });
    w->findChild<QPushButton*>("Grid9Save1")->click();
    // The handler refers to local variables of this test, so the previous one has to be back
    // before they go out of scope.
    messages::setHandler(previous);
    EXPECT_FALSE(runningUnderBox);
    EXPECT_TRUE(w->DataTimer->isActive());
}
