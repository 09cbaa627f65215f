/*
 * Runs runBulkLoad end to end against a STAGE table that is created for each test. A test writes a
 * data file and a control file into the temporary folder, runs the load, and then compares what it
 * left behind: the returned LoadReport, the text of load.log and the rows in the table. The three
 * are checked against each other because a load can count a line correctly and still store it
 * wrongly, or fail without saying so in the log. The later tests turn to loads that must leave
 * STAGE as it was.
 */
#include "capture/bulkloader.h"
#include "tests/capture/capturefixture.h"

#include <QFile>
#include <QRegularExpression>

using namespace capture;

class BulkLoaderTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the CREATE TABLE would run on a connection that may not be open.
        if (HasFatalFailure())
            return;
        // The sizes are limits the rejection cases step over: NAME takes 5 characters, K 4 digits,
        // and PRICE 5 digits of which 2 are decimals, leaving 3 whole ones.
        con.exec("CREATE TABLE STAGE (K NUMERIC(4), NAME VARCHAR(5), PRICE NUMERIC(5,2), NOTE VARCHAR(8))");
    }

    // Opening with WriteOnly empties an existing file, so a loop may write d.txt again for each
    // case. The QFile is closed on return, which puts the whole text on disk before the loader
    // opens it, and without the Text flag the line ends go out as given.
    QString write(const QString& name, const QByteArray& text)
    {
        QFile f(tempPath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    // The default fields cover the three treatments: K and PRICE as they stand, NAME trimmed, NOTE
    // cut to 3 characters from the second and then trimmed. Both values go into one arg() call, so
    // a percent sign in the data path is not taken for a placeholder.
    QString control(const QString& dataFile, const QString& fields = "(K, NAME \"trim(:NAME)\", PRICE, "
                                                                      "NOTE \"trim(substr(:NOTE,2,3))\")",
                    const QString& name = "load.ctl")
    {
        return write(name, QStringLiteral(" Load Data \n INFILE '%1'\n INTO TABLE SYSADM.stage TRUNCATE \n"
                                                " FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'\n"
                                                " TRAILING NULLCOLS \n %2\n")
                                     .arg(dataFile, fields)
                                     .toUtf8());
    }

    static LoadTarget stage()
    {
        LoadTarget t;
        t.expectedTable = QStringLiteral("STAGE");
        return t;
    }

    // Gives an empty string when there is no log, so a check that some text is absent means
    // something only beside a check that other text is present.
    QString log() const
    {
        QFile f(tempPath("load.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // NULL becomes "-", which keeps it apart from an empty string. K and PRICE go through a double
    // so that 7 and 7.00 read alike whichever form the driver returns.
    QStringList loaded()
    {
        QSqlQuery q = con.exec("SELECT K, NAME, PRICE, NOTE FROM STAGE ORDER BY K");
        QStringList out;
        while (q.next()) {
            QStringList v;
            for (int i = 0; i < 4; ++i)
                v << (q.value(i).isNull() ? "-" : i == 0 || i == 2 ? QString::number(q.value(i).toDouble())
                                                                   : q.value(i).toString());
            out << v.join('|');
        }
        return out;
    }
};
INSTANTIATE_DB_TEST(BulkLoaderTest);

TEST_P(BulkLoaderTest, LoadsFieldsByTheControlFileRules)
{
    // Six records with mixed line ends, the last without one. 1.005 must become 1.01, although the
    // nearest double lies just below 1.005 and would round to 1.00. From xABCDEFz the substr takes
    // ABC, and record 4 has only its key, so the other columns are NULL.
    const QString data = write("d.txt", "1, ab ,1.005,xABCDEFz\r\n"
                                        "2,\"a,b\",\" 7 \"\r\n"
                                        "3,\"a\"\"b\"\r\n"
                                        "\r\n"
                                        ",  ,\n"
                                        "4");
    const LoadReport r = runBulkLoad(con, control(data), tempPath("load.log"), stage());
    EXPECT_TRUE(r.ran) << r.fatalError.toStdString();
    EXPECT_EQ(r.read, 6);
    EXPECT_EQ(r.loaded, 4);
    EXPECT_EQ(r.discarded, 2); // the blank line and the line of empty fields
    EXPECT_EQ(r.rejected, 0);
    // Trimmed, enclosed with a separator and doubled quotes inside, numbers
    // rounded to their scale halves away from zero, substr before trim.
    EXPECT_EQ(loaded(), (QStringList{"1|ab|1.01|ABC", "2|a,b|7|-", "3|a\"b|-|-", "4|-|-|-"}));
    // The plus repeats the blank before it, so the pattern accepts however many blanks pad the
    // number; it is not a plus sign in the log.
    EXPECT_TRUE(log().contains(QRegularExpression("Total logical records rejected: +0\n"))) << log().toStdString();
}

TEST_P(BulkLoaderTest, LinesTheColumnsCannotHoldAreRejectedAlone)
{
    struct Case {
        QByteArray line;
        const char* why;
    };
    const Case cases[] = {
        {"1,abcdef", "longer than 5 characters"},
        {"1,a,12x", "is not a number"},
        {"1,a,1000", "does not fit 5 digits"},   // three whole digits of NUMERIC(5,2)
        {"99999,a", "does not fit 4 digits"},
        {"1,\"open", "no closing"},
        {"1,\"a\"b", "after the closing"},
    };
    // The bad line stands between two good ones, so a loaded count of 2 shows that the load went
    // on after it. For the unclosed quote it also shows that the field ends with its line and does
    // not swallow record 3.
    for (const Case& c : cases) {
        const QString data = write("d.txt", "5,good\n" + c.line + "\n6,fine\n");
        const LoadReport r = runBulkLoad(con, control(data), tempPath("load.log"), stage());
        EXPECT_EQ(r.loaded, 2) << c.line.constData();
        EXPECT_EQ(r.rejected, 1) << c.line.constData();
        EXPECT_TRUE(r.firstRejection.startsWith("Record 2: Rejected")) << r.firstRejection.toStdString();
        EXPECT_TRUE(r.firstRejection.contains(c.why)) << r.firstRejection.toStdString();
        EXPECT_TRUE(log().contains(r.firstRejection));
        EXPECT_TRUE(log().contains(QRegularExpression("Total logical records rejected: +1\n")));
    }
}

TEST_P(BulkLoaderTest, MissingTrailingFieldsNeedTrailingNullCols)
{
    const QString data = write("d.txt", "1,a\n");
    // This text leaves out TRAILING NULLCOLS, so a line that ends before PRICE is rejected. Under
    // the text from control() the same line would load with PRICE as NULL.
    write("strict.ctl", QStringLiteral(" Load Data \n INFILE '%1'\n INTO TABLE STAGE\n FIELDS TERMINATED BY ','\n"
                                       " (K, NAME, PRICE)\n")
                            .arg(data)
                            .toUtf8());
    const LoadReport r = runBulkLoad(con, tempPath("strict.ctl"), tempPath("load.log"), stage());
    EXPECT_EQ(r.rejected, 1);
    EXPECT_TRUE(r.firstRejection.contains("PRICE not found")) << r.firstRejection.toStdString();
}

TEST_P(BulkLoaderTest, ALoadThatCannotRunSaysSoInTheLogAndKeepsTheTable)
{
    // The control files say TRUNCATE, so this row would be gone if a load emptied the table before
    // it found out that it cannot run.
    con.exec("INSERT INTO STAGE (K) VALUES (42)");
    struct Case {
        QString controlFile;
        const char* error;
    };
    const QString good = write("d.txt", "1,a\n");
    // These control files are all written before the first load runs, so the one with the unknown
    // column needs its own name or it would overwrite load.ctl of the first case.
    const Case cases[] = {
        {control(tempPath("absent.txt")), "Loader-500: Error: cannot open the data file"},
        {tempPath("absent.ctl"), "Loader-500: Error: cannot open the control file"},
        {write("bad.ctl", " Load Data \n INFILE 'x'\n"), "Loader-350: Error: syntax error"},
        {control(good, "(K, NOSUCH)", "nosuch.ctl"), "Loader-941: Error: column NOSUCH is not in table STAGE"},
    };
    for (const Case& c : cases) {
        const LoadReport r = runBulkLoad(con, c.controlFile, tempPath("load.log"), stage());
        EXPECT_FALSE(r.ran);
        EXPECT_TRUE(log().contains(c.error)) << log().toStdString();
        EXPECT_FALSE(log().contains("Total logical records"));
        EXPECT_EQ(loaded(), QStringList{"42|-|-|-"});
    }
}

TEST_P(BulkLoaderTest, SkippedLinesNeverReachTheTable)
{
    const QString data = write("d.txt", "1,a\n2,b\n3,c\n");
    // The rule names the columns it wants and receives their values in that order, so v[0] is
    // NAME. Record 2 counts as skipped, not as rejected.
    SkipRule skip{{"NAME"}, [](const LoadedValue* v) { return v[0].toVariant().toString() == "b"; }};
    const LoadReport r = runBulkLoad(con, control(data), tempPath("load.log"), stage(), skip);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.loaded, 2);
    EXPECT_EQ(loaded(), (QStringList{"1|a|-|-", "3|c|-|-"}));
}

TEST_P(BulkLoaderTest, AControlFileNamingAnotherTableIsRefusedAndNothingLoads)
{
    // OTHER holds a row because the edited control file would truncate that table as well as fill
    // it.
    con.exec("CREATE TABLE OTHER (K NUMERIC(4), NAME VARCHAR(5))");
    con.exec("INSERT INTO OTHER (K) VALUES (7)");
    con.exec("INSERT INTO STAGE (K) VALUES (42)");
    const QString data = write("d.txt", "1,a\n");
    const QString edited = write("edited.ctl", QStringLiteral(" Load Data \n INFILE '%1'\n INTO TABLE SYSADM.other TRUNCATE \n"
                                                              " FIELDS TERMINATED BY ','\n (K, NAME)\n")
                                                   .arg(data)
                                                   .toUtf8());
    const LoadReport r = runBulkLoad(con, edited, tempPath("load.log"), stage());
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(log().contains("Loader-951: Error: the control file names table OTHER, but this load may only fill "
                               "STAGE; nothing was loaded"))
        << log().toStdString();
    // Key 7 still being there shows that nothing was truncated, and the total of 1 below shows
    // that trade 1 was not added.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM OTHER WHERE K = 7").toInt(), 1);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM OTHER").toInt(), 1);
    EXPECT_EQ(loaded(), QStringList{"42|-|-|-"});
}

TEST_P(BulkLoaderTest, APrivateCopyTakesTheRowsAndTheSharedTableStaysAlone)
{
    con.exec("INSERT INTO STAGE (K) VALUES (42)");
    // The condition is false for each row, so the copy gets the columns of STAGE and no rows.
    con.exec("CREATE TEMP TABLE MINE AS SELECT * FROM STAGE WHERE 1 = 0");
    LoadTarget target = stage();
    target.into = con.tempTable("MINE");
    // The control file still names STAGE, which satisfies expectedTable, while the rows go to the
    // table in `into`. The TRUNCATE must follow them there, or row 42 would be lost.
    const LoadReport r = runBulkLoad(con, control(write("d.txt", "1,a\n2,b\n")), tempPath("load.log"), target);
    EXPECT_EQ(r.loaded, 2);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM " + target.into).toInt(), 2);
    EXPECT_EQ(loaded(), QStringList{"42|-|-|-"});
}
