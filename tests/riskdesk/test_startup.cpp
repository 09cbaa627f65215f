/*
 * Checks what a desk start works out from the stored company name, column view and date, and that
 * a start finishes a database whose preparation broke off. StartDesk fills the Desk it is given
 * and returns the shown columns and first countdown, so the tests look at both. The interrupted
 * starts call the preparation steps directly, in order, and leave the rest to StartDesk.
 */
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "foundation/schema/schema.h"
#include "riskdesk/startup.h"
#include "tests/riskdesk/deskfixture.h"

#include <functional>
#include <vector>

class StartupTest : public DeskTest {};
INSTANTIATE_DB_TEST(StartupTest);

TEST_P(StartupTest, FixesTheDeskValues)
{
    setCompany("ZERV Traders ");
    con.exec("UPDATE CUSTOM_VIEW SET FIELDWIDTH = 12 WHERE FIELDNAME = 'CODE'");
    Desk desk;
    const QDate today(2024, 3, 5);
    const DeskStart start = StartDesk(con, desk, today);
    EXPECT_EQ(desk.CompanyName, "ZERV Traders "); // as stored
    EXPECT_TRUE(desk.edition.zerv);
    EXPECT_EQ(desk.LinkSchema, "COMM");
    EXPECT_EQ(desk.SchemaOwner, "SYSADM");
    // The work date is the date passed in, written day first: 5 March 2024 gives 05-03-2024.
    EXPECT_EQ(desk.WorkDate, "05-03-2024");
    EXPECT_EQ(desk.ViewColCount, 10);
    EXPECT_EQ(desk.RealtimeFinancial, "N");
    EXPECT_EQ(desk.settings.ProCode, "PRO");
    EXPECT_EQ(start.firstCountdown, 20);
    ASSERT_EQ(start.columns.size(), 10u);
    EXPECT_EQ(start.columns[0].FieldName, "CODE");
    EXPECT_EQ(start.columns[0].FieldType, "CHAR");
    EXPECT_EQ(start.columns[0].FieldWidth, 12);
    // A column with no stored width comes back without a value, which differs from a width of 0.
    EXPECT_FALSE(start.columns[1].FieldWidth.has_value());
    EXPECT_EQ(start.columns[9].FieldIndex, 9);

    // Only a name that begins with ZERV in capitals gives COMM; a blank or dash in front, or small
    // letters, give SYSADM. The desk is reused, so the first pass also shows that the earlier COMM
    // is overwritten.
    for (const char* name : {" ZERV Traders", "-ZERV", "zerv"}) {
        setCompany(name);
        StartDesk(con, desk, today);
        EXPECT_EQ(desk.LinkSchema, "SYSADM") << name;
    }
    setCompany("YDK Securities");
    EXPECT_EQ(StartDesk(con, desk, today).firstCountdown, 120);
}

TEST_P(StartupTest, CompanyRowIsRequired)
{
    Desk desk;
    setCompany(QString());
    EXPECT_THROW(StartDesk(con, desk, QDate::currentDate()), DbError);
    con.exec("DELETE FROM PARA");
    EXPECT_THROW(ReadCompanyName(con), DbError);
    // A company name in the row of another exchange doesn't stand in for the missing one.
    con.exec("INSERT INTO PARA (EXCHANGE, COMPANY) VALUES ('MCX', 'Other Row')");
    EXPECT_THROW(ReadCompanyName(con), DbError);
}

TEST_P(StartupTest, NoShownColumns)
{
    con.exec("UPDATE CUSTOM_VIEW SET FIELDREQ = 'N'");
    Desk desk;
    EXPECT_TRUE(StartDesk(con, desk, QDate::currentDate()).columns.empty());
    EXPECT_EQ(desk.ViewColCount, 0);
}

TEST_P(StartupTest, EarliestExpiryPerExchange)
{
    EXPECT_EQ(EarliestExpiry(con, "MCX"), "");
    // The dates must be compared as dates: as day-first text, 30-04-2024 would sort before
    // 31-01-2020. The still earlier TAVRO date must not leak into the MCX answer.
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, EXPIRYDATE) VALUES ('MCX', ?), ('MCX', ?), ('TAVRO', ?)",
             {QDate(2024, 4, 30), QDate(2020, 1, 31), QDate(2019, 1, 1)});
    EXPECT_EQ(EarliestExpiry(con, "MCX"), "31-01-2020"); // expired contracts still count
    EXPECT_EQ(EarliestExpiry(con, "NCDEX"), "");
}

// A first start stopped after any of its steps leaves a database the next
// start completes.
class InterruptedFirstStartTest : public DbTest {};
INSTANTIATE_DB_TEST(InterruptedFirstStartTest);

TEST_P(InterruptedFirstStartTest, TheNextStartCompletesThePreparation)
{
    // Each case goes one stage further than the one before. The last has run every step, so its
    // database counts as unprepared only because the mark is absent.
    const std::vector<std::pair<const char*, std::function<void(Con3&)>>> stoppedAfter = {
        {"nothing", [](Con3&) {}},
        {"the back-office tables", [](Con3& c) { CreateBackOfficeTables(c); }},
        {"the first schema run",
         [](Con3& c) {
             CreateBackOfficeTables(c);
             UpdateSchema(c);
         }},
        {"everything but the mark",
         [](Con3& c) {
             CreateBackOfficeTables(c);
             UpdateSchema(c);
             StartupColumnUpgrades(c);
             UpdateSchema(c);
         }},
    };
    for (const auto& [what, firstStart] : stoppedAfter) {
        SCOPED_TRACE(what);
        // Dropping every table also removes the mark left by the previous case, so each case
        // begins with an empty database.
        for (const QString& table : con.tableNames())
            con.dropTable(table);
        firstStart(con);
        EXPECT_FALSE(IsDatabasePrepared(con));
        Desk desk;
        ASSERT_NO_THROW(StartDesk(con, desk, QDate(2024, 3, 5)));
        EXPECT_TRUE(IsDatabasePrepared(con));
        EXPECT_EQ(desk.CompanyName, "Kelvora");
        // Once prepared, a start prepares nothing again: the settings row stays.
        con.exec("UPDATE PARAMETER SET PROCODE = 'OWN'");
        // Preparing again could put back the default code, so OWN surviving shows that this start
        // skipped it.
        StartDesk(con, desk, QDate(2024, 3, 5));
        EXPECT_EQ(desk.settings.ProCode, "OWN");
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM DESKSETUP").toInt(), 1);
    }
}
