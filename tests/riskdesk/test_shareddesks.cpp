/*
 * Takes the row counts of one finished build of the position, live margin and summary tables, then
 * compares every later read with them while two desks rebuild the same tables. The trades and
 * options don't change, so each rebuild must end with the same counts, and a different count
 * betrays a build still under way.
 */
#include "riskdesk/livemargin.h"
#include "riskdesk/netposition.h"
#include "tests/riskdesk/cyclefixture.h"
#include "tools/brokerday/brokerday.h"

#include <string>
#include <vector>

// Two desks rebuilding the same tables at the same moment, and a third
// reading them meanwhile: every read sees one whole build, never an empty or
// half-built table, and neither desk fails.
class SharedDesksTest : public CycleTest {};
INSTANTIATE_DB_TEST(SharedDesksTest);

TEST_P(SharedDesksTest, ReadersNeverSeeAHalfBuiltTable)
{
    brokerday::BrokerDay d;
    d.tradeDate = day();
    d.clients = 200;
    d.contracts = 60;
    d.trades = 20000;
    brokerday::fill(con, d);
    NetPositionOptions o;
    o.workDate = day();
    ClientSummaryOptions s;
    s.activeClientsOnly = false;
    BuildNetPositions(con, o);
    BuildLiveMarginAndSummary(con, s);
    const qint64 positions = count("NETPOS");
    const qint64 summaries = count("CLIENT_SUMM");
    const qint64 liveMargins = count("LIVEMARGIN");
    // Too few positions would make equal counts weak evidence, so the test stops here before any
    // desk starts.
    ASSERT_GT(positions, 1000);

    int reads = 0;
    QString seen;
    const std::vector<std::string> errors = onTwoDesks(
        [&](Con3& desk, int) {
            for (int round = 0; round < 4; ++round) {
                BuildNetPositions(desk, o);
                BuildLiveMarginAndSummary(desk, s);
            }
        },
        [&] {
            // The three counts are separate statements and may fall in different builds; they can
            // still be compared, as every build gives the same numbers.
            const qint64 p = count("NETPOS");
            const qint64 c = count("CLIENT_SUMM");
            const qint64 l = count("LIVEMARGIN");
            // A mismatch stays in seen, so later good reads can't hide it.
            if (p != positions || c != summaries || l != liveMargins)
                seen = QStringLiteral("read %1 positions, %2 summaries, %3 live margins").arg(p).arg(c).arg(l);
            ++reads;
            return seen.isEmpty();
        });
    EXPECT_EQ(seen.toStdString(), "");
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    EXPECT_GT(reads, 0);
    EXPECT_EQ(count("NETPOS"), positions);
}
