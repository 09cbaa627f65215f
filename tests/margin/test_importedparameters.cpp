/*
 * Runs the margin pass on parameters that come from a generated SPAN file, so the importer's row
 * layout and the pass's reading of it are tested together. The set-up writes the file, imports it
 * and keeps its business date. The test then reads expected figures straight from the parameter
 * table, adds one future and one short option, and compares the SPAN stored for each.
 */
#include "margin/marginpass.h"
#include "margin/riskfiles/riskimport.h"
#include "tests/margin/marginfixture.h"
#include "tools/spangen/spanfile.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <algorithm>

// The pass reads the risk parameters as the SPAN import writes them: a long
// future is charged its worst scenario, a short call at least the
// short-option minimum of its symbol.
class ImportedParametersTest : public MarginDbTest {
protected:
    void SetUp() override
    {
        MarginDbTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it has to be
        // checked here before the connection is used.
        if (HasFatalFailure())
            return;
        spangen::SpanShape shape;
        // Two symbols let the future and the option sit on different ones, so each SPAN row
        // reflects a single position.
        shape.symbols = 2;
        shape.futuresPerSymbol = 2;
        shape.seriesPerSymbol = 1;
        shape.strikesPerSeries = 2;
        const QString file = tempPath("span.xml");
        spangen::writeMcxSpanFile(file, shape);
        riskfiles::importSpanFile(con, file, riskfiles::SpanLayout::McxNew, shape.businessDate);
        workDate = shape.businessDate;
        addClient("C1");
    }

    // The pass must run on the file's business date, the date the rows were imported for, instead
    // of the fixture's usual work day.
    QDate workDate;
};

TEST_P(ImportedParametersTest, FutureAndShortOptionPricedFromTheImportedRows)
{
    const QString symbol = spangen::symbol(0);
    // PRICE = 0 picks the scenario row and not the price row of the same future; the first row is
    // the nearest expiry.
    QSqlQuery future = con.exec("SELECT EXPDATE, PARA01, PARA02, PARA03, PARA04, PARA05, PARA06, PARA07, PARA08, "
                                "PARA09, PARA10, PARA11, PARA12, PARA13, PARA14, PARA15, PARA16 "
                                "FROM REPCAT$_PARAM_FILE WHERE SYMBOL = ? AND INDEXTYPE = 'FUT' "
                                "AND INSTRUMENT_TYPE = 'C' AND PRICE = 0 ORDER BY EXPDATE",
                                {symbol});
    ASSERT_TRUE(future.next());
    const QDate expiry = Con3::toDate(future.value(0));
    // Column 0 is the expiry, so the sixteen scenarios are columns 1 to 16. The largest value is
    // the worst loss.
    double worst = future.value(1).toDouble();
    for (int i = 2; i <= 16; ++i)
        worst = std::max(worst, future.value(i).toDouble());
    future.finish();
    // With a quantity of 1 the SPAN equals the scenario value itself, with no scaling.
    addPosition(mt::future("MCX", symbol, expiry, 1, 1));

    QSqlQuery option = con.exec("SELECT EXPDATE, STRIKEPRICE, CALLPUTFLAG FROM REPCAT$_PARAM_FILE WHERE SYMBOL = ? "
                                "AND INDEXTYPE = 'OPT' AND EXPDATE IS NOT NULL AND PRICE <> 0 ORDER BY EXPDATE",
                                {spangen::symbol(1)});
    ASSERT_TRUE(option.next());
    const QDate optionExpiry = Con3::toDate(option.value(0));
    const double strike = option.value(1).toDouble();
    // The parameter table marks calls as C, while positions use CE and PE.
    const QString type = option.value(2).toString() == "C" ? "CE" : "PE";
    option.finish();
    const double minimum =
        con.scalar("SELECT SPREADVAL FROM REPCAT$_PARAM_FILE WHERE SYMBOL = ? AND INSTRUMENT_TYPE = 'S' "
                   "AND INDEXTYPE = 'OPT'",
                   {spangen::symbol(1)})
            .toDouble();
    // A zero minimum would let the last check pass whatever the SPAN was.
    ASSERT_GT(minimum, 0);
    addPosition(mt::option("MCX", spangen::symbol(1), optionExpiry, type, strike, -1000, -1));

    margin::MarginPassSettings s;
    s.workDate = workDate;
    s.expoMarginMode = "1";
    margin::RunMarginPass(con, s);
    const double futureSpan = con.scalar("SELECT SPAN FROM SYMBOLMARGIN WHERE SYMBOL = ?", {symbol}).toDouble();
    // The tolerance is half of the second decimal place, which allows for rounding to two
    // decimals. The check after it makes sure that the comparison was not merely 0 against 0.
    EXPECT_NEAR(futureSpan, std::max(worst, 0.0), 0.005);
    EXPECT_GT(worst, 0);
    // Scan risk at least 1000 × the minimum, plus the short premium.
    const double optionSpan =
        con.scalar("SELECT SPAN FROM SYMBOLMARGIN WHERE SYMBOL = ?", {spangen::symbol(1)}).toDouble();
    EXPECT_GE(optionSpan, 1000 * minimum);
}

INSTANTIATE_DB_TEST(ImportedParametersTest);
