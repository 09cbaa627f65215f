/*
 * Checks that a SPAN XML file becomes the right parameter rows for each of three layouts, and that
 * a bad file or a failed write leaves the earlier rows alone. Small builders nest into a whole
 * file: fut() and opt() go into portfolios, and these and ccDef() into spanFile(). mcxFile() is
 * the shared input, with mcxOldRows() and mcxNewRows() as the sorted rows expected from it, so a
 * change to one calls for a change to the others. The last test takes a generated file instead and
 * compares counts.
 */
#include "margin/riskfiles/riskimport.h"
#include "tests/riskfiles/riskfilesfixture.h"
#include "tools/spangen/spanfile.h"

#include <cmath>

using riskfiles::SpanLayout;

namespace {

QByteArray spanFile(const QByteArray& exchange, const QByteArray& exchangeBody, const QByteArray& ccDefs)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spanFile>\n<fileFormat>4.00</fileFormat>\n"
           "<pointInTime>\n<date>20240112</date>\n<clearingOrg>\n<ec>"
           + exchange + "</ec>\n<exchange>\n<exch>" + exchange + "</exch>\n" + exchangeBody + "</exchange>\n" + ccDefs
           + "</clearingOrg>\n</pointInTime>\n</spanFile>\n";
}

// Not all of this is stored: the expected row has no expiry, and 1 where the d element says 0.9.
QByteArray phyPf(const QByteArray& symbol, const QByteArray& price, double raFirst)
{
    return "<phyPf>\n<pfId>1</pfId>\n<pfCode>" + symbol + "</pfCode>\n<name>x</name>\n<phy>\n<cId>1</cId>\n<pe>20240112</pe>\n<p>"
           + price + "</p>\n<d>0.9</d>\n" + riskArrayXml(raFirst, 1) + "\n</phy>\n</phyPf>\n";
}

QByteArray underlying(const QByteArray& exchange, const QByteArray& symbol)
{
    return "<undPf>\n<exch>" + exchange + "</exch>\n<pfId>2</pfId>\n<pfCode>" + symbol + "</pfCode>\n<pfType>PHY</pfType>\n</undPf>\n";
}

// A future; `setl` empty leaves out <setlDate>, `raFirst` NaN leaves out <ra>.
QByteArray fut(const QByteArray& pe, const QByteArray& price, const QByteArray& setl, double raFirst)
{
    QByteArray x = "<fut>\n<cId>7</cId>\n<pe>" + pe + "</pe>\n<p>" + price + "</p>\n<d>1</d>\n<v>0</v>\n";
    if (!setl.isEmpty())
        x += "<setlDate>" + setl + "</setlDate>\n";
    x += "<scanRate><r>1</r><priceScan>1800</priceScan></scanRate>\n";
    // False for NaN alone, which is not equal to itself.
    if (raFirst == raFirst)
        x += riskArrayXml(raFirst, 1) + "\n";
    return x + "</fut>\n";
}

QByteArray futPf(const QByteArray& exchange, const QByteArray& symbol, const QByteArray& futures)
{
    return "<futPf>\n<pfId>2</pfId>\n<pfCode>" + symbol + "</pfCode>\n" + underlying(exchange, symbol) + futures + "</futPf>\n";
}

QByteArray opt(const QByteArray& o, const QByteArray& k, const QByteArray& p, const QByteArray& d, double raFirst)
{
    return "<opt>\n<cId>9</cId>\n<o>" + o + "</o>\n<k>" + k + "</k>\n<p>" + p + "</p>\n<d>" + d + "</d>\n<v>0.2</v>\n"
           + riskArrayXml(raFirst, 2) + "\n</opt>\n";
}

// The pe here is just a year and month, so an option's expiry has to come from the settlement
// date.
QByteArray series(const QByteArray& setl, const QByteArray& options)
{
    return "<series>\n<pe>202401</pe>\n<setlDate>" + setl + "</setlDate>\n<t>0.03</t>\n" + options + "</series>\n";
}

QByteArray oofPf(const QByteArray& symbol, const QByteArray& body)
{
    return "<oofPf>\n<pfId>3</pfId>\n<pfCode>" + symbol + "</pfCode>\n" + underlying("MCX", symbol) + body + "</oofPf>\n";
}

QByteArray rate(const QByteArray& val)
{
    return "<rate><r>1</r><val>" + val + "</val></rate>";
}

QByteArray somTiers(const QList<QByteArray>& tierValues)
{
    QByteArray x = "<somTiers>";
    int n = 0;
    for (const QByteArray& v : tierValues)
        x += "<tier><tn>" + QByteArray::number(++n) + "</tn>" + rate(v) + "</tier>";
    return x + "</somTiers>\n";
}

QByteArray ccDef(const QByteArray& cc, const QByteArray& body)
{
    return "<ccDef>\n<cc>" + cc + "</cc>\n<name>x</name>\n" + body + "</ccDef>\n";
}

// Every row kind of both MCX layouts.
QByteArray mcxFile()
{
    // The three futures differ in the rows they give. The first gives a priced row and a risk row;
    // the second, without a settlement date, only a risk row dated from its pe; the third, without
    // a risk array, only a priced row, where 63500abc reads as 63500.
    const QByteArray exchange = phyPf("GOLD", "62000", 1)
                                + futPf("MCX", "GOLD",
                                        fut("20240205", "62500", "20240205", -10)
                                            + fut("20240305", "63000", "", -20)
                                            + fut("2024-04-05", "63500abc", "20240405", NAN))
                                + oofPf("GOLD", series("20240126", opt("C", "62000", "900", "0.55", 100)
                                                                       + opt("P", "62000", "850", "-0.45", 200))
                                                    + series("20240223", opt("C", "63000", "700", "0.5", 300)))
                                + oofPf("SILVER", series("20240126", opt("C", "75000", "1200", "0.6", 400)));
    // In the new layout GOLD's tiers of 150 then 0 give no row, SILVER's 0 then 150 give a minimum
    // of 150, and CRUDE's single 0 gives none. GOLD's two spread rates, 300 and 250, become rows
    // in the old layout only.
    const QByteArray cc = ccDef("GOLD", "<dSpread><spread>1</spread>" + rate("300") + rate("250") + "</dSpread>\n"
                                            + somTiers({"150", "0"}))
                          + ccDef("SILVER", somTiers({"0", "150"}))
                          + ccDef("CRUDE", somTiers({"0"}));
    return spanFile("MCX", exchange, cc);
}

const QString zeros = QStringLiteral("0s");

// The physical price is stored as an OPT row without an expiry. A future's price and risk array
// sit in separate rows, the risk row with price 0.
QStringList mcxCommonRows()
{
    return {
        "MCX|C|GOLD|OPT|62000|-|" + scenarioValues(1, 1) + "|0|1|0|-",
        "MCX|C|GOLD|FUT|62500|2024-02-05|0s|0|1|0|-",
        "MCX|C|GOLD|FUT|0|2024-02-05|" + scenarioValues(-10, 1) + "|0|1|0|-",
        "MCX|C|GOLD|FUT|0|2024-03-05|" + scenarioValues(-20, 1) + "|0|1|0|-",
        "MCX|C|GOLD|FUT|63500|2024-04-05|0s|0|1|0|-",
    };
}

QStringList mcxOldRows()
{
    QStringList r = mcxCommonRows();
    r << "MCX|S|GOLD|FUT|0|-|0s|300|0|0|-"
      << "MCX|S|GOLD|FUT|0|-|0s|250|0|0|-";
    r.sort();
    return r;
}

QStringList mcxNewRows()
{
    QStringList r = mcxCommonRows();
    // Only the first option of each portfolio carries class C: GOLD's January call does, its put
    // and its later series do not, and SILVER starts afresh.
    r << "MCX|C|GOLD|OPT|900|2024-01-26|" + scenarioValues(100, 2) + "|0|0.55|62000|C"
      << "MCX|-|GOLD|OPT|850|2024-01-26|" + scenarioValues(200, 2) + "|0|-0.45|62000|P"
      << "MCX|-|GOLD|OPT|700|2024-02-23|" + scenarioValues(300, 2) + "|0|0.5|63000|C"
      << "MCX|C|SILVER|OPT|1200|2024-01-26|" + scenarioValues(400, 2) + "|0|0.6|75000|C"
      << "MCX|S|SILVER|OPT|0|-|0s|150|-|-|-";
    r.sort();
    return r;
}

// Lines count from 1, so the result is the number of newlines before the text plus one.
qint64 lineOf(const QByteArray& text, const QByteArray& what)
{
    return text.left(text.indexOf(what)).count('\n') + 1;
}

} // namespace

class SpanImportTest : public RiskFilesTest {
protected:
    qint64 import(const QByteArray& text, SpanLayout layout)
    {
        // The file name is fixed, so messages can be checked against the path of span.xml.
        return riskfiles::importSpanFile(con, writeFile("span.xml", text), layout, workDate());
    }
};
INSTANTIATE_DB_TEST(SpanImportTest);

TEST_P(SpanImportTest, OldMcxLayoutWritesPhysicalFuturesAndSpreadRows)
{
    // Five common rows plus the two GOLD spread rates.
    EXPECT_EQ(import(mcxFile(), SpanLayout::McxOld), 7);
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE"), mcxOldRows());
    // Every row carries the working date, not the file's.
    EXPECT_EQ(rows("REPCAT$_PARAM_FILE", "DISTINCT WDATE"), QStringList{"2024-01-15"});
    EXPECT_EQ(count("REPCAT$_PARAM_FILE_NCDEX"), 0);
}

TEST_P(SpanImportTest, NewMcxLayoutAddsOptionsAndShortOptionMinimums)
{
    // The five common rows, four options and SILVER's minimum.
    EXPECT_EQ(import(mcxFile(), SpanLayout::McxNew), 10);
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE"), mcxNewRows());
}

TEST_P(SpanImportTest, EachImportReplacesTheTable)
{
    import(mcxFile(), SpanLayout::McxNew);
    import(mcxFile(), SpanLayout::McxNew);
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE"), mcxNewRows());
    // The old layout after the new one leaves no option or minimum rows.
    import(mcxFile(), SpanLayout::McxOld);
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE"), mcxOldRows());
}

TEST_P(SpanImportTest, NcdexSpanFileDatesFuturesBySettlementAndMovesCopper)
{
    // Each future's pe differs from its settlement date, so the rows show which one is used: CHANA
    // lands on 20 February, not the 1st, and COPPER on 19 March, a day before its settlement date.
    // The option and the tier of 150 are there to show that this layout stores neither.
    const QByteArray exchange = phyPf("CHANA", "5500", 1)
                                + futPf("NCDEX", "COPPER", fut("20240301", "700", "20240320", 5))
                                + futPf("NCDEX", "CHANA", fut("20240201", "5600", "2024-02-20", 6))
                                + oofPf("CHANA", series("20240126", opt("C", "5600", "90", "0.5", 1)));
    const QByteArray cc = ccDef("CHANA", "<dSpread>" + rate("40") + "</dSpread>\n" + somTiers({"150"}));
    // One physical row, two rows for each of two futures and one spread rate make 6.
    EXPECT_EQ(import(spanFile("NCDEX", exchange, cc), SpanLayout::Ncdex), 6);
    QStringList expected{
        "NCDEX|C|CHANA|OPT|5500|-|" + scenarioValues(1, 1) + "|0|1|0|-",
        "NCDEX|C|COPPER|FUT|700|2024-03-19|0s|0|1|0|-",
        "NCDEX|C|COPPER|FUT|0|2024-03-19|" + scenarioValues(5, 1) + "|0|1|0|-",
        "NCDEX|C|CHANA|FUT|5600|2024-02-20|0s|0|1|0|-",
        "NCDEX|C|CHANA|FUT|0|2024-02-20|" + scenarioValues(6, 1) + "|0|1|0|-",
        "NCDEX|S|CHANA|FUT|0|-|0s|40|0|0|-",
    };
    expected.sort();
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE_NCDEX"), expected);
    EXPECT_EQ(count("REPCAT$_PARAM_FILE"), 0);
}

// A file that is broken, or that does not fit its layout, changes nothing and
// says where it failed.
TEST_P(SpanImportTest, ABadFileLeavesThePreviousParameters)
{
    import(mcxFile(), SpanLayout::McxNew);
    const QStringList before = paramRows("REPCAT$_PARAM_FILE");
    const QByteArray good = mcxFile();
    // Each replacement below aims at text that mcxFile() holds once, so a case has a single
    // defect.
    QByteArray fifteen = good;
    // A risk array holds 16 values. With its first taken out 15 are left, and the message names
    // the line where the array starts.
    fifteen.replace("<a>-20</a>", "");
    QByteArray noStrike = good;
    noStrike.replace("<k>63000</k>", "");
    QByteArray noCode = good;
    // A name element follows pfCode in the physical portfolio alone, so the futures and options
    // portfolios keep their GOLD code.
    noCode.replace("<pfCode>GOLD</pfCode>\n<name>x</name>", "<name>x</name>");
    QByteArray badDate = good;
    badDate.replace("<pe>20240305</pe>", "<pe>2024-13-05</pe>");
    QByteArray crossed = good;
    crossed.replace("</phy>", "</phyPf>");
    QByteArray longSymbol = good;
    // 29 characters for a column of 20. The new layout writes this symbol with SILVER's minimum of
    // 150.
    longSymbol.replace("<cc>SILVER</cc>", "<cc>SILVER_MINI_FOR_DELIVERY_2024</cc>");
    QByteArray hugeValue = good;
    // 1e400 is beyond the largest double, about 1.8e308.
    hugeValue.replace("<a>-20</a>", "<a>1e400</a>");
    struct Case {
        const char* name;
        QByteArray text;
        QString message;
    } cases[] = {
        {"truncated", good.left(good.size() / 2), "not well-formed XML"},
        {"crossed tags", crossed, "not well-formed XML"},
        {"fifteen values", fifteen,
         QStringLiteral("Line %1 of %2: <ra> holds 15 values").arg(lineOf(good, riskArrayXml(-20, 1))).arg(tempPath("span.xml"))},
        {"option without strike", noStrike, "has no <k> before its <ra>"},
        {"portfolio without code", noCode, "<phyPf> has no <pfCode>"},
        {"impossible date", badDate,
         QStringLiteral("Line %1 of %2: <pe> holds \"2024-13-05\"").arg(lineOf(good, "<pe>20240305</pe>")).arg(tempPath("span.xml"))},
        {"symbol too long", longSymbol, "is longer than the 20 characters of REPCAT$_PARAM_FILE.SYMBOL"},
        {"a risk-array value past any number", hugeValue, "the number in <a> is out of range"},
        {"no SPAN content", "<?xml version=\"1.0\"?><OPM_CNTR_MSTR/>", "holds no risk parameters"},
        {"empty file", "", "not well-formed XML"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            import(c.text, SpanLayout::McxNew);
            ADD_FAILURE() << "the file was imported";
        } catch (const DbError& e) {
            // The message must give the reason, the file and the assurance that the old parameters
            // still apply; the row comparison after the catch block checks that assurance.
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(tempPath("span.xml"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("the risk parameters in use are unchanged")) << e.message().toStdString();
        }
        EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE"), before);
    }
}

TEST_P(SpanImportTest, AFailedWriteLeavesThePreviousParameters)
{
    import(mcxFile(), SpanLayout::McxOld);
    // The stored rows are of the old layout and the failing import is of the new one, so a partial
    // write would show up as different rows.
    const QStringList before = paramRows("REPCAT$_PARAM_FILE");
    failOn("INSERT", "REPCAT$_PARAM_FILE");
    try {
        import(mcxFile(), SpanLayout::McxNew);
        ADD_FAILURE() << "the file was imported";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("stopped")) << e.message().toStdString();
    }
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE"), before);
}

TEST_P(SpanImportTest, GeneratedFileGivesEveryRowOfItsShape)
{
    spangen::SpanShape shape;
    shape.symbols = 3;
    shape.futuresPerSymbol = 2;
    shape.seriesPerSymbol = 2;
    shape.strikesPerSeries = 4;
    const QString path = tempPath("generated.xml");
    // The generator counts what it wrote, so the expected totals follow from the shape and need no
    // listed rows.
    const spangen::SpanCounts counts = spangen::writeMcxSpanFile(path, shape);
    EXPECT_EQ(riskfiles::importSpanFile(con, path, SpanLayout::McxNew, workDate()), counts.newLayoutRows());
    EXPECT_EQ(count("REPCAT$_PARAM_FILE"), counts.newLayoutRows());
    // One "C" option row per options portfolio, the others without a class.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM REPCAT$_PARAM_FILE WHERE INDEXTYPE = 'OPT' AND INSTRUMENT_TYPE IS NULL")
                  .toLongLong(),
              counts.options - shape.symbols);
    // The same file in the old layout must leave just the old-layout count, not the sum of both
    // imports.
    EXPECT_EQ(riskfiles::importSpanFile(con, path, SpanLayout::McxOld, workDate()), counts.oldLayoutRows());
    EXPECT_EQ(count("REPCAT$_PARAM_FILE"), counts.oldLayoutRows());
}
