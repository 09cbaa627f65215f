/*
 * Drives the main window's drill-down on a test database: rows go into the source tables, the
 * window is started and refreshed, and the grids are read back as displayed text. Loading a client
 * fills the position and margin grids and their totals rows; double-clicks on certain cells open
 * modal forms with trades or additional margin rates. Rows must be stored before the refresh or
 * direct load that reads them. The cell text helpers count columns and rows from 1, whereas Qt
 * model indexes and GridModel::number count from 0.
 */
#include "foundation/rounding.h"
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/gridmodel.h"
#include "riskdesk/drilldown.h"
#include "riskdesk/ui/add_mar.h"
#include "riskdesk/ui/drilldownpanel.h"
#include "riskdesk/ui/tradeinfo.h"
#include "tests/riskdesk/displayfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <cmath>

namespace {

// Both days lie above 12, so a cell with day and month swapped could not match the expected text.
// Two expiries also let one symbol have two separate contracts.
const QDate kFeb(2024, 2, 29);
const QDate kMar(2024, 3, 28);

} // namespace

// Each helper stores one row in one source table and computes nothing, so the expected figures
// follow from the raw values a test passes in.
class DrillDownTest : public DisplayTest {
protected:
    void addPosition(const QString& client, const QString& exchange, const QString& symbol, const QDate& expiry,
                     const QVariantMap& figures)
    {
        // The keys are written after the copy, so a CODE or SYMBOL inside figures would lose
        // against the argument. Figures left out of the map are left out of the insert too.
        QVariantMap row = figures;
        row["CODE"] = client;
        row["EXCHANGE"] = exchange;
        row["SYMBOL"] = symbol;
        row["EXPIRYDATE"] = expiry;
        insertRow("NETPOS", row);
    }
    // The amounts are QVariant so that a test can pass QVariant() for a missing value, which the
    // grid does not treat like 0 in each column.
    void addMargin(const QString& client, const QString& exchange, const QString& symbol, const QVariant& span,
                   const QVariant& exposure, const QVariant& add, const QVariant& benefit)
    {
        insertRow("SYMBOLMARGIN", {{"CLIENTCD", client}, {"EXCHANGE", exchange}, {"SYMBOL", symbol}, {"SPAN", span},
                                   {"MTMVALUE", exposure}, {"ADDMARGIN", add}, {"SPAN_BEN", benefit}});
    }
    // Leaves OPTIONTYPE and STRIKEPRICE out, so these trades also test what the book shows without
    // them. A test that needs an option trade inserts its own row.
    void addTrade(const QString& client, const QString& exchange, const QString& symbol, int tradeNo, double qty,
                  const QString& status = "11", const QDate& expiry = kFeb)
    {
        insertRow("COTRNMAST", {{"CLIENTCODE", client}, {"EXCHANGE", exchange}, {"SYMBOL", symbol},
                                {"TRADENO", tradeNo}, {"TRN_QTY", qty}, {"TRADEPRICE", 100.5},
                                {"TRADESTATUS", status}, {"EXPIRYDATE", expiry}, {"TRADE_TIME", "10:00:01"},
                                {"USERID", "U1"}});
    }
};
// GoogleTest runs TEST_P cases only for the parameter values of an instantiation, so a new suite
// needs this line too.
INSTANTIATE_DB_TEST(DrillDownTest);

// The steps build on each other: C1 is loaded by the refresh, its figures are checked, then the
// double-clicks move to other rows. NETPOS is emptied near the end, so further position checks
// belong before that point.
TEST_P(DrillDownTest, FiguresOfOneClientMatchItsPositionsAndMargins)
{
    // Both clients need a summary row, because the double-clicks below pick them from Grid1.
    addSummary("C1");
    addSummary("C2");
    // MCX: stored in contracts already; NCDEX: units over the contract size.
    addPosition("C1", "MCX", "GOLD", kFeb,
                {{"BFQTY", 2}, {"PURQTY", 30}, {"SALEQTY", 10}, {"MKTLOT", 4}, {"NET_QTY", 20}, {"LOTSIZE", 5},
                 {"CLOSE_RATE", 61000.5}, {"MTM", 1500.25}, {"AVGRATE", 60900}, {"SAMEDAY_PL", 75},
                 {"OPTIONTYPE", "FF"}, {"STRIKEPRICE", 0}});
    // Divided by LOTSIZE this gives 20 / 10 = 2 brought forward, 30 / 10 = 3 bought, 10 / 10 = 1
    // sold and 25 / 10 = 2.5 net. Dividing by MKTLOT instead would give a net of 1 and fail.
    addPosition("C1", "NCDEX", "JEERA", kMar,
                {{"BFQTY", 20}, {"PURQTY", 30}, {"SALEQTY", 10}, {"MKTLOT", 25}, {"NET_QTY", 25}, {"LOTSIZE", 10},
                 {"CLOSE_RATE", 25000}, {"MTM", -300}, {"AVGRATE", 24000}, {"OPTIONTYPE", "FF"}});
    addPosition("C1", "TAVRO", "SILVER", kFeb,
                {{"BFQTY", 1}, {"PURQTY", 7}, {"SALEQTY", 0}, {"MKTLOT", 7}, {"NET_QTY", 7}, {"LOTSIZE", QVariant()},
                 {"MTM", 10}, {"OPTIONTYPE", "CE"}, {"STRIKEPRICE", 70000}});
    // Must stay out of C1's grid; its 999 would also show in the total of column 11.
    addPosition("C2", "MCX", "COPPER", kFeb, {{"MTM", 999}});
    addMargin("C1", "MCX", "GOLD", 50000, 12000, 3000, 2000);
    // A missing SPAN blanks both the net SPAN and the row total, while a missing ADDMARGIN shows
    // as 0.00.
    addMargin("C1", "NCDEX", "JEERA", QVariant(), 800, QVariant(), QVariant());
    addMargin("C2", "MCX", "COPPER", 1, 1, 1, 1);

    auto w = startMain();
    // Ascending order by code puts C1 in the first row, and the refresh loads that row's client
    // without a click.
    w->Combo1->setCurrentIndex(w->Combo1->findText("CODE"));
    w->Combo2->setCurrentText("Asc");
    w->refreshDisplay();
    EXPECT_EQ(w->Label1->text(), "Position : ");
    EXPECT_EQ(w->Text3->text(), "C1");
    EXPECT_EQ(w->Label4->text(), "Margin Status : ");
    EXPECT_EQ(w->Text4->text(), "C1");

    const GridModel* positions = w->drillDown().positionModel();
    // entryCount is the number of stored positions; rowCount includes the blank rows that fill the
    // grid up to five.
    ASSERT_EQ(positions->entryCount(), 3);
    EXPECT_EQ(positions->rowCount(), 5);
    // The brought-forward 2 is shown as stored, while the day's quantities are divided by the
    // LOTSIZE of 5: 30 / 5 = 6 bought, 10 / 5 = 2 sold, 20 / 5 = 4 net.
    const QStringList mcx{"MCX", "GOLD", "29-02-2024", "FF", "0", "2", "6", "2", "4", "61000.50", "1500.25",
                          "60900.00", "", "", "75"};
    // "*": a half shown without decimals, checked by its number below.
    const QStringList ncdex{"NCDEX", "JEERA", "28-03-2024", "FF", "", "2", "3", "1", "*", "25000.00", "-300.00",
                            "24000.00", "", "", ""};
    for (int c = 1; c <= 15; ++c) {
        EXPECT_EQ(w->drillDown().positionText(c, 1), mcx[c - 1]) << "MCX column " << c;
        if (ncdex[c - 1] != "*") {
            EXPECT_EQ(w->drillDown().positionText(c, 2), ncdex[c - 1]) << "NCDEX column " << c;
        }
    }
    // 25 units in contracts of 10: the figure is 2.5, shown without decimals.
    EXPECT_DOUBLE_EQ(positions->number(1, 8), 2.5);
    EXPECT_DOUBLE_EQ(positions->number(1, 6), 3.0);
    EXPECT_DOUBLE_EQ(positions->number(1, 5), 2.0); // BF 20 units
    // The platform counts in contracts as MCX does; no contract size divides by 1.
    EXPECT_EQ(w->drillDown().positionText(1, 3), "TAVRO");
    EXPECT_EQ(w->drillDown().positionText(7, 3), "7");
    EXPECT_EQ(w->drillDown().positionText(5, 3), "70000");

    // Totals: columns 4 to 12, plain sums; the option type adds 0.
    EXPECT_EQ(deskgrid::cell(w->Grid5, 4, 1), "0");
    // The strikes are 0, blank and 70000; a blank cell adds nothing to a total.
    EXPECT_EQ(deskgrid::cell(w->Grid5, 5, 1), "70000");
    EXPECT_EQ(deskgrid::cell(w->Grid5, 6, 1), "5");      // 2 + 2 + 1
    EXPECT_EQ(deskgrid::cell(w->Grid5, 8, 1), "3.00"); // the totals row's own format: 2 decimals
    EXPECT_EQ(deskgrid::cell(w->Grid5, 10, 1), "86000.50");
    // 1500.25 - 300 + 10. Compared as a number, so the cell's number of decimals is not fixed
    // here.
    EXPECT_DOUBLE_EQ(leadingNumber(deskgrid::cell(w->Grid5, 11, 1)), 1210.25);
    EXPECT_DOUBLE_EQ(leadingNumber(deskgrid::cell(w->Grid5, 9, 1)), 4 + 2.5 + 7);

    const GridModel* margins = w->drillDown().marginModel();
    ASSERT_EQ(margins->entryCount(), 2);
    EXPECT_EQ(margins->rowCount(), 5);
    // The order of the margin rows is not part of the test, so GOLD is looked up. With two entries
    // the other row is 3 - gold: 1 gives 2, and 2 gives 1.
    int gold = w->drillDown().marginText(2, 1) == "GOLD" ? 1 : 2;
    int jeera = 3 - gold;
    EXPECT_EQ(w->drillDown().marginText(3, gold), "48000.00"); // SPAN less benefit
    EXPECT_EQ(w->drillDown().marginText(4, gold), "12000.00");
    EXPECT_EQ(w->drillDown().marginText(5, gold), "3000.00");
    EXPECT_EQ(w->drillDown().marginText(6, gold), "63000.00");
    EXPECT_EQ(w->drillDown().marginText(3, jeera), "");        // no SPAN: no figure
    EXPECT_EQ(w->drillDown().marginText(5, jeera), "0.00");
    EXPECT_EQ(w->drillDown().marginText(6, jeera), "");
    EXPECT_EQ(deskgrid::cell(w->Grid6, 1, 1), "TOTAL");
    EXPECT_EQ(deskgrid::cell(w->Grid6, 3, 1), "48000.00");
    EXPECT_EQ(deskgrid::cell(w->Grid6, 4, 1), "12800.00");
    // The total adds the row totals, and JEERA's is blank, so its 800 of exposure is missing here:
    // 63000, not 48000 + 12800 + 3000 = 63800.
    EXPECT_EQ(deskgrid::cell(w->Grid6, 6, 1), "63000.00");

    // A double-click on another client's code loads that client ...
    Q_EMIT w->Grid1->doubleClicked(w->Grid1->model()->index(1, 0));
    EXPECT_EQ(w->Text3->text(), "C2");
    EXPECT_EQ(w->drillDown().positionText(2, 1), "COPPER");
    EXPECT_EQ(deskgrid::cell(w->Grid5, 11, 1), "999");
    // ... one on another column only refills the totals ...
    con.exec("DELETE FROM NETPOS");
    // NETPOS is empty by now, so reading the positions again would lose COPPER. That it stays
    // shows this click did not reload them.
    Q_EMIT w->Grid1->doubleClicked(w->Grid1->model()->index(0, 3));
    EXPECT_EQ(w->Text3->text(), "C2");
    EXPECT_EQ(w->drillDown().positionText(2, 1), "COPPER");
    // ... one on an empty row loads the empty code, and the refresh loads row 1 again.
    Q_EMIT w->Grid1->doubleClicked(w->Grid1->model()->index(10, 0));
    EXPECT_EQ(w->Text3->text(), "");
    EXPECT_EQ(w->Text4->text(), "");
    EXPECT_EQ(positions->entryCount(), 0);
    EXPECT_EQ(positions->rowCount(), 5);
    w->refreshDisplay();
    EXPECT_EQ(w->Text3->text(), "C1");
}

// With 50 / 10 = 5 bought and 20 / 10 = 2 sold, the first edition shows 5 at index 6 and leaves 12
// and 13 null. The other two show the net 5 - 2 = 3 at index 6 and put the 5 and the 2 at 12 and
// 13. These indexes count from 0, so index 6 is the grid's column 7.
TEST_P(DrillDownTest, EditionsShowTheDaysNetAndContractsBoughtAndSold)
{
    addPosition("C1", "NCDEX", "JEERA", kFeb, {{"PURQTY", 50}, {"SALEQTY", 20}, {"LOTSIZE", 10}});
    for (const char* company : {"Kelvora", "DOV TRADING", "YDK PORTFOLIO"}) {
        const GridRows rows = ReadClientPositions(con, "C1", Edition::fromCompanyName(company));
        // QByteArray compares the characters; two plain char pointers would be compared by
        // address.
        const bool dayNet = QByteArray(company) != "Kelvora";
        EXPECT_DOUBLE_EQ(rows.at(0, 6).toDouble(), dayNet ? 3.0 : 5.0) << company;
        EXPECT_EQ(rows.at(0, 12).isNull(), !dayNet) << company;
        EXPECT_EQ(rows.at(0, 13).isNull(), !dayNet) << company;
        if (dayNet) {
            EXPECT_DOUBLE_EQ(rows.at(0, 12).toDouble(), 5.0);
            EXPECT_DOUBLE_EQ(rows.at(0, 13).toDouble(), 2.0);
        }
    }
}

// The grid has at least five rows and keeps a blank one after the last position. Four positions
// still fit into 5 rows, and the fifth makes it 6, so the pairs sit on both sides of that step.
TEST_P(DrillDownTest, PositionGridGrowsPastFiveRows)
{
    auto w = startMain();
    for (const auto& [positions, rows] : {std::pair{4, 5}, std::pair{5, 6}}) {
        // Both rounds use the same database; without the delete the second would find 4 + 5 rows
        // instead of 5.
        con.exec("DELETE FROM NETPOS");
        for (int i = 0; i < positions; ++i)
            addPosition("C1", "MCX", QStringLiteral("S%1").arg(i), kFeb, {{"MTM", 1}});
        // Loads the client directly, without a refresh, so no summary row is needed.
        w->drillDown().showClient(con, "C1", w->desk().edition);
        EXPECT_EQ(w->Grid2->model()->rowCount(), rows) << positions;
    }
}

// The book takes client, exchange and symbol from the clicked position, but not its expiry. Trades
// 1, 2 and 6 fit; 3 differs in symbol, 4 in exchange and 5 in client.
TEST_P(DrillDownTest, SymbolDoubleClickOpensTheTradeBook)
{
    addSummary("C1");
    addPosition("C1", "MCX", "GOLD", kFeb, {{"MTM", 1}});
    addTrade("C1", "MCX", "GOLD", 1, 10);
    addTrade("C1", "MCX", "GOLD", 2, -5, "13", kMar); // an opening position of another expiry
    addTrade("C1", "MCX", "SILVER", 3, 1);
    addTrade("C1", "NCDEX", "GOLD", 4, 1);
    addTrade("C2", "MCX", "GOLD", 5, 1);
    insertRow("COTRNMAST", {{"CLIENTCODE", "C1"}, {"EXCHANGE", "MCX"}, {"SYMBOL", "GOLD"}, {"TRADENO", 6},
                            {"OPTIONTYPE", "CE"}, {"STRIKEPRICE", 62000}, {"TRN_QTY", 2}});
    auto w = startMain();
    w->refreshDisplay();

    // Only the symbol column opens it.
    for (int column : {1, 3, 9}) {
        // The result tells whether the form opened at all, so the callback has nothing to do here.
        EXPECT_FALSE(whileModal<TradeInfo>(
            [&] { Q_EMIT w->Grid2->doubleClicked(w->Grid2->model()->index(0, column - 1)); }, [](TradeInfo&) {}))
            << column;
    }
    // Nor does an empty row.
    EXPECT_FALSE(whileModal<TradeInfo>([&] { Q_EMIT w->Grid2->doubleClicked(w->Grid2->model()->index(2, 1)); },
                                       [](TradeInfo&) {}));

    // Set as the last step of the callback, so it shows that the checks inside ran to their end,
    // not merely that a form opened.
    bool checked = false;
    EXPECT_TRUE(whileModal<TradeInfo>(
        [&] { Q_EMIT w->Grid2->doubleClicked(w->Grid2->model()->index(0, 1)); },
        [&](TradeInfo& book) {
            EXPECT_EQ(book.windowTitle(), "Trade Book");
            EXPECT_EQ(book.Combo1->currentText(), "MCX");
            EXPECT_EQ(book.Text1->text(), "C1");
            EXPECT_EQ(book.Text2->text(), "GOLD");
            EXPECT_FALSE(book.Check1->isChecked());
            // Sorted because the order of the trades is not part of the test; for the same reason
            // the loop below recognises each trade by its number.
            QStringList numbers = columnTexts(book.Grid1, 2, 3);
            numbers.sort();
            EXPECT_EQ(numbers, (QStringList{"1", "2", "6"}));
            EXPECT_EQ(book.Grid1->model()->rowCount(), 11);
            for (int r = 1; r <= 3; ++r) {
                if (book.text(2, r) == "1") {
                    // Trade 1 was stored without option type and strike; the book shows them as FF
                    // and 0.
                    EXPECT_EQ(book.text(6, r), "FF");
                    EXPECT_EQ(book.text(7, r), "0");
                    EXPECT_EQ(book.text(8, r), "29-02-2024");
                    EXPECT_EQ(book.text(10, r), "10");
                    EXPECT_EQ(book.text(11, r), "100.5");
                    EXPECT_EQ(book.text(12, r), "U1");
                } else if (book.text(2, r) == "2") {
                    EXPECT_EQ(book.text(9, r), "13");
                    EXPECT_EQ(book.text(8, r), "28-03-2024");
                } else {
                    EXPECT_EQ(book.text(6, r), "CE");
                    EXPECT_EQ(book.text(7, r), "62000");
                }
            }
            // "All Trades": every symbol of the exchange, then of every exchange.
            book.Check1->click();
            EXPECT_EQ(book.Text2->text(), "");
            // Trades 1, 2, 3 and 6: the symbol no longer filters, the exchange still does.
            EXPECT_EQ(book.model()->entryCount(), 4);
            book.Combo1->setCurrentText("ALL");
            book.Check1->click();
            // Trade 4 of NCDEX joins the four. Trade 5 stays out, because the client code still
            // filters.
            EXPECT_EQ(book.model()->entryCount(), 5);
            checked = true;
        }));
    EXPECT_TRUE(checked);
}

// The book has at least eleven rows and keeps one blank after the last trade, so 15 trades need
// 16. The filter fields must be filled before ShowTrade, which takes its selection from them.
TEST_P(DrillDownTest, TradeBookGrowsPastElevenRows)
{
    for (int i = 1; i <= 15; ++i)
        addTrade("C1", "MCX", "GOLD", i, 1);
    TradeInfo book(con);
    book.Combo1->setCurrentText("MCX");
    book.Text1->setText("C1");
    book.Text2->setText("GOLD");
    book.ShowTrade();
    EXPECT_EQ(book.Grid1->model()->rowCount(), 16);
    EXPECT_TRUE(book.Grid1->isSortingEnabled());
}

// The form lists one rate row for each expiry the client holds in the clicked exchange and symbol.
// C1 has two expiries, hence two rows; C2's position must not add a third.
TEST_P(DrillDownTest, AdditionalMarginDoubleClickOpensTheRates)
{
    addSummary("C1");
    addPosition("C1", "NCDEX", "JEERA", kFeb, {{"MTM", 1}});
    addPosition("C1", "NCDEX", "JEERA", kMar, {{"MTM", 1}});
    addPosition("C2", "NCDEX", "JEERA", kFeb, {{"MTM", 1}});
    addMargin("C1", "NCDEX", "JEERA", 100, 10, 5, 0);
    auto rate = [this](const QDate& expiry, const QDate& marginDate, const QVariantMap& rates) {
        QVariantMap row = rates;
        row["EXCHANGE"] = "NCDEX";
        row["SYMBOL"] = "JEERA";
        row["EXPIRYDATE"] = expiry;
        row["MDATE"] = marginDate;
        insertRow("DLYMGN", row);
    };
    // The rows the position build charges are listed: of the latest margin
    // date, the one whose rates add up highest.
    rate(kFeb, QDate(2024, 1, 4), {{"ADDMARGL", 5}, {"ADDMARGS", 6}, {"CASHMGNLNG", 7}, {"TENMGN", QVariant()}});
    // This row adds up to 1 + 2 + 3 = 6 and beats the 4 of the next one. The row of 4 January adds
    // up to 5 + 6 + 7 = 18 but is older, so the date decides before the sum does.
    rate(kFeb, QDate(2024, 1, 5), {{"ADDMARGL", QVariant()}, {"ADDMARGS", 1}, {"DLYMARGIN", 2}, {"TENMGN", 3}});
    rate(kFeb, QDate(2024, 1, 5), {{"ADDMARGS", 4}});
    rate(kMar, QDate(2024, 1, 5), {{"ADDMARGL", 8}, {"CASHMGNSHORT", 9}});
    // The same symbol and expiry on another exchange: its 99 would appear if the exchange were not
    // matched.
    insertRow("DLYMGN", {{"EXCHANGE", "MCX"}, {"SYMBOL", "JEERA"}, {"EXPIRYDATE", kFeb}, {"ADDMARGL", 99}});
    auto w = startMain();
    w->refreshDisplay();

    for (int column : {3, 4, 6}) {
        EXPECT_FALSE(whileModal<Add_Mar>(
            [&] { Q_EMIT w->Grid3->doubleClicked(w->Grid3->model()->index(0, column - 1)); }, [](Add_Mar&) {}))
            << column;
    }
    bool checked = false;
    EXPECT_TRUE(whileModal<Add_Mar>([&] { Q_EMIT w->Grid3->doubleClicked(w->Grid3->model()->index(0, 4)); },
                                    [&](Add_Mar& form) {
                                        EXPECT_EQ(form.windowTitle(), "Add Margin Details");
                                        // While the form is open, the main window's EXCH and SYM
                                        // hold the clicked row's exchange and symbol.
                                        EXPECT_EQ(w->EXCH, "NCDEX");
                                        EXPECT_EQ(w->SYM, "JEERA");
                                        // This form has no blank filler rows. A failing ASSERT
                                        // leaves just the callback, so checked then stays false.
                                        ASSERT_EQ(form.model()->rowCount(), 2);
                                        QStringList rows;
                                        for (int r = 1; r <= 2; ++r) {
                                            QStringList cells;
                                            for (int c = 1; c <= 8; ++c)
                                                cells << form.text(c, r);
                                            rows << cells.join('|');
                                        }
                                        // A missing rate is blank in columns 2 to 4 but 0 in
                                        // columns 5 to 7. In the first row ADDMARGL and CASHMGNLNG
                                        // are blank, while the missing CASHMGNSHORT is 0.
                                        QStringList expected{"C1||1||0|2|3|29-02-2024",
                                                             "C1|8|||9|0|0|28-03-2024"};
                                        rows.sort();
                                        expected.sort();
                                        EXPECT_EQ(rows, expected);
                                        checked = true;
                                    }));
    EXPECT_TRUE(checked);
    // Column 5 of an empty row: the form, empty.
    EXPECT_TRUE(whileModal<Add_Mar>([&] { Q_EMIT w->Grid3->doubleClicked(w->Grid3->model()->index(3, 4)); },
                                    [](Add_Mar& form) { EXPECT_EQ(form.model()->rowCount(), 0); }));
}
