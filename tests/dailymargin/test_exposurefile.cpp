/*
 * Checks the import that replaces the MCX exposure percentages in COMTMPER from a comma-separated
 * text file. Most tests seed rows, run the import on a small file and compare the whole table as
 * text, so a row wrongly kept, lost or changed shows up. The failing cases go through one helper
 * that returns the error's message, and each of them also requires the earlier rows to be
 * untouched.
 */
#include "margin/dailymargin/exposurefile.h"
#include "tests/dailymargin/dailymarginfixture.h"

using namespace dailymargin;

class ExposureFileImport : public DailyMarginTest {
protected:
    // Only a DbError is turned into text; other exceptions pass through, and a run that throws
    // nothing is recorded as a test failure.
    QString failure(const QString& path)
    {
        try {
            importMcxExposurePercentages(con, path);
        } catch (const DbError& e) {
            return e.message();
        }
        ADD_FAILURE() << "the import did not fail";
        return {};
    }
};
INSTANTIATE_DB_TEST(ExposureFileImport);

TEST_P(ExposureFileImport, ReplacesEveryMcxRowAndNoOther)
{
    addPercent("GOLD", 0, 3, "MCX", QDate(2023, 12, 5));
    addPercent("GOLD", 100, 2.5);          // typed on the entry screen
    addPercent("CASTOR", {}, 4, "NCDEX");  // another exchange's row
    // The symbol is trimmed, three date spellings are read, fields past the eighth are ignored,
    // and a percentage that is empty or not a number becomes 0.
    const QString path = textFile("expo.txt", {"a,b,c,Symbol,Expiry,e,f,Percent",
                                               "1,2,3, GOLD ,05-FEB-2024,x,y,5.5 %",
                                               "1,2,3,SILVER,05-03-2024,x,y,,more,fields",
                                               "1,2,3,COPPER,2024-02-29,x,y,abc"},
                                  "\r\n");
    qint64 shown = -1;
    EXPECT_EQ(importMcxExposurePercentages(con, path, [&](qint64 n) { shown = n; }), 3);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(percents(), QStringList({"CASTOR|-|4|NCDEX|-", "COPPER|0|0|MCX|2024-02-29", "GOLD|0|5.5|MCX|2024-02-05",
                                       "GOLD|100|2.5|-|-", "SILVER|0|0|MCX|2024-03-05"}));

    // The same file again leaves the same rows.
    importMcxExposurePercentages(con, path);
    EXPECT_EQ(count("COMTMPER"), 5);
}

TEST_P(ExposureFileImport, ABadFileKeepsTheEarlierRows)
{
    addPercent("GOLD", 0, 3, "MCX", QDate(2023, 12, 5));
    const QStringList before = percents();
    struct Case {
        QStringList lines;
        const char* message;
    };
    const Case cases[] = {
        {{"heading"}, "holds no data line after its heading line"},
        {{}, "holds no line at all"},
        {{"h", "1,2,3,GOLD,05-FEB-2024,x,y,5", "1,2,3,GOLD,05-FEB-2024,x"}, "line 3: the line has 6 fields; the file needs 8"},
        {{"h", "1,2,3,GOLD,05-FEB-2024,x,y,5", ""}, "line 3: the line has 1 fields"},
        {{"h", "1,2,3,GOLD,31-FEB-2024,x,y,5"}, "line 2: the expiry \"31-FEB-2024\" in field 4 is not a date"},
        {{"h", "1,2,3,,05-FEB-2024,x,y,5"}, "line 2: field 3 holds no symbol"},
        {{"h", "1,2,3,GOLDPETALMINIDEC,05-FEB-2024,x,y,5"}, "longer than the 15 characters INSTRUMENT holds"},
    };
    for (const Case& c : cases) {
        const QString path = textFile("expo.txt", c.lines);
        const QString message = failure(path);
        EXPECT_TRUE(message.startsWith(path) && message.contains(c.message)) << message.toStdString();
        EXPECT_EQ(percents(), before);
    }
}

TEST_P(ExposureFileImport, AFailedWriteRollsBack)
{
    addPercent("GOLD", 0, 3, "MCX", QDate(2023, 12, 5));
    // The old row must outlive the failed insert: removing and inserting stand or fall together.
    failOn("INSERT", "COMTMPER");
    EXPECT_TRUE(failure(textFile("expo.txt", {"h", "1,2,3,SILVER,05-FEB-2024,x,y,5"})).contains("stopped"));
    EXPECT_EQ(percents(), QStringList({"GOLD|0|3|MCX|2023-12-05"}));
}
