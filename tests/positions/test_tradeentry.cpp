/*
 * Checks the trade entry functions without a screen: listing a day's trades by filter, totalling
 * quantities, and checking and storing keyed rows. Stored trades hold units while the MCX list and
 * keyed rows use lots, so most expected values rest on the contract's market lot. Saving writes
 * each row to COM_TEMP and then to COTRNMAST, with a serial of its own for each insert, and either
 * all rows are stored in both tables or none are. The last test follows a keyed trade on into the
 * net positions.
 */
#include "foundation/con3.h"
#include "positions/tradeentry.h"
#include "riskdesk/netposition.h"
#include "tests/positions/positionsfixture.h"

#include <QSqlQuery>

using namespace positions;

namespace {

// The defaults describe a trade that the MCX list shows, so a test names only what differs.
// Designated initialisers must follow the order of these fields.
struct Trade {
    QString exchange = "MCX";
    QString client = "A1";
    QString contract = "FUTCOMGOLD05FEB2024";
    QString time = "10:00:00";
    // In units, as stored.
    double qty = 100;
    double price = 60000;
    QVariant status = "11";
    // Null stands for a trade not yet posted.
    QVariant posted;
    qint64 tradeNo = 0;
    qint64 orderNo = 0;
    QString userId;
    QString orgClientId;
    // Days added to the fixture's date; -1 is the day before.
    int dayOffset = 0;
};

} // namespace

// A day of trades: MCX GOLD (lot 100) and COPPER (lot 1000), NCDEX WHEAT;
// clients A1 and A2 in the client master, A3 not.
class TradeEntryTest : public PositionsTest {
protected:
    void SetUp() override
    {
        PositionsTest::SetUp();
        // A fatal failure in the base SetUp does not leave this function by itself.
        if (HasFatalFailure())
            return;
        addContract("MCX", "FUTCOMGOLD05FEB2024", 100, 10);
        addContract("MCX", "FUTCOMCOPPER29FEB2024", 1000, 1);
        addContract("NCDEX", "FUTCOMWHEAT20FEB2024", 10, 1);
        // A3 is left out on purpose, so a trade can belong to a client without a master record.
        for (const char* code : {"A1", "A2"})
            con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES (?, ?)",
                     {QString(code), QStringLiteral("Name of ") + code});
    }

    static QDate day() { return fileDate(); }

    void add(const Trade& t)
    {
        // Drops the six letters of the instrument and the nine of the date: "FUTCOMGOLD05FEB2024"
        // has 19 characters, so four are taken from position 6, giving GOLD.
        const QString symbol = t.contract.mid(6, t.contract.size() - 15);
        // An empty client is stored as NULL, and the multiplier is 10 whatever the contract.
        con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADE_DATE, CLIENTCODE, SECURITYNAME, SYMBOL, TRADE_TIME, "
                 "TRN_QTY, TRADEPRICE, TRADESTATUS, POSTINGFLAG, TRADENO, ORDERNO, USERID, ORGCLIENTID, MULTIPLIER) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 10)",
                 {t.exchange, day().addDays(t.dayOffset), t.client.isEmpty() ? QVariant() : QVariant(t.client),
                  t.contract, symbol, t.time, t.qty, t.price, t.status, t.posted, t.tradeNo, t.orderNo, t.userId,
                  t.orgClientId});
    }

    void addDay()
    {
        // The first five trades are those the MCX list shows. Their times run against the order
        // they are added in, so insertion order cannot pass for sorting.
        add({.time = "10:00:00", .qty = 250, .price = 60000.5, .tradeNo = 1, .orderNo = 11, .userId = "U1",
             .orgClientId = "O1"});
        add({.client = "A2", .time = "09:00:00", .qty = -100, .tradeNo = 2, .orderNo = 12, .userId = "U2"});
        add({.client = "A3", .time = "08:00:00", .qty = 200, .status = "13", .tradeNo = 3});
        add({.client = "A2", .contract = "FUTCOMCOPPER29FEB2024", .time = "09:30:00", .qty = 2000, .tradeNo = 4});
        add({.qty = 0, .tradeNo = 5, .userId = "U5", .dayOffset = 0});
        // Not listed on MCX.
        add({.contract = "FUTCOMSILVER05MAR2024", .tradeNo = 90}); // contract missing
        // From here to the trade of the day before, each differs from a listed trade in one
        // respect besides its number, so a condition dropped from the query would show up as an
        // extra row.
        add({.posted = "Y", .tradeNo = 91});
        add({.status = "BF", .tradeNo = 92});
        add({.status = "CF", .tradeNo = 93});
        add({.status = "CL", .tradeNo = 94});
        add({.status = QVariant(), .tradeNo = 95});
        add({.client = "", .tradeNo = 96});
        add({.tradeNo = 97, .dayOffset = -1});
        // Left out for MCX only; it is the one trade listed for NCDEX.
        add({.exchange = "NCDEX", .contract = "FUTCOMWHEAT20FEB2024", .qty = 25, .tradeNo = 6});
    }

    // Each listed trade as "client|name|contract|qty".
    QStringList listed(const TradeListFilter& f)
    {
        QStringList out;
        // Four letters stand for the contract, so COPPER reads COPP and WHEAT reads WHEA. Fifteen
        // digits keep quantities from being shortened by the default of six.
        for (const ListedTrade& t : listTrades(con, f))
            out << QStringList{t.client, t.clientName, t.contract.mid(6, 4),
                               t.quantity.isNull() ? "-" : QString::number(t.quantity.toDouble(), 'g', 15)}
                       .join('|');
        return out;
    }

    TradeListFilter mcx() const
    {
        TradeListFilter f;
        f.exchange = "MCX";
        f.tradeDate = day();
        return f;
    }

    // The quantity is text in lots, as typed in the grid, and row is the number that error
    // messages name.
    KeyedTrade keyed(const QString& qty, const QString& contract = "FUTCOMGOLD05FEB2024", int row = 1) const
    {
        return {row, "A1", contract, "10", qty, "61000.25"};
    }
};
INSTANTIATE_DB_TEST(TradeEntryTest);

TEST_P(TradeEntryTest, ListsTheDaysUnpostedTradesByFilter)
{
    addDay();
    const QString a1 = "A1|Name of A1|GOLD|2.5";
    const QString a1zero = "A1|Name of A1|GOLD|0";
    const QString a2 = "A2|Name of A2|GOLD|-1";
    const QString a3 = "A3||GOLD|2"; // opening position of a client the master lacks
    const QString copper = "A2|Name of A2|COPP|2";
    struct Case {
        const char* name;
        // Changes the plain MCX filter for the day in just the respect under test.
        std::function<void(TradeListFilter&)> set;
        QStringList expected;
    };
    // By symbol COPPER precedes GOLD, and GOLD then runs 08:00, 09:00, 10:00; by time alone COPPER
    // at 09:30 falls between the last two. The Qty search compares stored units, so 250 finds the
    // trade shown as 2.5 and 2.5 finds nothing. NCDEX quantities are not divided: 25 stays 25
    // although the lot is 10.
    const std::vector<Case> cases = {
        {"symbol then time", [](TradeListFilter&) {}, {copper, a3, a2, a1, a1zero}},
        {"trade time", [](TradeListFilter& f) { f.order = TradeListFilter::Order::TradeTime; },
         {a3, a2, copper, a1, a1zero}},
        {"contract", [](TradeListFilter& f) { f.contract = "FUTCOMCOPPER29FEB2024"; }, {copper}},
        {"client", [](TradeListFilter& f) { f.client = "A2"; }, {copper, a2}},
        {"trade no", [](TradeListFilter& f) { f.searches[0] = {"TradeNo", "2"}; }, {a2}},
        {"qty in units", [](TradeListFilter& f) { f.searches[1] = {"Qty", "250"}; }, {a1}},
        {"qty in lots finds nothing", [](TradeListFilter& f) { f.searches[0] = {"Qty", "2.5"}; }, {}},
        {"price", [](TradeListFilter& f) { f.searches[0] = {"TradePrice", "60000.5"}; }, {a1}},
        {"order no", [](TradeListFilter& f) { f.searches[0] = {"OrderNo", "12"}; }, {a2}},
        {"user id", [](TradeListFilter& f) { f.searches[0] = {"UserId", "U1"}; }, {a1}},
        {"client id", [](TradeListFilter& f) { f.searches[0] = {"OrgClientId", "O1"}; }, {a1}},
        {"both searches apply",
         [](TradeListFilter& f) {
             // Each value alone finds a trade, but not the same one, so the empty result shows
             // that the two are joined by "and".
             f.searches[0] = {"UserId", "U1"};
             f.searches[1] = {"OrderNo", "12"};
         },
         {}},
        {"an empty value matches nothing", [](TradeListFilter& f) { f.searches[0] = {"TradeNo", ""}; }, {}},
        {"None searches nothing", [](TradeListFilter& f) { f.searches[0] = {"None", "1"}; },
         {copper, a3, a2, a1, a1zero}},
        {"buys and zero", [](TradeListFilter& f) { f.side = TradeListFilter::Side::Buy; },
         {copper, a3, a1, a1zero}},
        {"sales", [](TradeListFilter& f) { f.side = TradeListFilter::Side::Sale; }, {a2}},
        {"NCDEX in units", [](TradeListFilter& f) { f.exchange = "NCDEX"; }, {"A1|Name of A1|WHEA|25"}},
        {"another day", [](TradeListFilter& f) { f.tradeDate = day().addDays(1); }, {}},
    };
    for (const Case& c : cases) {
        TradeListFilter f = mcx();
        c.set(f);
        // Even the empty search value passes this check; it simply matches no trade.
        ASSERT_FALSE(checkTradeListFilter(f)) << c.name;
        EXPECT_EQ(listed(f), c.expected) << c.name;
    }
}

TEST_P(TradeEntryTest, ASearchValueItsColumnCannotCompareIsRefusedBeforeAnyQuery)
{
    // These four are compared as numbers, so text that is not a number is turned away before it
    // reaches the database.
    for (const char* column : {"Qty", "TradeNo", "TradePrice", "OrderNo"}) {
        TradeListFilter f = mcx();
        // Index 1 is what the message calls the second search.
        f.searches[1] = {column, "12A"};
        const auto refused = checkTradeListFilter(f);
        ASSERT_TRUE(refused) << column;
        EXPECT_EQ(refused->message, QStringLiteral("Second Search: \"12A\" is not a number to compare with ") + column);
    }
    TradeListFilter text = mcx();
    // The same value is accepted for UserId, which is compared as text.
    text.searches[0] = {"UserId", "12A"};
    EXPECT_FALSE(checkTradeListFilter(text));
    TradeListFilter noDate = mcx();
    noDate.tradeDate = QDate();
    ASSERT_TRUE(checkTradeListFilter(noDate));
    EXPECT_EQ(checkTradeListFilter(noDate)->message, "Invalid Date");
}

TEST_P(TradeEntryTest, ListedRowsCarryTheirRowIdsAndIdentity)
{
    addDay();
    TradeListFilter f = mcx();
    f.searches[0] = {"TradeNo", "1"};
    const std::vector<ListedTrade> trades = listTrades(con, f);
    // Stops here if the list is empty, since trades[0] is read next.
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].multiplier.toDouble(), 10);
    EXPECT_EQ(trades[0].price.toDouble(), 60000.5);
    const TradeIdentity id = tradeIdentity(con, trades[0].rowId);
    EXPECT_EQ(id.userId.toString(), "U1");
    EXPECT_EQ(id.orgClientId.toString(), "O1");
    // A row id that does not exist gives null values instead of an error.
    EXPECT_TRUE(tradeIdentity(con, trades[0].rowId + 1000).userId.isNull());
}

// Needs no database, so it does not use the fixture.
TEST(TradeEntryTotals, BoughtIsASumAndSoldAWholeNumberRoundedToEven)
{
    struct Case {
        QStringList cells;
        double bought;
        qint32 sold;
    };
    // Sales are added without their sign and halves go to the even number: 2 + 1.5 = 3.5 gives 4,
    // 0.5 gives 0 and 2.5 gives 2. Text counts by its leading number, so "12A" adds 12 and "X"
    // adds nothing: 0.1 + 0.2 + 12 = 12.3.
    const std::vector<Case> cases = {
        {{"3", "-2", "-1.5", ""}, 3, 4}, {{"-0.5"}, 0, 0}, {{"-2.5"}, 0, 2},
        {{"0.1", "0.2", "12A", "X"}, 12.3, 0}, {{}, 0, 0},
    };
    for (const Case& c : cases) {
        const QuantityTotals t = quantityTotals(c.cells);
        EXPECT_EQ(t.bought, c.bought) << c.cells.join(',').toStdString();
        EXPECT_EQ(t.sold, c.sold) << c.cells.join(',').toStdString();
    }
}

TEST_P(TradeEntryTest, KeyedTradesAreStoredInBothTablesWithLotsInUnits)
{
    // A lot of 50, to show that each row is multiplied by the lot of its own contract.
    addContract("MCX", "FUTIDXMCXMETL05FEB2024", 50, 1);
    addContract("NCDEX", "FUTCOMCOPPER30NOV2011", 1, 1);
    // Lots become units: 2 x 100 = 200, -3 x 100 = -300 and 1.5 x 50 = 75. Zero is stored as a
    // buy, side 1.
    saveKeyedTrades(con, "MCX", day(),
                    {keyed("2"), keyed("-3", "FUTCOMGOLD05FEB2024", 2), keyed("0", "FUTCOMGOLD05FEB2024", 3),
                     keyed("1.5", "FUTIDXMCXMETL05FEB2024", 4)});
    saveKeyedTrades(con, "NCDEX", day(), {keyed("25", "FUTCOMCOPPER30NOV2011")});
    const QString columns = "EXCHANGE, SECURITYNAME, TRN_QTY, BUYSELLIND, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                            "TRADE_DATE, TRADEPRICE, NETPRICE, MULTIPLIER, OPTIONTYPE, TRADESTATUS, BOOKTYPE, "
                            "MKT_TYPE, TRN_BROK, BROKROUND, STRIKEPRICE, CLIENTCODE";
    const QString tail = "|2024-01-05|61000.25|61000.25|10|FF|11|RL|01|0|0|0|A1";
    // Symbol and expiry date match the parts of the contract name. The FUTIDX contract keeps its
    // full name but is stored with instrument type FUTCOM like the others.
    const QStringList expected = {
        "MCX|FUTCOMGOLD05FEB2024|-300|2|FUTCOM|GOLD|2024-02-05" + tail,
        "MCX|FUTCOMGOLD05FEB2024|0|1|FUTCOM|GOLD|2024-02-05" + tail,
        "MCX|FUTCOMGOLD05FEB2024|200|1|FUTCOM|GOLD|2024-02-05" + tail,
        "MCX|FUTIDXMCXMETL05FEB2024|75|1|FUTCOM|MCXMETL|2024-02-05" + tail,
        "NCDEX|FUTCOMCOPPER30NOV2011|25|1|FUTCOM|COPPER|2011-11-30" + tail,
    };
    EXPECT_EQ(rows(columns), expected);
    // The copy table must match in each of these columns; only the serials differ.
    EXPECT_EQ(rows(columns, {}, "COM_TEMP"), expected);
    EXPECT_EQ(count("BROKTYPE = 'V'"), 5);

    // Each insert draws its own serial: ten inserts, ten serials.
    QSqlQuery q = con.exec("SELECT TRN_SLNO FROM COTRNMAST UNION ALL SELECT TRN_SLNO FROM COM_TEMP");
    QSet<qint64> serials;
    while (q.next())
        serials.insert(q.value(0).toLongLong());
    EXPECT_EQ(serials.size(), 10);
    // A NULL serial would also be read as 0 here.
    EXPECT_FALSE(serials.contains(0));
}

TEST_P(TradeEntryTest, TwoRowsDrawFourSerialsCopyFirst)
{
    // One and two lots give 100 and 200 units, so ordering by quantity returns the rows in the
    // order they were keyed.
    saveKeyedTrades(con, "MCX", day(), {keyed("1"), keyed("2", "FUTCOMGOLD05FEB2024", 2)});
    const auto serials = [&](const char* table) {
        QList<qint64> out;
        // A table name cannot be bound as a parameter, so it is put into the text.
        QSqlQuery q = con.exec(QStringLiteral("SELECT TRN_SLNO FROM %1 ORDER BY TRN_QTY").arg(table));
        while (q.next())
            out << q.value(0).toLongLong();
        return out;
    };
    const QList<qint64> copy = serials("COM_TEMP");
    const QList<qint64> trades = serials("COTRNMAST");
    ASSERT_EQ(copy.size(), 2);
    ASSERT_EQ(trades.size(), 2);
    // With n as the first serial, the first row takes n for its copy and n + 1 for the trade, and
    // the second takes n + 2 and n + 3.
    EXPECT_EQ(trades[0], copy[0] + 1);
    EXPECT_EQ(copy[1], trades[0] + 1);
    EXPECT_EQ(trades[1], copy[1] + 1);
}

TEST_P(TradeEntryTest, ARowThatCannotBeStoredIsNamedAndNothingIsWritten)
{
    // Contracts that do exist in the master but fail for another reason: one is an option and the
    // others have no market lot.
    addContract("MCX", "OPTFUTGOLD05FEB2024", 100, 10);
    addContract("MCX", "FUTCOMLEADX05FEB2024", QVariant(), 1); // no market lot
    addContract("NCDEX", "FUTCOMLEADX05FEB2024", QVariant(), 1);
    struct Case {
        KeyedTrade row;
        QString exchange;
        QString message;
    };
    const KeyedTrade good = keyed("1");
    // Copies the good row, numbers it 2 and applies one change, so each case breaks a single rule.
    const auto with = [&](auto change) {
        KeyedTrade r = good;
        r.row = 2;
        change(r);
        return r;
    };
    const std::vector<Case> cases = {
        {with([](KeyedTrade& r) { r.client = ""; }), "MCX", "Enter Client in Row: 2"},
        {with([](KeyedTrade& r) { r.client = "ZZ"; }), "MCX", "Invalid Client Entered in Row 2"},
        {with([](KeyedTrade& r) { r.contract = ""; }), "MCX", "Contract can not blank in Row: 2"},
        {with([](KeyedTrade& r) { r.quantity = ""; }), "MCX", "Qty can not blank in Row: 2"},
        {with([](KeyedTrade& r) { r.price = ""; }), "MCX", "Trade Price can not blank in Row: 2"},
        {with([](KeyedTrade& r) { r.quantity = "12A"; }), "MCX", "Amount must be numeric in Row: 2"},
        {with([](KeyedTrade& r) { r.contract = "OPTFUTGOLD05FEB2024"; }), "MCX",
         "Options can not be entered here in Row: 2"},
        {with([](KeyedTrade& r) { r.contract = "GOLD05FEB2024"; }), "MCX", "Invalid Contract Name in Row: 2"},
        {with([](KeyedTrade& r) { r.contract = "FUTCOMGOLD05XYZ2024"; }), "MCX", "Invalid Contract Name in Row: 2"},
        {with([](KeyedTrade& r) { r.contract = "FUTCOMZINC05FEB2024"; }), "MCX",
         "Contract not found for MCX in Row: 2"},
        {good, "NCDEX", "Contract not found for NCDEX in Row: 1"},
        {with([](KeyedTrade& r) { r.contract = "FUTCOMLEADX05FEB2024"; }), "MCX",
         "Market Lot not found for Contract in Row: 2"},
        {with([](KeyedTrade& r) { r.price = "6O000"; }), "MCX", "Trade Price must be numeric in Row: 2"},
        {with([](KeyedTrade& r) { r.multiplier = ""; }), "MCX", "Multiplier not found for Contract in Row: 2"},
        {with([](KeyedTrade& r) { r.quantity = "1000000"; }), "MCX", "Max Value for Qty is 999999 in Row: 2"},
        {with([](KeyedTrade& r) { r.price = "99999.01"; }), "MCX",
         "Max Value for Trade Price is 99999.00 in Row: 2"},
    };
    for (const Case& c : cases) {
        const std::vector<KeyedTrade> batch{good, c.row};
        // On MCX a good row goes first, so the message has to name row 2 and the good row must not
        // be stored alone. On NCDEX that row would itself be refused, its contract being unknown
        // there, so the case's row goes by itself.
        const std::vector<KeyedTrade> rows = c.exchange == "MCX" ? batch : std::vector<KeyedTrade>{c.row};
        EXPECT_EQ(checkKeyedTrades(con, c.exchange, rows).value_or("passes"), c.message);
        // Saving refuses the same rows by itself, whether or not the caller ran the check first.
        EXPECT_THROW(saveKeyedTrades(con, c.exchange, day(), rows), DbError) << c.message.toStdString();
    }
    // An NCDEX contract needs no market lot.
    EXPECT_FALSE(checkKeyedTrades(con, "NCDEX", {with([](KeyedTrade& r) { r.contract = "FUTCOMLEADX05FEB2024"; })}));
    EXPECT_EQ(count(), 0);
    // The copy table is not even created for a refused batch.
    EXPECT_FALSE(con.tableExists("COM_TEMP"));
}

TEST_P(TradeEntryTest, AFailedInsertLeavesNeitherTable)
{
    // A first save that works creates the copy table and leaves one row in each, so the counts
    // below have something to compare with.
    saveKeyedTrades(con, "MCX", day(), {keyed("1")});
    // The copy is inserted before the trade, so by the time this insert fails there is already a
    // COM_TEMP row to take back.
    failOn("INSERT", "COTRNMAST");
    EXPECT_THROW(saveKeyedTrades(con, "MCX", day(), {keyed("2"), keyed("3", "FUTCOMGOLD05FEB2024", 2)}), DbError);
    // Lifted before the tables are counted.
    stopFailing("COTRNMAST");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(count("1 = 1", "COM_TEMP"), 1);
}

TEST_P(TradeEntryTest, TheRefreshCountsAKeyedTrade)
{
    // The day's closing price for the contract, stored for the run that builds the net positions.
    con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, CLOSPRICE, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE) "
             "VALUES (?, 'MCX', 'FUTCOMGOLD05FEB2024', 61000, ?, 'FF', 0)",
             {day(), QDate(2024, 2, 5)});
    saveKeyedTrades(con, "MCX", day(), {keyed("2")});
    NetPositionOptions o;
    o.workDate = day();
    BuildNetPositions(con, o);
    // The 2 lots arrive as 200 units bought, and with no sale the net is the same 200.
    EXPECT_EQ(rows("EXCHANGE, SYMBOL, PURQTY, NET_QTY", {}, "NETPOS"), QStringList{"MCX|GOLD|200|200"});
    // The client keyed with the trade is found in CODE.
    EXPECT_EQ(con.scalar("SELECT CODE FROM NETPOS").toString(), "A1");
}
