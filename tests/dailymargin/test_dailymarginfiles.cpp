/*
 * Checks the import of daily margin files into DLYMGN and the copy of NCDEX exposure percentages
 * into COMTMPER. Most tests write a small text file or workbook, import it with a chosen layout
 * and compare the table rows as text. A successful import replaces the rows of its own exchange; a
 * failed one has to leave the tables as they were. The tests therefore often put in older rows
 * first, which show afterwards whether anything was deleted that should have stayed.
 */
#include "margin/dailymargin/dailymarginimport.h"
#include "tests/dailymargin/dailymarginfixture.h"

#include <QFileInfo>

using namespace dailymargin;

namespace {

const QDate kMarginDate(2024, 1, 5);

struct NameCase {
    const char* name;
    // Place of the date's first digit in the bare file name, counted from 1: "DAILYMARGIN" has 11
    // letters, so its date starts at 12.
    int first;
    QDate expected; // invalid: no date
};

} // namespace

TEST(DailyMarginFileName, MarginDateAtItsFixedPlace)
{
    // The eight characters from that place must be digits forming a real day, day first: 05012024
    // is 5 January 2024. Digits in a folder name do not count. In the last case place 8 falls
    // inside the word and gives "RGIN0501", so there is no date.
    const NameCase cases[] = {
        {"/data/in/DAILYMARGIN05012024.csv", 12, kMarginDate},
        {"DAILYMARGIN31122023.TXT", 12, QDate(2023, 12, 31)},
        {"MARGIN_05012024.csv", 8, kMarginDate},
        {"/folder.05012024/MARGIN_29022024.csv", 8, QDate(2024, 2, 29)},
        {"MARGIN_29022023.csv", 8, {}}, // no such day
        {"MARGIN_0501202.csv", 8, {}},  // a letter where a digit must be
        {"MARGIN_05.csv", 8, {}},
        {"MARGIN_0501 2024.csv", 8, {}},
        {"DAILYMARGIN05012024.csv", 8, {}},
    };
    for (const NameCase& c : cases) {
        const auto d = marginDateInFileName(c.name, c.first);
        EXPECT_EQ(d.value_or(QDate()), c.expected) << c.name;
    }
}

TEST(DailyMarginFileName, LayoutFromTheScreensChoices)
{
    EXPECT_EQ(layoutFor("MCX", false, false), DailyMarginLayout::McxWorkbook);
    EXPECT_EQ(layoutFor("MCX", true, true), DailyMarginLayout::McxCsv);
    // For NCDEX the last argument alone picks the comma file; the next case swaps the two flags
    // and gets the workbook.
    EXPECT_EQ(layoutFor("NCDEX", false, true), DailyMarginLayout::NcdexCsv);
    EXPECT_EQ(layoutFor("NCDEX", true, false), DailyMarginLayout::NcdexWorkbook);
    EXPECT_EQ(layoutFor("TAVRO", true, true), DailyMarginLayout::TavroCsv);
}

class DailyMarginImport : public DailyMarginTest {
protected:
    DailyMarginResult run(const QString& path, DailyMarginLayout layout, const DailyMarginOptions& options = {})
    {
        return importDailyMargins(con, path, layout, options);
    }

    // Runs an import that must fail; returns its message.
    QString failure(const QString& path, DailyMarginLayout layout, const DailyMarginOptions& options = {})
    {
        try {
            run(path, layout, options);
        } catch (const DbError& e) {
            return e.message();
        }
        // Reached only when no DbError came. The test is marked as failed, and the empty text
        // returned lets the caller go on.
        ADD_FAILURE() << "the import did not fail";
        return {};
    }

    // Gives each exchange one recognisable row, so a test can see whose rows an import removed.
    void addEveryExchange()
    {
        for (const char* exchange : {"MCX", "NCDEX", "TAVRO"})
            addDailyMargin(exchange, "OLD", QDate(2023, 12, 29), QDate(2023, 12, 1));
    }

    QStringList mcxRow(const QString& symbol)
    {
        // The twelve dashes are the rate columns, which addDailyMargin() leaves NULL.
        return {symbol + "|2023-12-29|2023-12-01|FUTCOM|-|-|-|-|-|-|-|-|-|-|-|-"};
    }
};
INSTANTIATE_DB_TEST(DailyMarginImport);

TEST_P(DailyMarginImport, PlatformFileReplacesOnlyPlatformRows)
{
    addEveryExchange();
    // Fields 4 to 7 hold letters to show that they are not read, and the second line has a field
    // too many, which is ignored. The "\r" of the line end must not spoil the last rate of the
    // first line.
    const QString path = textFile("DAILYMARGIN05012024.csv",
                                  {"Symbol,Expiry,Initial,Tender,a,b,c,d,CashL,CashS",
                                   " GOLD , 05-02-2024 , 4.5 , 1 ,x,x,x,x, 2 , 3 ",
                                   "SILVER,05-MAR-2024,6,,a,b,c,d,,1.25,extra"},
                                  "\r\n");
    const DailyMarginResult r = run(path, DailyMarginLayout::TavroCsv);
    EXPECT_EQ(r.stored, 2);
    // The OLD row of this exchange is gone, yet the count is 0: `replaced` counts lines repeated
    // within the file, not earlier rows deleted.
    EXPECT_EQ(r.replaced, 0);
    // An empty field becomes NULL and not 0, as SILVER's tender and long cash margin show. The
    // margin date comes from the file name.
    EXPECT_EQ(dailyMargins("TAVRO"),
              QStringList({"GOLD|2024-02-05|2024-01-05|FUTCOM|4.5|-|-|-|-|-|2|3|-|1|-|-",
                           "SILVER|2024-03-05|2024-01-05|FUTCOM|6|-|-|-|-|-|-|1.25|-|-|-|-"}));
    EXPECT_EQ(dailyMargins("MCX").size(), 1);
    EXPECT_EQ(dailyMargins("NCDEX").size(), 1);
}

TEST_P(DailyMarginImport, HeadingOnlyTextFileEmptiesItsExchange)
{
    addEveryExchange();
    // A file with no data lines is a valid, empty list for this layout and the next one; McxCsv
    // refuses such a file.
    EXPECT_EQ(run(textFile("DAILYMARGIN05012024.csv", {"heading"}), DailyMarginLayout::TavroCsv).stored, 0);
    EXPECT_TRUE(dailyMargins("TAVRO").isEmpty());
    EXPECT_EQ(run(textFile("MARGIN_05012024.csv", {"heading"}), DailyMarginLayout::NcdexCsv).stored, 0);
    EXPECT_TRUE(dailyMargins("NCDEX").isEmpty());
    EXPECT_EQ(dailyMargins("MCX"), mcxRow("OLD"));
}

TEST_P(DailyMarginImport, OlderNcdexFileWithAndWithoutThePreExpiryColumn)
{
    const QString line = "1,FUTCOM,CASTOR,20-01-2024,10,5,2,17,1,1.5,0.5,0.75";
    const QString path = textFile("MARGIN_05012024.csv", {"heading", line});

    run(path, DailyMarginLayout::NcdexCsv, {.preExpiry = true});
    // Fields 6 to 9 are pre-expiry 2, total 17 and the two additional margins 1 and 1.5.
    EXPECT_EQ(dailyMargins("NCDEX"),
              QStringList({"CASTOR|2024-01-20|2024-01-05|FUTCOM|10|5|2|17|1|1.5|0.5|0.75|-|-|-|-"}));

    // Without the column, field 9 is not read and fields 10 and 11 still give the cash margins.
    run(path, DailyMarginLayout::NcdexCsv, {.preExpiry = false});
    // The same line now gives total 2 and additional margins 17 and 1, as fields 6 to 8 each move
    // one column on. The second run also replaces the row of the first.
    EXPECT_EQ(dailyMargins("NCDEX"),
              QStringList({"CASTOR|2024-01-20|2024-01-05|FUTCOM|10|5|-|2|17|1|0.5|0.75|-|-|-|-"}));
}

TEST_P(DailyMarginImport, BadLinesStopTheImportBeforeAnythingChanges)
{
    struct Case {
        const char* name;
        DailyMarginLayout layout;
        QStringList lines;
        DailyMarginOptions options;
        const char* message; // part of the error
    };
    const Case cases[] = {
        {"MARGIN_05012024.csv", DailyMarginLayout::NcdexCsv,
         {"h", "1,FUTCOM,CASTOR,20-01-2024,10,5,2,17,1,1.5,0.5,0.75", "1,FUTCOM,GUAR,20-01-2024,10,5,2,17,1,1.5,0.5"},
         {.preExpiry = true}, "line 3: the line has 11 fields; this layout needs 12"},
        {"MARGIN_05012024.csv", DailyMarginLayout::NcdexCsv, {"h", ""}, {}, "line 2: the line has 1 fields"},
        {"MARGIN_05012024.csv", DailyMarginLayout::NcdexCsv,
         {"h", "1,FUTCOM,CASTOR,31-02-2024,10,5,2,17,1,1.5,0.5,0.75"}, {}, "line 2: the expiry \"31-02-2024\""},
        {"DAILYMARGIN05012024.csv", DailyMarginLayout::TavroCsv, {"h", "GOLD,05-02-2024,4.5x,1,,,,,2,3"}, {},
         "line 2: field 2 \"4.5x\" is not a number"},
        {"DAILYMARGIN05012024.csv", DailyMarginLayout::TavroCsv, {"h", " ,05-02-2024,4.5,1,,,,,2,3"}, {},
         "line 2: field 0 holds no symbol"},
        {"DAILYMARGIN05012024.csv", DailyMarginLayout::TavroCsv, {"h", "GOLDPETALMINIDEC,05-02-2024,4.5,1,,,,,2,3"},
         {}, "line 2: \"GOLDPETALMINIDEC\" is longer than the 15 characters SYMBOL holds"},
        {"DAILYMARGIN05012024.csv", DailyMarginLayout::TavroCsv, {"h", "GOLD,05-02-2024,1e13,1,,,,,2,3"}, {},
         "does not fit the 14 digits of INITMARGIN"},
        {"DAILYMARGIN0501202X.csv", DailyMarginLayout::TavroCsv, {"h", "GOLD,05-02-2024,4.5,1,,,,,2,3"}, {},
         "The file name DAILYMARGIN0501202X.csv holds no margin date"},
        {"MARGIN05012024.csv", DailyMarginLayout::NcdexCsv,
         {"h", "1,FUTCOM,CASTOR,20-01-2024,10,5,2,17,1,1.5,0.5,0.75"}, {}, "holds no margin date"},
        {"mcx.csv", DailyMarginLayout::McxCsv, {"h"}, {}, "holds no data line after its heading line"},
        {"mcx.csv", DailyMarginLayout::McxCsv, {"h", "05-01-2024,a,b,GOLD,05-FEB-2024,4,1,10,0.5,0.75,0,0"}, {},
         "line 2: the line has 12 fields; this layout needs 13"},
        {"mcx.csv", DailyMarginLayout::McxCsv, {"h", "05-01-2024,a,b,GOLD,05-FEB-2024,4,1,10,0.5,0.75,0,0,2"},
         {.includeElm = true}, "line 2: the line has 13 fields; this layout needs 15"},
    };
    addEveryExchange();
    // One snapshot serves all cases, since none of them may change a row of any exchange.
    const QStringList before = dailyMargins("MCX") + dailyMargins("NCDEX") + dailyMargins("TAVRO");
    for (const Case& c : cases) {
        const QString path = textFile(c.name, c.lines);
        const QString message = failure(path, c.layout, c.options);
        EXPECT_TRUE(message.contains(c.message)) << c.name << ": " << message.toStdString();
        // The user must be able to tell which file was refused, so each message also carries its
        // name.
        EXPECT_TRUE(message.contains(QFileInfo(path).fileName())) << message.toStdString();
        EXPECT_EQ(dailyMargins("MCX") + dailyMargins("NCDEX") + dailyMargins("TAVRO"), before) << c.name;
    }
    EXPECT_TRUE(failure(tempPath("none.csv"), DailyMarginLayout::McxCsv).contains("none.csv"));
}

TEST_P(DailyMarginImport, RatesAreRoundedAsTheColumnKeepsThem)
{
    run(textFile("DAILYMARGIN05012024.csv", {"h", "GOLD,05-02-2024,4.125,-1.005,,,,,2.3449,0.001"}),
        DailyMarginLayout::TavroCsv);
    // Rates keep two decimals, halves going away from zero: 4.125 gives 4.13 and -1.005 gives
    // -1.01, although the nearest double to 1.005 lies just below it. 2.3449 gives 2.34, so it is
    // not rounded first to 2.345 and then up.
    EXPECT_EQ(dailyMargins("TAVRO"), QStringList({"GOLD|2024-02-05|2024-01-05|FUTCOM|4.13|-|-|-|-|-|2.34|0|-|-1.01|-|-"}));
}

TEST_P(DailyMarginImport, AFailedWriteKeepsTheExchangesEarlierRates)
{
    addEveryExchange();
    // Set after addEveryExchange(), whose own inserts go to the same table.
    failOn("INSERT", "DLYMGN");
    EXPECT_TRUE(failure(textFile("DAILYMARGIN05012024.csv", {"h", "GOLD,05-02-2024,4.5,1,,,,,2,3"}),
                        DailyMarginLayout::TavroCsv)
                    .contains("stopped"));
    // The old row must survive a failure in the middle of the replacement, so the delete and the
    // inserts have to succeed or fail together.
    EXPECT_EQ(dailyMargins("TAVRO").size(), 1);
    EXPECT_TRUE(dailyMargins("TAVRO").first().startsWith("OLD|"));
}

TEST_P(DailyMarginImport, DeleteEmptiesEveryExchange)
{
    addEveryExchange();
    deleteAllDailyMargins(con);
    EXPECT_EQ(count("DLYMGN"), 0);
}

// ---- the MCX layouts ----

QVariantList mcxSheetRow(const QVariant& symbol, const QDate& mdate, double init, const QVariantList& tail)
{
    // Twelve fixed cells, then the tail: the daily margin alone (13 columns), or ELM long, ELM
    // short and daily margin (15 columns).
    return QVariantList{"M", mdate, "x", symbol, QDate(2024, 2, 5), init, 1.0, 10.0, 0.5, 0.75, 0.0, 0.25} + tail;
}

TEST_P(DailyMarginImport, McxWorkbookWithAndWithoutElm)
{
    const QVariantList heading{"a", "MDATE", "b", "SYMBOL", "EXPIRY", "INIT", "TEN", "TOT", "AL", "AS", "CL", "CS",
                               "DLY"};
    const QString plain = workbookOf("plain.xlsx", {heading, mcxSheetRow("GOLD", kMarginDate, 4, {2.0})});
    EXPECT_EQ(run(plain, DailyMarginLayout::McxWorkbook).stored, 1);
    // This layout has no exposure or pre-expiry rate and stores 0 for both, while the ELM columns
    // stay NULL when they are not asked for.
    EXPECT_EQ(dailyMargins("MCX"), QStringList({"GOLD|2024-02-05|2024-01-05|FUTCOM|4|0|0|10|0.5|0.75|0|0.25|2|1|-|-"}));

    // Columns are taken by position and not by heading: the cell under "DLY" holds 1.5, which is
    // stored as the long ELM rate, and the last cell, 2.5, is the daily margin.
    const QString elm = workbookOf(
        "elm.xlsx", {heading + QVariantList{"EL", "ES"}, mcxSheetRow("GOLD", kMarginDate, 4, {1.5, 1.75, 2.5})});
    run(elm, DailyMarginLayout::McxWorkbook, {.includeElm = true});
    EXPECT_EQ(dailyMargins("MCX"),
              QStringList({"GOLD|2024-02-05|2024-01-05|FUTCOM|4|0|0|10|0.5|0.75|0|0.25|2.5|1|1.5|1.75"}));

    // Unticked for a workbook that carries them: the ELM long rate is taken as the daily margin.
    run(elm, DailyMarginLayout::McxWorkbook, {.includeElm = false});
    EXPECT_EQ(dailyMargins("MCX"), QStringList({"GOLD|2024-02-05|2024-01-05|FUTCOM|4|0|0|10|0.5|0.75|0|0.25|1.5|1|-|-"}));

    // Ticked for a workbook without them: refused whole.
    const QString message = failure(plain, DailyMarginLayout::McxWorkbook, {.includeElm = true});
    EXPECT_TRUE(message.contains("it has 13 columns; this layout reads 15")) << message.toStdString();
    // The refused import leaves the row of the run before in place.
    EXPECT_EQ(dailyMargins("MCX").size(), 1);
}

TEST_P(DailyMarginImport, RepeatedContractReplacesTheEarlierLine)
{
    const QVariantList heading{"a", "MDATE", "b", "SYMBOL", "EXPIRY", "INIT", "TEN", "TOT", "AL", "AS", "CL", "CS",
                               "DLY"};
    // The first and third rows agree in symbol, expiry and margin date, so the third replaces the
    // first although another row stands between them. Three rows give 2 stored and 1 replaced.
    const QString path = workbookOf("mcx.xlsx", {heading, mcxSheetRow("GOLD", kMarginDate, 4, {2.0}),
                                                 mcxSheetRow("GOLD", QDate(2024, 1, 4), 3, {2.0}),
                                                 mcxSheetRow("GOLD", kMarginDate, 5, {2.0})});
    const DailyMarginResult r = run(path, DailyMarginLayout::McxWorkbook);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(r.replaced, 1);
    // Two margin dates of one contract stay two rows; the repeated line's rates win.
    EXPECT_EQ(dailyMargins("MCX"), QStringList({"GOLD|2024-02-05|2024-01-04|FUTCOM|3|0|0|10|0.5|0.75|0|0.25|2|1|-|-",
                                                "GOLD|2024-02-05|2024-01-05|FUTCOM|5|0|0|10|0.5|0.75|0|0.25|2|1|-|-"}));

    // The third line repeats the first with its dates written another way: "05/01/2024" for
    // "05-01-2024" and "05-02-2024" for "05-FEB-2024". It must still count as the same contract,
    // so the dates are compared after they are read.
    const QString csv = textFile("mcx.csv", {"h", "05-01-2024,a,b,GOLD,05-FEB-2024,4,1,10,0.5,0.75,0,0,2",
                                             "05-01-2024,a,b,SILVER,05-FEB-2024,4,1,10,0.5,0.75,0,0,2",
                                             "05/01/2024,a,b,GOLD,05-02-2024,7,1,10,0.5,0.75,0,0,2"});
    const DailyMarginResult c = run(csv, DailyMarginLayout::McxCsv);
    EXPECT_EQ(c.stored, 2);
    EXPECT_EQ(c.replaced, 1);
    // The lines are sorted, so GOLD comes before SILVER; the 7 is the initial margin of the later
    // line.
    EXPECT_TRUE(dailyMargins("MCX").first().startsWith("GOLD|2024-02-05|2024-01-05|FUTCOM|7|"));
}

TEST_P(DailyMarginImport, McxCommaFileReadsSomeRatesByTheirLeadingNumber)
{
    run(textFile("mcx.csv", {"h", "05-01-2024,a,b,GOLD,05-FEB-2024,4,1,10,0.5,0.75,,0.25x,,1.75abc,2.5"}),
        DailyMarginLayout::McxCsv, {.includeElm = true});
    // "0.25x" and "1.75abc" give 0.25 and 1.75, where the TavroCsv layout refuses "4.5x". An empty
    // field depends on its column: the long cash margin becomes NULL, the long ELM rate 0.
    EXPECT_EQ(dailyMargins("MCX"),
              QStringList({"GOLD|2024-02-05|2024-01-05|FUTCOM|4|0|0|10|0.5|0.75|-|0.25|2.5|1|0|1.75"}));

    run(textFile("mcx.csv", {"h", "2024-01-05,a,b,GOLD,5 Feb 2024,4,,10,0.5,0.75,0,0,2x"}), DailyMarginLayout::McxCsv);
    // The dates may also be written "2024-01-05" and "5 Feb 2024". The empty tender margin is
    // NULL, and the daily margin "2x" is read as 2.
    EXPECT_EQ(dailyMargins("MCX"), QStringList({"GOLD|2024-02-05|2024-01-05|FUTCOM|4|0|0|10|0.5|0.75|0|0|2|-|-|-"}));
}

// ---- the newer NCDEX workbook and the exposure copy ----

QVariantList ncdexSheetRow(const QVariant& mdate, const QString& kind, const QString& symbol, const QDate& expiry,
                           const QVariant& exposure)
{
    // The margin date is a QVariant because these sheets give it as text; the exposure is one so
    // that a test can leave the cell empty.
    return {mdate, "", kind, symbol, expiry, 10.0, exposure, 1.0, 14.0, 0.5, 0.5, 0.0, 0.0};
}

const QVariantList kNcdexHeading{"MDATE", "x",  "KIND", "SYMBOL", "EXPIRY", "INIT", "EXP",
                                 "PRE",   "TOT", "AL",  "AS",     "CL",     "CS"};

TEST_P(DailyMarginImport, NewerNcdexWorkbookTakesFuturesRowsOnly)
{
    // The first date has a two-digit year, and 24 must be read as 2024. The last two rows are left
    // out: FUTIDX is another kind, and "futcom" shows that the kind is compared with its case.
    const QString path = workbookOf(
        "ncdex.xlsx", {kNcdexHeading, ncdexSheetRow("05-01-24", "FUTCOM", "CASTOR", QDate(2024, 1, 20), 3.0),
                       ncdexSheetRow("05-01-2024", "FUTCOM", "GUARSEED", QDate(2024, 1, 20), 4.0),
                       ncdexSheetRow("05-01-2024", "FUTIDX", "DHANIYA", QDate(2024, 1, 20), 4.0),
                       ncdexSheetRow("05-01-2024", "futcom", "JEERA", QDate(2024, 1, 20), 4.0)});
    const DailyMarginResult r = run(path, DailyMarginLayout::NcdexWorkbook);
    EXPECT_EQ(r.stored, 2);
    // The daily and tender margins, for which the sheet has no column, are stored as 0, the ELM
    // rates as NULL.
    EXPECT_EQ(dailyMargins("NCDEX"),
              QStringList({"CASTOR|2024-01-20|2024-01-05|FUTCOM|10|3|1|14|0.5|0.5|0|0|0|0|-|-",
                           "GUARSEED|2024-01-20|2024-01-05|FUTCOM|10|4|1|14|0.5|0.5|0|0|0|0|-|-"}));
}

// The copy reaches the rows of NCDEX and those without an exchange; the
// MCX percentage file's rows of the same symbol keep theirs, which the MCX
// exposure reads, and a symbol that has only such rows gets a row of its own.
TEST_P(DailyMarginImport, NcdexExposurePercentagesReachTheExposureTable)
{
    addPercent("CASTOR", 0, 9, "MCX", QDate(2024, 1, 20)); // a row of the MCX percentage file
    addPercent("CASTOR", 5, 9);                            // a row typed on the entry screen
    // JEERA's exposure cell in the workbook is empty, so this 2 must stay.
    addPercent("JEERA", 3, 2);
    addPercent("ZINC", 0, 7, "MCX", QDate(2024, 1, 20));
    const QString path = workbookOf(
        "ncdex.xlsx",
        {kNcdexHeading, ncdexSheetRow("05-01-2024", "FUTCOM", "CASTOR", QDate(2024, 1, 20), 3.0),
         ncdexSheetRow("05-01-2024", "FUTCOM", "CASTOR", QDate(2024, 2, 20), 4.0),
         ncdexSheetRow("04-01-2024", "FUTCOM", "CASTOR", QDate(2024, 3, 20), 8.0), // an older margin date
         ncdexSheetRow("05-01-2024", "FUTCOM", "GUARSEED", QDate(2024, 1, 20), 5.0),
         ncdexSheetRow("05-01-2024", "FUTCOM", "JEERA", QDate(2024, 1, 20), QVariant()),
         ncdexSheetRow("05-01-2024", "FUTCOM", "ZINC", QDate(2024, 1, 20), 2.0)});
    run(path, DailyMarginLayout::NcdexWorkbook);
    // CASTOR's entry-screen row goes from 9 to 4: the 3 and the 4 both carry the newest margin
    // date, while the 8 of the day before does not count. GUARSEED and ZINC get new rows with
    // neither lot size nor exchange, and both MCX rows keep their 9 and 7.
    EXPECT_EQ(percents(), QStringList({"CASTOR|0|9|MCX|2024-01-20", "CASTOR|5|4|-|-", "GUARSEED|-|5|-|-",
                                       "JEERA|3|2|-|-", "ZINC|-|2|-|-", "ZINC|0|7|MCX|2024-01-20"}));

    // The older comma file copies the same way.
    run(textFile("MARGIN_06012024.csv", {"h", "1,FUTCOM,GUARSEED,20-01-2024,10,6,2,17,1,1.5,0.5,0.75"}),
        DailyMarginLayout::NcdexCsv);
    // Field 5 of the comma line, 6, replaces the 5 that the workbook run stored.
    EXPECT_TRUE(percents().contains("GUARSEED|-|6|-|-"));
}

TEST_P(DailyMarginImport, NcdexFailureLeavesTheExposureTableAlone)
{
    // Added before the failure is set, because addPercent() inserts into COMTMPER too.
    addPercent("CASTOR", 5, 9);
    failOn("INSERT", "COMTMPER");
    // GUARSEED has no percentage row yet, so the copy has to insert one and meets the failure.
    const QString path = workbookOf(
        "ncdex.xlsx", {kNcdexHeading, ncdexSheetRow("05-01-2024", "FUTCOM", "GUARSEED", QDate(2024, 1, 20), 5.0)});
    EXPECT_TRUE(failure(path, DailyMarginLayout::NcdexWorkbook).contains("stopped"));
    EXPECT_EQ(percents(), QStringList({"CASTOR|5|9|-|-"}));
    // The margin rows of the same run are gone as well: the import and its copy stand or fall
    // together.
    EXPECT_TRUE(dailyMargins("NCDEX").isEmpty());
}

TEST_P(DailyMarginImport, UnreadableWorkbookIsReportedAndChangesNothing)
{
    addEveryExchange();
    // Plain text under an .xlsx name, so opening it as a workbook fails.
    const QString path = textFile("broken.xlsx", {"not a workbook"});
    const QString message = failure(path, DailyMarginLayout::McxWorkbook);
    EXPECT_TRUE(message.contains("broken.xlsx")) << message.toStdString();
    EXPECT_EQ(dailyMargins("MCX"), mcxRow("OLD"));
}
