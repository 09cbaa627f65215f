/*
 * Fills a test database with rows in the tables a day wipe empties, runs the wipe through
 * WipeDayData or ClearDayData, and compares what is left with the expected rows, statuses and day
 * tables. Both entries are given two dates, the working date and the clock's; a wipe that goes
 * through must remove the day tables of both and leave those of an older day. The fixture's
 * helpers write and read through the shared connection con. The last test puts captures around the
 * wipe to show that the day's trade file can then be stored again.
 */
#include "capture/capture.h"
#include "daystart/daywipe.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tests/support/dbfixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QDir>
#include <QSqlQuery>

using daystart::WipeScope;

namespace {

// The desk works on the 16th after midnight; the 14th is an older day.
const QDate kWorkDate(2024, 5, 16);
const QDate kClock(2024, 5, 17);
const QDate kOlderDay(2024, 5, 14);

// The date is glued to the exchange without a separator, so 16 May 2024 gives MCX16052024,
// NCDEX16052024 and TAVRO16052024. The order matters too: dayTablesLeft walks the same list, and
// the tests compare the two as ordered lists.
QStringList dayTablesOf(const QDate& date)
{
    QStringList names;
    for (const char* exchange : {"MCX", "NCDEX", "TAVRO"})
        names << QString::fromLatin1(exchange) + date.toString("ddMMyyyy");
    return names;
}

} // namespace

class DayWipeTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A fatal failure in the base SetUp returns from that method alone, so it has to be asked
        // for here before the connection is used.
        if (!HasFatalFailure())
            PrepareDatabase(con);
    }

    // A row in every table the full wipe empties, trades and opening
    // positions of each exchange, rows without a status, and the day tables
    // of three dates.
    void fillDay()
    {
        for (const char* exchange : {"MCX", "NCDEX", "TAVRO"}) {
            for (const char* status : {"11", "13"})
                con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS, CLIENTCODE) VALUES (?, ?, 'C1')",
                         {exchange, status});
        }
        // A comparison with NULL is never true in SQL, so this row shows whether a status filter
        // treats a missing status as a trade of the day.
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS) VALUES ('MCX', NULL)");
        // An empty text as such, which a bound value never is.
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS) VALUES ('MCX', '')");
        con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME) VALUES (?, 'MCX', 'FUTCOMGOLD05JUN2024')",
                 {kWorkDate});
        con.exec("INSERT INTO NETPOS (CODE) VALUES ('C1')");
        con.exec("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, CREDIT) VALUES ('C1', 'MCX', 10)");
        for (const char* table : {"SYMBOLMARGIN", "LIVEMARGIN", "FOMARGIN"})
            con.exec(QStringLiteral("INSERT INTO %1 (CLIENTCD) VALUES ('C1')").arg(table));
        for (const char* table : {"REPCAT$_PARAM_FILE", "REPCAT$_PARAM_FILE_NCDEX"})
            con.exec(QStringLiteral("INSERT INTO %1 (SYMBOL) VALUES ('GOLD')").arg(table));
        for (const QDate& date : {kWorkDate, kClock, kOlderDay}) {
            for (const QString& day : dayTablesOf(date)) {
                con.createEmptyCopy("COTRNMAST", day);
                con.exec(QStringLiteral("INSERT INTO %1 (TRADENO) VALUES (1)").arg(day));
            }
        }
    }

    qint64 rowsOf(const QString& table) { return con.scalar("SELECT COUNT(*) FROM " + table).toLongLong(); }
    // The names come from wipedTables() itself, so a table added there appears as a new key and
    // the comparison with the expected maps fails until fillDay and the maps know it.
    std::map<QString, qint64> wipedTableRows()
    {
        std::map<QString, qint64> rows;
        for (const QString& table : daystart::wipedTables())
            rows[table] = rowsOf(table);
        return rows;
    }
    // NULL is spelled out so that it can't be confused with the empty text: the first reads
    // "MCX:null", the second "MCX:". Sorting by the same expression fixes the order on both
    // engines.
    QStringList statusesLeft()
    {
        QSqlQuery q = con.exec("SELECT EXCHANGE, COALESCE(TRADESTATUS, 'null') FROM COTRNMAST "
                               "ORDER BY EXCHANGE, COALESCE(TRADESTATUS, 'null')");
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + ":" + q.value(1).toString();
        return out;
    }
    QStringList dayTablesLeft()
    {
        QStringList left;
        for (const QDate& date : {kWorkDate, kClock, kOlderDay})
            for (const QString& day : dayTablesOf(date))
                if (con.tableExists(day))
                    left << day;
        return left;
    }
};
INSTANTIATE_DB_TEST(DayWipeTest);

TEST_P(DayWipeTest, EachEntryEmptiesItsTablesAndTheDayTablesOfTheWorkingDateAndTheClock)
{
    const std::map<QString, qint64> everyTableEmpty{
        {"COTRNMAST", 0}, {"CODAILYPRICE", 0}, {"NETPOS", 0},   {"PARTYTRN", 0},
        {"SYMBOLMARGIN", 0}, {"LIVEMARGIN", 0}, {"FOMARGIN", 0}, {"REPCAT$_PARAM_FILE", 0},
        {"REPCAT$_PARAM_FILE_NCDEX", 0}};
    // fillDay writes eight rows to COTRNMAST: two statuses for three exchanges, one NULL and one
    // empty. Removing the three with status 11 leaves five.
    const std::map<QString, qint64> onlyTradesGone{
        {"COTRNMAST", 5}, {"CODAILYPRICE", 1}, {"NETPOS", 1},   {"PARTYTRN", 1},
        {"SYMBOLMARGIN", 1}, {"LIVEMARGIN", 1}, {"FOMARGIN", 1}, {"REPCAT$_PARAM_FILE", 1},
        {"REPCAT$_PARAM_FILE_NCDEX", 1}};
    const struct {
        const char* entry;
        std::function<void(Con3&)> run;
        std::map<QString, qint64> rows;
        QStringList statuses;
    } cases[] = {
        {"full wipe", [](Con3& c) { daystart::WipeDayData(c, WipeScope::Everything, kWorkDate, kClock); },
         everyTableEmpty, {}},
        {"today's trades", [](Con3& c) { daystart::WipeDayData(c, WipeScope::TodaysTrades, kWorkDate, kClock); },
         onlyTradesGone, {"MCX:", "MCX:13", "MCX:null", "NCDEX:13", "TAVRO:13"}},
        {"day-start step",
         [](Con3& c) {
             const auto r = daystart::ClearDayData(c, kWorkDate, kClock, [](const QString&) { return true; });
             EXPECT_TRUE(r.ok) << r.error.toStdString();
         },
         everyTableEmpty, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        fillDay();
        c.run(con);
        EXPECT_EQ(wipedTableRows(), c.rows);
        EXPECT_EQ(statusesLeft(), c.statuses);
        EXPECT_EQ(dayTablesLeft(), dayTablesOf(kOlderDay));
        // Start again from an empty day.
        for (const QString& day : dayTablesOf(kOlderDay))
            con.dropTable(day);
        // Rows kept by the trades-only entry would add up: a second such case would start with 5 +
        // 8 rows and end with 10 instead of 5.
        for (const QString& table : daystart::wipedTables())
            con.exec("DELETE FROM " + table);
    }
}

// A refusal is not an error: ok is false but the error text stays empty, which tells it apart from
// the failed wipe in the next test.
TEST_P(DayWipeTest, TheStepAsksFirstAndANoChangesNothing)
{
    fillDay();
    const std::map<QString, qint64> before = wipedTableRows();
    QStringList asked;
    const daystart::ClearDayDataResult r = daystart::ClearDayData(con, kWorkDate, kClock, [&](const QString& q) {
        asked << q;
        return false;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(asked, QStringList{"Are You Sure to Refresh Data "});
    EXPECT_EQ(wipedTableRows(), before);
    EXPECT_EQ(dayTablesLeft().size(), 9);
}

// A statement failing at the last table undoes the whole wipe, day tables
// and the tables emptied before it included.
TEST_P(DayWipeTest, AFailureAtTheLastTableLeavesEveryTableAsItWas)
{
    fillDay();
    // Counted before the drop, because a count on the missing table would itself fail.
    std::map<QString, qint64> before = wipedTableRows();
    con.dropTable("REPCAT$_PARAM_FILE_NCDEX");
    const daystart::ClearDayDataResult r =
        daystart::ClearDayData(con, kWorkDate, kClock, [](const QString&) { return true; });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error, "");
    for (const QString& table : daystart::wipedTables()) {
        if (table != "REPCAT$_PARAM_FILE_NCDEX") {
            EXPECT_EQ(rowsOf(table), before[table]) << table.toStdString();
        }
    }
    // Three exchanges on three dates. The day tables are dropped by DDL, so this holds only while
    // those drops run inside the wipe's transaction.
    EXPECT_EQ(dayTablesLeft().size(), 9);
}

// After midnight the desk still works on the day before: with that day's
// table gone as well, the next capture stores the day's file again, once.
TEST_P(DayWipeTest, AfterMidnightTheNextCaptureStoresEveryTradeOnce)
{
    tradegen::McxDay day;
    day.tradeDate = kWorkDate;
    day.clients = 40;
    day.contracts = 20;
    day.userIds = 5;
    tradegen::insertMcxContracts(con, day);
    tradegen::insertClients(con, day);
    QDir().mkpath(tempPath("loader"));
    CaptureSettings settings;
    settings.WorkDate = kWorkDate;
    settings.loaderFolder = tempPath("loader");
    settings.McxMemberId = day.memberId;
    settings.McxTradeFile = tempPath("mcx.txt");
    tradegen::writeMcxLines(settings.McxTradeFile, day, 0, 500);
    // An opening position beside the captured trades. It is inserted once, before the loop, so
    // TodaysTrades has to come first: after Everything the row is gone and the check for one row
    // would fail.
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADESTATUS, CLIENTCODE) VALUES ('MCX', '13', 'C1')");

    for (const WipeScope scope : {WipeScope::TodaysTrades, WipeScope::Everything}) {
        ASSERT_EQ(capture::mcximportCSV(con, settings).copiedTrades, 500);
        daystart::WipeDayData(con, scope, kWorkDate, kClock);
        // The same file must count as new after the wipe, and as known on the following call. A
        // marker of stored trades that outlived the wipe would make this 0.
        EXPECT_EQ(capture::mcximportCSV(con, settings).copiedTrades, 500);
        EXPECT_EQ(capture::mcximportCSV(con, settings).copiedTrades, 0);
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE TRADESTATUS = '11'").toInt(), 500);
        EXPECT_EQ(con.scalar("SELECT COUNT(DISTINCT TRADENO) FROM COTRNMAST WHERE TRADESTATUS = '11'").toInt(), 500);
        EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE TRADESTATUS = '13'").toInt(),
                  scope == WipeScope::TodaysTrades ? 1 : 0);
        // Clears the 500 trades and their day tables again, so that the next scope's first capture
        // also starts from nothing and copies 500.
        daystart::WipeDayData(con, WipeScope::TodaysTrades, kWorkDate, kClock);
    }
}
