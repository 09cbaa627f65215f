/*
 * Checks the main window's client grid against summary rows the tests store themselves. The usual
 * path is to add rows, open a window with startMain, set its boxes and call refreshDisplay, which
 * fills Grid1 from the database and the one-row Grid4 with the totals. One test also builds the
 * query directly with ClientGridSql and runs it through a whole refresh cycle. The helpers that
 * read cells, headings and column texts count rows and columns from 1, while the plain Qt calls
 * count from 0, so column 4 of a helper is section 3 of the header.
 */
#include "foundation/ui/deskgrid.h"
#include "foundation/ui/gridmodel.h"
#include "riskdesk/clientgrid.h"
#include "riskdesk/ui/clientgridpanel.h"
#include "tests/riskdesk/cyclewait.h"
#include "tests/riskdesk/displayfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

class ClientGridTest : public DisplayTest {};
INSTANTIATE_DB_TEST(ClientGridTest);

// Totals add up the stored rupees first and are then divided by 100,000 and rounded once to two
// places. An exact half goes to the even digit, so the figures here are chosen to land on both
// sides of that rule.
TEST_P(ClientGridTest, TotalsAreLakhsRoundedHalfToEven)
{
    // Column 3 is MCX_MARGIN, column 4 MCX_MTM, column 5 NCDEX_DEPOSIT,
    // column 6 NCDEX_MARGIN, column 7 NCDEX_MTM.
    addSummary("A", {{"MCX_DEPOSIT", 999}, {"MCX_MARGIN", 12345000}, {"MCX_MTM", 5000}, {"NCDEX_DEPOSIT", 12344500},
                     {"NCDEX_MARGIN", -12345500}, {"NCDEX_MTM", 0.01}});
    // The NULL deposit adds nothing and does not spoil the sum: column 5 stays at client A's
    // 12,344,500.
    addSummary("B", {{"MCX_MARGIN", 678}, {"NCDEX_DEPOSIT", QVariant()}});
    auto w = startMain();
    w->refreshDisplay();
    const struct {
        int column;
        const char* total;
    } cases[] = {
        {3, "123.46"},  // 12,345,678 rupees
        {4, "0.05"},    // 5,000 rupees
        {5, "123.44"},  // 123.445: the 4 is even
        {6, "-123.46"}, // -123.455: up to the even 6
        {7, "0.00"},    // a paisa
        {8, "0.00"},    // a column of NULLs
    };
    for (const auto& c : cases)
        EXPECT_EQ(deskgrid::cell(w->Grid4, c.column, 1), c.total) << c.column;
    // Column 1 of the totals row holds its label, not a figure.
    EXPECT_EQ(deskgrid::cell(w->Grid4, 1, 1), "TOTALS :");
    EXPECT_EQ(deskgrid::cell(w->Grid4, 2, 1), ""); // column 2 never has a total
    EXPECT_DOUBLE_EQ(LakhsTotal(12345678), 123.46);

    // An empty summary: 18 empty rows, zeros from column 3 on.
    con.exec("DELETE FROM CLIENT_SUMM");
    // The same window refreshes again, so the totals of the deleted rows must be overwritten, not
    // left standing.
    w->refreshDisplay();
    EXPECT_EQ(w->Grid1->model()->rowCount(), 18);
    for (int c = 3; c <= 10; ++c)
        EXPECT_EQ(deskgrid::cell(w->Grid4, c, 1), "0.00") << c;
}

// The row count is the larger of 18 and the number of clients plus one. With 17 clients the 18
// rows just suffice; the 18th client forces a 19th row, so the last row is empty in each case.
TEST_P(ClientGridTest, RowsGrowPastTheStartSizeWithOneEmptyRow)
{
    auto w = startMain();
    // One window takes all three sizes in turn, so the grid has to grow from what the previous
    // refresh left.
    for (const auto& [clients, rows] : {std::pair{17, 18}, std::pair{18, 19}, std::pair{40, 41}}) {
        con.exec("DELETE FROM CLIENT_SUMM");
        for (int i = 0; i < clients; ++i)
            addSummary(QStringLiteral("C%1").arg(i, 3, 10, QChar('0')));
        w->refreshDisplay();
        EXPECT_EQ(w->Grid1->model()->rowCount(), rows) << clients;
        EXPECT_EQ(w->clientGrid().text(1, rows), "");
    }
}

// Rows are stored in the order B, C, A, D, which matches none of the sorted results, so an order
// clause that is dropped or wrongly added shows up at once.
TEST_P(ClientGridTest, OrderBoxesChooseTheDisplayOrder)
{
    addSummary("B", {{"MCX_MTM", 20}, {"MCX_DEPOSIT", 3}});
    addSummary("C", {{"MCX_MTM", QVariant()}, {"MCX_DEPOSIT", 1}});
    addSummary("A", {{"MCX_MTM", 30}, {"MCX_DEPOSIT", 2}});
    addSummary("D", {{"MCX_MTM", 10}, {"MCX_DEPOSIT", 4}});
    auto w = startMain();
    const struct {
        const char* field;
        const char* direction;
        QStringList codes;
    } cases[] = {
        {"", "Desc", {"B", "C", "A", "D"}},           // no field: no order clause
        {"MCX_MTM", "Desc", {"C", "A", "B", "D"}},    // an empty figure ranks highest
        {"MCX_MTM", "Asc", {"D", "B", "A", "C"}},
        {"MCX_DEPOSIT", "Asc", {"C", "A", "B", "D"}},
        {"CODE", "Desc", {"D", "C", "B", "A"}},
    };
    for (const auto& c : cases) {
        // The field is looked up by its text, so the test does not depend on the places of the
        // entries in the list.
        w->Combo1->setCurrentIndex(w->Combo1->findText(c.field));
        w->Combo2->setCurrentText(c.direction);
        w->refreshDisplay();
        // C's MCX_MTM is NULL: it comes first in descending order, before 30, 20 and 10, and last
        // in ascending order.
        EXPECT_EQ(columnTexts(w->Grid1, 1, 4), c.codes) << c.field << " " << c.direction;
    }
    // The first row's client is the one the drill-down shows.
    EXPECT_EQ(w->Text3->text(), "D");
}

// Field names become part of the SQL text, so a name that is no column of the summary must raise
// DbError, both as the order field and as a selected column.
TEST_P(ClientGridTest, FieldNamesMustBeSummaryColumns)
{
    ClientGridQuery query;
    std::vector<ClientGridColumn> fields{{0, "CODE", "CODE", {}, "CHAR"}, {1, "MCX_MTM", "MCX_MTM", {}, "DOUBLE"}};
    EXPECT_NO_THROW(ClientGridSql(con, fields, query));
    query.orderField = "MCX_MTM";
    query.orderDirection = "Sideways";
    // An unknown direction is no error: the query is built without an order clause.
    EXPECT_FALSE(ClientGridSql(con, fields, query).contains("ORDER BY"));

    // With a valid direction set again, the field name alone is the cause of each refusal below.
    query.orderDirection = "Asc";
    for (const char* bad : {"MCX_MTM; DELETE FROM PARAMETER", "PAR_NAME", "CODE --"}) {
        query.orderField = bad;
        EXPECT_THROW(ClientGridSql(con, fields, query), DbError) << bad;
    }
    // The order field is emptied so that the refusal can only come from the added column.
    query.orderField.clear();
    fields.push_back({2, "1 FROM PARAMETER --", "X", {}, "DOUBLE"});
    EXPECT_THROW(ClientGridSql(con, fields, query), DbError);
    // Dropping the first and the last entry leaves only MCX_MTM at place 1.
    fields.erase(fields.begin());
    fields.pop_back();
    EXPECT_THROW(ClientGridSql(con, fields, query), DbError); // nothing at place 0

    // Through the refresh: the cycle's box names the step, the grid keeps its rows.
    addSummary("A");
    BoxRecorder rec;
    auto w = startMain();
    w->Check3->setChecked(true);
    // This first cycle must pass without a box: it puts client A in the grid, and those are the
    // rows the failing cycle below has to leave alone.
    w->Command1->click();
    ASSERT_TRUE(finishCycle(*w));
    EXPECT_TRUE(rec.boxes.empty());
    // The stored view now names a column the summary lacks, so the next cycle fails while it
    // builds the grid's query.
    con.exec("UPDATE CUSTOM_VIEW SET FIELDNAME = 'NO_SUCH' WHERE FIELDINDEX = 3");
    w->Command1->click();
    ASSERT_TRUE(finishCycle(*w));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].title, "Error at Line No : 22");
    EXPECT_TRUE(rec.boxes[0].text.contains("NO_SUCH"));
    // Row 1 still comes from the first cycle, so the failed query did not empty the grid.
    EXPECT_EQ(w->clientGrid().text(1, 1), "A");
}

// With Check5 set, the branch column goes in at place 2 and moves the figures one place to the
// right, in the grid and in the totals row alike. COMB_NET is then column 11 instead of 10.
TEST_P(ClientGridTest, BranchColumnComesAndGoesWithTheBox)
{
    addClient("A", {{"BRANCHIND", "NORTH"}});
    addClient("B", {{"BRANCHIND", QVariant()}});
    addSummary("A", {{"MCX_DEPOSIT", 100000}, {"COMB_NET", 100000}});
    addSummary("B", {{"MCX_DEPOSIT", 200000}, {"COMB_NET", 200000}});
    addSummary("Z", {{"MCX_DEPOSIT", 400000}, {"COMB_NET", 400000}}); // no PARTYMST row
    auto w = startMain();
    w->Combo1->setCurrentIndex(w->Combo1->findText("CODE"));
    w->Combo2->setCurrentText("Asc");
    w->Check5->setChecked(true);
    w->refreshDisplay();
    w->refreshDisplay(); // a second refresh adds no second column
    EXPECT_EQ(w->Grid1->model()->columnCount(), 11);
    EXPECT_EQ(w->Grid4->columnCount(), 11);
    EXPECT_EQ(viewHeading(w->Grid1, 2), "Branch Code");
    EXPECT_EQ(viewHeading(w->Grid1, 3), "MCX_DEPOSIT");
    EXPECT_EQ(viewHeading(w->Grid1, 11), "COMB_NET");
    // Z has no PARTYMST row, so it drops out while the branch column is shown and the third row is
    // empty.
    EXPECT_EQ(columnTexts(w->Grid1, 1, 3), (QStringList{"A", "B", ""}));
    // A client whose branch is NULL stays in the grid and gets a fixed text instead.
    EXPECT_EQ(columnTexts(w->Grid1, 2, 2), (QStringList{"NORTH", "NOT DEFINED"}));
    EXPECT_EQ(columnTexts(w->Grid1, 11, 2), (QStringList{"100000.00", "200000.00"}));
    EXPECT_EQ(deskgrid::cell(w->Grid4, 2, 1), "");
    // Only A and B count here: 100,000 + 200,000 rupees make 3.00. Without the branch column Z's
    // 400,000 comes back and the total is 7.00.
    EXPECT_EQ(deskgrid::cell(w->Grid4, 3, 1), "3.00");
    EXPECT_EQ(deskgrid::cell(w->Grid4, 11, 1), "3.00");

    w->Check5->setChecked(false);
    w->refreshDisplay();
    EXPECT_EQ(w->Grid1->model()->columnCount(), 10);
    EXPECT_EQ(w->Grid4->columnCount(), 10);
    EXPECT_EQ(viewHeading(w->Grid1, 2), "MCX_DEPOSIT");
    EXPECT_EQ(columnTexts(w->Grid1, 1, 3), (QStringList{"A", "B", "Z"}));
    EXPECT_EQ(deskgrid::cell(w->Grid4, 10, 1), "7.00");
}

// A click on a header sorts only the rows on show. The next refresh brings back the order chosen
// in the boxes and clears the sort mark.
TEST_P(ClientGridTest, HeaderSortReordersUntilTheNextFill)
{
    addSummary("A", {{"MCX_MTM", 30}, {"NCDEX_MTM", 1}});
    addSummary("B", {{"MCX_MTM", -5}, {"NCDEX_MTM", 2}});
    addSummary("C", {{"MCX_MTM", 100}, {"NCDEX_MTM", 4}});
    auto w = startMain();
    w->Combo1->setCurrentIndex(w->Combo1->findText("CODE"));
    w->Combo2->setCurrentText("Asc");
    w->refreshDisplay();
    ASSERT_TRUE(w->Grid1->isSortingEnabled());
    const QString totals = deskgrid::cell(w->Grid4, 4, 1);
    w->Grid1->setCurrentIndex(w->Grid1->model()->index(0, 0)); // on client A

    // MCX_MTM is column 4; numbers sort by value, not by their text.
    w->Grid1->horizontalHeader()->setSortIndicator(3, Qt::AscendingOrder);
    // Sorted as text, 100 would come before 30. The empty row stays at the bottom in both
    // directions.
    EXPECT_EQ(columnTexts(w->Grid1, 1, 4), (QStringList{"B", "A", "C", ""}));
    w->Grid1->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
    EXPECT_EQ(columnTexts(w->Grid1, 1, 4), (QStringList{"C", "A", "B", ""}));
    EXPECT_EQ(w->Grid1->currentIndex().row(), 1); // the current cell moved with its client
    EXPECT_EQ(deskgrid::cell(w->Grid4, 4, 1), totals);
    w->ShowGridTotal();
    EXPECT_EQ(deskgrid::cell(w->Grid4, 4, 1), totals);

    // A jump goes by the rows on show.
    w->FindClientRow("B");
    // After the descending sort the rows are C, A, B, so B is at index 2; in the order of the fill
    // it would be at index 1.
    EXPECT_EQ(w->Grid1->currentIndex().row(), 2);

    w->refreshDisplay();
    EXPECT_EQ(columnTexts(w->Grid1, 1, 3), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(w->Grid1->horizontalHeader()->sortIndicatorSection(), -1);
}

// The jump needs the whole code to match, so AB123 is no hit for AB12, and of two equal codes the
// later row wins.
TEST_P(ClientGridTest, ClientJumpPicksTheLastRowOfTheCode)
{
    addSummary("AB12", {{"MCX_MTM", 1}});
    addSummary("XY", {{"MCX_MTM", 2}});
    addSummary("AB12", {{"MCX_MTM", 3}}); // the same code twice
    addSummary("AB123", {{"MCX_MTM", 4}});
    auto w = startMain();
    w->refreshDisplay();
    // The start cell is away from the target in both row and column, so the test sees that the
    // jump also goes back to the first column.
    w->Grid1->setCurrentIndex(w->Grid1->model()->index(1, 3));

    // Typed letters turn into capitals as they are entered, which is why ab12 finds its client
    // here.
    QTest::keyClicks(w->Text2, "ab12");
    EXPECT_EQ(w->Text2->text(), "AB12");
    QTest::keyClick(w->Text2, Qt::Key_Return);
    EXPECT_EQ(w->Grid1->currentIndex().row(), 2);
    EXPECT_EQ(w->Grid1->currentIndex().column(), 0);

    const struct {
        const char* typed;
        int row;
    } cases[] = {{"   ", 2}, {"ZZ", 2}, {"  XY ", 1}, {"xy", 1}};
    // The cases build on each other: a blank or unknown code leaves the current row where the case
    // before put it. Spaces around a code are ignored.
    for (const auto& c : cases) {
        // Pasted text keeps its case: a lower-case code matches nothing.
        w->Text2->setText(c.typed);
        QTest::keyClick(w->Text2, Qt::Key_Return);
        EXPECT_EQ(w->Grid1->currentIndex().row(), c.row) << c.typed;
    }
}

// Grid4 copies each new width as soon as Grid1's column changes, without a refresh, so the totals
// stay under their columns. A width of 0 is copied too.
TEST_P(ClientGridTest, TotalsRowFollowsTheColumnWidths)
{
    auto w = startMain();
    w->Grid1->setColumnWidth(2, 173);
    EXPECT_EQ(w->Grid4->columnWidth(2), 173);
    w->Grid1->setColumnWidth(4, 0);
    EXPECT_EQ(w->Grid4->columnWidth(4), 0);
}

// Leaving a box turns six digits into a full date, 010125 into 01-01-2025. An empty box is
// accepted as it is, and an impossible day such as 31 February brings up a message.
TEST_P(ClientGridTest, NearExpiryBoxesKeepTheDateForm)
{
    BoxRecorder rec;
    auto w = startMain();
    // The event is sent straight to the box, so the test does not depend on which widget really
    // has the focus.
    auto leave = [](QLineEdit* box) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
    };
    w->Text6->setText("010125");
    leave(w->Text6);
    EXPECT_EQ(w->Text6->text(), "01-01-2025");
    w->Text7->setText("");
    leave(w->Text7);
    EXPECT_EQ(w->Text7->text(), "");
    EXPECT_TRUE(rec.boxes.empty());
    w->Text7->setText("31022024");
    leave(w->Text7);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Invalid Date");
    // Switching to another window is no leaving.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w->Text7, &away);
    EXPECT_EQ(rec.boxes.size(), 1u);
}
