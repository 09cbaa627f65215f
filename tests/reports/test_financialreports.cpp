/*
 * Fills the client, margin, trade and price tables with small figures and checks the finance
 * reports at two levels: the functions that compute the rows and the screens that show them. SetUp
 * stores clients, deposits and margins; trades, prices and ledger entries come from the tests that
 * need them. rowTexts() compares computed rows with their blank lines, while shown() reads the
 * grid as formatted and drops empty rows. The screen tests click the buttons directly and put
 * their own functions in place of file dialogs and message boxes, so nothing waits for a user.
 */
#include "tests/reports/positionfixture.h"
#include "tests/support/testdeskcontext.h"

#include "foundation/con3.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/workbook/workbook.h"
#include "reports/financialreports.h"
#include "foundation/workbook/sheetexport.h"
#include "reports/mtmsummary.h"
#include "reports/ui/financeforms.h"
#include "reports/ui/mtmsumm.h"
#include "reports/ui/reportsscreens.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace reports;

// Clients of three branches (one empty, read as 'HO'), two own accounts and
// a summary code the client master does not know.
class FinancialReportsTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        party("C1", "ONE", "HO");
        party("C2", "TWO", "");
        party("C3", "THREE", "B2");
        party("P1", "OWN ONE", "HO1");
        party("P2", "OWN TWO", "HO1");
        // code, total deposit, MCX deposit, NCDEX deposit, MCX MTM, NCDEX MTM
        summary({"C1", 1000, 4000, 1000, -8000, 1000});
        summary({"C2", 500, 500, 0, -500, 0});
        summary({"C3", 300, 300, 0, 100, 0});
        summary({"P1", 200, 200, 0, 0, 0});
        summary({"P2", 100, 100, 0, 0, 0});
        summary({"X9", 50, 50, 0, 0, 0});
        margin("C1", 600);
        margin("C1", 400); // the same client's second exchange
        // The own accounts have their margin under one shared code, the one ownMarginCode()
        // returns until a local setting replaces it.
        margin("45520", 40);
        margin("45520", 60);
    }
    void party(const QString& code, const QString& name, const QString& branch)
    {
        con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, BRANCHIND) VALUES (?, ?, ?)", {code, name, branch});
    }
    void summary(const QVariantList& v)
    {
        con.exec("INSERT INTO CLIENT_SUMM (CODE, TOTAL_DEPOSIT, MCX_DEPOSIT, NCDEX_DEPOSIT, MCX_MTM, NCDEX_MTM) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 v);
    }
    void margin(const QString& client, double amount)
    {
        con.exec("INSERT INTO FOMARGIN (CLIENTCD, MARGIN) VALUES (?, ?)", {client, amount});
    }
    // client, exchange, type, contract, quantity, price, multiplier, brokerage, status
    void trade(const QVariantList& v)
    {
        con.exec("INSERT INTO COTRNMAST (CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SECURITYNAME, TRN_QTY, TRADEPRICE, "
                 "MULTIPLIER, TRN_BROK, TRADESTATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 v);
    }
    void price(const QDate& day, double close)
    {
        con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'MCX', "
                 "'FUTCOMGOLD05JAN2027', ?)",
                 {day, close});
    }
    // client, user id, symbol, expiry, quantity, date, status
    void oldTrade(const QVariantList& v)
    {
        con.exec("INSERT INTO FOTRNMAST (CLIENTCODE, USERID, SYMBOL, EXPIRYDATE, TRN_QTY, TRADE_DATE, TRADESTATUS) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 v);
    }
};

INSTANTIATE_DB_TEST(FinancialReportsTest);

TEST_P(FinancialReportsTest, DepositMarginSumsEachSideOncePerClientAndTotalsHalvesToEven)
{
    // The columns are deposit, margin, deposit less margin, a quarter of the margin, and that
    // quarter less the difference. C1 has 600 + 400 = 1000 margin against 1000 deposit, so 0, 250
    // and 250. Its deposit must not double because it has two margin rows. The HO1 accounts and
    // the unknown X9 are left out.
    EXPECT_EQ(rowTexts(withTotalRow(depositMargins(con, DepositMarginMode::Clients, ownMarginCode()), 1)),
              QStringList({"C1|1000|1000|0|250|250", "C2|500|0|500|0|-500", "C3|300|0|300|0|-300", "|||||",
                           "TOTAL : -|1800|1000|800|250|-550"}));
    // P1 and P2 become one row: deposit 200 + 100, margin 40 + 60, difference 200, a quarter 25,
    // and 25 - 200 = -175.
    EXPECT_EQ(rowTexts(depositMargins(con, DepositMarginMode::OwnAccounts, ownMarginCode())),
              QStringList({"45520|300|100|200|25|-175"}));
    // The own code is a local setting; a code without margin rows gives none.
    setLocal("OwnMarginCode", "99");
    EXPECT_EQ(ownMarginCode(), "99");
    // No row is left to add up, yet the blank line and a total of zeros still come.
    EXPECT_EQ(rowTexts(withTotalRow(depositMargins(con, DepositMarginMode::OwnAccounts, ownMarginCode()), 1)),
              QStringList({"|||||", "TOTAL : -|0|0|0|0|0"}));

    // The sums 0.125, 0.135 and -0.125 lie halfway between two cents and go to the even digit:
    // 0.12, 0.14 and -0.12. Rounding halves away from zero would give 0.13 and -0.13 for the first
    // and last.
    const struct {
        double a, b, total;
    } halves[] = {{0.1, 0.025, 0.12}, {0.1, 0.035, 0.14}, {-0.1, -0.025, -0.12}};
    for (const auto& h : halves) {
        GridRows rows{2, {"A", h.a, "B", h.b}};
        // The two data rows are followed by the blank one, so the total is in row 3.
        EXPECT_DOUBLE_EQ(withTotalRow(rows, 1).at(3, 1).toDouble(), h.total) << h.a << " + " << h.b;
    }
}

TEST_P(FinancialReportsTest, DepositMarginScreenShowsTwiceOnceAndExportsWhatItShows)
{
    Dep_mgn form(con);
    EXPECT_TRUE(form.Option1->isChecked());
    form.Command5->click();
    // The second click must replace the rows, not append to them: three clients and the total make
    // 4.
    form.Command5->click();
    EXPECT_EQ(shown(form.grid).size(), 4);
    EXPECT_EQ(shown(form.grid).last(), "TOTAL : -|1800.00|1000.00|800.00|250.00|-550.00");

    const QString file = tempPath("Deposit_Margin.xlsx");
    form.chooseExportFile = [&](QWidget*) { return std::optional<QString>(file); };
    // The recorder has to be in place before the click that brings up the message.
    BoxRecorder boxes;
    form.Command8->click();
    EXPECT_EQ(boxes.texts(), QStringList({"Message: File Successfully Exported : " + file}));
    const workbook::Sheet sheet = workbook::readFirstSheet(file);
    EXPECT_EQ(sheet.headings, kDepositMarginHeadings);
    // The reader skips the blank row before the totals.
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.cell(0, 0).toString(), "C1");
    EXPECT_DOUBLE_EQ(sheet.cell(0, 4).toDouble(), 250);
    EXPECT_EQ(sheet.cell(3, 0).toString(), "TOTAL : -");
    EXPECT_DOUBLE_EQ(sheet.cell(3, 5).toDouble(), -550);

    // The second option switches from the clients to the own accounts, but the grid changes only
    // with the next click.
    form.Option2->setChecked(true);
    form.Command5->click();
    EXPECT_EQ(shown(form.grid).first(), "45520|300.00|100.00|200.00|25.00|-175.00");
}

TEST_P(FinancialReportsTest, DebtorCreditorListGroupsBranchesWithSubtotals)
{
    const BranchList list = debtorCreditorList(con);
    // The figures are deposit, MTM, debit and credit. C1 has 4000 + 1000 and -8000 + 1000, which
    // leaves -2000, shown as 2000 in the debit column. A subtotal adds debit and credit
    // separately, so HO shows 2000 and 50, not a net 1950. X9 has no name or branch in the client
    // master and falls under HO.
    EXPECT_EQ(rowTexts(list.rows),
              QStringList({"Branch|B2||||", "C3|THREE|300|100|0|400", "||300|100|0|400", "Branch|HO||||",
                           "C1|ONE|5000|-7000|2000|0", "C2|TWO|500|-500|0|0", "X9||50|0|0|50", "||5550|-7500|2000|50",
                           "Branch|HO1||||", "P1|OWN ONE|200|0|0|200", "P2|OWN TWO|100|0|0|100", "||300|0|0|300"}));
    using K = ListRowKind;
    EXPECT_EQ(list.kinds, (std::vector<K>{K::Heading, K::Client, K::Subtotal, K::Heading, K::Client, K::Client,
                                          K::Client, K::Subtotal, K::Heading, K::Client, K::Client, K::Subtotal}));

    DRCRList form(con);
    form.Command1->click();
    // The list has 12 rows but the grid 18; row 2 is the first subtotal and row 3 the second
    // heading.
    EXPECT_EQ(form.grid->rowCount(), 18);
    EXPECT_EQ(form.grid->rowStyle(2).foreground, QColor(Qt::blue));
    EXPECT_TRUE(form.grid->rowStyle(3).heading);

    // Without any summary there is no branch to head the list: a blank row and one subtotal of
    // zeros remain.
    con.exec("DELETE FROM CLIENT_SUMM");
    EXPECT_EQ(rowTexts(debtorCreditorList(con).rows), QStringList({"|||||", "||0|0|0|0"}));
}

TEST_P(FinancialReportsTest, TurnoverCountsEveryTradeButOpeningAndUnmarkedRows)
{
    // T1 comes to 10 * 100 + 10 * 110 = 2100, a sale counting by its absolute quantity. The rows
    // with status 13 and with no status add nothing.
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 10, 100, 1, 0, "11"});
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", -10, 110, 1, 0, "11"});
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 5, 100, 1, 0, "13"});
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 5, 100, 1, 0, ""});
    // A missing price leaves T2's turnover empty instead of zero, and the client is still listed.
    trade({"T2", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 5, QVariant(), 1, 0, "11"});
    EXPECT_EQ(rowTexts(turnoverByClient(con)), QStringList({"T1|2100", "T2|"}));

    Turnover_Detail form(con);
    form.Command1->click();
    EXPECT_EQ(form.grid->rowCount(), 10);
    EXPECT_EQ(shown(form.grid), QStringList({"T1|2100.00", "T2|"}));
}

namespace {

// Every cell's text whole within its column: nothing is cut short.
void expectTextsFit(const QTableView* view)
{
    // Measures the model's own display texts, so totals and formatted figures count just like the
    // names.
    const QAbstractItemModel* model = view->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString text = model->data(model->index(r, c)).toString();
            // The column must be at least 6 pixels wider than the text in the view's font.
            EXPECT_GE(view->columnWidth(c), view->fontMetrics().horizontalAdvance(text) + 6)
                << view->parentWidget()->objectName().toStdString() << ", column " << c << ": " << text.toStdString();
        }
    }
}

} // namespace

// A broker's full day runs to hundreds of crores in a column's total.
TEST_P(FinancialReportsTest, ReportColumnsHoldAFullDaysFigures)
{
    // C3 gets a deposit and a margin of eleven and twelve digits before the point, and the trade
    // below is worth 1000000 * 100000 * 100, a one with 13 zeros. The forms are filled afterwards,
    // so these figures are in their columns and totals.
    con.exec("UPDATE CLIENT_SUMM SET TOTAL_DEPOSIT = 98765432109.55, MCX_DEPOSIT = 98765432109.55 WHERE CODE = 'C3'");
    margin("C3", 157732066205.55);
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 1000000, 100000, 100, 0, "11"});
    con.exec("INSERT INTO PARTYTRN (PARTY_CD, CREDIT) VALUES ('C3', 98765432109.55)");

    Dep_mgn margins(con);
    margins.Command5->click();
    expectTextsFit(margins.Grid1);
    DRCRList list(con);
    list.Command1->click();
    expectTextsFit(list.Grid1);
    Turnover_Detail turnover(con);
    turnover.Command1->click();
    expectTextsFit(turnover.Grid1);
    DepositRep deposits(con);
    deposits.Command1->click();
    expectTextsFit(deposits.Grid1);
}

TEST_P(FinancialReportsTest, FuturesObligationFallsBackToThePreviousCloseAndOptionsCountTradesOnly)
{
    const QDate work = dmy("17-12-2026");
    const QDate prev = dmy("16-12-2026");
    // With no trades the sums are zero, not empty.
    EXPECT_EQ(obligationText(obligations(con, work, prev).futures), "0.00");
    EXPECT_EQ(obligationText(obligations(con, work, prev).options), "0.00");
    // An opening trade, status 13, counts for futures: 10 bought at 100 with a brokerage of 20.
    trade({"F1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 10, 100, 1, 20, "13"});
    // At 105 the result is (105 - 100) * 10 - 20 = 30. A work-day price that is zero or missing
    // gives way to the previous 104, hence 20. Without a previous date the stored 104 is not found
    // and the price is 0: -1000 - 20 = -1020.
    const struct {
        QVariant workPrice, prevPrice;
        QDate prevDate;
        const char* expected;
    } cases[] = {
        {105, QVariant(), prev, "30.00"},
        {0, 104, prev, "20.00"},
        {QVariant(), 104, prev, "20.00"},
        {QVariant(), 104, QDate(), "-1020.00"},
    };
    for (const auto& c : cases) {
        // A price left from the case before would hide the fallback under test.
        con.exec("DELETE FROM CODAILYPRICE");
        if (!c.workPrice.isNull())
            price(work, c.workPrice.toDouble());
        if (!c.prevPrice.isNull())
            price(prev, c.prevPrice.toDouble());
        EXPECT_EQ(obligationText(obligations(con, work, c.prevDate).futures), c.expected) << c.expected;
    }

    // Only the status 11 option counts: buying 5 at 20 costs 100. The same trade with status 13
    // would otherwise make it -200.
    trade({"O1", "MCX", "OPTFUT", "OPTFUTGOLD05JAN2027CE100", 5, 20, 1, 0, "11"});
    trade({"O1", "MCX", "OPTFUT", "OPTFUTGOLD05JAN2027CE100", 5, 20, 1, 0, "13"});
    EXPECT_EQ(obligationText(obligations(con, work, prev).options), "-100.00");
    // Sold instead of bought, the premium is received and the sign turns.
    con.exec("UPDATE COTRNMAST SET TRN_QTY = -5 WHERE CLIENTCODE = 'O1'");
    EXPECT_EQ(obligationText(obligations(con, work, prev).options), "100.00");

    // The last case's prices are still in the table, and with no previous date the form shows the
    // same -1020.
    FUT_OPT_OBLI form(con, work, QDate());
    EXPECT_EQ(form.Text1->text(), "-1020.00");
    EXPECT_EQ(form.Text2->text(), "100.00");
}

TEST_P(FinancialReportsTest, OpenPositionsLeaveOutEveryOwnCodeOnceAndDrillDown)
{
    // Three PARA rows, one own code each: a trade still counts once.
    con.exec("UPDATE PARA SET FOCMID = 'OWN3'");
    con.exec("INSERT INTO PARA (EXCHANGE, FOCMID) VALUES ('MCX', 'OWN1'), ('TAVRO', 'OWN2')");
    const QDate day = dmy("17-12-2026");
    const QDate expiry = dmy("05-01-2027");
    // GOLD nets to 10 - 4 = 6. The own account's 100, the day's trade with status 11 and the row
    // of the day before stay out, and SILVER nets to zero and is not listed.
    oldTrade({"A1", "U1", "GOLD", expiry, 10, day, "BF"});
    oldTrade({"A2", "U2", "GOLD", expiry, -4, day, "BF"});
    oldTrade({"OWN1", "U9", "GOLD", expiry, 100, day, "BF"});
    oldTrade({"A1", "U1", "SILVER", expiry, 5, day, "BF"});
    oldTrade({"A2", "U2", "SILVER", expiry, -5, day, "BF"});
    oldTrade({"A3", "U1", "GOLD", expiry, 7, day, "11"});
    oldTrade({"A1", "U1", "GOLD", expiry, 99, dmy("16-12-2026"), "BF"});

    Open_Pos form(con);
    form.DTPicker1->setDate(day);
    form.Command2->click();
    EXPECT_EQ(shown(form.grid), QStringList({"GOLD|05-01-2027|6"}));
    form.pickCell(0, 1); // not the symbol: nothing
    EXPECT_EQ(form.grid->columnCount(), 3);
    form.pickCell(0, 0);
    // The first drill-down splits the 6 by client and user, still from the BF rows alone.
    EXPECT_EQ(shown(form.grid), QStringList({"A1|U1|GOLD|05-01-2027|10", "A2|U2|GOLD|05-01-2027|-4"}));
    form.pickCell(0, 0);
    // By user id the day's status 11 trade counts as well: U1 has 10 from A1 and 7 from A3.
    EXPECT_EQ(shown(form.grid), QStringList({"U1|GOLD|05-01-2027|17", "U2|GOLD|05-01-2027|-4"}));
    form.pickCell(0, 0); // the user-id view goes no further
    EXPECT_EQ(form.grid->columnCount(), 4);
    // The button leads back from any depth to the three columns of the first view.
    form.Command2->click();
    EXPECT_EQ(form.grid->columnCount(), 3);
}

TEST_P(FinancialReportsTest, DepositReportListsNonZeroLedgerBalances)
{
    // Balances are credit less debit with NULL as zero, so A4 has -50. A2 balances exactly; A3's
    // 0.1 + 0.2 - 0.3 leaves a tiny remainder in binary floating point that must still count as
    // zero.
    con.exec("INSERT INTO PARTYTRN (PARTY_CD, CREDIT, DEBIT) VALUES ('A1', 1000, 400), ('A2', 500, 500), "
             "('A3', 0.1, NULL), ('A3', 0.2, NULL), ('A3', NULL, 0.3), ('A4', NULL, 50)");
    DepositRep form(con);
    form.Command1->click();
    EXPECT_EQ(shown(form.grid), QStringList({"A1|600.00", "A4|-50.00"}));
    EXPECT_EQ(form.Label1->text(), "As On " + QDate::currentDate().toString("dd-MM-yyyy"));
    const struct {
        const char* code;
        QStringList rows;
    } cases[] = {{"A1", {"A1|600.00"}}, {"A2", {}}, {"ZZ", {}}};
    // A code limits the list to that client; a balanced or unknown one gives an empty grid, with
    // no rows left from the search before.
    for (const auto& c : cases) {
        form.Text2->setText(c.code);
        form.Command1->click();
        EXPECT_EQ(shown(form.grid), c.rows) << c.code;
    }
}

TEST_P(FinancialReportsTest, MtmBandsFollowTheLegendAtTheirEdges)
{
    // The loss is measured against a ledger of 10000. Exactly 80 percent still belongs to the
    // middle band and exactly 60 percent to the lowest, where a gain falls too.
    const struct {
        double mtm;
        MtmBand band;
    } cases[] = {{-9000, MtmBand::Above80},    {-8000, MtmBand::From60To80}, {-7000, MtmBand::From60To80},
                 {-6000, MtmBand::UpTo60},     {-5000, MtmBand::UpTo60},     {3000, MtmBand::UpTo60}};
    for (const auto& c : cases)
        EXPECT_EQ(mtmBand(c.mtm, 10000), c.band) << c.mtm;
    // With nothing in the ledger a loss has no percentage and takes the top band.
    EXPECT_EQ(mtmBand(-1, 0), MtmBand::Above80);
}

namespace {

// A price sheet as the exchange's workbook lays it out: the contract in the
// second column, the close in the twelfth.
void priceSheet(const QString& path, const QList<QPair<QVariant, QVariant>>& rows)
{
    QStringList headings;
    for (int c = 0; c < 12; ++c)
        headings << QStringLiteral("F%1").arg(c);
    QList<QVariantList> cells;
    for (const auto& [name, close] : rows) {
        // Starts with twelve empty cells, so an invalid name or close stays an empty cell in the
        // sheet.
        QVariantList row(12);
        row[0] = QStringLiteral("x");
        row[1] = name;
        row[11] = close;
        cells << row;
    }
    workbook::exportSheet(path, QStringLiteral("Prices"), headings, cells);
}

} // namespace

TEST_P(FinancialReportsTest, MtmPriceImportReplacesThePricesOnlyFromAWholeGoodSheet)
{
    const QDate day = dmy("17-12-2026");
    // This price is of another day and must go as well: the import replaces the whole table.
    con.exec("INSERT INTO FODAILYPRICE (WDATE, CONTNAME, CLOSPRICE) VALUES (?, 'OLD', 1)", {dmy("01-12-2026")});
    const QString file = tempPath("prices.xlsx");
    // Spaces are taken out of the name, the option row is skipped, the row without a name is
    // counted apart, and an empty close is stored as 0. That makes 2 inserted and 1 without a
    // contract.
    priceSheet(file, {{"FUTCOM ZINC 05JAN2027", 250.5},
                      {"OPTFUT ZINC 05JAN2027CE", 3},
                      {QVariant(), 7},
                      {"FUTCOMGOLD05JAN2027", QVariant()}});
    const MtmPriceImport result = importMtmPrices(con, file, day);
    EXPECT_EQ(result.inserted, 2);
    EXPECT_EQ(result.withoutContract, 1);
    // The sheet has no expiry column, so 05-01-2027 can only come from the end of the contract
    // name.
    QSqlQuery q = con.exec("SELECT CONTNAME, CLOSPRICE, EXPIRYDATE, WDATE, OPTIONTYPE FROM FODAILYPRICE ORDER BY CONTNAME");
    QStringList stored;
    while (q.next())
        stored << QStringLiteral("%1|%2|%3|%4|%5")
                      .arg(q.value(0).toString())
                      .arg(q.value(1).toDouble())
                      .arg(Con3::toDate(q.value(2)).toString("dd-MM-yyyy"), Con3::toDate(q.value(3)).toString("dd-MM-yyyy"),
                           q.value(4).toString());
    EXPECT_EQ(stored, QStringList({"FUTCOMGOLD05JAN2027|0|05-01-2027|17-12-2026|FF",
                                   "FUTCOMZINC05JAN2027|250.5|05-01-2027|17-12-2026|FF"}));

    const QString bad = tempPath("bad.xlsx");
    // The second price has a letter O at its end. With the headings as row 1 it stands in row 3,
    // which the message has to name.
    priceSheet(bad, {{"FUTCOMZINC05JAN2027", 1}, {"FUTCOMZINC05JAN2027", "12,5O"}});
    const struct {
        QString path;
        const char* says;
    } faults[] = {{bad, "row 3, closing price"}, {tempPath("missing.xlsx"), "missing.xlsx"}};
    for (const auto& f : faults) {
        try {
            importMtmPrices(con, f.path, day);
            ADD_FAILURE() << f.says;
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(f.path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(f.says)) << e.message().toStdString();
        }
        // Both earlier rows are still there, although the first row of the bad sheet was good:
        // nothing is replaced before the whole sheet has been read.
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM FODAILYPRICE").toInt(), 2);
    }
}

TEST_P(FinancialReportsTest, MtmSummaryCountsEachClientOnceAgainstHisDaysLedger)
{
    const QDate day = dmy("17-12-2026");
    con.exec("UPDATE PARA SET FOCMID = 'OWN3'");
    con.exec("INSERT INTO PARA (EXCHANGE, FOCMID) VALUES ('MCX', 'OWN1'), ('TAVRO', 'OWN2')");
    con.exec("INSERT INTO FODAILYPRICE (WDATE, CONTNAME, CLOSPRICE) VALUES (?, 'FUTCOMZINC05JAN2027', 90)", {day});
    const auto old = [&](const char* client, double qty, double price, const QDate& date) {
        con.exec("INSERT INTO FOTRNMAST (CLIENTCODE, SECURITYNAME, TRN_QTY, TRADEPRICE, TRADE_DATE) "
                 "VALUES (?, 'FUTCOMZINC05JAN2027', ?, ?, ?)",
                 {client, qty, price, date});
    };
    old("C1", 100, 180, day); // MTM -9000
    // OWN1 is one of three own codes and must not appear; the C1 trade of the day before must not
    // change his -9000.
    old("C2", 10, 80, day);   // MTM +100
    old("OWN1", 10, 80, day);
    old("C1", 5, 1, dmy("16-12-2026"));
    // C1's ledger for the day is 6000 + 4000 = 10000, a NULL debit counting as zero, and the 99 of
    // the day before stays out. Two ledger rows must not double his MTM.
    con.exec("INSERT INTO PARTYTRN (PARTY_CD, WDATE, CREDIT, DEBIT) VALUES ('C1', ?, 6000, NULL), ('C1', ?, 4000, 0), "
             "('C1', ?, 99, 0)",
             {day, day, dmy("16-12-2026")});
    // C2 has no ledger entry that day, so his last column is empty, not 0.
    EXPECT_EQ(rowTexts(mtmSummary(con, day)), QStringList({"C1|-9000|10000", "C2|100|"}));

    MTMSumm form(con, DeskRefresh());
    form.DTP1->setDate(day);
    form.Command4->click();
    EXPECT_EQ(shown(form.grid), QStringList({"C1|-9000.00|10000.00", "C2|100.00|"}));
    // A loss of 9000 against 10000 is 90 percent and gets the top band's colours; C2's gain gets
    // the lowest band's.
    EXPECT_EQ(form.grid->rowStyle(0).background, QColor(0xC0, 0x40, 0x00));
    EXPECT_EQ(form.grid->rowStyle(0).foreground, QColor(Qt::white));
    EXPECT_EQ(form.grid->rowStyle(1).background, QColor(0x00, 0x80, 0x80));
    form.DTP1->setDate(dmy("15-12-2026"));
    form.Command4->click();
    // A day without trades clears the entries of the last search, while the grid keeps its 10
    // blank rows.
    EXPECT_EQ(form.grid->entryCount(), 0);
    EXPECT_EQ(form.grid->rowCount(), 10);
}

TEST_P(FinancialReportsTest, MtmCountdownImportsAtZeroAndWaitsWhileABoxIsUp)
{
    MTMSumm form(con, DeskRefresh());
    // The real timer must not tick between the calls made by hand, or the count would be off.
    form.Timer1->stop();
    QStringList boxes;
    int countdownDuringBox = -1;
    // The handler uses local variables of this test, so the previous one is put back at the end.
    const auto previous = messages::setHandler([&](const messages::Box& box) {
        boxes << box.title + ": " + box.text;
        form.Timer1_Timer(); // a tick while the box is up changes nothing
        countdownDuringBox = form.countdown;
        return true;
    });
    // The twentieth tick brings the countdown from 20 to 0 and starts the import, which finds no
    // file and shows a box. The tick made inside the box leaves it at 0, so no second import
    // starts, and afterwards it begins again at 20.
    for (int i = 0; i < 20; ++i)
        form.Timer1_Timer();
    EXPECT_EQ(boxes, QStringList({"Validate: Import File is Missing!"}));
    EXPECT_EQ(countdownDuringBox, 0);
    EXPECT_EQ(form.countdown, 20);

    boxes.clear();
    const QString file = tempPath("prices.xlsx");
    // One row to store and one without a contract name, so the closing message has both counts to
    // report.
    priceSheet(file, {{"FUTCOM ZINC 05JAN2027", 90}, {QVariant(), 1}});
    form.chooseFile = [&](QWidget*, const QString&) { return std::optional<QString>(file); };
    form.Command1->click();
    EXPECT_EQ(form.Text1->text(), file);
    form.Command2->click();
    EXPECT_EQ(form.Text2->text(), "1");
    EXPECT_EQ(boxes, QStringList({"Information: Prices imported: 1. Rows without a contract name, skipped: 1."}));
    messages::setHandler(previous);
}

// Each report opens from its menu item with its caption.
TEST_P(FinancialReportsTest, EveryReportOpensFromItsMenuItem)
{
    TestDeskContext desk(con);
    // The obligation screen works on a date, so the desk has its work date before any screen is
    // opened.
    desk.desk().WorkDate = "17-12-2026";
    registerReportsScreens(desk);
    const struct {
        const char* form;
        DeskMenu menu;
        const char* item;
        const char* title;
    } screens[] = {
        {"Dep_mgn", DeskMenu::Reports, "m_depmgn", "Deposit-Margin Report"},
        {"DRCRList", DeskMenu::Reports, "m_drcrlist", "Debtor/Creditor List"},
        {"Turnover_Detail", DeskMenu::Reports, "m_turnover_detail", "Turnover Detail"},
        {"FUT_OPT_OBLI", DeskMenu::Bar, "m_oblfutopt", "Obligation"},
        {"Open_Pos", DeskMenu::Reports, "m_openpos", "Open Position Only"},
        {"DepositRep", DeskMenu::Reports, "m_depositrep", "Deposit Report"},
        {"MTMSumm", DeskMenu::Reports, "m_mtmsumm", "MTM Summary"},
    };
    for (const auto& s : screens) {
        std::unique_ptr<QDialog> screen = desk.makeAt(s.form, s.menu, s.item);
        // Ends the test at once for a screen that is not found, since the next line uses the
        // pointer.
        ASSERT_NE(screen, nullptr) << s.form;
        EXPECT_EQ(screen->windowTitle(), s.title);
    }
}
