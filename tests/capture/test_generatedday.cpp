/*
 * Tests the trade file generator and then uses its output as input for the MCX capture. A
 * generated line depends on the day's settings and its own number, which lets a file be written in
 * pieces and lets the capture tests grow it between runs. The masters must be in the database
 * before a capture, because a trade with an unknown contract cancels the import.
 */
#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QFile>
#include <QProcess>

using namespace capture;

namespace {

// The 20 contracts and 50 clients are the numbers MastersAreStoredOnce expects to be inserted. The
// member id keeps its default, which the capture test hands on to its settings.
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
    // Two unreadable files would also compare equal, since contents() gives an empty array for
    // them; the count rules that out.
    EXPECT_EQ(contents(dir.filePath("whole.txt")).count('\n'), 300);
}

// The command line writes the file and, given a desk database, the contracts
// and clients the file needs; a second run adds no master row twice.
TEST(TradeGenerator, CommandLineSeedsADeskDatabase)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("desk.db");
    // Starts the real program and returns its trimmed output. The checks are EXPECT because the
    // ASSERT macros cannot be used in a function that returns a value.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(KELVORA_TRADEGEN), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(run({dir.filePath("day.txt"), "100", "--masters", database}),
              database + ": 1000 contracts and 5000 clients added");
    // The options may stand before the file name. Here 50 is the count and 100 the first line, so
    // the file of 100 lines grows to the 150 counted below.
    EXPECT_EQ(run({"--masters", database, dir.filePath("day.txt"), "50", "100"}),
              database + ": 0 contracts and 0 clients added");
    EXPECT_EQ(contents(dir.filePath("day.txt")).count('\n'), 150);
    // Two months on: the expiries after May are new, the clients the same.
    EXPECT_EQ(run({dir.filePath("later.txt"), "10", "--date", "2024-03-11", "--masters", database}),
              database + ": 400 contracts and 0 clients added");
    EXPECT_TRUE(contents(dir.filePath("later.txt")).contains("11 MAR 2024")) << contents(dir.filePath("later.txt")).left(200).toStdString();

    // Opened only after the generator processes have ended, so the rows counted here are what they
    // left in the file: 1000 + 0 + 400 contracts.
    Con3 con;
    ConnectionSettings settings;
    settings.sqlitePath = database;
    con.open(settings);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COCONTRACTS WHERE EXCHANGE = 'MCX'").toInt(), 1400);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM PARTYMST").toInt(), 5000);

    // An option without its value, a day that February 2024 does not have, and an option the
    // program refuses. Each must end with code 2 before the trade file is created.
    for (const QStringList& bad : {QStringList{dir.filePath("x.txt"), "--masters"},
                                   QStringList{dir.filePath("x.txt"), "--date", "2024-02-30"},
                                   QStringList{dir.filePath("x.txt"), "--seed", "1"}}) {
        QProcess p;
        p.start(QStringLiteral(KELVORA_TRADEGEN), bad);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2) << bad.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("x.txt")));
}

class GeneratedDayTest : public CaptureTest {};
INSTANTIATE_DB_TEST(GeneratedDayTest);

TEST_P(GeneratedDayTest, ACapturedDayHoldsEveryLineOnce)
{
    const tradegen::McxDay day = smallDay();
    tradegen::insertMcxContracts(con, day);
    tradegen::insertClients(con, day);
    // The working day and the member id have to be those the lines were generated with; a trade of
    // another day would get no multiplier and fail the last check.
    settings.WorkDate = day.tradeDate;
    settings.McxMemberId = day.memberId;
    settings.McxTradeFile = tempPath("generated.txt");
    tradegen::writeMcxLines(settings.McxTradeFile, day, 0, 2000);

    CaptureResult r = mcximportCSV(con, settings);
    EXPECT_FALSE(r.message.has_value());
    EXPECT_EQ(r.copiedTrades, 2000);
    // An unchanged file adds nothing. The 150 lines appended next begin at number 2000, so they
    // repeat no earlier trade and the total becomes 2150.
    EXPECT_EQ(mcximportCSV(con, settings).copiedTrades, 0);
    tradegen::writeMcxLines(settings.McxTradeFile, day, 2000, 150, true);
    EXPECT_EQ(mcximportCSV(con, settings).copiedTrades, 150);
    EXPECT_EQ(tradeCount("MCX"), 2150);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE MULTIPLIER IS NULL OR CLIENTCODE IS NULL").toInt(), 0);
}

TEST_P(GeneratedDayTest, MastersAreStoredOnce)
{
    const tradegen::McxDay day = smallDay();
    // The database may hold clients before the test, so the final check compares with this count
    // and not with a fixed one.
    const int clientsBefore = con.scalar("SELECT COUNT(*) FROM PARTYMST").toInt();
    EXPECT_EQ(tradegen::insertMcxContracts(con, day), 20);
    EXPECT_EQ(tradegen::insertClients(con, day), 50);
    EXPECT_EQ(tradegen::insertMcxContracts(con, day), 0);
    EXPECT_EQ(tradegen::insertClients(con, day), 0);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COCONTRACTS WHERE EXCHANGE = 'MCX'").toInt(), 20);
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM PARTYMST").toInt(), clientsBefore + 50);
}
