/*
 * Runs the lookup and existence helpers against a live test database through con, with each test
 * creating the tables it needs.
 */
#include "foundation/functions.h"
#include "tests/support/dbfixture.h"

class FunctionsTest : public DbTest {};
INSTANTIATE_DB_TEST(FunctionsTest);

TEST_P(FunctionsTest, ClientLookups)
{
    con.exec("CREATE TABLE PARTYMST (PAR_CODE VARCHAR(15) PRIMARY KEY, PAR_NAME VARCHAR(60))");
    // N1 has a NULL name, which reads as empty just like an unknown code; only ClientExists tells
    // the two apart.
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES ('A1', 'Asha Traders'), ('N1', NULL)");
    EXPECT_TRUE(ClientExists(con, "A1"));
    EXPECT_FALSE(ClientExists(con, "a1"));
    EXPECT_TRUE(ClientExists(con, "N1"));
    EXPECT_FALSE(ClientExists(con, "ZZ"));
    EXPECT_EQ(GetClientName(con, "A1"), "Asha Traders");
    EXPECT_EQ(GetClientName(con, "N1"), "");
    EXPECT_EQ(GetClientName(con, "ZZ"), "");
}

TEST_P(FunctionsTest, ExistenceTests)
{
    con.exec("CREATE TABLE SYMBOLMARGIN_PREV (CLIENTCD VARCHAR(10))");
    // TableExists is case-sensitive, while ColumnExists accepts either case for both names.
    EXPECT_TRUE(TableExists(con, "SYMBOLMARGIN_PREV"));
    EXPECT_FALSE(TableExists(con, "symbolmargin_prev"));
    EXPECT_TRUE(ColumnExists(con, "symbolmargin_prev", "clientcd"));
    EXPECT_FALSE(PackageExists(con, "RMSPKG"));
}

TEST_P(FunctionsTest, ServerDateIsToday)
{
    const QDate server = GetServerDate(con);
    // One day of slack covers differing time zones or midnight passing between the two readings.
    EXPECT_LE(std::abs(server.daysTo(QDate::currentDate())), 1);
}
