/*
 * Calls the import steps directly, without the screen, and checks both the StepResult they return
 * and the rows they leave. The contract tests build their lines by field position and read
 * COCONTRACTS back; the user id tests fill COBRANCHFILE from a file or from the back office. Rows
 * are compared as text joined with bars. Where a step must fail, the table is compared with its
 * state before the call, to show that nothing was half done.
 */
#include "daystart/daystartsteps.h"
#include "foundation/con3.h"
#include "foundation/functions.h"
#include "tests/daystart/depositfixture.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace daystart;

namespace {

QString fields(int count, const std::map<int, QString>& set)
{
    return csvFields(count, set);
}

// The C locale keeps month names English on any machine, giving 18-MAY-2024. Contract names end in
// the same date without dashes, as in FUTCOMGUAR18MAY2024.
QString dmy(const QDate& d)
{
    return QLocale::c().toString(d, QStringLiteral("dd-MMM-yyyy")).toUpper();
}

// The lot is field 18, and the multiplier is field 48 divided by field 49: 3 and 2 give 1.5, and a
// zero denominator makes the line fail.
QString mcx(const QString& instrument, const QString& symbol, const QDate& expiry, const QString& lot = "100",
            const QString& numerator = "1", const QString& denominator = "1")
{
    return fields(50, {{0, instrument}, {4, symbol}, {9, dmy(expiry)}, {12, " RS "}, {13, " KGS "}, {18, lot},
                       {48, numerator}, {49, denominator}});
}

QString ncdex(const QString& symbol, const QDate& expiry)
{
    return fields(29, {{1, "FUTCOM"}, {2, symbol}, {3, dmy(expiry)}, {5, "XX"}, {7, "1"}, {8, "1"}, {11, "10"},
                       {13, "10"}, {14, "01-DEC-2023"}, {15, dmy(expiry)}});
}

} // namespace

class DayStartStepsTest : public DepositTest {
protected:
    QStringList rows(const QString& sql)
    {
        QStringList out;
        QSqlQuery q = con.exec(sql);
        while (q.next()) {
            QStringList r;
            // A NULL column becomes an empty text, so the expected rows cannot tell NULL from an
            // empty string.
            for (int c = 0; c < q.record().count(); ++c)
                r << q.value(c).toString();
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
    QString file(const QStringList& lines) { return writeFile("in.csv", (lines.join('\n') + '\n').toUtf8()); }
    QStringList contracts() { return rows("SELECT CONTNAME, OPTIONTYPE, MKTLOT, COMULTIPLIER FROM COCONTRACTS ORDER BY CONTNAME"); }
    QStringList userIds()
    {
        return rows("SELECT EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT, IDNAME FROM COBRANCHFILE "
                    "ORDER BY EXCHANGE, BRANCHCODE");
    }
    void SetUp() override
    {
        DepositTest::SetUp();
        if (HasFatalFailure())
            return;
        // The back office's own user-id map, as the desk's table less its later columns.
        backOffice.exec("CREATE TABLE IF NOT EXISTS COBRANCHFILE (EXCHANGE VARCHAR(10), BRANCHCODE VARCHAR(15), CLIENTID VARCHAR(10), "
                        "RECORDTYPE VARCHAR(1), STATION VARCHAR(10), PROCLIENT VARCHAR(10))");
    }
    BackOfficeSource source() { return {QStringLiteral("BOFFICE"), QStringLiteral("SYSADM"), {}}; }
    // A blank type is stored as NULL, which marks an ordinary mapping row; "T" marks one that is
    // not a mapping.
    void boUserId(const QString& exchange, const QString& user, const QString& client, const QString& type = {})
    {
        backOffice.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, CLIENTID, RECORDTYPE, STATION, PROCLIENT) "
                        "VALUES (?, ?, ?, ?, 'ST', 'OWN')",
                        {exchange, user, client, type.isEmpty() ? QVariant() : QVariant(type)});
    }
};

INSTANTIATE_DB_TEST(DayStartStepsTest);

TEST_P(DayStartStepsTest, ContractStepsLoadFromTheirDayAndRefreshHeldFutures)
{
    const QDate today = GetServerDate(con);
    // A future and an option already held, both with lot 1, to show which of them a new file may
    // change.
    con.exec("INSERT INTO COCONTRACTS (INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, EXCHANGE, MKTLOT, COMULTIPLIER) "
             "VALUES ('FUTCOM', 'GOLD', ?, ?, 'MCX', 1, 1), ('OPTFUT', 'GOLD', ?, ?, 'MCX', 1, 1)",
             {today.addDays(30), "FUTCOMGOLD" + dmy(today.addDays(30)).remove('-'), today.addDays(30),
              "OPTFUTGOLD" + dmy(today.addDays(30)).remove('-')});
    qint64 shown = -1;
    // Of the six lines, SILVER expiring today and the METAL index future are added. SILVER expired
    // yesterday and the COPPER option are passed over. The held GOLD future takes lot 7 and
    // multiplier 3/2, while the held GOLD option keeps its 1 and 1.
    const StepResult mcxRun = ImportMcxContracts(
        con,
        file({mcx("FUTCOM", "SILVER", today), mcx("FUTCOM", "SILVER", today.addDays(-1)),
              mcx("FUTIDX", "METAL", today.addDays(5)), mcx("OPTFUT", "COPPER", today.addDays(5)),
              mcx("FUTCOM", "GOLD", today.addDays(30), "7", "3", "2"), mcx("OPTFUT", "GOLD", today.addDays(30), "9", "9")}),
        [&](qint64 n) { shown = n; });
    ASSERT_TRUE(mcxRun.ok) << mcxRun.error.toStdString();
    // Counts the contracts added, not the held future that was refreshed.
    EXPECT_EQ(mcxRun.count, 2);
    EXPECT_EQ(shown, 2);
    const QString gold = dmy(today.addDays(30)).remove('-');
    EXPECT_EQ(contracts(), QStringList({"FUTCOMGOLD" + gold + "||7|1.5", "FUTCOMSILVER" + dmy(today).remove('-') + "|FF|100|1",
                                        "FUTIDXMETAL" + dmy(today.addDays(5)).remove('-') + "|FF|100|1",
                                        "OPTFUTGOLD" + gold + "||1|1"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CODAILYPRICE"), QStringList{"0"});

    con.exec("DELETE FROM COCONTRACTS");
    // Passing the day fixes what counts as expired. The NCDEX step skips a contract expiring on
    // that very day and loads the one for 18 May, whereas the MCX step above accepted today's.
    const QDate clock(2024, 5, 17);
    const StepResult ncdexRun =
        ImportNcdexContracts(con, file({ncdex("GUAR", clock), ncdex("GUAR", clock.addDays(1))}), {}, clock);
    ASSERT_TRUE(ncdexRun.ok) << ncdexRun.error.toStdString();
    EXPECT_EQ(ncdexRun.count, 1);
    EXPECT_EQ(contracts(), QStringList{"FUTCOMGUAR18MAY2024|FF|10|1"});
}

TEST_P(DayStartStepsTest, AContractStepThatFailsChangesNothingAndNamesTheLine)
{
    const QDate today = GetServerDate(con);
    struct Case {
        const char* what;
        QStringList lines;
        const char* error;
    } cases[] = {
        {"short line", {mcx("FUTCOM", "A", today), "FUTCOM,1,2"}, "Line 2"},
        {"expiry no date", {mcx("FUTCOM", "A", today), fields(50, {{0, "FUTCOM"}, {4, "B"}, {9, "31-FOO-2024"}})}, "Line 2"},
        {"blank line", {mcx("FUTCOM", "A", today), "", mcx("FUTCOM", "B", today)}, "Line 2"},
        {"zero denominator", {mcx("FUTCOM", "A", today, "1", "1", "0")}, "Line 1"},
        // An empty file would empty the contract master: refused like a damaged one.
        {"empty file", {}, "holds no MCX contract line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file() helper ends even an empty list with a newline, which would make a blank line,
        // so the empty file is written directly.
        const QString path = c.lines.isEmpty() ? writeFile("in.csv", {}) : file(c.lines);
        const StepResult r = ImportMcxContracts(con, path);
        EXPECT_EQ(r.ok, !*c.error) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.error))) << r.error.toStdString();
        EXPECT_EQ(contracts(), QStringList{});
    }
    // An empty path must come back as a failed result with a text, not as a run with no contracts.
    const StepResult missing = ImportNcdexContracts(con, {});
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST_P(DayStartStepsTest, UserIdsFromTheFileTakeTheOwnAccountCodeAsName)
{
    con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, CLIENTID) VALUES ('MCX', 'OLD', 'C0')");
    const QStringList before = userIds();

    // A file that is not there has a flag of its own and a fixed text, unlike a damaged one, whose
    // error names the file.
    const StepResult missing = ImportUserIds(con, tempPath("none.txt"), {}, false, source());
    EXPECT_TRUE(missing.invalidFile);
    EXPECT_EQ(missing.error, "Invalid File");
    // Four ways to be refused: a second line with too few fields, no content, one user id given
    // two clients, and a blank last line. The old mapping has to survive all of them.
    for (const QByteArray& bad : {QByteArray("MCX,U1,C1,,ST,OWN,NAME\nMCX,U2,C2\n"), QByteArray(),
                                  QByteArray("MCX,U1,C1,,ST,OWN\nMCX,U1,C2,,ST,OWN\n"),
                                  QByteArray("MCX,U1,C1,,ST,OWN\n\n")}) {
        SCOPED_TRACE(bad.toStdString());
        const StepResult r = ImportUserIds(con, writeFile("ids.txt", bad), {}, false, source());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains("ids.txt")) << r.error.toStdString();
        EXPECT_EQ(userIds(), before);
    }

    // The name is taken from the sixth field, blanks included, so " OWN " appears twice and the
    // seventh field, NAME or X, is not used. The earlier mapping is gone because a good file
    // replaces the whole map.
    const StepResult r = ImportUserIds(con, writeFile("ids.txt", "MCX,U1,C1,,ST, OWN ,NAME\nNCDEX,U2,C2,,ST,P,X\n"),
                                       {}, false, source());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(userIds(), QStringList({"MCX|U1|C1||ST| OWN | OWN ", "NCDEX|U2|C2||ST|P|P"}));
}

TEST_P(DayStartStepsTest, UserIdsFromTheBackOfficeReplaceTheMapOrChangeNothing)
{
    con.exec("INSERT INTO COBRANCHFILE (EXCHANGE, BRANCHCODE, CLIENTID) VALUES ('MCX', 'OLD', 'C0')");
    // An empty back-office map empties the desk's.
    StepResult r = ImportUserIds(con, {}, {}, true, source());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(userIds(), QStringList{});

    boUserId("MCX", "U1", "C1");
    boUserId("MCX", "U1", "C9", "T"); // not a mapping row: kept beside it
    r = ImportUserIds(con, {}, {}, true, source());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The back office table has no name column, so the name is filled from the own account code,
    // as with a file.
    EXPECT_EQ(userIds(), QStringList({"MCX|U1|C1||ST|OWN|OWN", "MCX|U1|C9|T|ST|OWN|OWN"}));

    // Two client codes for one user id are refused, and so is a link that is not there.
    boUserId("MCX", "U1", "C2");
    // Taken after the good import, so both refusals below must leave the two rows it brought in.
    const QStringList before = userIds();
    r = ImportUserIds(con, {}, {}, true, source());
    EXPECT_FALSE(r.ok);
    // U1 now has C1 and C2 as ordinary mappings, and the error names the user id. The earlier C9
    // row did not clash because of its type.
    EXPECT_TRUE(r.error.contains("U1")) << r.error.toStdString();
    r = ImportUserIds(con, {}, {}, true, {QStringLiteral("NOLINK"), QStringLiteral("SYSADM"), {}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(userIds(), before);
}
