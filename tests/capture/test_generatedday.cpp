#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QFile>

using namespace capture;

namespace {

tradegen::McxDay smallDay()
{
    tradegen::McxDay day;
    day.tradeDate = QDate(2024, 1, 5);
    day.clients = 50;
    day.contracts = 20;
    day.userIds = 5;
    return day;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TradeGenerator, AGrownFileIsTheSameFileWithMoreLines)
{
    QTemporaryDir dir;
    const tradegen::McxDay day = smallDay();
    tradegen::writeMcxLines(dir.filePath("whole.txt"), day, 0, 300);
    tradegen::writeMcxLines(dir.filePath("grown.txt"), day, 0, 200);
    tradegen::writeMcxLines(dir.filePath("grown.txt"), day, 200, 100, true);
    EXPECT_EQ(contents(dir.filePath("whole.txt")), contents(dir.filePath("grown.txt")));
    EXPECT_EQ(contents(dir.filePath("whole.txt")).count('\n'), 300);
}

class GeneratedDayTest : public CaptureTest {};
INSTANTIATE_DB_TEST(GeneratedDayTest);

TEST_P(GeneratedDayTest, ACapturedDayHoldsEveryLineOnce)
{
    const tradegen::McxDay day = smallDay();
    tradegen::insertMcxContracts(con, day);
    tradegen::insertClients(con, day);
    settings.WorkDate = day.tradeDate;
    settings.McxMemberId = day.memberId;
    settings.McxTradeFile = tempPath("generated.txt");
    tradegen::writeMcxLines(settings.McxTradeFile, day, 0, 2000);

    CaptureResult r = mcximportCSV(con, settings);
    EXPECT_FALSE(r.message.has_value());
    EXPECT_EQ(r.copiedTrades, 2000);
    EXPECT_EQ(mcximportCSV(con, settings).copiedTrades, 0);
    tradegen::writeMcxLines(settings.McxTradeFile, day, 2000, 150, true);
    EXPECT_EQ(mcximportCSV(con, settings).copiedTrades, 150);
    EXPECT_EQ(tradeCount("MCX"), 2150);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE MULTIPLIER IS NULL OR CLIENTCODE IS NULL").toInt(), 0);
}
