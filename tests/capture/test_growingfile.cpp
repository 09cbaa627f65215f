#include "capture/capture.h"
#include "foundation/con3.h"
#include "tests/capture/capturefixture.h"

#include <QFile>
#include <functional>

using namespace capture;

// Trade files still being written: a last line without its line end waits for
// the next run, a file that only grew is read on from where the last run
// stopped, and every other change of the file reads it whole again, with the
// same result as a whole read.
namespace {

struct Layout {
    const char* name;
    QString exchange;
    QString day;
    std::function<QString(int trade)> line;     // a trade line of the layout
    QString heading;                            // a first line that is no trade, or empty
};

const Layout kLayouts[] = {
    {"MCX", "MCX", "MCX05012024", [](int t) { return mcxLine({{1, QString::number(t)}}); }, {}},
    {"NCDEX", "NCDEX", "NCDEX05012024", [](int t) { return ncdexLine({{1, QString::number(t)}}); }, {}},
    {"TAVRO", "TAVRO", "TAVRO05012024",
     [](int t) { return tavroLine({{20, QStringLiteral("TRD000000") + QString::number(t)}}); }, "heading"},
    {"MCX other", "MCX", "MCX05012024", [](int t) { return mcxOtherLine({{0, QString::number(t)}}); }, {}},
};

} // namespace

class GrowingFileTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        if (HasFatalFailure())
            return;
        addContract("MCX", "FUTCOMGOLD05FEB2024", 10);
        addContract("MCX", "FUTCOMSILVER05FEB2024", 10);
        addContract("NCDEX", "FUTCOMSOYBEAN20FEB2024", 10);
        addContract("TAVRO", "FUTCOMZINC05FEB2009", 10);
    }

    // Writes `bytes` as the layout's trade file (Latin-1 text, as written).
    void write(const Layout& l, const QByteArray& bytes, bool append = false)
    {
        const QString path = tempPath(QStringLiteral("%1.txt").arg(l.exchange));
        QFile f(path);
        ASSERT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        settings.McxTradeFile = settings.NcdexTradeFile = settings.TavroTradeFile = path;
    }
    QByteArray file(const Layout& l, const QList<int>& trades)
    {
        QByteArray out = l.heading.isEmpty() ? QByteArray() : l.heading.toLatin1() + '\n';
        for (int t : trades)
            out += l.line(t).toLatin1() + '\n';
        return out;
    }
    CaptureResult run(const Layout& l)
    {
        settings.McxOtherFormat = QString(l.name) == "MCX other" ? "Y" : "N";
        if (l.exchange == "NCDEX")
            return NCDEXCSVIMPORT(con, settings);
        if (l.exchange == "TAVRO")
            return TAVROImport(con, settings);
        return captureMcx(con, settings);
    }
    void freshDay(const Layout& l)
    {
        con.exec("DELETE FROM COTRNMAST");
        if (con.tableExists(l.day))
            con.dropTable(l.day);
        if (con.tableExists("CAPTURE_READMARK"))
            con.exec("DELETE FROM CAPTURE_READMARK");
    }
    QStringList stored(const Layout& l) { return trades(l.exchange, "TRADENO, ORDERNO, TRN_QTY, TRADEPRICE, TRADE_TIME"); }
};
INSTANTIATE_DB_TEST(GrowingFileTest);

TEST_P(GrowingFileTest, AHalfWrittenLastLineWaitsForTheNextRun)
{
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        freshDay(l);
        const QByteArray second = l.line(102).toLatin1();
        write(l, file(l, {101}) + second.left(second.size() / 2));
        EXPECT_FALSE(run(l).message.has_value());
        EXPECT_EQ(tradeCount(l.exchange), 1);
        write(l, second.mid(second.size() / 2) + "\r", true);    // still no line end
        EXPECT_EQ(run(l).copiedTrades, 0);
        write(l, "\n", true);
        EXPECT_EQ(run(l).copiedTrades, 1);
        EXPECT_EQ(run(l).copiedTrades, 0);
        const QStringList rows = stored(l);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1].section('|', 0, 0), "102");
        EXPECT_EQ(rows[1].section('|', 1), rows[0].section('|', 1)) << "the trade was stored from its whole line";
    }
}

TEST_P(GrowingFileTest, EveryChangeOfTheFileGivesWhatAWholeReadGives)
{
    // File contents run after run; a missing trade number is a changed line.
    const QList<QList<int>> scenarios[] = {
        {{1, 2}, {1, 2, 3}, {1, 2, 3, 4, 5}},   // grown
        {{1, 2, 3}, {1, 9, 3, 4}},              // rewritten inside
        {{1, 2, 3}, {1}, {1, 4}},               // shortened, then grown again
        {{1, 2, 3}, {7, 8}},                    // replaced by a shorter file
    };
    for (const Layout& l : kLayouts) {
        for (const auto& scenario : scenarios) {
            SCOPED_TRACE(l.name);
            QStringList results[2];
            for (int wholeReads = 0; wholeReads < 2; ++wholeReads) {
                freshDay(l);
                for (const QList<int>& trades : scenario) {
                    if (wholeReads && con.tableExists("CAPTURE_READMARK"))
                        con.exec("DELETE FROM CAPTURE_READMARK");
                    write(l, file(l, trades));
                    EXPECT_FALSE(run(l).message.has_value());
                }
                results[wholeReads] = stored(l);
            }
            EXPECT_EQ(results[0], results[1]);
            QSet<QString> all;
            for (const QList<int>& trades : scenario)
                for (int t : trades)
                    all.insert(QString::number(t));
            EXPECT_EQ(results[0].size(), all.size());
        }
    }
}

// A writer rewrites the file in place while a run reads it: a trade put
// before the last line the run read. The run's mark is of what it read, so
// the next run finds the file changed, reads it whole, and stores the trade.
TEST_P(GrowingFileTest, AFileRewrittenDuringTheRunIsReadWholeNextTime)
{
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        freshDay(l);
        write(l, file(l, {1, 2, 3}));
        settings.fileReadHook = [&] { write(l, file(l, {1, 2, 9, 3})); };
        EXPECT_EQ(run(l).copiedTrades, 3);
        settings.fileReadHook = {};
        EXPECT_EQ(run(l).copiedTrades, 1);
        EXPECT_EQ(tradeCount(l.exchange), 4);
        EXPECT_EQ(run(l).copiedTrades, 0);
    }
}

TEST_P(GrowingFileTest, AGrownFileIsReadOnlyFromWhereTheLastRunStopped)
{
    const Layout& mcx = kLayouts[0];
    write(mcx, file(mcx, {1, 2, 3}));
    run(mcx);
    write(mcx, file(mcx, {4, 5}), true);
    EXPECT_EQ(run(mcx).copiedTrades, 2);
    QFile log(tempPath("loader/imp.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Total logical records read:                 2"));
    EXPECT_EQ(rowsOf("MCX05012024"), 5);
}

TEST_P(GrowingFileTest, NewAcceptedIdsReadTheFileWholeAgain)
{
    const Layout& mcx = kLayouts[0];
    addAcceptedId("MCX", "V", "C1");
    write(mcx, file(mcx, {1}) + mcxLine({{1, "2"}, {20, "C2"}}).toLatin1() + '\n');
    run(mcx);
    EXPECT_EQ(tradeCount("MCX"), 1);
    addAcceptedId("MCX", "V", "C2");
    run(mcx);
    EXPECT_EQ(tradeCount("MCX"), 2);
}

TEST_P(GrowingFileTest, ANewWorkingDayReadsItsFileWhole)
{
    const Layout& tavro = kLayouts[2];
    write(tavro, file(tavro, {1, 2, 3}));
    run(tavro);
    settings.WorkDate = workDate().addDays(1);
    write(tavro, "heading\n" + tavroLine({{20, "TRD0000007"}, {19, "06/01/2024 09:00:00"}}).toLatin1() + '\n');
    EXPECT_EQ(run(tavro).copiedTrades, 1);
    EXPECT_EQ(rowsOf("TAVRO06012024"), 1);
    EXPECT_EQ(tradeCount("TAVRO"), 4);
}

// Values the first layouts could not take on every engine.
class TradeValuesTest : public GrowingFileTest {};
INSTANTIATE_DB_TEST(TradeValuesTest);

TEST_P(TradeValuesTest, RoundTradeAndOrderNumbersReadAgainAddNothing)
{
    struct Case {
        const Layout& layout;
        QString line;
        QString changed;    // the same trade, another price: the file is read whole again
    };
    const Case cases[] = {
        {kLayouts[0], mcxLine({{1, "1000000"}, {27, "1000000000"}}), mcxLine({{1, "1000000"}, {27, "1000000000"}, {18, "7"}})},
        {kLayouts[1], ncdexLine({{1, "1000000"}, {24, "1000000000"}}), ncdexLine({{1, "1000000"}, {24, "1000000000"}, {16, "7"}})},
        {kLayouts[2], tavroLine({{20, "TRD0000001000000"}, {7, "ORD0000001000000000"}}),
         tavroLine({{20, "TRD0000001000000"}, {7, "ORD0000001000000000"}, {11, "7"}})},
        {kLayouts[3], mcxOtherLine({{0, "1000000000"}, {24, "1000000"}}),
         mcxOtherLine({{0, "1000000000"}, {24, "1000000"}, {16, "7"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.name);
        freshDay(c.layout);
        const QByteArray head = c.layout.heading.isEmpty() ? QByteArray() : c.layout.heading.toLatin1() + '\n';
        write(c.layout, head + c.line.toLatin1() + '\n');
        EXPECT_EQ(run(c.layout).copiedTrades, 1);
        write(c.layout, head + c.changed.toLatin1() + '\n');
        EXPECT_EQ(run(c.layout).copiedTrades, 0);
        EXPECT_EQ(tradeCount(c.layout.exchange), 1);
    }
}

TEST_P(TradeValuesTest, WidenedStagingColumnsLoadOnEveryEngine)
{
    // A strike text of 12 characters (TRCOM.TEMP2 is widened to 16) and a
    // CTCL id of 15 (TRCOM_NCDEX.TEMP12 to 15).
    write(kLayouts[0], file(kLayouts[0], {}) + mcxLine({{8, "123456789.50"}}).toLatin1() + '\n');
    EXPECT_FALSE(run(kLayouts[0]).message.has_value());
    EXPECT_EQ(trades("MCX", "TRADENO, STRIKEPRICE"), QStringList{"101|123456789.5"});
    write(kLayouts[1], ncdexLine({{26, "123456789012345"}}).toLatin1() + '\n');
    EXPECT_FALSE(run(kLayouts[1]).message.has_value());
    EXPECT_EQ(trades("NCDEX", "TRADENO, CTCLID"), QStringList{"201|123456789012345"});
    // One character more is still refused.
    write(kLayouts[1], ncdexLine({{1, "202"}, {26, "1234567890123456"}}).toLatin1() + '\n');
    const CaptureResult r = run(kLayouts[1]);
    ASSERT_TRUE(r.message.has_value());
    EXPECT_EQ(r.message->text, "import Aborted");
}

TEST_P(TradeValuesTest, ALatinOneClientCodeSurvives)
{
    write(kLayouts[0], mcxLine({{20, "CÉ1"}}).toLatin1() + '\n');   // written as Latin-1 bytes
    run(kLayouts[0]);
    EXPECT_EQ(trades("MCX", "ORGCLIENTID, CLIENTCODE"), QStringList{"CÉ1|CÉ1"});
    write(kLayouts[2], "heading\n" + tavroLine({{2, "TÉ1"}}).toLatin1() + '\n');
    run(kLayouts[2]);
    EXPECT_EQ(trades("TAVRO", "ORGCLIENTID, CLIENTCODE"), QStringList{"TÉ1|TÉ1"});
}
