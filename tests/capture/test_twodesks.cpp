#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QFile>
#include <QLockFile>
#include <atomic>
#include <chrono>
#include <thread>

using namespace capture;

// Two desks on one database run the trade-file step at the same moment, each
// on its own connection: every trade is stored once and neither sees an error.
class TwoDesksTest : public CaptureTest {
protected:
    struct Outcome {
        QString error;          // a DbError's text, or the message of a box
        qint64 copied = 0;
    };

    // Runs `reader` on two connections at once; the desks share the loader's folder.
    std::vector<Outcome> runBoth(CaptureResult (*reader)(Con3&, const CaptureSettings&))
    {
        std::vector<Outcome> out(2);
        const std::vector<std::string> errors = onTwoDesks([this, reader, &out](Con3& desk, int i) {
            const CaptureResult r = reader(desk, settings);
            if (r.message)
                out[size_t(i)].error = r.message->text;
            out[size_t(i)].copied = r.copiedTrades;
        });
        for (size_t i = 0; i < out.size(); ++i)
            if (!errors[i].empty())
                out[i].error = QString::fromStdString(errors[i]);
        return out;
    }

    void expectOnceEach(const std::vector<Outcome>& outcomes, qint64 newTrades, qint64 total, const QString& exchange)
    {
        qint64 copied = 0;
        for (const Outcome& o : outcomes) {
            EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
            copied += o.copied;
        }
        EXPECT_EQ(copied, newTrades);
        EXPECT_EQ(tradeCount(exchange), total);
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM (SELECT DISTINCT TRADENO, ORDERNO FROM COTRNMAST) k").toLongLong(),
                  total);
    }
};
INSTANTIATE_DB_TEST(TwoDesksTest);

TEST_P(TwoDesksTest, BulkCaptureStoresEachTradeOnce)
{
    tradegen::McxDay day;
    day.tradeDate = workDate();
    day.clients = 300;
    day.contracts = 40;
    day.userIds = 10;
    tradegen::insertMcxContracts(con, day);
    tradegen::insertClients(con, day);
    settings.McxMemberId = day.memberId;
    settings.McxTradeFile = tempPath("mcx.txt");

    qint64 lines = 20000;
    tradegen::writeMcxLines(settings.McxTradeFile, day, 0, lines);
    expectOnceEach(runBoth(mcximportCSV), lines, lines, "MCX");
    for (int round = 0; round < 4; ++round) {
        // Unchanged, then grown while both desks read it.
        const qint64 grown = round % 2 == 0 ? 0 : 700;
        tradegen::writeMcxLines(settings.McxTradeFile, day, lines, grown, true);
        lines += grown;
        expectOnceEach(runBoth(mcximportCSV), grown, lines, "MCX");
    }
}

// Desks of one user share the loader's folder and its file names: a desk
// loads only once the other desk's load is over.
TEST_P(TwoDesksTest, ALoadWaitsForTheOtherDesksLoadInTheSameFolder)
{
    tradegen::McxDay day;
    day.tradeDate = workDate();
    tradegen::insertMcxContracts(con, day);
    tradegen::insertClients(con, day);
    settings.McxMemberId = day.memberId;
    settings.McxTradeFile = tempPath("mcx.txt");
    tradegen::writeMcxLines(settings.McxTradeFile, day, 0, 50);

    QLockFile otherDesk(tempPath("loader/imp.sql.lock"));
    ASSERT_TRUE(otherDesk.lock());
    std::atomic<bool> done{false};
    QString error;
    std::thread desk([&] {
        try {
            Con3 second;
            second.open(DbTest::settings());
            const CaptureResult r = mcximportCSV(second, settings);
            if (r.message)
                error = r.message->text;
        } catch (const DbError& e) {
            error = e.message();
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(done) << "loaded while the other desk's load was under way";
    otherDesk.unlock();
    desk.join();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(tradeCount("MCX"), 50);
}

TEST_P(TwoDesksTest, LineCaptureStoresEachTradeOnce)
{
    addContract("TAVRO", "FUTCOMZINC05FEB2009", 100);
    QStringList file = {"heading"};
    auto grow = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            file << tavroLine({{20, QStringLiteral("TRD000000%1").arg(i)}});
        settings.TavroTradeFile = writeFile("tavro.txt", file);
    };
    grow(1, 3000);
    expectOnceEach(runBoth(TAVROImport), 3000, 3000, "TAVRO");
    grow(3001, 200);
    expectOnceEach(runBoth(TAVROImport), 200, 3200, "TAVRO");
}
