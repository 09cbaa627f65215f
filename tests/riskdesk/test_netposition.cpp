#include "foundation/readhelpers.h"
#include "riskdesk/netposition.h"
#include "riskdesk/tradesums.h"
#include "tests/riskdesk/cyclefixture.h"

#include <QSqlQuery>

#include <cmath>

// Positions worked out by hand. Quantities of MCX and the platform are in
// units (contracts x contract size), NCDEX as the file gives them.
class NetPositionTest : public CycleTest {
protected:
    void build(NetPositionOptions o = {})
    {
        o.workDate = day();
        BuildNetPositions(con, o);
    }

    // MCX GOLD Feb future, contract size 100: 2 contracts brought forward at
    // 60,000, 3 bought at 61,000 and 1 sold at 62,000 today; closing 61,500.
    // Long rates of the newest margin date on or before the working day: 9%.
    void goldPosition()
    {
        addClient("C1", QVariant(), 0.01);
        const QString gold = addContract("MCX", "FUTCOM", "GOLD", feb(), 100);
        addTrade({.qty = 200, .price = 60000, .status = "13", .tradeDate = day().addDays(-1)});
        addTrade({.qty = 300, .price = 61000});
        addTrade({.qty = -100, .price = 62000});
        addPrice("MCX", gold, feb(), 61500);
        addDailyMargin("MCX", "GOLD", feb(), day().addDays(-2), {{"ADDMARGL", 50}});
        addDailyMargin("MCX", "GOLD", feb(), day().addDays(-1),
                       {{"ADDMARGL", 5}, {"CASHMGNLNG", 1}, {"DLYMARGIN", 2}, {"ELM_LONG", 1}, {"INITMARGIN", 3},
                        {"ADDMARGS", 40}});
        addDailyMargin("MCX", "GOLD", feb(), day().addDays(1), {{"ADDMARGL", 99}});
    }
};
INSTANTIATE_DB_TEST(NetPositionTest);

TEST_P(NetPositionTest, ColumnsOfAFuturesPosition)
{
    goldPosition();
    build();
    const QVariantMap p = position("C1", "FUTCOM", "GOLD", feb());
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(p["EXCHANGE"].toString(), "MCX");
    EXPECT_EQ(num(p, "BFQTY"), 2);                 // in contracts
    EXPECT_EQ(num(p, "PURQTY"), 300);
    EXPECT_EQ(num(p, "PUR_VALUE"), 30300000);      // the opening position's value included
    EXPECT_EQ(num(p, "SALEQTY"), 100);
    EXPECT_EQ(num(p, "SALE_VALUE"), 6200000);
    EXPECT_EQ(num(p, "NET_QTY"), 400);
    EXPECT_EQ(num(p, "NET_VALUE"), 24100000);
    EXPECT_EQ(num(p, "CLOSE_RATE"), 61500);
    EXPECT_EQ(num(p, "MTM"), 500000);
    EXPECT_EQ(num(p, "EXPO"), 24600000);
    EXPECT_EQ(num(p, "LOTSIZE"), 100);
    EXPECT_EQ(num(p, "SAMEDAY_PL"), 200000);
    EXPECT_EQ(num(p, "MULTIPLIER"), 1);
    EXPECT_EQ(num(p, "AVGRATE"), 60250);
    EXPECT_EQ(num(p, "ADDMARGIN"), 2214000);       // 9% of 24,600,000
    EXPECT_EQ(num(p, "SAMEDAY_NETVALUE"), 12100000);
    EXPECT_EQ(num(p, "TRNXCHRG"), 2450);           // 0.01% of the day's 24,500,000
    EXPECT_EQ(num(p, "CTT"), 620);                 // 0.01% of the day's sales
    EXPECT_EQ(num(p, "MKTLOT"), 4);
    EXPECT_EQ(p["BEN_FLAG"].toString(), "N");
    EXPECT_TRUE(isNull(p, "MGN_QTY"));
}

TEST_P(NetPositionTest, AverageRateAndTransactionTaxBoxes)
{
    goldPosition();
    struct Case {
        bool excludeOpening;
        bool tax;
        double avgRate;
        double mtm;
    };
    for (const Case& c : {Case{false, false, 60250, 500000}, Case{true, false, 60500, 500000},
                          Case{false, true, 60250, 499950}}) {
        NetPositionOptions o;
        o.excludeOpeningInAvgRate = c.excludeOpening;
        o.includeTransactionTax = c.tax;
        build(o);
        const QVariantMap p = position("C1", "FUTCOM", "GOLD", feb());
        EXPECT_EQ(num(p, "AVGRATE"), c.avgRate) << c.excludeOpening << c.tax;
        EXPECT_EQ(num(p, "MTM"), c.mtm) << c.excludeOpening << c.tax;
        EXPECT_EQ(count("NETPOS"), 1); // rebuilt, not added to
    }
}

TEST_P(NetPositionTest, NcdexPlatformAndOptionsOfSeveralStrikes)
{
    addClient("C1");
    // NCDEX short: quantities as the file gives them, contracts = the quantity.
    const QString dhaniya = addContract("NCDEX", "FUTCOM", "DHANIYA", feb(), 10);
    addTrade({.exchange = "NCDEX", .symbol = "DHANIYA", .qty = -50, .price = 7000});
    addPrice("NCDEX", dhaniya, feb(), 6900, day(), 0, QVariant()); // a future's option type plays no part
    addDailyMargin("NCDEX", "DHANIYA", feb(), day(),
                   {{"ADDMARGS", 4}, {"DLYMARGIN", 1}, {"ELM_SHORT", 2}, {"INITMARGIN", 10}, {"ADDMARGL", 30}});
    // Platform long: the platform's initial margin is charged too.
    const QString silver = addContract("TAVRO", "FUTCOM", "SILVERM", feb(), 5);
    addTrade({.exchange = "TAVRO", .symbol = "SILVERM", .qty = 10, .price = 70000});
    addPrice("TAVRO", silver, feb(), 71000);
    addDailyMargin("TAVRO", "SILVERM", feb(), day(), {{"ADDMARGL", 2}, {"INITMARGIN", 6}});
    // Two strikes of one MCX option contract (one master row): each valued at
    // its own strike's and option type's price.
    const QString option = addContract("MCX", "OPTFUT", "GOLD", feb(), 100);
    addTrade({.instrument = "OPTFUT", .qty = 100, .price = 450, .strike = 62000, .optionType = "CE"});
    addTrade({.instrument = "OPTFUT", .qty = -100, .price = 250, .strike = 63000, .optionType = "CE"});
    addPrice("MCX", option, feb(), 500, day(), 62000, "CE");
    addPrice("MCX", option, feb(), 900, day(), 62000, "PE");
    addPrice("MCX", option, feb(), 200, day(), 63000, "CE");
    build();

    const QVariantMap n = position("C1", "FUTCOM", "DHANIYA", feb());
    EXPECT_EQ(num(n, "NET_QTY"), -50);
    EXPECT_EQ(num(n, "MKTLOT"), -50);
    EXPECT_EQ(num(n, "CLOSE_RATE"), 6900);
    EXPECT_EQ(num(n, "MTM"), 5000);
    EXPECT_EQ(num(n, "EXPO"), -345000);
    EXPECT_EQ(num(n, "ADDMARGIN"), 24150);         // 7% short rates of 345,000
    EXPECT_EQ(num(n, "AVGRATE"), 7000);
    EXPECT_EQ(num(n, "CTT"), 35);

    const QVariantMap t = position("C1", "FUTCOM", "SILVERM", feb());
    EXPECT_EQ(num(t, "MKTLOT"), 2);
    EXPECT_EQ(num(t, "ADDMARGIN"), 56800);         // (2 + 6)% of 710,000
    EXPECT_EQ(num(t, "MTM"), 10000);

    const QVariantMap ce62 = position("C1", "OPTFUT", "GOLD", feb(), 62000, "CE");
    EXPECT_EQ(num(ce62, "CLOSE_RATE"), 500);
    EXPECT_EQ(num(ce62, "MTM"), 5000);
    EXPECT_EQ(num(ce62, "MKTLOT"), 1);
    const QVariantMap ce63 = position("C1", "OPTFUT", "GOLD", feb(), 63000, "CE");
    EXPECT_EQ(num(ce63, "CLOSE_RATE"), 200);
    EXPECT_EQ(num(ce63, "MTM"), 5000);
    EXPECT_EQ(num(ce63, "MKTLOT"), -1);
}

TEST_P(NetPositionTest, TradesThatTakeNoPart)
{
    addClient("C1");
    addClient("GONE", "CLOSED");
    addClient("OK", "ACTIVE");
    addContract("MCX", "FUTCOM", "GOLD", feb(), 1);
    addContract("MCX", "FUTCOM", "GOLD", QDate(2024, 1, 4), 1);
    addContract("MCX", "SPDCOM", "GOLD", feb(), 1);
    addTrade({.qty = 1, .price = 10});
    addTrade({.client = "GONE", .qty = 1, .price = 10});                      // inactive client
    addTrade({.client = "OK", .qty = 1, .price = 10});                        // 'ACTIVE' counts
    addTrade({.client = "NOBODY", .qty = 1, .price = 10});                    // not a client
    addTrade({.expiry = QDate(2024, 1, 4), .qty = 1, .price = 10, .tradeDate = QDate(2024, 1, 3)}); // expired
    addTrade({.qty = 5, .price = 10, .tradeDate = day().addDays(1)});       // traded after the day
    addTrade({.symbol = "ZINC", .qty = 1, .price = 10});                      // contract not in the master
    addTrade({.instrument = "SPDCOM", .qty = 1, .price = 10});                // neither a future nor an option
    build();
    EXPECT_EQ(count("NETPOS"), 2);
    EXPECT_EQ(num(position("C1", "FUTCOM", "GOLD", feb()), "NET_QTY"), 1);
    EXPECT_EQ(count("NETPOS", "CODE = 'OK'"), 1);
}

TEST_P(NetPositionTest, ClosedOpeningAndUnpricedPositions)
{
    addClient("C1");
    addDailyMargin("MCX", "GOLD", feb(), day(), {{"ADDMARGL", 5}, {"ADDMARGS", 5}});
    const QString gold = addContract("MCX", "FUTCOM", "GOLD", feb(), 100);
    addContract("MCX", "FUTCOM", "GOLD", mar(), 100);
    addContract("MCX", "FUTCOM", "SILVER", feb(), 30);
    addPrice("MCX", gold, feb(), 105);
    // Bought and sold out today.
    addTrade({.qty = 100, .price = 100});
    addTrade({.qty = -100, .price = 110});
    // Held only as an opening position, 150 units of a 100-unit contract.
    addTrade({.expiry = mar(), .qty = 150, .price = 200, .status = "13", .tradeDate = day().addDays(-1)});
    // No price of the day.
    addTrade({.symbol = "SILVER", .qty = -30, .price = 70});
    NetPositionOptions o;
    o.excludeOpeningInAvgRate = true;
    build(o);

    const QVariantMap closed = position("C1", "FUTCOM", "GOLD", feb());
    EXPECT_EQ(num(closed, "NET_QTY"), 0);
    EXPECT_TRUE(isNull(closed, "ADDMARGIN"));
    EXPECT_EQ(num(closed, "AVGRATE"), 0);
    EXPECT_EQ(num(closed, "MTM"), 1000);
    EXPECT_EQ(num(closed, "SAMEDAY_PL"), 1000);

    const QVariantMap opening = position("C1", "FUTCOM", "GOLD", mar());
    EXPECT_EQ(num(opening, "BFQTY"), 2);           // 1.5 contracts kept as a whole number
    EXPECT_EQ(num(opening, "MKTLOT"), 2);
    EXPECT_EQ(num(opening, "NET_QTY"), 150);
    EXPECT_EQ(num(opening, "PURQTY"), 0);
    EXPECT_EQ(num(opening, "SALEQTY"), 0);
    EXPECT_EQ(num(opening, "PUR_VALUE"), 30000);
    EXPECT_EQ(num(opening, "SAMEDAY_PL"), 0);
    EXPECT_EQ(num(opening, "SAMEDAY_NETVALUE"), 0);
    EXPECT_EQ(num(opening, "AVGRATE"), 0);         // no trade of the day
    EXPECT_EQ(num(opening, "TRNXCHRG"), 0);

    const QVariantMap unpriced = position("C1", "FUTCOM", "SILVER", feb());
    EXPECT_EQ(num(unpriced, "CLOSE_RATE"), 0);
    EXPECT_EQ(num(unpriced, "MTM"), 2100);         // minus its net value of -2,100
    EXPECT_EQ(num(unpriced, "EXPO"), 0);
    EXPECT_EQ(num(unpriced, "ADDMARGIN"), 0);
}

TEST_P(NetPositionTest, EditionsWithoutTransactionTax)
{
    addClient("C1");
    addContract("MCX", "FUTCOM", "GOLD", feb(), 1);
    addTrade({.qty = -10, .price = 1000});
    NetPositionOptions o;
    o.chargeCtt = false;
    build(o);
    EXPECT_EQ(num(position("C1", "FUTCOM", "GOLD", feb()), "CTT"), 0);
    build();
    EXPECT_EQ(num(position("C1", "FUTCOM", "GOLD", feb()), "CTT"), 1);
}

// Repeated price and daily-margin rows never multiply a trade, and a zero
// multiplier gives an average rate of 0 instead of failing the build.
TEST_P(NetPositionTest, RepeatedRowsCountOnce)
{
    goldPosition();
    const QString gold = contract("FUTCOM", "GOLD", feb());
    addPrice("MCX", gold, feb(), 61500);
    addPrice("MCX", gold, feb(), 61400, day(), QVariant(), "FF"); // empty strike: the same key
    addPrice("MCX", gold, feb(), 61450, day(), QVariant(), "*");  // an odd option type: still one row
    addDailyMargin("MCX", "GOLD", feb(), day().addDays(-1), {{"ADDMARGL", 5}, {"CASHMGNLNG", 1}, {"DLYMARGIN", 2},
                                                             {"ELM_LONG", 1}});
    addContract("MCX", "FUTCOM", "LEAD", feb(), 1, 0);
    addTrade({.symbol = "LEAD", .qty = 5, .price = 180, .multiplier = 0});
    build();
    EXPECT_EQ(count("NETPOS"), 2);
    const QVariantMap p = position("C1", "FUTCOM", "GOLD", feb());
    EXPECT_EQ(num(p, "NET_QTY"), 400);
    EXPECT_EQ(num(p, "CLOSE_RATE"), 61500);        // the highest of the repeated prices
    EXPECT_EQ(num(p, "ADDMARGIN"), 2214000);
    EXPECT_EQ(num(position("C1", "FUTCOM", "LEAD", feb()), "AVGRATE"), 0);
}

// Additional margin on the net: once per client and MCX symbol, on the
// future of the nearest expiry (or the first row of that expiry by contract
// name), from the symbol's net over all expiries; the other rows stay empty.
TEST_P(NetPositionTest, AdditionalMarginOnTheNetIsChargedOnce)
{
    addClient("C1");
    addClient("C2");
    addClient("C3");
    const QString futFeb = addContract("MCX", "FUTCOM", "GOLD", feb(), 100, 10);
    const QString futMar = addContract("MCX", "FUTCOM", "GOLD", mar(), 100, 10);
    const QString optFeb = addContract("MCX", "OPTFUT", "GOLD", feb(), 100, 10);
    const QString silverOpt = addContract("MCX", "OPTFUT", "SILVER", feb(), 30);
    addPrice("MCX", futFeb, feb(), 600);
    addPrice("MCX", futMar, mar(), 610);
    addPrice("MCX", optFeb, feb(), 20, day(), 600, "CE");
    addPrice("MCX", optFeb, feb(), 15, day(), 620, "CE");
    addPrice("MCX", silverOpt, feb(), 50, day(), 700, "CE");
    addPrice("MCX", silverOpt, feb(), 40, day(), 700, "PE");
    addDailyMargin("MCX", "GOLD", feb(), day(), {{"ADDMARGL", 3}, {"CASHMGNLNG", 1}, {"ELM_LONG", 50}, {"ADDMARGS", 7}});
    addDailyMargin("MCX", "GOLD", mar(), day(), {{"ADDMARGL", 90}, {"ADDMARGS", 90}});
    addDailyMargin("MCX", "SILVER", feb(), day(), {{"ADDMARGS", 2}});
    // C1: futures in two expiries and options of the nearest: S = 200 + 100 + 100 - 100.
    addTrade({.qty = 200, .price = 590, .multiplier = 10});
    addTrade({.expiry = mar(), .qty = 100, .price = 600, .multiplier = 10});
    addTrade({.instrument = "OPTFUT", .qty = 100, .price = 18, .strike = 600, .optionType = "CE", .multiplier = 10});
    addTrade({.instrument = "OPTFUT", .qty = -100, .price = 16, .strike = 620, .optionType = "CE", .multiplier = 10});
    // C2: long one expiry, short the next: nothing to charge.
    addTrade({.client = "C2", .qty = 200, .price = 590, .multiplier = 10});
    addTrade({.client = "C2", .expiry = mar(), .qty = -200, .price = 600, .multiplier = 10});
    // C3: options only, the call and the put of one strike: the call (first by
    // option type, then strike) carries the short net of -30.
    addTrade({.client = "C3", .instrument = "OPTFUT", .symbol = "SILVER", .qty = -60, .price = 55, .strike = 700,
              .optionType = "PE"});
    addTrade({.client = "C3", .instrument = "OPTFUT", .symbol = "SILVER", .qty = 30, .price = 45, .strike = 700,
              .optionType = "CE"});
    // C4: no future either; the call of the higher strike comes first, by
    // option type before strike, and carries the net of -30.
    addClient("C4");
    addPrice("MCX", silverOpt, feb(), 35, day(), 600, "PE");
    addTrade({.client = "C4", .instrument = "OPTFUT", .symbol = "SILVER", .qty = -60, .price = 30, .strike = 600,
              .optionType = "PE"});
    addTrade({.client = "C4", .instrument = "OPTFUT", .symbol = "SILVER", .qty = 30, .price = 45, .strike = 700,
              .optionType = "CE"});
    NetPositionOptions o;
    o.addMarginOnNet = true;
    build(o);

    // 300 x (3 + 1)% x 600 x 10: extreme-loss rates take no part.
    EXPECT_EQ(num(position("C1", "FUTCOM", "GOLD", feb()), "ADDMARGIN"), 72000);
    EXPECT_TRUE(isNull(position("C1", "FUTCOM", "GOLD", mar()), "ADDMARGIN"));
    EXPECT_TRUE(isNull(position("C1", "OPTFUT", "GOLD", feb(), 600, "CE"), "ADDMARGIN"));
    EXPECT_TRUE(isNull(position("C1", "OPTFUT", "GOLD", feb(), 620, "CE"), "ADDMARGIN"));
    EXPECT_EQ(count("NETPOS", "CODE = 'C2' AND ADDMARGIN IS NOT NULL"), 0);
    // 30 x 2% x 50 x 1.
    EXPECT_EQ(num(position("C3", "OPTFUT", "SILVER", feb(), 700, "CE"), "ADDMARGIN"), 30);
    EXPECT_TRUE(isNull(position("C3", "OPTFUT", "SILVER", feb(), 700, "PE"), "ADDMARGIN"));
    // 30 x 2% x 50 x 1 on the call.
    EXPECT_EQ(num(position("C4", "OPTFUT", "SILVER", feb(), 700, "CE"), "ADDMARGIN"), 30);
    EXPECT_TRUE(isNull(position("C4", "OPTFUT", "SILVER", feb(), 600, "PE"), "ADDMARGIN"));
}

// Several daily-margin rows of the latest margin date: a position is charged
// by one whole row, never by the highest rate of each column taken apart:
// the row whose rates add up highest, then the higher rates in the order the
// table lists its rate columns (ADDMARGL first).
TEST_P(NetPositionTest, RepeatedDailyMarginRowsChargeOneWholeRow)
{
    addClient("C1");
    addClient("C2");
    const QString gold = addContract("MCX", "FUTCOM", "GOLD", feb(), 1);
    addPrice("MCX", gold, feb(), 1000);
    addDailyMargin("MCX", "GOLD", feb(), day(), {{"ADDMARGL", 5}, {"ADDMARGS", 1}});                // adds up to 6
    addDailyMargin("MCX", "GOLD", feb(), day(), {{"ADDMARGL", 2}, {"ADDMARGS", 6}});                // 8
    addDailyMargin("MCX", "GOLD", feb(), day(), {{"ADDMARGL", 3}, {"ADDMARGS", 4}, {"TENMGN", 1}}); // 8, ADDMARGL 3
    addTrade({.client = "C1", .qty = 100, .price = 990});
    addTrade({.client = "C2", .qty = -100, .price = 990});
    build();
    // Long: (3 + 1)% of 100,000; short: (4 + 1)%.
    EXPECT_EQ(num(position("C1", "FUTCOM", "GOLD", feb()), "ADDMARGIN"), 4000);
    EXPECT_EQ(num(position("C2", "FUTCOM", "GOLD", feb()), "ADDMARGIN"), 5000);
}

// Figures are rounded from their decimal values on both engines: binary
// arithmetic makes 226.345 - 226 0.34499999999999886 and the average of two
// large opposite values 486.81499999..., which rounded down a cent.
TEST_P(NetPositionTest, HalfCentFiguresRoundAsDecimals)
{
    addClient("C1");
    const QString gold = addContract("MCX", "FUTCOM", "GOLD", feb(), 1);
    addPrice("MCX", gold, feb(), 226.345);
    addTrade({.qty = 1, .price = 226});
    const QString zinc = addContract("MCX", "FUTCOM", "ZINC", feb(), 1);
    addPrice("MCX", zinc, feb(), 500);
    addTrade({.symbol = "ZINC", .qty = 1700, .price = 540.87});
    addTrade({.symbol = "ZINC", .qty = -1900, .price = 535.18});
    build();
    const QVariantMap g = position("C1", "FUTCOM", "GOLD", feb());
    EXPECT_DOUBLE_EQ(num(g, "MTM"), 0.35);
    EXPECT_DOUBLE_EQ(num(g, "CLOSE_RATE"), 226.35);
    const QVariantMap z = position("C1", "FUTCOM", "ZINC", feb());
    EXPECT_EQ(num(z, "NET_QTY"), -200);
    EXPECT_DOUBLE_EQ(num(z, "AVGRATE"), 486.82);   // -97,363 / -200 = 486.815
    EXPECT_DOUBLE_EQ(num(z, "NET_VALUE"), -97363);
    EXPECT_DOUBLE_EQ(num(z, "MTM"), -2637);        // -200 x 500 + 97,363
}

// The trade sums of contracts at the edges, whole and in slices on helper
// connections: opening rows alone, a trade without a status, a net of
// exactly 0, sells alone, and a value past 20 digits, each as its exact
// decimal gives it.
TEST_P(NetPositionTest, TradeSumsAtTheEdges)
{
    addClient("C1");
    for (int i = 0; i < 40; ++i) // enough clients to cut into slices
        addClient(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')));
    addTrade({.symbol = "OPENED", .qty = 5, .price = 100, .status = "13", .tradeDate = day().addDays(-1)});
    addTrade({.symbol = "FLAT", .qty = 3, .price = 10.25, .status = QString()});
    addTrade({.symbol = "FLAT", .qty = -3, .price = 10.5});
    addTrade({.symbol = "SOLD", .qty = -2, .price = 1234.5678});
    addTrade({.symbol = "HUGE", .qty = 12345678901.2345, .price = 9876543210.1234});
    addTrade({.symbol = "LATER", .qty = 7, .price = 1, .tradeDate = day().addDays(1)});
    struct Sums {
        const char* symbol;
        double n, dayN, buyQty, buyValue, netValue, dayValue, daySellValue;
        int onDay;
    };
    const Sums expected[] = {
        {"FLAT", 0, 0, 3, 30.75, -0.75, -0.75, 31.5, 1},
        {"HUGE", 12345678901.2345, 12345678901.2345, 12345678901.2345, 121932631126351318369.15733730,
         121932631126351318369.15733730, 121932631126351318369.15733730, 0, 1},
        {"OPENED", 5, 0, 0, 500, 500, 0, 0, 0},
        {"SOLD", -2, -2, 0, 0, -2469.1356, -2469.1356, 2469.1356, 1},
    };
    QStringList want;
    for (const Sums& e : expected) {
        QStringList values{e.symbol};
        for (const double v : {e.n, e.dayN, e.buyQty, e.buyValue, e.netValue, e.dayValue, e.daySellValue})
            values << QString::number(v, 'g', 15);
        want << values.join('|') + '|' + QString::number(e.onDay);
    }
    ReadHelpers helpers(3);
    for (ReadHelpers* h : {static_cast<ReadHelpers*>(nullptr), &helpers}) {
        const TradeSums sums = TradeSums::Collect(con, day(), h, 1);
        EXPECT_EQ(sums.heldBy() != nullptr, h != nullptr);
        EXPECT_EQ(sumsRows(sums, "SELECT SYMBOL, N, DAY_N, BUY_QTY, BUY_VALUE, NET_VALUE, DAY_VALUE, DAY_SELL_VALUE, "
                                 "ON_DAY FROM {SUMS}"),
                  want);
    }
}

// Client codes that the bounds between runs of clients must carry exactly
// into the statement (quotes, backslashes, letters past ASCII), the empty
// code and trades without a client (the empty code is stored as none):
// summed in runs of clients, the sums are those of one statement, row for
// row.
TEST_P(NetPositionTest, TradeSumsInRunsOfOddClientCodes)
{
    QStringList codes;
    for (int i = 0; i < 12; ++i)
        for (const char* stem : {"O'", "A\\", "\\'", "\xc3\xa9'"})
            codes << QString::fromUtf8(stem) + QString::number(i);
    for (const QString& code : codes) {
        addClient(code);
        addTrade({.client = code, .qty = double(code.size() + 1), .price = 10});
    }
    addTrade({.client = "", .qty = 3, .price = 7});
    addTrade({.client = "NONE", .qty = 2, .price = 5});
    con.exec("UPDATE COTRNMAST SET CLIENTCODE = NULL WHERE CLIENTCODE = 'NONE'");
    const auto sumsOf = [&](ReadHelpers* helpers) {
        return sumsRows(TradeSums::Collect(con, day(), helpers, 1),
                        "SELECT CLIENTCODE, SECURITYNAME, N, BUY_VALUE, NET_VALUE FROM {SUMS}");
    };
    ReadHelpers helpers(3);
    const QStringList whole = sumsOf(nullptr);
    EXPECT_EQ(whole.size(), codes.size() + 1);
    EXPECT_EQ(sumsOf(&helpers), whole);
}

// Positions built on the helpers that hold the sums of their runs of
// clients, streamed into NETPOS, are those of one statement over all the
// sums, row for row, under each option: futures and options of the three
// exchanges, lots and multipliers, an inactive client, a client's charge
// percentage and the additional margin on the net per symbol.
TEST_P(NetPositionTest, PositionsBuiltOnTheHelpersAreThoseOfOneStatement)
{
    const QString gold = addContract("MCX", "FUTCOM", "GOLD", feb(), 100);
    const QString goldMar = addContract("MCX", "FUTCOM", "GOLD", mar(), 100);
    const QString goldCall = addContract("MCX", "OPTFUT", "GOLD", feb(), 100, 0.5);
    const QString dhaniya = addContract("NCDEX", "FUTCOM", "DHANIYA", feb(), 10);
    const QString silver = addContract("TAVRO", "FUTCOM", "SILVERM", feb(), 5);
    addPrice("MCX", gold, feb(), 61500.25);
    addPrice("MCX", goldMar, mar(), 61700);
    addPrice("MCX", goldCall, feb(), 512.5, day(), 62000, "CE");
    addPrice("NCDEX", dhaniya, feb(), 6900);
    addPrice("TAVRO", silver, feb(), 70123.45);
    addDailyMargin("MCX", "GOLD", feb(), day(), {{"ADDMARGL", 5}, {"ADDMARGS", 4}, {"ELM_LONG", 1}});
    addDailyMargin("MCX", "GOLD", mar(), day(), {{"ADDMARGL", 3}, {"ADDMARGS", 2}});
    addDailyMargin("NCDEX", "DHANIYA", feb(), day(), {{"ADDMARGL", 2}, {"CASHMGNSHORT", 3}});
    addDailyMargin("TAVRO", "SILVERM", feb(), day(), {{"ADDMARGL", 2}, {"INITMARGIN", 6}});
    for (int c = 0; c < 40; ++c) {
        const QString client = QStringLiteral("D%1").arg(c, 2, 10, QLatin1Char('0'));
        addClient(client, c == 7 ? QVariant("INACTIVE") : QVariant(), c % 5 == 0 ? QVariant(0.03) : QVariant());
        const double q = double(c % 9 - 4);
        addTrade({.client = client, .qty = 100 * (q == 0 ? 1 : q), .price = 61000.0 + c});
        addTrade({.client = client, .qty = -100, .price = 61250.5, .status = c % 3 ? "11" : "13",
                  .tradeDate = day().addDays(-(c % 3))});
        addTrade({.client = client, .expiry = mar(), .qty = 100.0 * (c % 4 - 2), .price = 61600});
        addTrade({.client = client, .instrument = "OPTFUT", .qty = 100.0 * (c % 3 + 1), .price = 500 + c / 3.0,
                  .strike = 62000, .optionType = "CE", .multiplier = 0.5});
        addTrade({.exchange = "NCDEX", .client = client, .symbol = "DHANIYA", .qty = 10.0 * (c % 7 - 3),
                  .price = 6890.5});
        addTrade({.exchange = "TAVRO", .client = client, .symbol = "SILVERM", .qty = 5.0 * (c % 5 - 2),
                  .price = 70000 + c * 1.25});
    }
    ReadHelpers helpers(3);
    for (const bool onNet : {false, true}) {
        for (const bool tax : {false, true}) {
            SCOPED_TRACE(QStringLiteral("on net %1, tax %2").arg(onNet).arg(tax).toStdString());
            NetPositionOptions o;
            o.workDate = day();
            o.addMarginOnNet = onNet;
            o.includeTransactionTax = tax;
            o.excludeOpeningInAvgRate = tax;
            BuildNetPositions(con, TradeSums::Collect(con, day()), o);
            const QStringList whole = rowsOf("NETPOS");
            ASSERT_GT(whole.size(), 150);
            const TradeSums sums = TradeSums::Collect(con, day(), &helpers, 1);
            EXPECT_NE(sums.heldBy(), nullptr);
            BuildNetPositions(con, sums, o);
            EXPECT_EQ(rowsOf("NETPOS"), whole);
        }
    }

    // A run that fails on its helper: the error is reported, NETPOS keeps
    // its last complete rows, and the next build goes through.
    const QStringList before = rowsOf("NETPOS");
    NetPositionOptions o;
    o.workDate = day();
    o.addMarginOnNet = o.includeTransactionTax = o.excludeOpeningInAvgRate = true;
    const TradeSums sums = TradeSums::Collect(con, day(), &helpers, 1);
    if (sums.heldBy()) {
        helpers.startOnEach(con.settings(), [](Con3& helper, int i) {
            if (i == 1)
                helper.exec("DROP TABLE " + TradeSums::heldTable(helper));
        }).wait();
        EXPECT_THROW(BuildNetPositions(con, sums, o), DbError);
        EXPECT_EQ(rowsOf("NETPOS"), before);
    }
    BuildNetPositions(con, TradeSums::Collect(con, day(), &helpers, 1), o);
    EXPECT_EQ(rowsOf("NETPOS"), before);
}

// A slice that fails while other slices are being stored: its error is
// reported, none of the rows is kept, and the connection, with no copy left
// open, sums again at once. The last client's trades fail on reading
// (an integer overflow, on both engines) through a view in the trade
// table's place.
TEST_P(NetPositionTest, ASliceThatFailsLeavesNothingStoredAndTheConnectionUsable)
{
    for (int i = 0; i < 40; ++i) {
        const QString client = QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0'));
        addClient(client);
        addTrade({.client = client, .qty = double(i + 1), .price = 100});
    }
    ReadHelpers helpers(3);
    const QString all = "SELECT * FROM {SUMS}";
    const QStringList sums = sumsRows(TradeSums::Collect(con, day(), &helpers, 1), all);
    ASSERT_EQ(sums.size(), 40);

    con.exec("ALTER TABLE COTRNMAST RENAME TO COTRNMAST_ROWS");
    con.exec("CREATE VIEW COTRNMAST AS SELECT EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, "
             "OPTIONTYPE, STRIKEPRICE, MULTIPLIER, TRADE_DATE, TRADESTATUS, TRADEPRICE, TRN_QTY + CASE WHEN "
             "CLIENTCODE = 'D39' THEN ABS(CAST(LENGTH(CLIENTCODE) AS BIGINT) - 9223372036854775807 - 4) ELSE 0 END "
             "AS TRN_QTY FROM COTRNMAST_ROWS");
    EXPECT_THROW(TradeSums::Collect(con, day(), &helpers, 1), DbError);
    EXPECT_EQ(count(con.tempTable("CYCLE_DAY_CONTRACTS")), 0);
    con.exec("DROP VIEW COTRNMAST");
    con.exec("ALTER TABLE COTRNMAST_ROWS RENAME TO COTRNMAST");

    EXPECT_EQ(sumsRows(TradeSums::Collect(con, day(), &helpers, 1), all), sums);
}
