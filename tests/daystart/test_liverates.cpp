/*
 * Tests the database routine that writes live ticks into SECUMCX and SECUNCDX, and the calls that
 * feed it. PutLiveRatesInPlace installs the routine and completes the tables; after that a
 * LiveRateCall of the same signature sends ticks, and rowsOf turns the rows into text for
 * comparison. The order is fixed, since a call object can't be built for a signature that isn't in
 * place. Later tests replace the routine while another connection is sending, and follow simulated
 * ticks into the day's prices.
 */
#include "daystart/liverates.h"
#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/schema/schema.h"
#include "prices/rates/broadcastrates.h"
#include "riskdesk/feeder.h"
#include "tests/support/dbfixture.h"
#include "tools/feedsim/livefeed.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <array>
#include <atomic>

using daystart::LiveRateCall;
using daystart::LiveRateSignature;
using daystart::LiveTick;

namespace {

// A tick whose high, low, average and close are `rate` plus 1, -1, 0 and -2,
// or the values given.
LiveTick tick(QChar exchange, qint64 token, double rate, qint64 time, std::array<double, 4> others = {})
{
    LiveTick t;
    t.token = token;
    t.exchange = exchange;
    t.rate = rate;
    // Four zeros are the default and therefore mean "not given": a test that passes them gets the
    // values derived from the rate instead.
    const bool given = others != std::array<double, 4>{};
    t.high = given ? others[0] : rate + 1;
    t.low = given ? others[1] : rate - 1;
    t.average = given ? others[2] : rate;
    t.tradedQuantity = 7;
    t.close = given ? others[3] : rate - 2;
    t.time = time;
    return t;
}

// A TRNDATE as either engine returns it, to the second.
QString dateTime(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("-");
    // Engines differ in the type they hand back. Text is cut to the 19 characters of "yyyy-MM-dd
    // hh:mm:ss", which drops fractions of a second; a plain date is shorter and passes unchanged.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString("yyyy-MM-dd hh:mm:ss");
    return v.toString().replace('T', ' ').left(19);
}

} // namespace

class LiveRatesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        CreateBroadcastTables(con);
    }

    // The fixed expiry of 5 June 2024, like 20 June in addNcdex, is part of the contract names the
    // last test looks for, so both places have to change together.
    void addMcx(qint64 token, const QString& symbol)
    {
        con.exec("INSERT INTO SECUMCX (INSTRUMENT, TOKEN, SYMBM, EXPDATE, CALLPUT, STRIKE) "
                 "VALUES ('FUTCOM', ?, ?, ?, 'FF', 0)",
                 {token, symbol, QDate(2024, 6, 5)});
    }
    void addNcdex(qint64 token, const QString& symbol)
    {
        con.exec("INSERT INTO SECUNCDX (TOKEN, INSTRUMENT, SYMBL, EXPDATE) VALUES (?, 'FUTCOM', ?, ?)",
                 {token, symbol, QDate(2024, 6, 20)});
    }
    // Each row of the table as "symbol rate high low avg qty close ltime trndate".
    QStringList rowsOf(const QString& table)
    {
        const QString symbol = table == "SECUMCX" ? "SYMBM" : "SYMBL";
        // %1 is filled in twice, as the first column and as the sort key. The tests rely on that
        // order when they index the result: GOLD, GOLDM, SILVER.
        QSqlQuery q = con.exec(QStringLiteral("SELECT %1, RATE, HIGH, LOW, AVGRATE, TRDQTY, CLOSERATE, LTIME, TRNDATE "
                                              "FROM %2 ORDER BY %1")
                                   .arg(symbol, table));
        QStringList out;
        while (q.next()) {
            QStringList cells{q.value(0).toString()};
            // Columns 1 to 7 are numbers. Twelve significant digits are enough for the values used
            // here and hide the tail of a binary fraction.
            for (int c = 1; c <= 7; ++c)
                cells << (q.value(c).isNull() ? QStringLiteral("-") : QString::number(q.value(c).toDouble(), 'g', 12));
            cells << dateTime(q.value(8));
            out << cells.join(' ');
        }
        return out;
    }
};
INSTANTIATE_DB_TEST(LiveRatesTest);

TEST_P(LiveRatesTest, EachTickUpdatesTheRowsOfItsTokenInItsExchangesTable)
{
    daystart::PutLiveRatesInPlace(con, LiveRateSignature::Old);
    addMcx(5, "GOLD");
    addMcx(5, "GOLDM"); // two rows of one token both take its ticks
    addMcx(6, "SILVER");
    addNcdex(5, "CHANA");
    // Rows that have never had a tick. Every case ends by setting the columns back to NULL, so a
    // row the next tick doesn't touch must again look like this.
    const QStringList mcxBefore = rowsOf("SECUMCX");
    const QStringList ncdexBefore = rowsOf("SECUNCDX");
    // The exchange picks the table before the token counts: 'M' with token 5 changes GOLD and
    // GOLDM, 'L' with token 5 changes CHANA alone. Times are seconds from 1970 for 'M' and from
    // 1980 for 'L', so 90061 falls on 2 January of either year.
    const struct {
        LiveTick tick;
        QStringList mcx, ncdex;
    } cases[] = {
        // 90061 seconds: 01:01:01 on the 2nd of January of the table's base year.
        {tick('M', 5, 100.5, 90061),
         {"GOLD 100.5 101.5 99.5 100.5 7 98.5 90061 1970-01-02 01:01:01",
          "GOLDM 100.5 101.5 99.5 100.5 7 98.5 90061 1970-01-02 01:01:01", mcxBefore[2]},
         ncdexBefore},
        {tick('L', 5, 200, 90061), mcxBefore,
         {"CHANA 200 201 199 200 7 198 90061 1980-01-02 01:01:01"}},
        {tick('M', 6, 50, 0), {mcxBefore[0], mcxBefore[1], "SILVER 50 51 49 50 7 48 0 1970-01-01 00:00:00"},
         ncdexBefore},
        // Rounded to the columns' scales: four places on MCX, two on NCDEX
        // (its RATE keeps every digit), halves away from zero.
        {tick('M', 6, 12.34565, 10, {13.34565, 11.34565, 12.34565, 10.34565}), {mcxBefore[0], mcxBefore[1], "SILVER 12.3457 13.3457 11.3457 12.3457 7 10.3457 10 1970-01-01 00:00:10"},
         ncdexBefore},
        {tick('L', 5, 10.005, 10, {11.005, 9.005, 10.005, 8.005}), mcxBefore, {"CHANA 10.005 11.01 9.01 10.01 7 8.01 10 1980-01-01 00:00:10"}},
        // Another exchange code, or a token without a row: nothing.
        {tick('N', 5, 1, 1), mcxBefore, ncdexBefore},
        {tick('M', 99, 1, 1), mcxBefore, ncdexBefore},
    };
    LiveRateCall call(con, LiveRateSignature::Old);
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.tick.exchange).toStdString() + " " + std::to_string(c.tick.token));
        call.send(c.tick);
        EXPECT_EQ(rowsOf("SECUMCX"), c.mcx);
        EXPECT_EQ(rowsOf("SECUNCDX"), c.ncdex);
        con.exec("UPDATE SECUMCX SET RATE = NULL, HIGH = NULL, LOW = NULL, AVGRATE = NULL, TRDQTY = NULL, "
                 "CLOSERATE = NULL, LTIME = NULL, TRNDATE = NULL");
        con.exec("UPDATE SECUNCDX SET RATE = NULL, HIGH = NULL, LOW = NULL, AVGRATE = NULL, TRDQTY = NULL, "
                 "CLOSERATE = NULL, LTIME = NULL, TRNDATE = NULL");
    }
}

// A value wider than its column is refused, as the server's column refuses
// it, and the call changes nothing.
TEST_P(LiveRatesTest, AValueTooWideForItsColumnFailsTheWholeCall)
{
    daystart::PutLiveRatesInPlace(con, LiveRateSignature::Old);
    addMcx(5, "GOLD");
    LiveRateCall call(con, LiveRateSignature::Old);
    call.send(tick('M', 5, 100, 60));
    const QStringList before = rowsOf("SECUMCX");
    // Besides the close, just the time differs from the stored tick, so a partly applied call
    // would show as LTIME 120 instead of 60.
    LiveTick wide = tick('M', 5, 100, 120);
    wide.close = 1e7; // NUMBER(11,4) holds seven digits before the point
    EXPECT_THROW(call.send(wide), DbError);
    EXPECT_EQ(rowsOf("SECUMCX"), before);
    // The limit applies after rounding: this becomes 9999999.9999 and fits, whereas 9999999.99995
    // would round up to eight digits. The send also shows that the call object still works after a
    // refusal.
    call.send(tick('M', 5, 9999999.99994, 180, {1, 1, 1, 1})); // rounds to seven digits
    EXPECT_EQ(rowsOf("SECUMCX")[0].section(' ', 1, 1), "9999999.9999");
}

TEST_P(LiveRatesTest, EachSignatureRefusesTheOtherCountOfValues)
{
    EXPECT_EQ(LiveRateCall::signatureInPlace(con), std::nullopt);
    addMcx(5, "GOLD");
    // Both signatures are installed in turn on the same database, so the second round also proves
    // that installing one replaces the other.
    for (const LiveRateSignature s : {LiveRateSignature::New, LiveRateSignature::Old}) {
        SCOPED_TRACE(daystart::argumentCount(s));
        daystart::PutLiveRatesInPlace(con, s);
        EXPECT_TRUE(PackageExists(con, "RMSPKG"));
        EXPECT_EQ(LiveRateCall::signatureInPlace(con), s);
        const LiveRateSignature other = s == LiveRateSignature::New ? LiveRateSignature::Old : LiveRateSignature::New;
        // The mismatch must surface when the call is built, before any tick is sent.
        EXPECT_THROW(LiveRateCall(con, other), DbError);
        // The eleven values' last two are taken and not used.
        LiveTick t = tick('M', 5, 42, 5);
        // 1e30 would overflow a column such as TRDQTY, so a routine that began to store this value
        // there would fail here.
        t.turnover = 1e30;
        t.quantityTraded = -1;
        LiveRateCall(con, s).send(t);
        EXPECT_EQ(rowsOf("SECUMCX")[0].section(' ', 1, 1), "42");
    }
}

// A second press keeps tables, columns and indexes and replaces the routine;
// a table made elsewhere gets what it lacks, an index on another column
// standing for the token index.
TEST_P(LiveRatesTest, ProceedCompletesWhatIsMissingAndCanBePressedAgain)
{
    con.dropTable("SECUMCX");
    con.dropTable("SECUNCDX");
    // Lacks CALLPUT, STRIKE and an index. SECUNCDX below lacks the same two columns but has an
    // index on its symbol.
    con.exec("CREATE TABLE SECUMCX (INSTRUMENT VARCHAR(6), TOKEN NUMERIC(10), SYMBM VARCHAR(10), EXPDATE DATE, "
             "RATE NUMERIC(11,4), HIGH NUMERIC(11,4), LOW NUMERIC(11,4), AVGRATE NUMERIC(11,4), TRDQTY NUMERIC(12), "
             "CLOSERATE NUMERIC(11,4), TRNDATE DATE, LTIME NUMERIC(15))");
    con.exec("CREATE TABLE SECUNCDX (TOKEN NUMERIC(10), INSTRUMENT VARCHAR(6), SYMBL VARCHAR(10), EXPDATE DATE, "
             "RATE NUMERIC, HIGH NUMERIC(10,2), LOW NUMERIC(10,2), AVGRATE NUMERIC(10,2), TRDQTY NUMERIC(12), "
             "CLOSERATE NUMERIC(10,2), TRNDATE DATE, LTIME NUMERIC)");
    con.exec("CREATE INDEX SECUNCDX_SYMBOL ON SECUNCDX (SYMBL)");
    for (int press = 0; press < 2; ++press) {
        daystart::PutLiveRatesInPlace(con, LiveRateSignature::Old);
        for (const char* table : {"SECUMCX", "SECUNCDX"})
            for (const char* column : {"CALLPUT", "STRIKE"})
                EXPECT_TRUE(ColumnExists(con, table, column)) << table << "." << column;
        // Names are compared in upper case because PostgreSQL folds unquoted names to lower case
        // and SQLite keeps them as written.
        const QString secumcxIndexes = isSqlite()
            ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND upper(name) = 'SECUMCX_IDX'"
            : "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND upper(indexname) = 'SECUMCX_IDX'";
        EXPECT_EQ(con.scalar(secumcxIndexes).toInt(), 1);
        // Counts the indexes of the table under whatever name: exactly one means that the symbol
        // index was kept and no token index was put beside it.
        const QString secuncdxIndexes = isSqlite()
            ? "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND upper(tbl_name) = 'SECUNCDX'"
            : "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND upper(tablename) = 'SECUNCDX'";
        EXPECT_EQ(con.scalar(secuncdxIndexes).toInt(), 1);
    }
    // A DATE column keeps the tick's day.
    addNcdex(3, "GUAR");
    LiveRateCall(con, LiveRateSignature::Old).send(tick('L', 3, 5, 90061));
    // Section 8 onwards is the TRNDATE, with a time or without, depending on the engine. Ten
    // characters leave the day, which both have in common.
    EXPECT_EQ(rowsOf("SECUNCDX")[0].section(' ', 8).left(10), "1980-01-02");
}

// The routine is replaced in one transaction: a feeder ticking on its own
// connection meanwhile waits or goes through, and never fails.
TEST_P(LiveRatesTest, ATickDuringProceedWaitsInsteadOfFailing)
{
    daystart::PutLiveRatesInPlace(con, LiveRateSignature::New);
    addMcx(5, "GOLD");
    // The counters are shared by the two desks' threads, so they are atomic.
    std::atomic<bool> pressing{true};
    std::atomic<qint64> sent{0};
    qint64 sentWhilePressing = 0;
    const std::vector<std::string> errors = onTwoDesks([&](Con3& desk, int index) {
        if (index == 1) {
            // Waits for the first tick, so that the replacements really run against a feeder
            // already at work.
            while (sent == 0)
                QThread::yieldCurrentThread();
            const qint64 before = sent;
            for (int press = 0; press < 8; ++press)
                daystart::PutLiveRatesInPlace(desk, LiveRateSignature::New);
            sentWhilePressing = sent - before;
            pressing = false;
            return;
        }
        LiveRateCall feeder(desk, LiveRateSignature::New);
        // Goes on until the presses are over and for at least 50 ticks. The number serves as rate
        // and time, and sent is set after send returns, so LTIME must equal sent at the end.
        for (qint64 n = 1; pressing || n <= 50; ++n) {
            feeder.send(tick('M', 5, double(n), n));
            sent = n;
        }
    });
    EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
    // Ticks went through between the first press and the last, so the feeder wasn't held up for
    // the whole series.
    EXPECT_GT(sentWhilePressing, 0);
    EXPECT_EQ(con.scalar("SELECT LTIME FROM SECUMCX").toLongLong(), sent.load());
}

// The simulator, started as the desk starts its feeder, ticks the tokens of
// both tables; a refresh's broadcast-rate read then stores the rates as the
// day's prices.
TEST_P(LiveRatesTest, SimulatedTicksReachTheDaysPrices)
{
    // The fixture made just the broadcast tables; this test also needs the rest of the schema,
    // CODAILYPRICE among it.
    PrepareDatabase(con);
    addMcx(1, "GOLD");
    addMcx(2, "SILVER");
    addNcdex(1, "CHANA");
    daystart::PutLiveRatesInPlace(con, LiveRateSignature::New);
    ConnectionSettings desk = settings();
    desk.save(tempPath("kelvora.ini"));
    // The simulator is a separate process and finds this test's database through the variable,
    // which it inherits, so it must be set before the start.
    qputenv("KELVORA_SETTINGS", tempPath("kelvora.ini").toUtf8());

    const QDate today = QDate::currentDate();
    {
        // The launcher lives in this block alone and is gone before the prices are read. A tick
        // arriving between the price import and the last query would make the rate differ from the
        // stored price.
        FeederLauncher feeder;
        ASSERT_EQ(feeder.start(QStringLiteral(KELVORA_FEEDSIM)), FeederLauncher::Result::Started);
        const QString ticked = "SELECT (SELECT COUNT(*) FROM SECUMCX WHERE RATE > 0) + "
                               "(SELECT COUNT(*) FROM SECUNCDX WHERE RATE > 0)";
        QElapsedTimer waited;
        waited.start();
        while (con.scalar(ticked).toInt() < 3 && waited.elapsed() < 60000)
            QThread::msleep(100);
        // Asked again because the loop also ends when its 60 seconds run out. Three is two MCX
        // rows plus one NCDEX row.
        ASSERT_EQ(con.scalar(ticked).toInt(), 3);
    }
    // Environment variables belong to the process, so a later test would otherwise see a settings
    // path that isn't its own.
    qunsetenv("KELVORA_SETTINGS");
    EXPECT_EQ(prices::rates::GetLastclosTime_mcx(con, today).left(10), today.toString("dd-MM-yyyy"));
    for (const char* exchange : {"MCX", "NCDEX"})
        EXPECT_TRUE(prices::rates::RateImport_BR(con, exchange, today).empty());
    // Rebuilds each contract name from its parts, 'FUTCOM' + 'GOLD' + '05JUN2024', and keeps the
    // prices equal to the live rate. MAX over no rows is NULL, so for CHANA, which SECUMCX doesn't
    // have, COALESCE moves on to SECUNCDX.
    QSqlQuery q = con.exec("SELECT p.CONTNAME FROM CODAILYPRICE p WHERE p.WDATE = ? AND p.CLOSPRICE = "
                           "COALESCE((SELECT MAX(s.RATE) FROM SECUMCX s WHERE 'FUTCOM' || s.SYMBM || '05JUN2024' = p.CONTNAME), "
                           "(SELECT MAX(s.RATE) FROM SECUNCDX s WHERE 'FUTCOM' || s.SYMBL || '20JUN2024' = p.CONTNAME)) "
                           "ORDER BY 1",
                           {today});
    QStringList priced;
    while (q.next())
        priced << q.value(0).toString();
    EXPECT_EQ(priced, (QStringList{"FUTCOMCHANA20JUN2024", "FUTCOMGOLD05JUN2024", "FUTCOMSILVER05JUN2024"}));
}
