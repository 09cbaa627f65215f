#include "tests/reports/positionfixture.h"

#include "foundation/con3.h"
#include "foundation/ui/gridmodel.h"
#include "foundation/workbook/workbook.h"
#include "reports/financialreports.h"
#include "reports/ui/financeforms.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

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
    EXPECT_EQ(rowTexts(withTotalRow(depositMargins(con, DepositMarginMode::Clients, ownMarginCode()), 1)),
              QStringList({"C1|1000|1000|0|250|250", "C2|500|0|500|0|-500", "C3|300|0|300|0|-300", "|||||",
                           "TOTAL : -|1800|1000|800|250|-550"}));
    EXPECT_EQ(rowTexts(depositMargins(con, DepositMarginMode::OwnAccounts, ownMarginCode())),
              QStringList({"45520|300|100|200|25|-175"}));
    // The own code is a local setting; a code without margin rows gives none.
    setLocal("OwnMarginCode", "99");
    EXPECT_EQ(ownMarginCode(), "99");
    EXPECT_EQ(rowTexts(withTotalRow(depositMargins(con, DepositMarginMode::OwnAccounts, ownMarginCode()), 1)),
              QStringList({"|||||", "TOTAL : -|0|0|0|0|0"}));

    const struct {
        double a, b, total;
    } halves[] = {{0.1, 0.025, 0.12}, {0.1, 0.035, 0.14}, {-0.1, -0.025, -0.12}};
    for (const auto& h : halves) {
        GridRows rows{2, {"A", h.a, "B", h.b}};
        EXPECT_DOUBLE_EQ(withTotalRow(rows, 1).at(3, 1).toDouble(), h.total) << h.a << " + " << h.b;
    }
}

TEST_P(FinancialReportsTest, DepositMarginScreenShowsTwiceOnceAndExportsWhatItShows)
{
    Dep_mgn form(con);
    EXPECT_TRUE(form.Option1->isChecked());
    form.Command5->click();
    form.Command5->click();
    EXPECT_EQ(shown(form.grid).size(), 4);
    EXPECT_EQ(shown(form.grid).last(), "TOTAL : -|1800.00|1000.00|800.00|250.00|-550.00");

    const QString file = tempPath("Deposit_Margin.xlsx");
    form.chooseExportFile = [&](QWidget*) { return std::optional<QString>(file); };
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

    form.Option2->setChecked(true);
    form.Command5->click();
    EXPECT_EQ(shown(form.grid).first(), "45520|300.00|100.00|200.00|25.00|-175.00");
}

TEST_P(FinancialReportsTest, DebtorCreditorListGroupsBranchesWithSubtotals)
{
    const BranchList list = debtorCreditorList(con);
    EXPECT_EQ(rowTexts(list.rows),
              QStringList({"Branch|B2||||", "C3|THREE|300|100|0|400", "||300|100|0|400", "Branch|HO||||",
                           "C1|ONE|5000|-7000|2000|0", "C2|TWO|500|-500|0|0", "X9||50|0|0|50", "||5550|-7500|2000|50",
                           "Branch|HO1||||", "P1|OWN ONE|200|0|0|200", "P2|OWN TWO|100|0|0|100", "||300|0|0|300"}));
    using K = ListRowKind;
    EXPECT_EQ(list.kinds, (std::vector<K>{K::Heading, K::Client, K::Subtotal, K::Heading, K::Client, K::Client,
                                          K::Client, K::Subtotal, K::Heading, K::Client, K::Client, K::Subtotal}));

    DRCRList form(con);
    form.Command1->click();
    EXPECT_EQ(form.grid->rowCount(), 18);
    EXPECT_EQ(form.grid->rowStyle(2).foreground, QColor(Qt::blue));
    EXPECT_TRUE(form.grid->rowStyle(3).heading);

    con.exec("DELETE FROM CLIENT_SUMM");
    EXPECT_EQ(rowTexts(debtorCreditorList(con).rows), QStringList({"|||||", "||0|0|0|0"}));
}

TEST_P(FinancialReportsTest, TurnoverCountsEveryTradeButOpeningAndUnmarkedRows)
{
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 10, 100, 1, 0, "11"});
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", -10, 110, 1, 0, "11"});
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 5, 100, 1, 0, "13"});
    trade({"T1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 5, 100, 1, 0, ""});
    trade({"T2", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 5, QVariant(), 1, 0, "11"});
    EXPECT_EQ(rowTexts(turnoverByClient(con)), QStringList({"T1|2100", "T2|"}));

    Turnover_Detail form(con);
    form.Command1->click();
    EXPECT_EQ(form.grid->rowCount(), 10);
    EXPECT_EQ(shown(form.grid), QStringList({"T1|2100.00", "T2|"}));
}

TEST_P(FinancialReportsTest, FuturesObligationFallsBackToThePreviousCloseAndOptionsCountTradesOnly)
{
    const QDate work = dmy("17-12-2026");
    const QDate prev = dmy("16-12-2026");
    EXPECT_EQ(obligationText(futuresObligation(con, work, prev)), "0.00");
    EXPECT_EQ(obligationText(optionsObligation(con)), "0.00");
    trade({"F1", "MCX", "FUTCOM", "FUTCOMGOLD05JAN2027", 10, 100, 1, 20, "13"});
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
        con.exec("DELETE FROM CODAILYPRICE");
        if (!c.workPrice.isNull())
            price(work, c.workPrice.toDouble());
        if (!c.prevPrice.isNull())
            price(prev, c.prevPrice.toDouble());
        EXPECT_EQ(obligationText(futuresObligation(con, work, c.prevDate)), c.expected) << c.expected;
    }

    trade({"O1", "MCX", "OPTFUT", "OPTFUTGOLD05JAN2027CE100", 5, 20, 1, 0, "11"});
    trade({"O1", "MCX", "OPTFUT", "OPTFUTGOLD05JAN2027CE100", 5, 20, 1, 0, "13"});
    EXPECT_EQ(obligationText(optionsObligation(con)), "-100.00");
    con.exec("UPDATE COTRNMAST SET TRN_QTY = -5 WHERE CLIENTCODE = 'O1'");
    EXPECT_EQ(obligationText(optionsObligation(con)), "100.00");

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
    EXPECT_EQ(shown(form.grid), QStringList({"A1|U1|GOLD|05-01-2027|10", "A2|U2|GOLD|05-01-2027|-4"}));
    form.pickCell(0, 0);
    EXPECT_EQ(shown(form.grid), QStringList({"U1|GOLD|05-01-2027|17", "U2|GOLD|05-01-2027|-4"}));
    form.pickCell(0, 0); // the user-id view goes no further
    EXPECT_EQ(form.grid->columnCount(), 4);
    form.Command2->click();
    EXPECT_EQ(form.grid->columnCount(), 3);
}

TEST_P(FinancialReportsTest, DepositReportListsNonZeroLedgerBalances)
{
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
    for (const auto& c : cases) {
        form.Text2->setText(c.code);
        form.Command1->click();
        EXPECT_EQ(shown(form.grid), c.rows) << c.code;
    }
}
