#include "foundation/con3.h"
#include "tests/support/dbfixture.h"
#include "tools/enginecompare/enginecompare.h"

#include <algorithm>

namespace {

// The PostgreSQL half of the engines the tests run on: the test opens its
// SQLite database itself.
std::vector<ConnectionSettings::Engine> serverEngines()
{
    std::vector<ConnectionSettings::Engine> engines = testEngines();
    engines.erase(std::remove(engines.begin(), engines.end(), ConnectionSettings::Engine::Sqlite), engines.end());
    return engines;
}

std::string lines(const QStringList& l)
{
    return l.join('\n').toStdString();
}

} // namespace

// A generated broker's day through the whole refresh cycle on SQLite and on
// PostgreSQL: NETPOS, SYMBOLMARGIN, LIVEMARGIN and CLIENT_SUMM hold the same
// rows, value for value, on both (kelvora-enginecompare does the same on a
// day of full size).
class EnginesAgreeTest : public DbTest {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EnginesAgreeTest);
INSTANTIATE_TEST_SUITE_P(Engines, EnginesAgreeTest, ::testing::ValuesIn(serverEngines()), engineName);

TEST_P(EnginesAgreeTest, ACycleOverAGeneratedDayGivesTheSameRowsOnBothEngines)
{
    brokerday::BrokerDay day;
    day.clients = 300;
    day.contracts = 120;
    day.trades = 30000;
    Con3 sqlite;
    ConnectionSettings lite;
    lite.sqlitePath = tempPath("sqlite.db");
    sqlite.open(lite);
    struct Variant {
        const char* name;
        enginecompare::CycleOptions options;
    } variants[] = {
        {"exposure by expiry, spread rows", {}},
        {"exposure by symbol, additional margin on the net", {"1", "N", "Y"}},
    };
    enginecompare::fillDay(sqlite, day);
    enginecompare::fillDay(con, day);
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(enginecompare::runCycle(sqlite, day, v.options), enginecompare::runCycle(con, day, v.options));
        for (const QString& table : enginecompare::cycleTables()) {
            EXPECT_GT(enginecompare::rowCount(sqlite, table), 0) << table.toStdString();
            EXPECT_TRUE(enginecompare::tableDifferences(sqlite, con, table).isEmpty())
                << lines(enginecompare::tableDifferences(sqlite, con, table));
        }
    }
}
