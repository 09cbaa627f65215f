/*
 * Checks the trade figures that the desk window shows per exchange, once on a panel and once on
 * the summary tab. Both tests insert trades into COTRNMAST, let the window read them and compare
 * the grid's cell texts. The trades are chosen so that a row with the wrong status, a missing
 * value or an unlisted exchange would change a figure if it were counted.
 */
#include "foundation/ui/deskgrid.h"
#include "riskdesk/tradestatus.h"
#include "tests/riskdesk/displayfixture.h"

#include <QTabWidget>
#include <QTableWidget>

class TradeStatusTest : public DisplayTest {
protected:
    // The sign of `qty` gives the side: above zero is a buy, below zero a sell, zero neither. An
    // empty QVariant stands for a missing value.
    void addTrade(const QString& exchange, const QVariant& client, double qty, const QVariant& status,
                  const QString& time, const QVariant& multiplier = 1, double price = 100)
    {
        insertRow("COTRNMAST", {{"EXCHANGE", exchange}, {"CLIENTCODE", client}, {"TRN_QTY", qty},
                                {"TRADESTATUS", status}, {"TRADE_TIME", time}, {"MULTIPLIER", multiplier},
                                {"TRADEPRICE", price}});
    }
};
INSTANTIATE_DB_TEST(TradeStatusTest);

TEST_P(TradeStatusTest, PanelCountsTradesPerExchange)
{
    auto w = startMain();
    w->refreshDisplay();
    for (int c = 2; c <= 4; ++c) {
        EXPECT_EQ(deskgrid::cell(w->Grid8, c, 1), "0") << c;
        EXPECT_EQ(deskgrid::cell(w->Grid8, c, 2), "") << c;
        EXPECT_EQ(deskgrid::cell(w->Grid8, c, 3), "0") << c;
    }
    addTrade("MCX", "C1", 10, "11", "09:15:00");
    addTrade("MCX", QVariant(), -5, "11", "10:20:30");
    addTrade("MCX", "C1", 0, "11", "09:00:00");
    addTrade("MCX", QVariant(), 5, "13", "23:59:59");   // opening position
    addTrade("MCX", "C1", 5, QVariant(), "23:59:58");   // no status
    addTrade("TAVRO", "C2", 1, "11", "11:11:11");
    addTrade("NSE", QVariant(), 1, "11", "12:00:00");   // not on the panel
    w->ShowTradeInfo();
    // Of the three MCX trades with status 11, only the one of -5 has no client code, so the figure
    // is 1.
    EXPECT_EQ(deskgrid::cell(w->Grid8, 2, 1), "1");
    // The latest time among status 11 trades; the rows at 23:59:58 and 23:59:59 must not win.
    EXPECT_EQ(deskgrid::cell(w->Grid8, 2, 2), "10:20:30");
    EXPECT_EQ(deskgrid::cell(w->Grid8, 2, 3), "3");
    EXPECT_EQ(deskgrid::cell(w->Grid8, 3, 3), "0");
    EXPECT_EQ(deskgrid::cell(w->Grid8, 4, 1), "0");
    EXPECT_EQ(deskgrid::cell(w->Grid8, 4, 2), "11:11:11");
    EXPECT_EQ(deskgrid::cell(w->Grid8, 4, 3), "1");
}

TEST_P(TradeStatusTest, SummaryOnTheTradeDetailsTab)
{
    addTrade("MCX", "C1", 10, "11", "09:15:00", 2, 100);   // buy 2,000
    addTrade("MCX", "C1", -4, "11", "10:20:30", 1, 50);    // sell 200
    addTrade("MCX", "C1", 0, "11", "09:00:00");            // counts, no side, no turnover
    addTrade("MCX", "C1", 3, "11", "09:30:00", QVariant()); // no multiplier: no turnover
    addTrade("MCX", "C1", 99, "13", "23:59:59");           // opening position
    addTrade("NCDEX", "C2", -1, "11", "11:00:00", 10, 10); // sell 100
    addTrade("TAVRO", "C3", 1, "11", "12:00:00");
    auto w = startMain();
    w->SSTab1->setCurrentIndex(2);
    // MCX has two buys (10 and 3), one sell and four trades. Bought: 10 x 2 x 100 = 2000; sold: 4
    // x 1 x 50 = 200.
    const QStringList mcx{"MCX", "2", "1", "4", "2000", "200", "2200", "10:20:30"};
    const QStringList ncdex{"NCDEX", "0", "1", "1", "0", "100", "100", "11:00:00"};
    // TAVRO stays out of the total: 4 + 1 = 5 trades, and the last time is 11:00:00, not 12:00:00.
    const QStringList total{"TOTAL", "2", "2", "5", "2000", "300", "2300", "11:00:00"};
    for (int c = 1; c <= 8; ++c) {
        EXPECT_EQ(deskgrid::cell(w->Grid_Trade, c, 1), mcx[c - 1]) << c;
        EXPECT_EQ(deskgrid::cell(w->Grid_Trade, c, 2), ncdex[c - 1]) << c;
        EXPECT_EQ(deskgrid::cell(w->Grid_Trade, c, 3), total[c - 1]) << c;
    }
    // An exchange whose trades are gone shows nothing.
    con.exec("DELETE FROM COTRNMAST WHERE EXCHANGE = 'NCDEX'");
    // Selecting the current tab again would signal no change, so the test leaves the tab and comes
    // back.
    w->SSTab1->setCurrentIndex(0);
    w->SSTab1->setCurrentIndex(2);
    EXPECT_EQ(deskgrid::cell(w->Grid_Trade, 4, 2), "");
    EXPECT_EQ(deskgrid::cell(w->Grid_Trade, 4, 3), "4");
}
