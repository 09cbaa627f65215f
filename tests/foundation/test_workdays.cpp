/*
 * Pins how PrevWorkDay and NextWorkDay step over Sundays and the dates stored in HOLIDAY, while a
 * Saturday counts as a working day. A test begins with HOLIDAY just created and adds dates between
 * its calls, so the later expectations depend on the rows inserted above them.
 */
#include "foundation/workdays.h"
#include "tests/support/dbfixture.h"

class WorkDaysTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        con.exec("CREATE TABLE HOLIDAY (HDATE DATE)");
    }
    void holiday(const QDate& d) { con.exec("INSERT INTO HOLIDAY (HDATE) VALUES (?)", {d}); }
};
INSTANTIATE_DB_TEST(WorkDaysTest);

// 2024-01-08 is a Monday.
TEST_P(WorkDaysTest, PreviousWorkingDay)
{
    EXPECT_EQ(PrevWorkDay(con, QDate(2024, 1, 8)), "06-01-2024");  // Monday -> Saturday
    EXPECT_EQ(PrevWorkDay(con, QDate(2024, 1, 10)), "09-01-2024"); // never the day itself
    holiday(QDate(2024, 1, 6));
    EXPECT_EQ(PrevWorkDay(con, QDate(2024, 1, 8)), "05-01-2024");  // holiday Saturday -> Friday
    holiday(QDate(2024, 1, 15));
    // Two days are passed over here: the 15th is a holiday and the 14th a Sunday.
    EXPECT_EQ(PrevWorkDay(con, QDate(2024, 1, 16)), "13-01-2024"); // Monday holiday -> Saturday
}

TEST_P(WorkDaysTest, NextWorkingDay)
{
    EXPECT_EQ(NextWorkDay(con, QDate(2024, 1, 6), 1), QDate(2024, 1, 8));  // Saturday -> Monday
    EXPECT_EQ(NextWorkDay(con, QDate(2024, 1, 9), 0), QDate(2024, 1, 9));  // n = 0, working day
    holiday(QDate(2024, 1, 13));
    EXPECT_EQ(NextWorkDay(con, QDate(2024, 1, 12), 1), QDate(2024, 1, 15)); // Friday, Saturday off
}

TEST_P(WorkDaysTest, HolidayWithTimeOfDayIsNotRecognised)
{
    if (!isSqlite())
        GTEST_SKIP() << "a DATE column holds no time of day on PostgreSQL";
    // Stored with its time, the value does not match the plain date, so Saturday the 6th still
    // counts as a working day.
    con.exec("INSERT INTO HOLIDAY (HDATE) VALUES ('2024-01-06 10:00:00')");
    EXPECT_EQ(PrevWorkDay(con, QDate(2024, 1, 8)), "06-01-2024");
}
