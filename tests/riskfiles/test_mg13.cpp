/*
 * Checks how margin files of three layouts get into FOMARGIN: which rows a file replaces, which it
 * must leave, and what happens when it is turned away. SetUp() seeds one replaceable row per
 * exchange among near misses, import() writes the text to a temporary file and runs importMg13(),
 * and stored() reads the table back as text for comparison. Two kinds of failure are kept apart: a
 * refusal comes back in the result, while a bad line or a failed write throws DbError. After
 * either, the table must equal the snapshot taken before.
 */
#include "margin/riskfiles/mg13.h"
#include "tests/riskfiles/riskfilesfixture.h"

#include <QDir>
#include <QRegularExpression>

using riskfiles::Mg13Layout;

class Mg13Test : public RiskFilesTest {
protected:
    void SetUp() override
    {
        RiskFilesTest::SetUp();
        // Rows a margin file of 12 January (NCDEX) or 15 January (MCX) must
        // replace, and rows it must leave alone.
        addRow(QDate(2024, 1, 12), "NCDEX", "MG13", "OLD1");
        // Each KEEP row differs from a replaceable one in a single key: KEEP1 in file type, KEEP2
        // and KEEP4 in date, KEEP3 in exchange. A delete that drops one of these conditions would
        // take one of them.
        addRow(QDate(2024, 1, 12), "NCDEX", "OTHER", "KEEP1");
        addRow(QDate(2024, 1, 11), "NCDEX", "MG13", "KEEP2");
        addRow(QDate(2024, 1, 12), "MCX", "MG13", "KEEP3");
        addRow(QDate(2024, 1, 15), "MCX", "MG13", "OLD2");
        addRow(QDate(2024, 1, 14), "MCX", "MG13", "KEEP4");
    }

    void addRow(const QDate& date, const QString& exchange, const QString& type, const QString& code)
    {
        con.exec(QStringLiteral("INSERT INTO FOMARGIN (WDATE, EXCHANGE, FILETYPE, CLIENTCD) VALUES (%1, ?, ?, ?)")
                     .arg(con.dateParameter()),
                 {date, exchange, type, code});
    }

    // With the default name the file goes to the same path on each call, so ABadLineStoresNothing
    // can predict the path in the message.
    riskfiles::Mg13Result import(Mg13Layout layout, const QByteArray& text, const QString& name = "mg13.csv")
    {
        return riskfiles::importMg13(con, layout, writeFile(name, text), workDateText());
    }

    QStringList stored()
    {
        return rows("FOMARGIN",
                    "WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, MTMVALUE, SPLMGN, SPREADBEN, "
                    "TOTALMGN",
                    {"MARGIN", "INITMARGIN", "MTMVALUE", "SPLMGN", "SPREADBEN", "TOTALMGN"});
    }

    // The dashes are the columns addRow() leaves null. OLD1 and OLD2 are not here because a test
    // adds whichever of them its import does not replace.
    static QStringList untouched()
    {
        return {"2024-01-11|NCDEX|MG13|-|KEEP2|-|-|-|-|-|-", "2024-01-12|NCDEX|OTHER|-|KEEP1|-|-|-|-|-|-",
                "2024-01-12|MCX|MG13|-|KEEP3|-|-|-|-|-|-", "2024-01-14|MCX|MG13|-|KEEP4|-|-|-|-|-|-"};
    }

    // Sorted because the rows are compared as one list, and untouched() is not itself in text
    // order.
    static QStringList with(QStringList rows, const QStringList& more)
    {
        rows << more;
        rows.sort();
        return rows;
    }
};
INSTANTIATE_DB_TEST(Mg13Test);

TEST_P(Mg13Test, NcdexFileReplacesItsDatesRows)
{
    // Numbers are read leniently: 2500abc with spaces around it gives 2500, while an empty field
    // and abc give 0. The quotes around C 4 are kept as part of the code.
    const QByteArray file = "12-01-2024,C001,1000.50,x,800,200.25\r\n"
                            "12-01-2024,C002, 2500abc ,x,,-50\r\n"
                            "12-01-2024,\"C 4\",abc,x,1,2\r\n";
    // The second run must remove what the first stored, or the table would hold six rows of this
    // file.
    for (int run = 0; run < 2; ++run) {
        const riskfiles::Mg13Result r = import(Mg13Layout::Ncdex, file);
        EXPECT_FALSE(r.refusal);
        EXPECT_EQ(r.stored, 3);
    }
    EXPECT_EQ(stored(), with(untouched() << "2024-01-15|MCX|MG13|-|OLD2|-|-|-|-|-|-",
                             {"2024-01-12|NCDEX|MG13|C001|C001|1000.5|800|200.25|-|-|-",
                              "2024-01-12|NCDEX|MG13|C002|C002|2500|0|-50|-|-|-",
                              "2024-01-12|NCDEX|MG13|\"C 4\"|\"C 4\"|0|1|2|-|-|-"}));
    EXPECT_EQ(rows("FOMARGIN", "RECORDMIRROR", {}).filter("C002"), QStringList{"12-01-2024,C002, 2500abc ,x,,-50"});
    // Each row its own serial.
    EXPECT_EQ(con.scalar("SELECT COUNT(DISTINCT SLNO) FROM FOMARGIN WHERE SLNO IS NOT NULL").toInt(), 3);
}

// A line of another date is stored under its own date, which the next import
// of the file, replacing the first line's date, does not remove.
TEST_P(Mg13Test, NcdexLineOfAnotherDateKeepsItsDate)
{
    const QByteArray file = "12-01-2024,C001,10,x,8,2\n13-01-2024,C003,300,x,200,100\n";
    import(Mg13Layout::Ncdex, file);
    import(Mg13Layout::Ncdex, file);
    EXPECT_EQ(rows("FOMARGIN", "WDATE, CLIENTCD", {}).filter(QRegularExpression("C00[13]")),
              QStringList({"2024-01-12|C001", "2024-01-13|C003", "2024-01-13|C003"}));
}

TEST_P(Mg13Test, AFailedWriteKeepsTheRowsItWouldReplace)
{
    const QStringList before = stored();
    // With inserts failing, OLD1 must still be there, so its deletion may not stand without the
    // rows that replace it.
    failOn("INSERT", "FOMARGIN");
    EXPECT_THROW(import(Mg13Layout::Ncdex, "12-01-2024,C001,1,x,1,1\n"), DbError);
    EXPECT_EQ(stored(), before);
}

TEST_P(Mg13Test, OldMcxFileMustCarryTheWorkingDate)
{
    // Counting from 1, field 5 is the client and 6 the margin; 8, 10 and 11 go to SPLMGN,
    // SPREADBEN and TOTALMGN, here 50, 20 and 1030 for C001.
    const QByteArray file = "15JAN2024,a,b,c,C001,1000,x,50,x,20,1030\n15JAN2024,a,b,c,C002,10,x,0,x,0,10\n";
    const riskfiles::Mg13Result r = import(Mg13Layout::Mcx, file);
    EXPECT_FALSE(r.refusal);
    EXPECT_EQ(stored(), with(untouched() << "2024-01-12|NCDEX|MG13|-|OLD1|-|-|-|-|-|-",
                             {"2024-01-15|MCX|MG13|C001|C001|1000|-|-|50|20|1030",
                              "2024-01-15|MCX|MG13|C002|C002|10|-|-|0|0|10"}));

    const QStringList before = stored();
    // One day before the working date of 15 January. Unlike the refusals in
    // RefusedFilesChangeNothing, this one is not critical.
    const riskfiles::Mg13Result dayBefore = import(Mg13Layout::Mcx, "14JAN2024,a,b,c,C001,1000,x,50,x,20,1030\n");
    ASSERT_TRUE(dayBefore.refusal);
    EXPECT_EQ(dayBefore.refusal->text, "File Does not Belong to Given Trade Date ");
    EXPECT_EQ(dayBefore.refusal->title, "Validate");
    EXPECT_FALSE(dayBefore.refusal->critical);
    EXPECT_EQ(stored(), before);
}

TEST_P(Mg13Test, NewMcxFileStoresItsClientRecordsUnderTheFileDate)
{
    // The date comes from the 10 record and the 30 records become rows; the blank line and the 40
    // record are skipped. Fields 4, 5, 6, 10 and 13 of a 30 record fill the code, MARGIN, SPLMGN,
    // SPREADBEN and TOTALMGN, and abc again counts as 0.
    const QByteArray file = "10,15012024,HEADER\n"
                            "30,x,x,C001,1000,50,x,x,x,20,x,x,1070\n"
                            "   \n"
                            "30,x,x,C002,abc,0,x,x,x,0,x,x,5\n"
                            "40,TRAILER\n";
    QDir().mkpath(tempPath("margin"));
    // A lower-case margin folder passes, while RefusedFilesChangeNothing has an upper-case MARGIN
    // folder refused.
    const riskfiles::Mg13Result r = import(Mg13Layout::McxNew, file, "margin/mg13.csv");
    EXPECT_FALSE(r.refusal);
    EXPECT_EQ(r.stored, 2);
    EXPECT_EQ(stored(), with(untouched() << "2024-01-12|NCDEX|MG13|-|OLD1|-|-|-|-|-|-",
                             {"2024-01-15|MCX|MG13|C001|C001|1000|-|-|50|20|1070",
                              "2024-01-15|MCX|MG13|C002|C002|0|-|-|0|0|5"}));

    // A file without client records still replaces the date's rows.
    const riskfiles::Mg13Result empty = import(Mg13Layout::McxNew, "10,15012024,HEADER\n40,TRAILER\n");
    EXPECT_FALSE(empty.refusal);
    EXPECT_EQ(empty.stored, 0);
    EXPECT_EQ(stored(), with(untouched(), {"2024-01-12|NCDEX|MG13|-|OLD1|-|-|-|-|-|-"}));
}

TEST_P(Mg13Test, RefusedFilesChangeNothing)
{
    QDir().mkpath(tempPath("MARGIN"));
    // The content fits the new layout, with 13 fields in its 30 record, so the folder name alone
    // causes the refusal.
    const QString oldFolder = writeFile("MARGIN/mg13.csv", "10,15012024\n30,x,x,C001,1,1,x,x,x,1,x,x,1\n");
    struct Case {
        const char* name;
        Mg13Layout layout;
        QString path;
        QString text;
        QString title;
    } cases[] = {
        {"no NCDEX file", Mg13Layout::Ncdex, tempPath("none.csv"), "Margin File is Missing or Invalid", "Import"},
        {"empty path", Mg13Layout::Mcx, QString(), "Missing or Invalid Margin File", "Import"},
        {"no new MCX file", Mg13Layout::McxNew, tempPath("none.csv"), "Missing or Invalid Margin File", "Import"},
        {"old folder", Mg13Layout::McxNew, oldFolder, "Invalid Margin File (Old Format)", "Import"},
    };
    const QStringList before = stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called directly, since import() would create the very file whose absence is tested.
        const riskfiles::Mg13Result r = riskfiles::importMg13(con, c.layout, c.path, workDateText());
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->text, c.text);
        EXPECT_EQ(r.refusal->title, c.title);
        EXPECT_TRUE(r.refusal->critical);
        EXPECT_EQ(stored(), before);
    }
}

// A line that cannot be stored fails the whole file: nothing deleted, nothing stored.
TEST_P(Mg13Test, ABadLineStoresNothing)
{
    const QStringList before = stored();
    // Where a good line comes before the bad one, it must not be stored either. A blank line
    // counts as one field in the NCDEX layout, though the new MCX layout skips it. The client code
    // in the last case has 17 characters.
    struct Case {
        const char* name;
        Mg13Layout layout;
        QByteArray text;
        QString message;
    } cases[] = {
        {"blank NCDEX line", Mg13Layout::Ncdex, "12-01-2024,C001,1,x,1,1\n\n12-01-2024,C002,1,x,1,1\n",
         "Line 2: the line has 1 fields; the margin file's layout reads 6"},
        {"NCDEX date", Mg13Layout::Ncdex, "12-01-2024,C001,1,x,1,1\n32-01-2024,C002,1,x,1,1\n",
         "Line 2: \"32-01-2024\" is not a margin date"},
        {"first line's date", Mg13Layout::Ncdex, "2024-01-12,C001,1,x,1,1\n", "Line 1: \"2024-01-12\" is not a margin date"},
        {"short MCX line", Mg13Layout::Mcx, "15JAN2024,a,b,c,C001,1000,x,50,x,20,1030\n15JAN2024,a,b,c,C002\n",
         "Line 2: the line has 5 fields; the margin file's layout reads 11"},
        {"short client record", Mg13Layout::McxNew, "10,15012024\n30,x,x,C001,1\n", "Line 2: the line has 5 fields"},
        {"client code too long", Mg13Layout::Ncdex, "12-01-2024,C0012345678901234,1,x,1,1\n",
         "Line 1: the client code \"C0012345678901234\" is longer than the 15 characters of FOMARGIN.ACTUALCODE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            import(c.layout, c.text);
            ADD_FAILURE() << "the file was stored";
        } catch (const DbError& e) {
            // "Line 2: ..." as "Line 2 of <file>: ...": every refusal names the file.
            const QString named = QString(c.message).replace(QRegularExpression("^(Line \\d+):"),
                                                             "\\1 of " + tempPath("mg13.csv") + ":");
            EXPECT_TRUE(e.message().contains(named)) << e.message().toStdString();
        }
        EXPECT_EQ(stored(), before);
    }
}
