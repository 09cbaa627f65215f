/*
 * Checks a made-up trading day at three levels: the model in memory, the files written from it,
 * and the programs that generate such files. The model tests hold its clients to the promised
 * ranges and compare days built from equal and from changed options. The database test writes the
 * files to a temporary folder, prepares the desk, runs the imports, switches the exchanges on and
 * runs one refresh. It then compares the stored tables with the figures the model worked out
 * itself, so the model supplies the expected values and the database the actual ones. The last
 * test runs the programs as separate processes and looks at their output and working folder.
 */
#include "daystart/finimport.h"
#include "foundation/dates.h"
#include "foundation/schema/schema.h"
#include "foundation/workdays.h"
#include "margin/dailymargin/dailymarginimport.h"
#include "margin/dailymargin/exposurefile.h"
#include "margin/riskfiles/mg13.h"
#include "margin/riskfiles/riskimport.h"
#include "masters/customview.h"
#include "masters/parameterrow.h"
#include "positions/positionimport.h"
#include "prices/closingfiles.h"
#include "prices/contractfiles.h"
#include "foundation/context/desk.h"
#include "riskdesk/depositstrip.h"
#include "riskdesk/marginexceeded.h"
#include "riskdesk/refreshcycle.h"
#include "tests/support/dbfixture.h"
#include "tools/sampleday/dayfiles.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>

using namespace sampleday;

namespace {

// The dates are fixed, so a run does not depend on the calendar. They are a Wednesday and the
// Thursday after it, with no weekend between the opening positions and the trade date. The seed
// keeps its default.
DayOptions dayOptions(int clients)
{
    DayOptions o;
    o.tradeDate = QDate(2026, 12, 17);
    o.previousDay = QDate(2026, 12, 16);
    o.clients = clients;
    return o;
}

// What the cycle asks of the window: nothing is expected of it here.
struct QuietHost : RefreshHost {
    // One line for each thing the cycle reports. The database test requires this to be empty after
    // the run and prints the lines when it is not.
    QStringList said;
    bool showSavedDataOnly() const override { return false; }
    CycleBoxes cycleBoxes() const override { return {}; }
    void stopRefreshTimer() override {}
    void displayStoredData(const DisplayData&) override {}
    // A result leaves a line only if it carries a message or missing contracts, so a capture with
    // neither keeps the list empty. One result can leave two lines.
    void showCaptureResult(const CaptureResult& r) override
    {
        if (r.message)
            said << r.exchange + ": " + r.message->text;
        if (!r.missingContracts.isEmpty())
            said << r.exchange + " missing contracts: " + r.missingContracts.join(' ');
    }
    void showCycleMessage(const CycleMessage& m) override { said << m.title + ": " + m.text; }
    // The request is noted before it is answered, so a cycle that asks for closing rates fails the
    // later check on the list.
    bool showClosingRateEntry() override
    {
        said << "closing rate entry";
        return true;
    }
};

} // namespace

// The day's own promises, on the model: every client margined on every
// exchange it trades, a few over their limit, the rest well within it.
TEST(SampleDay, TheDefaultDayKeepsItsPromises)
{
    const SampleDay day(dayOptions(40));
    const Promises p = SampleDay::promises();
    int over = 0;
    std::array<int, kExchanges> trades{};
    // A trade holds an index into contracts(), and its exchange is reached through that contract.
    for (const Trade& t : day.trades())
        ++trades[size_t(day.contracts()[size_t(t.contract)].exchange)];
    for (int e = 0; e < kExchanges; ++e)
        EXPECT_GT(trades[size_t(e)], 20) << exchangeCode(e).toStdString();
    for (size_t i = 0; i < day.clients().size(); ++i) {
        const Client& c = day.clients()[i];
        const ClientFigures& f = day.figures()[i];
        double margin = 0;
        double deposit = 0;
        double mtm = 0;
        // The promised ranges apply to a client's total over the exchanges, so the three amounts
        // are added up before any range is checked.
        for (int e = 0; e < kExchanges; ++e) {
            margin += f.span[size_t(e)] + f.exposure[size_t(e)];
            deposit += c.deposit[size_t(e)];
            mtm += f.mtm[size_t(e)];
            // SPAN and exposure must appear together: an exchange the client does not trade has 0
            // for both, and one without the other fails.
            EXPECT_EQ(f.span[size_t(e)] > 0, f.exposure[size_t(e)] > 0) << c.code.toStdString();
        }
        // MCX and NCDEX are required of every client; a position on the third exchange is not.
        EXPECT_GT(f.span[Mcx], 0) << c.code.toStdString();
        EXPECT_GT(f.span[Ncdex], 0) << c.code.toStdString();
        EXPECT_GE(margin, p.minMargin) << c.code.toStdString();
        EXPECT_LE(margin, p.maxMargin) << c.code.toStdString();
        EXPECT_GE(deposit, p.minDeposit) << c.code.toStdString();
        EXPECT_LE(deposit, p.maxDeposit) << c.code.toStdString();
        EXPECT_LE(std::fabs(mtm), p.maxAbsMtm) << c.code.toStdString();
        EXPECT_NE(mtm, 0) << c.code.toStdString();
        // The bounds are shares of the client's own limit. With a limit of 80 and an overUse of
        // 110, usedPercent must be at least 80 * 110 / 100 = 88. Clients not marked over the limit
        // are held to normalUse in the same way.
        if (c.overLimit) {
            ++over;
            EXPECT_GE(f.usedPercent, c.limitPercent * p.overUse / 100) << c.code.toStdString();
        } else {
            EXPECT_LE(f.usedPercent, c.limitPercent * p.normalUse / 100) << c.code.toStdString();
        }
    }
    // These two bounds belong to the 40 clients asked for above; another number of clients needs
    // other bounds.
    EXPECT_GE(over, 3);
    EXPECT_LE(over, 8);
}

// The two days are built separately, and their prices and units are compared exactly, without a
// tolerance, because equal seeds must lead to identical draws.
TEST(SampleDay, SameOptionsSameDay)
{
    const SampleDay a(dayOptions(10));
    const SampleDay b(dayOptions(10));
    // A fatal check, because the loop below indexes both lists with the length of the first.
    ASSERT_EQ(a.trades().size(), b.trades().size());
    for (size_t i = 0; i < a.trades().size(); ++i)
        EXPECT_TRUE(a.trades()[i].price == b.trades()[i].price && a.trades()[i].units == b.trades()[i].units);
    DayOptions other = dayOptions(10);
    // One step of the seed is enough to ask for another day. A different number of trades or a
    // different first price counts as different, and the prices are compared only when the numbers
    // agree.
    other.seed += 1;
    EXPECT_NE(SampleDay(other).trades().size() == a.trades().size() && SampleDay(other).trades()[0].price == a.trades()[0].price,
              true);
}

// The generated day through every import of the desk's screens, in the
// README's order, then one refresh: the summary shows what the generator
// promises, on both engines.
class SampleDayTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the connection is used.
        if (HasFatalFailure())
            return;
        // Set before the database is prepared, so that settings read from then on come from the
        // test's own file.
        qputenv("KELVORA_SETTINGS", tempPath("kelvora.ini").toUtf8());
        PrepareDatabase(con);
    }
    void TearDown() override
    {
        // The variable belongs to the whole process, so it is removed again; a later test would
        // otherwise inherit this test's path.
        DbTest::TearDown();
        qunsetenv("KELVORA_SETTINGS");
    }

    // Both the writing loop and the imports get their paths here, which keeps them on the same
    // names. The folder must be set first.
    QString file(const SampleDay& day, DayFile f) const { return QDir(m_folder).filePath(fileName(day, f)); }

    // Contracts go in first, then closing prices, risk files, daily margins, positions and
    // deposits. The checks are not fatal, so one run reports every import that fails; the caller
    // has to test HasFailure() before it relies on the data.
    void importDay(const SampleDay& day)
    {
        // Some imports take the date as day-month-year text and others as a QDate; both forms come
        // from the same options.
        const QString today = dates::toDmy(day.options().tradeDate);
        const QString before = dates::toDmy(day.options().previousDay);
        using prices::ContractFile;
        for (const auto& [kind, f] : {std::pair{ContractFile::Mcx, DayFile::McxContracts},
                                      std::pair{ContractFile::Ncdex, DayFile::NcdexContracts},
                                      std::pair{ContractFile::Tavro, DayFile::TavroContracts}}) {
            prices::ContractImport run;
            run.file = kind;
            run.path = file(day, f);
            run.businessDate = today;
            EXPECT_GT(prices::importContracts(con, run).count, 0) << run.path.toStdString();
        }
        using prices::ClosingLayout;
        // Closing prices of both days are needed: the day before for all three exchanges, then the
        // trade date.
        const struct {
            ClosingLayout layout;
            QString date;
            DayFile file;
        } closing[] = {{ClosingLayout::McxNew, before, DayFile::McxClosingBefore},
                       {ClosingLayout::Ncdex, before, DayFile::NcdexClosingBefore},
                       {ClosingLayout::Tavro, before, DayFile::TavroClosingBefore},
                       {ClosingLayout::McxNew, today, DayFile::McxClosing},
                       {ClosingLayout::Ncdex, today, DayFile::NcdexClosing},
                       {ClosingLayout::Tavro, today, DayFile::TavroClosing}};
        for (const auto& c : closing) {
            const prices::ClosingResult r = prices::importClosingPrices(con, {c.layout, c.date, file(day, c.file)});
            EXPECT_TRUE(r.done()) << r.detail.toStdString();
            // A result without a count is taken as 0 and fails, just like an import that stored
            // nothing.
            EXPECT_GT(r.count.value_or(0), 0);
        }
        riskfiles::prepareRiskFileTables(con);
        EXPECT_GT(riskfiles::importSpanFile(con, file(day, DayFile::McxSpan), riskfiles::SpanLayout::McxOld,
                                            day.options().tradeDate),
                  0);
        EXPECT_GT(riskfiles::importSpanFile(con, file(day, DayFile::NcdexSpan), riskfiles::SpanLayout::Ncdex,
                                            day.options().tradeDate),
                  0);
        for (const auto& [layout, f] : {std::pair{riskfiles::Mg13Layout::McxNew, DayFile::McxMg13},
                                        std::pair{riskfiles::Mg13Layout::Ncdex, DayFile::NcdexMg13}}) {
            const riskfiles::Mg13Result r = riskfiles::importMg13(con, layout, file(day, f), today);
            // The refusal text is read only when there is a refusal, since the message is built
            // from an optional.
            EXPECT_FALSE(r.refusal.has_value()) << (r.refusal ? r.refusal->text.toStdString() : std::string());
            EXPECT_GT(r.stored, 0);
        }
        using dailymargin::DailyMarginLayout;
        for (const auto& [layout, f] : {std::pair{DailyMarginLayout::McxWorkbook, DayFile::McxDailyMargin},
                                        std::pair{DailyMarginLayout::NcdexCsv, DayFile::NcdexDailyMargin},
                                        std::pair{DailyMarginLayout::TavroCsv, DayFile::TavroDailyMargin}})
            EXPECT_GT(dailymargin::importDailyMargins(con, file(day, f), layout, {}).stored, 0);
        EXPECT_GT(dailymargin::importMcxExposurePercentages(con, file(day, DayFile::McxExposure)), 0);
        using positions::PositionLayout;
        for (const auto& [exchange, layout, f] :
             {std::tuple{QStringLiteral("MCX"), PositionLayout::Exchange, DayFile::McxPositions},
              std::tuple{QStringLiteral("NCDEX"), PositionLayout::Exchange, DayFile::NcdexPositions},
              std::tuple{QStringLiteral("TAVRO"), PositionLayout::Dovrel, DayFile::TavroPositions}}) {
            positions::PositionImportRequest r;
            r.exchange = exchange;
            r.layout = layout;
            r.fileDate = day.options().previousDay;
            // The file carries the previous day's date while its positions count for the next work
            // day, which is looked up through the database. For a file of 16 December that is
            // meant to be the 17th, the trade date.
            r.positionDate = NextWorkDay(con, r.fileDate, 1);
            r.filePath = file(day, f);
            r.ncdexMemberId = day.options().ncdexMember;
            const positions::PositionImportResult result = positions::importPositions(con, r);
            EXPECT_EQ(result.outcome, positions::PositionImportResult::Outcome::Imported)
                << exchange.toStdString() << ": " << result.message.toStdString();
        }
        EXPECT_GT(daystart::ImportFinancialFile(con, file(day, DayFile::Deposits), daystart::DepositLayout::Dovrel,
                                                day.options().tradeDate),
                  0);
    }

    // Empty until the test sets it, which has to happen before the first call of file().
    QString m_folder;
};
INSTANTIATE_DB_TEST(SampleDayTest);

TEST_P(SampleDayTest, TheImportedDayGivesTheFiguresItPromises)
{
    const SampleDay day(dayOptions(12));
    m_folder = tempPath("day");
    QDir().mkpath(m_folder);
    // All files are written before prepareDesk() is given the folder.
    for (const DayFile f : allDayFiles())
        writeDayFile(day, f, file(day, f));
    prepareDesk(con, day, m_folder);
    importDay(day);
    // Stops here if an import failed, as the comparisons below would only report the consequences.
    ASSERT_FALSE(HasFailure());

    // The README's last step: the exchanges made active under Master > Parameters.
    masters::ParameterTexts p = masters::ReadParameterTexts(con);
    for (const char* active : {"MCXENABLE", "NCDEXENABLE", "TAVROENABLE"})
        p[active] = "Y";
    // The whole map is read, changed in three places and saved, so the other parameters keep their
    // values. This must come before LoadParameters(), which fills the settings the cycle works
    // with.
    masters::SaveParameterTexts(con, p);

    Desk desk;
    desk.WorkDate = dates::toDmy(day.options().tradeDate);
    desk.RealtimeFinancial = "N";
    LoadParameters(con, desk.settings);
    RefreshCycle cycle(con, desk);
    cycle.setLoaderFolder(tempPath("loader"));
    QuietHost host;
    cycle.run(host);
    EXPECT_TRUE(host.said.isEmpty()) << host.said.join('\n').toStdString();

    // Status 11 marks the day's trades and 13 the opening positions. Exact counts catch rows that
    // were lost as well as rows imported twice.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE TRADESTATUS = '11'").toLongLong(),
              qint64(day.trades().size()));
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE TRADESTATUS = '13'").toLongLong(),
              qint64(day.openings().size()));
    // COALESCE turns a missing rate into 0, so unpriced positions are counted together with those
    // priced at 0.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM NETPOS WHERE COALESCE(CLOSE_RATE, 0) = 0").toLongLong(), 0)
        << "a position valued at a price of 0";

    const Promises promise = SampleDay::promises();
    const char* const margins[] = {"MCX_MARGIN", "NCDEX_MARGIN", "TAVRO_MARGIN"};
    const char* const mtms[] = {"MCX_MTM", "NCDEX_MTM", "TAVRO_MTM"};
    QSet<QString> over;
    for (size_t i = 0; i < day.clients().size(); ++i) {
        const Client& c = day.clients()[i];
        const ClientFigures& f = day.figures()[i];
        SCOPED_TRACE(c.code.toStdString());
        // The columns are read by position: 0 to 2 are the margins and 3 to 5 the MTM, both in the
        // order of the exchange index, then come the two totals. Reordering the SELECT means
        // changing the numbers below.
        QSqlQuery q = con.exec("SELECT MCX_MARGIN, NCDEX_MARGIN, TAVRO_MARGIN, MCX_MTM, NCDEX_MTM, TAVRO_MTM, "
                               "TOTAL_MARGIN, TOTAL_DEPOSIT FROM CLIENT_SUMM WHERE CODE = ?",
                               {c.code});
        ASSERT_TRUE(q.next());
        for (int e = 0; e < kExchanges; ++e) {
            SCOPED_TRACE(margins[e]);
            // The tolerance is a thousandth of the margin plus 1: a margin of 250000 may be off by
            // 251, a margin of 0 by 1.
            EXPECT_NEAR(q.value(e).toDouble(), f.margin(e), 0.001 * f.margin(e) + 1);
            // MTM can be negative or close to 0, where a share of the value would make no useful
            // tolerance, so a flat 1 is allowed.
            EXPECT_NEAR(q.value(3 + e).toDouble(), f.mtm[size_t(e)], 1) << mtms[e];
        }
        EXPECT_GE(q.value(6).toDouble(), promise.minMargin);
        EXPECT_LE(q.value(6).toDouble(), promise.maxMargin);
        EXPECT_GE(q.value(7).toDouble(), promise.minDeposit);
        EXPECT_LE(q.value(7).toDouble(), promise.maxDeposit);
        // Ends the first statement before the next one is run on the same connection.
        q.finish();
        // SPAN and exposure both charged on every exchange the client holds.
        QSqlQuery m = con.exec("SELECT EXCHANGE, SUM(SPAN), SUM(MTMVALUE) FROM SYMBOLMARGIN WHERE CLIENTCD = ? "
                               "GROUP BY EXCHANGE",
                               {c.code});
        int exchanges = 0;
        while (m.next()) {
            ++exchanges;
            EXPECT_GT(m.value(1).toDouble(), 0) << m.value(0).toString().toStdString();
            EXPECT_GT(m.value(2).toDouble(), 0) << m.value(0).toString().toStdString();
        }
        // The query gives one row per exchange. A client with no rows would pass the loop above
        // untested, and this count catches that.
        EXPECT_GE(exchanges, 2);
        if (c.overLimit)
            over.insert(c.code);
    }
    // Without a client over the limit, the comparison at the end could succeed with two empty
    // sets.
    ASSERT_FALSE(over.isEmpty());

    // The client grid shows the platform's columns after the standard ones.
    QStringList shown;
    for (const masters::CustomViewRow& row : masters::ReadCustomView(con)) {
        if (row.shown == "Y") {
            // The index of a shown column must equal the number of shown columns before it, so
            // they run 0, 1, 2 without gaps or repeats, in the order the rows are read.
            EXPECT_EQ(row.index.toInt(), shown.size()) << row.name.toStdString();
            shown << row.name;
        }
    }
    // The first two columns and everything from position 10 on are checked by name; positions 2 to
    // 9 are left open.
    EXPECT_EQ(shown.mid(0, 2), QStringList({"CODE", "MCX_DEPOSIT"}));
    EXPECT_EQ(shown.mid(10), QStringList({"TAVRO_DEPOSIT", "TAVRO_MARGIN", "TAVRO_MTM", "TAVRO_NET"}));

    // The broker's deposit with each exchange covers its margin there.
    const DepositStripFigures strip = ReadDepositStrip(con, Edition{});
    const double mcxDeposit = con.scalar("SELECT MCX_DEPOSIT FROM PARAMETER").toDouble();
    const double ncdexDeposit = con.scalar("SELECT NCDEX_DEPOSIT FROM PARAMETER").toDouble();
    for (const auto& [margin, deposit] : {std::pair{strip.mcxMargin, mcxDeposit}, std::pair{strip.ncdexMargin, ncdexDeposit}}) {
        const std::optional<double> used = UsedPercent(margin, deposit);
        // No percentage may come back, so this is checked before the value is read.
        ASSERT_TRUE(used.has_value());
        EXPECT_GT(*used, 5);
        EXPECT_LT(*used, 100);
    }

    const MarginExceeded exceeded = ReadMarginExceeded(con, Edition{});
    QSet<QString> listed;
    // Column 0 holds the client code. Comparing sets leaves the order of the list open but fails
    // on a client missing or listed too many.
    for (int r = 0; r < exceeded.rows.rowCount(); ++r)
        listed.insert(exceeded.rows.at(r, 0).toString());
    EXPECT_EQ(listed, over);
}

// The generators print their usage for -h and --help and make nothing.
TEST(Generators, HelpPrintsTheUsageAndMakesNothing)
{
    const char* const programs[] = {KELVORA_SAMPLEDAY, KELVORA_TRADEGEN, KELVORA_SPANGEN, KELVORA_BROKERDAY};
    for (const char* program : programs) {
        // The third form puts an output name before -h: help must win even then, and out.txt must
        // not appear.
        for (const QStringList& args : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"out.txt", "-h"}}) {
            // A new folder for each run, so a file left by one call cannot be blamed on another.
            QTemporaryDir dir;
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start(QString::fromUtf8(program), args);
            ASSERT_TRUE(p.waitForFinished(60000));
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(program, args.join(' ')).toStdString());
            EXPECT_EQ(p.exitCode(), 0);
            EXPECT_TRUE(p.readAllStandardOutput().startsWith("usage: "));
            // Hidden entries are included, so a stray dot file fails the test too.
            EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        }
    }
}
