#include "riskdesk/livemargin.h"
#include "riskdesk/netposition.h"
#include "tests/riskdesk/cyclefixture.h"
#include "tools/brokerday/brokerday.h"

#include <QThread>
#include <atomic>
#include <memory>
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
    ASSERT_GT(positions, 1000);

    std::atomic<int> running{2};
    std::vector<std::string> errors(2);
    std::vector<std::unique_ptr<QThread>> desks;
    for (int i = 0; i < 2; ++i) {
        desks.emplace_back(QThread::create([&, i] {
            try {
                Con3 desk;
                desk.open(settings());
                for (int round = 0; round < 4; ++round) {
                    BuildNetPositions(desk, o);
                    BuildLiveMarginAndSummary(desk, s);
                }
            } catch (const DbError& e) {
                errors[i] = e.message().toStdString();
            }
            --running;
        }));
        desks.back()->start();
    }
    int reads = 0;
    QString seen;
    while (running > 0 && seen.isEmpty()) {
        const qint64 p = count("NETPOS");
        const qint64 c = count("CLIENT_SUMM");
        const qint64 l = count("LIVEMARGIN");
        if (p != positions || c != summaries || l != liveMargins)
            seen = QStringLiteral("read %1 positions, %2 summaries, %3 live margins").arg(p).arg(c).arg(l);
        ++reads;
    }
    EXPECT_EQ(seen.toStdString(), "");
    for (auto& t : desks)
        t->wait();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    EXPECT_GT(reads, 0);
    EXPECT_EQ(count("NETPOS"), positions);
}
