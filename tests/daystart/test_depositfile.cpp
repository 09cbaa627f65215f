/*
 * Checks how deposit files become credit and debit rows in the PARTYTRN ledger, from the reading
 * of a single balance to whole imports. ImportFinancialFile takes its date from the caller and
 * throws DbError on failure, while ImportDeposits takes its choices in DepositStepArgs and reports
 * failure in its result. Tests write a small file, import it and compare the rows returned by
 * ledger(). Both entries must leave the old ledger untouched when a file can't be used.
 */
#include "daystart/depositfile.h"
#include "daystart/finimport.h"
#include "foundation/con3.h"
#include "tests/daystart/depositfixture.h"

using namespace daystart;

// Blanks are skipped even between digits, so " 1 2 3" reads as 123. Reading stops at the first
// character that can't continue the number: "12abc" gives 12 and "1,5" gives 1, as a comma is no
// decimal point. Text without a leading number gives 0 and no error.
TEST(DepositBalance, ReadsTheLeadingNumberSkippingBlanks)
{
    const struct {
        const char* field;
        double value;
    } cases[] = {
        {"2500.75", 2500.75}, {"-2500.75", -2500.75}, {" 1 2 3", 123},  {"\t-5", -5}, {"- 5", -5},
        {"12abc", 12},        {"abc", 0},            {"", 0},          {"+7.5", 7.5}, {"1e3", 1000},
        {".5", 0.5},          {"0", 0},              {"1,5", 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(depositBalance(QString::fromLatin1(c.field)), c.value) << c.field;
}

class FinancialImportTest : public DepositTest {
protected:
    // Rows of other imports that a run must replace or keep.
    void seedLedger()
    {
        // One row under MCX and one under NSE show how far a run deletes: Dovrel and Marvik remove
        // both, NseCash only the NSE one.
        addLedgerRow("OLD", "MCX", 10, 0);
        addLedgerRow("OLDN", "NSE", 20, 0);
    }
    int import(const QByteArray& text, DepositLayout layout)
    {
        return ImportFinancialFile(con, writeFile("deposits.txt", text), layout, QDate(2024, 3, 4));
    }
    // Must equal the date import() passes, since the expected rows carry it.
    const QDate day{2024, 3, 4};
};
INSTANTIATE_DB_TEST(FinancialImportTest);

TEST_P(FinancialImportTest, DovrelLinesCarryTheirExchangeAndEveryLineWrites)
{
    seedLedger();
    const int count = import("MCX,C1,2500.75\r\n"
                             "NCDEX,C2,-2500.75\r\n"
                             "MCX,C3,0\r\n"
                             "TAVRO, C4 , 1 000\r\n"
                             "MCX,C1,5\r\n",
                             DepositLayout::Dovrel);
    // Five lines but four writes, because C3's zero balance makes no row. A positive balance
    // becomes a credit, a negative one a debit without its sign. Both C1 lines stay, and " C4 "
    // keeps its blanks.
    EXPECT_EQ(count, 4);
    const std::vector<LedgerRow> expected{
        {" C4 ", "TAVRO", 1000, 0, day},
        {"C1", "MCX", 5, 0, day},
        {"C1", "MCX", 2500.75, 0, day},
        {"C2", "NCDEX", 0, 2500.75, day},
    };
    EXPECT_EQ(ledger(), expected);
}

TEST_P(FinancialImportTest, MarvikKeepsTheLastLineOfAClientTrimmedUnderMcx)
{
    seedLedger();
    const int count = import("C1|a|b|100\n"
                             "C2|a|b|-40.5\n"
                             " C1 |a|b|250\n"
                             "C2|a|b|0\n",
                             DepositLayout::Marvik);
    // Counts writes, not the rows left: 100, -40.5 and 250 are written, and the 250 then replaces
    // the 100 of C1. C2's later zero is skipped and doesn't clear its -40.5.
    EXPECT_EQ(count, 3);
    const std::vector<LedgerRow> expected{
        {"C1", "MCX", 250, 0, day},
        {"C2", "MCX", 0, 40.5, day},
    };
    EXPECT_EQ(ledger(), expected);
}

TEST_P(FinancialImportTest, NseCashReplacesOnlyTheNseRows)
{
    seedLedger();
    EXPECT_EQ(import(" N1,300\nN2,-1\n", DepositLayout::NseCash), 2);
    const std::vector<LedgerRow> expected{
        {" N1", "NSE", 300, 0, day},
        {"N2", "NSE", 0, 1, day},
        {"OLD", "MCX", 10, 0},
    };
    EXPECT_EQ(ledger(), expected);
}

// The text "abc" reads as zero, so neither line writes a row, yet the old rows are deleted all the
// same.
TEST_P(FinancialImportTest, AFileOfZeroBalancesEmptiesTheLedger)
{
    seedLedger();
    EXPECT_EQ(import("MCX,C1,0\nMCX,C2,abc\n", DepositLayout::Dovrel), 0);
    EXPECT_TRUE(ledger().empty());
}

TEST_P(FinancialImportTest, ABadFileChangesNothing)
{
    // The length and size limits match the PARTYTRN columns created in the next test: CLIENT12345
    // has eleven characters for a VARCHAR(10), and 1e13 has fourteen digits where NUMERIC(14,2)
    // leaves twelve before the point.
    const struct {
        const char* name;
        QByteArray text;
        DepositLayout layout;
        const char* error;
    } cases[] = {
        {"empty file", "", DepositLayout::Dovrel, "is empty"},
        {"blank line in the middle", "MCX,C1,5\n\nMCX,C2,6\n", DepositLayout::Dovrel, "Line 2"},
        {"short line", "MCX,C1,5\nMCX,C2\n", DepositLayout::Dovrel, "Line 2"},
        {"Marvik split at commas", "C1,a,b,5\n", DepositLayout::Marvik, "Line 1"},
        {"client code too long", "C1,5\nCLIENT12345,6\n", DepositLayout::NseCash, "CLIENT12345"},
        {"balance too large", "MCX,C1,1e13\n", DepositLayout::Dovrel, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        con.exec("DELETE FROM PARTYTRN");
        seedLedger();
        const std::vector<LedgerRow> before = ledger();
        try {
            import(c.text, c.layout);
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.error))) << e.message().toStdString();
        }
        EXPECT_EQ(ledger(), before);
    }
}

TEST_P(FinancialImportTest, AFailingWriteRollsBackAndLeavesNoTransactionOpen)
{
    seedLedger();
    const std::vector<LedgerRow> before = ledger();
    // The write fails after the old rows were deleted: the table has lost a
    // column the import fills.
    con.exec("CREATE TABLE PARTYTRN_KEEP AS SELECT * FROM PARTYTRN");
    con.exec("DROP TABLE PARTYTRN");
    // DEBIT is the column left out. The delete still works and the insert fails; the final check
    // counts rows because there is no debit left to compare.
    con.exec("CREATE TABLE PARTYTRN (PARTY_CD VARCHAR(10), EXCHANGE VARCHAR(10), WDATE DATE, VALUE_DATE DATE, "
             "CREDIT NUMERIC(14,2), TRN_TYPE VARCHAR(2))");
    con.exec("INSERT INTO PARTYTRN SELECT PARTY_CD, EXCHANGE, WDATE, VALUE_DATE, CREDIT, TRN_TYPE FROM PARTYTRN_KEEP");
    EXPECT_THROW(import("MCX,C1,5\n", DepositLayout::Dovrel), DbError);
    EXPECT_FALSE(con.inTransaction());
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM PARTYTRN").toInt(), int(before.size()));
}

class DepositStepFileTest : public DepositTest {};
INSTANTIATE_DB_TEST(DepositStepFileTest);

TEST_P(DepositStepFileTest, FileModeReadsDovrelAndMarvikAtCommasDatedByTheServer)
{
    addLedgerRow("OLD", "MCX", 10, 0);
    DepositStepArgs args;
    args.FileName = writeFile("dep.txt", "MCX,C1,100\nNCDEX,C2,-3\nMCX,C3,0\n");
    QStringList counts;
    DepositStepResult r = ImportDeposits(con, desk(), args, {[&counts](const QString& c) { counts << c; }, {}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 2);
    // The reports start at 0 and end at r.rows; the zero line of C3 adds no 3.
    EXPECT_EQ(counts, QStringList({"0", "1", "2"}));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(ledger(), (std::vector<LedgerRow>{{"C1", "MCX", 100, 0, today}, {"C2", "NCDEX", 0, 3, today}}));

    // "Other": Marvik's fields split at commas; no client's earlier rows removed.
    args.Layout = DepositLayout::Marvik;
    // Without AppendOnly the Dovrel run's rows are replaced. Within the file both C1 lines stay,
    // 40 and 60, where ImportFinancialFile would keep just the last.
    args.FileName = writeFile("dep.txt", " C1 ,x,y,40\nC1,x,y,60\n");
    r = ImportDeposits(con, desk(), args);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(ledger(), (std::vector<LedgerRow>{{"C1", "MCX", 40, 0, today}, {"C1", "MCX", 60, 0, today}}));
}

TEST_P(DepositStepFileTest, AppendOnlyAddsToTheRowsThere)
{
    addLedgerRow("C1", "MCX", 10, 0);
    DepositStepArgs args;
    args.FileName = writeFile("dep.txt", "MCX,C1,100\n");
    args.AppendOnly = "Y";
    ASSERT_TRUE(ImportDeposits(con, desk(), args).ok);
    // 10 from before plus 100 from the file, held as two rows and not merged into one.
    EXPECT_EQ(con.scalar("SELECT SUM(CREDIT - DEBIT) FROM PARTYTRN WHERE PARTY_CD = 'C1'").toDouble(), 110);
    EXPECT_EQ(ledger().size(), 2u);
}

TEST_P(DepositStepFileTest, AFileThatCannotBeReadKeepsTheLedger)
{
    addLedgerRow("C1", "MCX", 10, 0);
    const std::vector<LedgerRow> before = ledger();
    // The first line of short.txt is good, so an import that wrote line by line without undoing
    // would leave C2 in the ledger.
    for (const QString& path : {writeFile("empty.txt", ""), writeFile("short.txt", "MCX,C2,5\nMCX\n"),
                                tempPath("missing.txt")}) {
        DepositStepArgs args;
        args.FileName = path;
        const DepositStepResult r = ImportDeposits(con, desk(), args);
        EXPECT_FALSE(r.ok) << path.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(ledger(), before);
    }
}
