/*
 * Checks what an import of deposits from the back office leaves in the desk's ledger. SetUp books
 * a small set of clients and entries in the back office plus one old row at the desk, and each
 * test changes the arguments, the link or the back-office tables, runs ImportDeposits or
 * ImportDepositsLeast and compares the whole ledger. The tests cover the balances and their
 * optional parts, the lower-balance rule, short codes, failures that must leave the old rows in
 * place, and two desks importing at the same time.
 */
#include "foundation/con3.h"
#include "tests/daystart/depositfixture.h"

#include <QFile>

using namespace daystart;

namespace {
const QString kClients = QStringLiteral("Sundry Debtors/Creditors");
}

// A small back office: clients of the deposit group and of another group,
// ledger rows with and without margin entries, a cash-margin account and
// deposited securities.
class BackOfficeDepositTest : public DepositTest {
protected:
    void SetUp() override
    {
        DepositTest::SetUp();
        // The rows below need the back office, which is missing if the base SetUp failed.
        if (HasFatalFailure())
            return;
        boClient("A", kClients, 100);
        boClient("B", kClients);
        boClient("S", kClients);
        boClient("Z", kClients);
        boClient("X", "Sundry Creditors");
        // A's rows under MCX come to 1000 - 30 = 970 without the F&OMAR and F&OADMG entries, and
        // to 970 - 200 + 50 = 820 with them. The scrip code OTHER is no margin entry and counts in
        // both.
        boLedger("A", "MCX", 1000, 0);
        boLedger("A", "MCX", 0, 200, "F&OMAR");
        boLedger("A", "MCX", 50, 0, "F&OADMG");
        boLedger("A", "MCX", 0, 30, "OTHER");
        boLedger("A", "NCDEX", 300, 0);
        boLedger("B", "MCX", 0, 500);
        boLedger("X", "MCX", 999, 0);
        boLedger("Z", "MCX", 100, 0);
        boLedger("Z", "MCX", 0, 100);
        // In binary doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17 and not 0. No test expects a row
        // for Z, so the check for a zero balance has to allow for such a remainder.
        boLedger("Z", "NCDEX", 0.1, 0);
        boLedger("Z", "NCDEX", 0.2, 0);
        boLedger("Z", "NCDEX", 0, 0.3);
        boLedger("CMA", "MCX", 700, 0); // cash-margin accounts, not clients
        boLedger("CMS", "MCX", 0, 500);
        boLedger("CMS", "NCDEX", 0, 80);
        // An entry without a client code must not turn into a deposit.
        boLedger(QString(), "MCX", 5, 0);
        boLedger("S", "MCX", 500, 0);
        // The desk's earlier deposit: a replacing import removes it, an appending or failed one
        // leaves it.
        addLedgerRow("OLD", "MCX", 10, 0);
    }

    // Returns the ledger as it stands after the import. If the import fails, importOk has recorded
    // that and the rows are read all the same.
    std::vector<LedgerRow> importing(const DepositStepArgs& args)
    {
        importOk(args);
        return ledger();
    }
};
INSTANTIATE_DB_TEST(BackOfficeDepositTest);

TEST_P(BackOfficeDepositTest, TheCyclesCallReplacesTheLedgerWithTheClientsBalances)
{
    QStringList steps;
    QStringList counts;
    // The first callback gets the running row count and the second the step texts. The counts
    // start at "0", before the first row, and end at the number of rows in the result.
    const DepositStepResult r =
        ImportDeposits(con, desk(), cycleArgs(),
                       {[&counts](const QString& c) { counts << c; }, [&steps](const QString& s) { steps << s; }});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Margin entries left out, other groups and zero balances too; the
    // working date on every row.
    const std::vector<LedgerRow> expected{
        {"A", "MCX", 970, 0, workDate},
        {"A", "NCDEX", 300, 0, workDate},
        {"B", "MCX", 0, 500, workDate},
        {"S", "MCX", 500, 0, workDate},
    };
    // The old row is gone because cycleArgs does not ask for appending. X is in another group, and
    // Z's two balances are both zero.
    EXPECT_EQ(ledger(), expected);
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(counts, QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(steps, QStringList({"2", "3", "4", "4", "4", "4"}));
}

TEST_P(BackOfficeDepositTest, EachPartAsAsked)
{
    // The expected rows carry no date, which LedgerRow takes as equal to any date. The adjustment
    // of 100 goes on each of A's exchanges, 970 to 1070 and 300 to 400, while B and S have none.
    // The ignore list is split at commas without trimming, so "A, B" holds the piece " B", which
    // matches no client.
    const struct {
        const char* name;
        std::function<void(DepositStepArgs&)> set;
        std::vector<LedgerRow> expected;
    } cases[] = {
        {"margin entries kept",
         [](DepositStepArgs& a) { a.IncludeMargin = true; },
         {{"A", "MCX", 820, 0}, {"A", "NCDEX", 300, 0}, {"B", "MCX", 0, 500}, {"S", "MCX", 500, 0}}},
        {"adjustment added to each non-zero balance",
         [](DepositStepArgs& a) { a.AddAdjustAmt = true; },
         {{"A", "MCX", 1070, 0}, {"A", "NCDEX", 400, 0}, {"B", "MCX", 0, 500}, {"S", "MCX", 500, 0}}},
        {"two codes ignored",
         [](DepositStepArgs& a) { a.IgnoreCodes = "A,B"; },
         {{"S", "MCX", 500, 0}}},
        {"a blank after the comma: only the first ignored",
         [](DepositStepArgs& a) { a.IgnoreCodes = "A, B"; },
         {{"B", "MCX", 0, 500}, {"S", "MCX", 500, 0}}},
        {"empty pieces ignore nobody",
         [](DepositStepArgs& a) { a.IgnoreCodes = ",S,"; },
         {{"A", "MCX", 970, 0}, {"A", "NCDEX", 300, 0}, {"B", "MCX", 0, 500}}},
    };
    // All cases share one database. Each import replaces the rows of the one before, so no
    // cleaning up is needed between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DepositStepArgs args = cycleArgs();
        c.set(args);
        EXPECT_EQ(importing(args), c.expected);
    }
}

TEST_P(BackOfficeDepositTest, CashMarginAccountsCountForTheirClient)
{
    // B's ledger debit of 500 and the 700 credit on CMA make 200. On S the 500 credit and the 500
    // debit on CMS cancel out, and under NCDEX only the 80 debit of CMS is there. The account set
    // for X has no entries and yields no row.
    boFixes("B", "MCX", "CMA", "");
    boFixes("S", "MCX", "CMS", "");
    boFixes("S", "NCDEX", "CMS", "");
    boFixes("X", "MCX", "NOACC", "");
    DepositStepArgs args = cycleArgs();
    args.CashMarginAC = true;
    // S's ledger credit and cash-margin debit add up to 0: the row stays.
    EXPECT_EQ(importing(args), (std::vector<LedgerRow>{{"A", "MCX", 970, 0},
                                                       {"A", "NCDEX", 300, 0},
                                                       {"B", "MCX", 200, 0},
                                                       {"S", "MCX", 0, 0},
                                                       {"S", "NCDEX", 0, 80}}));
    // Ignored codes leave a client's cash-margin part in.
    args.IgnoreCodes = "B";
    // B's own debit of 500 is now left out, so the full 700 from CMA remains.
    EXPECT_EQ(importing(args), (std::vector<LedgerRow>{{"A", "MCX", 970, 0},
                                                       {"A", "NCDEX", 300, 0},
                                                       {"B", "MCX", 700, 0},
                                                       {"S", "MCX", 0, 0},
                                                       {"S", "NCDEX", 0, 80}}));
}

TEST_P(BackOfficeDepositTest, SecuritiesAtTheLatestRateAndTheirShare)
{
    // The rate date is the latest one with a non-zero rate, shared by all scrips: d2 here, because
    // d3 holds only a zero and a NULL. SCR4 was last rated on d1 and so gets no value, even though
    // its rate then was 1000.
    const QDate d1(2024, 5, 10), d2(2024, 5, 14), d3(2024, 5, 15);
    boRate("SCR1", d1, 100);
    boRate("SCR1", d2, 120);
    boRate("SCR3", d2, 10);
    boRate("SCR4", d1, 1000); // no rate on the latest date: adds nothing
    boRate("SCR1", d3, 0);    // a zero rate does not make a later date
    boRate("SCR3", d3, QVariant());
    boShare("SCR1", 50);
    boShare("SCR3", QVariant()); // counts whole
    boShare("SCR4", 100);
    boSecurity("MCX", "A", "SCR1", 10, 4);  // 6 x 120 x 50%
    boSecurity("MCX", "A", "SCR3", 3, 0);   // 3 x 10
    boSecurity("MCX", "A", "SCR2", 5, 0);   // no SHAREMST row
    boSecurity("MCX", "A", "SCR4", 5, 0);
    boSecurity("MCX", "Q", "SCR1", 1, 0);   // not a client
    boSecurity("NCDEX", "X", "SCR1", 2, 0); // a client of any group
    boSecurity("NCDEX", "B", "SCR1", 1, 1); // nothing left
    DepositStepArgs args = cycleArgs();
    args.SecValue = true;
    // A under MCX has 970 from the ledger, 6 x 120 x 50% = 360 from SCR1 and 3 x 10 = 30 from
    // SCR3, together 1360. X has no ledger part, since its group is not imported, but its
    // securities give 2 x 120 x 50% = 120.
    EXPECT_EQ(importing(args), (std::vector<LedgerRow>{{"A", "MCX", 1360, 0},
                                                       {"A", "NCDEX", 300, 0},
                                                       {"B", "MCX", 0, 500},
                                                       {"S", "MCX", 500, 0},
                                                       {"X", "NCDEX", 120, 0}}));

    // No non-zero rate at all: the securities add nothing.
    backOffice.exec("UPDATE RATEFILE SET CLOS = 0");
    // Both calls return their own copy of the rows, so it does not matter which import runs first.
    EXPECT_EQ(importing(args), importing(cycleArgs()));
}

TEST_P(BackOfficeDepositTest, TheLeastRuleTakesTheLowerBalanceUnderMcx)
{
    // The dates are set around today and not around workDate, because the rule compares the
    // balance up to the current day with the balance of all entries.
    const QDate past = QDate::currentDate().addDays(-3);
    const QDate later = QDate::currentDate().addDays(2);
    // The entries from SetUp would add rows of their own to the result.
    backOffice.exec("DELETE FROM PARTYTRN");
    for (const char* code : {"L1", "L2", "L3", "L5"})
        boClient(code, kClients);
    boClient("L4", "Other");
    boLedger("L1", "MCX", 1000, 0, {}, past);
    boLedger("L1", "MCX", 0, 200, {}, later);
    boLedger("L2", "MCX", 1000, 0, {}, past);
    boLedger("L2", "MCX", 200, 0, {}, later);
    boLedger("L3", "MCX", 500, 0, {}, past);
    boLedger("L3", "NCDEX", 300, 0, {}, past);
    boLedger("L3", "NCDEX", 0, 50, "F&OMAR", past);
    boLedger("L4", "MCX", 100, 0, {}, past);
    boLedger("L5", "MCX", 100, 0, {}, later);
    DepositStepArgs args = cycleArgs();
    args.AddAdjustAmt = args.CashMarginAC = args.SecValue = true;
    // L1 is on the ignore list and still expected below: this rule does not apply the list.
    args.IgnoreCodes = "L1";
    const DepositStepResult r = ImportDepositsLeast(con, desk(), args);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // L1 has 1000 up to today and 800 in all, so 800 is taken; L2 has 1000 and 1200, so 1000. L3's
    // 500 and 300 from two exchanges are put together under MCX. L4 is in another group. L5 has
    // nothing up to today, and the lower balance of 0 gives no row.
    EXPECT_EQ(ledger(), (std::vector<LedgerRow>{{"L1", "MCX", 800, 0, workDate},
                                                {"L2", "MCX", 1000, 0, workDate},
                                                {"L3", "MCX", 800, 0, workDate}}));
    args.IncludeMargin = true;
    ASSERT_TRUE(ImportDepositsLeast(con, desk(), args).ok);
    // With margin entries L3 loses its F&OMAR debit: 800 - 50 = 750.
    EXPECT_EQ(con.scalar("SELECT CREDIT FROM PARTYTRN WHERE PARTY_CD = 'L3'").toDouble(), 750);
}

TEST_P(BackOfficeDepositTest, ShortBasisGivesEveryLedgerRowItsShortCode)
{
    boFixes("A", "MCX", "", "AS");
    boFixes("A", "NCDEX", "", "");   // no short code: the client code stays
    boFixes("B", "MCX", "", "S");    // another client's code: replaced once only
    boFixes("S", "MCX", "", "S2");
    boFixes("OLD", "MCX", "", "OS");
    DepositStepArgs args = cycleArgs();
    // Appending keeps the OLD row, which shows below that short codes also reach rows that were
    // there before the import.
    args.AppendOnly = "Y";

    // The day-start screen is not open: no short codes.
    EXPECT_EQ(importing(args).size(), 5u);
    // Takes the first import's four rows out again; the second would otherwise append to them.
    con.exec("DELETE FROM PARTYTRN WHERE PARTY_CD <> 'OLD'");

    AttachShortBasisBox([] { return true; });
    // B becomes S and stays S. Were the codes replaced one after another, B's row could go on from
    // S to S2 and be mixed up with the real S, whose 500 credit belongs under S2.
    EXPECT_EQ(importing(args), (std::vector<LedgerRow>{{"A", "NCDEX", 300, 0},
                                                       {"AS", "MCX", 970, 0},
                                                       {"OS", "MCX", 10, 0},
                                                       {"S", "MCX", 0, 500},
                                                       {"S2", "MCX", 500, 0}}));
}

TEST_P(BackOfficeDepositTest, TwoShortCodesForOneClientAndExchangeKeepTheOldDeposits)
{
    // With two codes for A under MCX there is no single answer, so the import must fail as a whole
    // and not pick one.
    boFixes("A", "MCX", "", "A1");
    boFixes("A", "MCX", "", "A2");
    AttachShortBasisBox([] { return true; });
    const std::vector<LedgerRow> before = ledger();
    const DepositStepResult r = ImportDeposits(con, desk(), cycleArgs());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("more than one short code")) << r.error.toStdString();
    EXPECT_EQ(ledger(), before);
}

// The cases run in this order on one back office. The last two destroy parts of it, so a new case
// that needs it whole has to go before them.
TEST_P(BackOfficeDepositTest, ALostLinkOrAFailingQueryKeepsTheOldDeposits)
{
    const std::vector<LedgerRow> before = ledger();
    const struct {
        const char* name;
        std::function<void(DepositStepDesk&, DepositStepArgs&)> breakIt;
    } cases[] = {
        {"no link set", [](DepositStepDesk& d, DepositStepArgs&) { d.ComLink.clear(); }},
        {"a link the settings do not list", [](DepositStepDesk& d, DepositStepArgs&) { d.ComLink = "ELSEWHERE"; }},
        {"a link name that is no identifier", [](DepositStepDesk& d, DepositStepArgs&) { d.ComLink = "B;DROP"; }},
        {"an owner that is no identifier", [](DepositStepDesk& d, DepositStepArgs&) { d.LinkSchema = "X Y"; }},
        {"a missing back-office table",
         [this](DepositStepDesk&, DepositStepArgs& a) {
             // SHAREMST is dropped and the securities are switched on, so that the import has a
             // reason to read the table.
             a.SecValue = true;
             backOffice.exec("DROP TABLE SHAREMST");
         }},
        {"the back office gone",
         [this](DepositStepDesk&, DepositStepArgs&) {
             // The SQLite connection is closed before its file is removed. On PostgreSQL the
             // connection stays open, and TearDown copes with the missing schema through IF
             // EXISTS.
             if (isSqlite()) {
                 backOffice.close();
                 QFile::remove(backOfficeSettings.sqlitePath);
             } else {
                 backOffice.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(backOfficeSettings.schema));
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DepositStepDesk d = desk();
        DepositStepArgs args = cycleArgs();
        c.breakIt(d, args);
        const DepositStepResult r = ImportDeposits(con, d, args);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        // A transaction left open would hold up later work on this connection, so a failure has to
        // end it too.
        EXPECT_FALSE(con.inTransaction());
        EXPECT_EQ(ledger(), before);
    }
}

TEST_P(BackOfficeDepositTest, TwoDesksRefreshingAtOnceLeaveOneSetOfDeposits)
{
    for (int i = 0; i < 300; ++i) {
        const QString code = QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
        boClient(code, kClients);
        boLedger(code, "MCX", 100 + i, 0);
        // The debit starts at 1 because a zero balance gives no row, which would spoil the count
        // for the first client.
        boLedger(code, "NCDEX", 0, 1 + i);
    }
    // The four rows are those the cycle's call makes from the entries in SetUp; the 300 clients
    // add two each.
    const int expected = 4 + 600;
    for (int round = 0; round < 4; ++round) {
        QStringList errors(2);
        // A failure can come back as a result or be thrown. Both are gathered by desk, so the
        // check below shows which desk failed and why.
        const std::vector<std::string> raised = onTwoDesks([this, &errors](Con3& other, int d) {
            const DepositStepResult r = ImportDeposits(other, desk(), cycleArgs());
            if (!r.ok)
                errors[d] = r.error;
        });
        for (int d = 0; d < 2; ++d)
            if (!raised[size_t(d)].empty())
                errors[d] = QString::fromStdString(raised[size_t(d)]);
        EXPECT_EQ(errors, QStringList({QString(), QString()}));
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM PARTYTRN").toInt(), expected);
        // The same number of distinct client and exchange pairs as of rows means that no deposit
        // is there twice. Two imports that both deleted first and then both inserted would give
        // 1208 rows.
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM (SELECT DISTINCT PARTY_CD, EXCHANGE FROM PARTYTRN) k").toInt(),
                  expected);
    }
}
