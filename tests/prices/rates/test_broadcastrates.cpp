/*
 * Checks how broadcast ticks in SECUMCX and SECUNCDX become the day's rows in CODAILYPRICE. Each
 * test puts in ticks timed by tickAt and, where needed, prices already stored, then runs
 * RateImport_BR and compares the whole price list. Contract, strike and option type decide which
 * stored price a tick replaces. Other tests cover the last tick time of each exchange and the
 * making of the broadcast tables.
 */
#include "foundation/con3.h"
#include "foundation/functions.h"
#include "foundation/schema/schema.h"
#include "prices/rates/broadcastrates.h"
#include "tests/prices/rates/ratesfixture.h"

#include <QDateTime>

using namespace prices::rates;

namespace {

const QVariant none;

class BroadcastRates : public RatesTest {
protected:
    void SetUp() override
    {
        // The base goes first because it readies `con`, which CreateBroadcastTables needs.
        RatesTest::SetUp();
        CreateBroadcastTables(con);
    }

    // Seconds from the exchange's epoch of a time on the working date.
    static qint64 tickAt(const QDate& epoch, const QTime& time, const QDate& day = workDate())
    {
        // Both ends are in UTC, so the machine's time zone cannot shift a tick. For 10:00 on 5
        // January 2024 from the 1970 epoch this is 19727 * 86400 + 36000 = 1704448800.
        return QDateTime(epoch, QTime(0, 0), Qt::UTC).secsTo(QDateTime(day, time, Qt::UTC));
    }

    void addMcx(int token, const QString& instrument, const QString& symbol, const QDate& expiry,
                const QVariant& rate, const QVariant& ltime, const QVariant& strike = 0,
                const QVariant& callPut = "FF")
    {
        con.exec("INSERT INTO SECUMCX (INSTRUMENT, TOKEN, SYMBM, EXPDATE, RATE, LTIME, STRIKE, CALLPUT) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                 {instrument, token, symbol, expiry, rate, ltime, strike, callPut});
    }
    void addNcdex(int token, const QString& symbol, const QDate& expiry, const QVariant& rate, const QVariant& ltime)
    {
        // STRIKE and CALLPUT are left out of the insert; the NCDEX test expects such a future to
        // be stored with strike 0 and type FF.
        con.exec("INSERT INTO SECUNCDX (TOKEN, INSTRUMENT, SYMBL, EXPDATE, RATE, LTIME) VALUES (?, 'FUTCOM', ?, ?, ?, ?)",
                 {token, symbol, expiry, rate, ltime});
    }
    qint64 mcxRows() { return con.scalar("SELECT COUNT(*) FROM SECUMCX").toLongLong(); }

    // The two feeds count seconds from different days, 3652 days apart. A tick built on the other
    // exchange's epoch would fall about ten years off and belong to no tested day.
    const QDate mcxEpoch{1970, 1, 1};
    const QDate ncdexEpoch{1980, 1, 1};
};

TEST_P(BroadcastRates, PricedRowsReplaceTheDaysPricesOfTheirContracts)
{
    const QDate feb(2024, 2, 5);
    const qint64 t = tickAt(mcxEpoch, QTime(10, 0));
    // The blank after GOLD is deliberate: the contract must still come out as FUTCOMGOLD05FEB2024,
    // or the stored 61000 would not be replaced.
    addMcx(1, "FUTCOM", "GOLD ", feb, 62000.5, t);
    addMcx(2, "FUTCOM", "SILVER", feb, 0, t);            // rate 0: not priced
    addMcx(3, "FUTCOM", "LEAD", feb, none, none);         // never ticked
    addMcx(4, "OPTFUT", "GOLD", feb, 900, t, 62000, "CE");
    addMcx(5, "OPTFUT", "GOLD", feb, 700, t, 62000, "PE");
    addMcx(6, "FUTCOM", "ZINC", feb, 220, 0);             // last tick at time 0: removed
    addPrice(workDate(), "MCX", "FUTCOMGOLD05FEB2024", 61000);   // replaced
    addPrice(workDate(), "MCX", "FUTCOMSILVER05FEB2024", 75000); // left: no priced tick
    addPrice(workDate().addDays(-1), "MCX", "FUTCOMGOLD05FEB2024", 60000);

    // The second pass runs on the same ticks and must give the same list: a repeated import may
    // not add a second row for a contract, nor miss the rows it wrote itself.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(RateImport_BR(con, "MCX", workDate()).isEmpty());
        EXPECT_EQ(prices(), (QStringList{
                                "MCX|FUTCOMGOLD05FEB2024|0|FF|62000.5|2024-02-05",
                                "MCX|FUTCOMSILVER05FEB2024|0|FF|75000|-",
                                "MCX|OPTFUTGOLD05FEB2024|62000|CE|900|2024-02-05",
                                "MCX|OPTFUTGOLD05FEB2024|62000|PE|700|2024-02-05",
                            }))
            << "pass " << pass;
    }
    // Yesterday's price has the same contract name, so this shows that the replacement is held to
    // the working date.
    EXPECT_EQ(prices(workDate().addDays(-1)), QStringList{"MCX|FUTCOMGOLD05FEB2024|0|FF|60000|-"});
    // Of six ticks only ZINC, with time 0, is gone. The unpriced SILVER and LEAD ticks stay in the
    // table though they gave no price.
    EXPECT_EQ(mcxRows(), 5);
}

// MCX options of one symbol and expiry share one contract name: a tick of
// one series replaces that series' price only, keyed rates of the other
// strikes and sides included.
TEST_P(BroadcastRates, ATickReplacesThePriceOfItsOwnSeriesOnly)
{
    const QDate feb(2024, 2, 5);
    const QString name = "OPTFUTGOLD05FEB2024";
    // The stored prices have no expiry while the tick has one, so the expiry column in the result
    // shows which row was written anew: only the 62000 CE.
    addMcx(1, "OPTFUT", "GOLD", feb, 900, tickAt(mcxEpoch, QTime(10, 0)), 62000, "CE");
    addPrice(workDate(), "MCX", name, 850, 62000, "CE");
    addPrice(workDate(), "MCX", name, 400, 63000, "CE");
    addPrice(workDate(), "MCX", name, 300, 62000, "PE");
    addPrice(workDate(), "MCX", name, 350, 62000, QVariant()); // no option type: not the tick's series
    EXPECT_TRUE(RateImport_BR(con, "MCX", workDate()).isEmpty());
    EXPECT_EQ(prices(), (QStringList{
                            "MCX|OPTFUTGOLD05FEB2024|62000|-|350|-",
                            "MCX|OPTFUTGOLD05FEB2024|62000|CE|900|2024-02-05",
                            "MCX|OPTFUTGOLD05FEB2024|62000|PE|300|-",
                            "MCX|OPTFUTGOLD05FEB2024|63000|CE|400|-",
                        }));
}

TEST_P(BroadcastRates, NcdexRowsAndTheOptionTypeOfAFuture)
{
    addNcdex(7, "JEERA", QDate(2024, 2, 20), 24500, tickAt(ncdexEpoch, QTime(11, 0)));
    EXPECT_TRUE(RateImport_BR(con, "NCDEX", workDate()).isEmpty());
    EXPECT_EQ(prices(), QStringList{"NCDEX|FUTCOMJEERA20FEB2024|0|FF|24500|2024-02-20"});
}

TEST_P(BroadcastRates, AFailedWriteKeepsEverythingAsItWas)
{
    addMcx(1, "FUTCOM", "GOLD", QDate(2024, 2, 5), 62000, tickAt(mcxEpoch, QTime(10, 0)));
    addMcx(2, "FUTCOM", "ZINC", QDate(2024, 1, 31), 220, 0);
    addPrice(workDate(), "MCX", "FUTCOMGOLD05FEB2024", 61000);
    // This comes after addPrice, which itself inserts into CODAILYPRICE and would be caught by it.
    failOn("INSERT", "CODAILYPRICE");

    const RateMessages messages = RateImport_BR(con, "MCX", workDate());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title, "Error");
    // The old price and the ZINC tick at time 0 must both survive, so the removals and the insert
    // have to succeed or be undone together.
    EXPECT_EQ(prices(), QStringList{"MCX|FUTCOMGOLD05FEB2024|0|FF|61000|-"});
    EXPECT_EQ(mcxRows(), 2);
}

TEST_P(BroadcastRates, LastTickTimes)
{
    // With no ticks at all the answer is empty text, not an error.
    EXPECT_EQ(GetLastclosTime_mcx(con, workDate()), "");
    addMcx(1, "FUTCOM", "GOLD", QDate(2024, 2, 5), 62000, tickAt(mcxEpoch, QTime(14, 35, 12)));
    addMcx(2, "FUTCOM", "LEAD", QDate(2024, 2, 5), 0, tickAt(mcxEpoch, QTime(15, 0)));     // later, rate 0
    // ZINC has the latest clock time but belongs to the day before, and LEAD at 15:00 has no rate,
    // so GOLD at 14:35:12 is the last tick that counts.
    addMcx(3, "FUTCOM", "ZINC", QDate(2024, 2, 5), 1, tickAt(mcxEpoch, QTime(16, 0), workDate().addDays(-1)));
    addNcdex(1, "JEERA", QDate(2024, 2, 20), 24500, tickAt(ncdexEpoch, QTime(9, 5, 1)));
    EXPECT_EQ(GetLastclosTime_mcx(con, workDate()), "05-01-2024 14:35:12");
    EXPECT_EQ(GetLastclosTime_NCDEX(con, workDate()), "05-01-2024 09:05:01");
    EXPECT_EQ(GetLastclosTime_NCDEX(con, workDate().addDays(1)), "");
}

TEST_P(BroadcastRates, TablesAreMadeOnceAndOlderOnesGetTheirLastColumns)
{
    // The table is made again without STRIKE and CALLPUT. The first call has to add them, and the
    // second has to accept columns that are already there.
    con.exec("DROP TABLE SECUNCDX");
    con.exec("CREATE TABLE SECUNCDX (TOKEN NUMERIC(10), SYMBL VARCHAR(10), RATE NUMERIC, LTIME NUMERIC)");
    CreateBroadcastTables(con);
    CreateBroadcastTables(con);
    EXPECT_TRUE(ColumnExists(con, "SECUNCDX", "CALLPUT"));
    EXPECT_TRUE(ColumnExists(con, "SECUNCDX", "STRIKE"));
    EXPECT_TRUE(ColumnExists(con, "SECUMCX", "CASHRATE"));
}

INSTANTIATE_DB_TEST(BroadcastRates);

} // namespace
