#include "foundation/context/desk.h"
#include "foundation/readhelpers.h"
#include "margin/marginpass.h"
#include "riskdesk/display.h"
#include "riskdesk/livemargin.h"
#include "riskdesk/netposition.h"
#include "riskdesk/newclients.h"
#include "riskdesk/pricegaps.h"
#include "riskdesk/refreshcycle.h"
#include "riskdesk/tradesums.h"
#include "tests/riskdesk/cyclefixture.h"
#include "tools/brokerday/brokerday.h"
#include "tools/riskgen/riskparameters.h"

#include <QSet>

// A small generated broker's day through the cycle's rebuild steps: the
// positions hold every trade of the active clients, valued at the day's
// prices (the gaps filled from the day before).
class BrokerDayTest : public CycleTest {
protected:
    static brokerday::BrokerDay smallDay()
    {
        brokerday::BrokerDay d;
        d.tradeDate = day();
        d.clients = 60;
        d.contracts = 40;
        d.trades = 3000;
        d.inactiveEvery = 20;
        d.unpricedEvery = 10;
        return d;
    }

    double scalar(const QString& sql, const QVariantList& params = {}) { return con.scalar(sql, params).toDouble(); }
};
INSTANTIATE_DB_TEST(BrokerDayTest);

TEST_P(BrokerDayTest, GeneratedDayThroughTheRebuild)
{
    const brokerday::BrokerDay d = smallDay();
    const brokerday::Counts n = brokerday::fill(con, d);
    EXPECT_EQ(n.trades, 3000);
    EXPECT_EQ(count("COTRNMAST"), 3000);
    EXPECT_EQ(count("COCONTRACTS"), 40);
    EXPECT_EQ(count("COCONTRACTS", "INSTRUMENT_TYPE = 'OPTFUT'"), 6); // a fifth of the MCX and NCDEX rows
    EXPECT_EQ(count("COTRNMAST", "TRADESTATUS = '13' AND TRADE_DATE = ?", {day().addDays(-1)}), 150);
    EXPECT_EQ(count("PARTYMST", "STATUS = 'CLOSED'"), 3);
    EXPECT_EQ(con.scalar("SELECT COUNT(DISTINCT TRN_SLNO) FROM COTRNMAST").toLongLong(), 3000);

    EXPECT_EQ(AddNewClients(con), 0);
    const TradeSums trades = TradeSums::Collect(con, day());
    EXPECT_GT(FillPriceGaps(con, trades), 0);
    EXPECT_TRUE(MissingPrices(con, trades).isEmpty());
    NetPositionOptions o;
    BuildNetPositions(con, trades, o);
    ClientSummaryOptions s;
    s.activeClientsOnly = false;
    BuildLiveMarginAndSummary(con, s);

    const QString active = "t.CLIENTCODE IN (SELECT PAR_CODE FROM PARTYMST WHERE STATUS = 'ACTIVE')";
    EXPECT_EQ(count("NETPOS"),
              con.scalar("SELECT COUNT(*) FROM (SELECT DISTINCT t.EXCHANGE, t.CLIENTCODE, t.SECURITYNAME, t.STRIKEPRICE, "
                         "t.OPTIONTYPE FROM COTRNMAST t WHERE " + active + ") x")
                  .toLongLong());
    EXPECT_EQ(scalar("SELECT SUM(NET_QTY) FROM NETPOS"),
              scalar("SELECT SUM(t.TRN_QTY) FROM COTRNMAST t WHERE " + active));
    // Each trade valued at its contract's price of the day (0 for an opening
    // position in a contract nobody traded today and without a price).
    const double mtm = scalar(
        "SELECT SUM(t.TRN_QTY * t.MULTIPLIER * (COALESCE(p.CLOSPRICE, 0) - t.TRADEPRICE)) FROM COTRNMAST t "
        "LEFT JOIN CODAILYPRICE p ON p.WDATE = ? AND p.EXCHANGE = t.EXCHANGE AND p.CONTNAME = t.SECURITYNAME "
        "AND p.STRIKEPRICE = t.STRIKEPRICE AND p.OPTIONTYPE = t.OPTIONTYPE WHERE " + active,
        {day()});
    EXPECT_NEAR(scalar("SELECT SUM(MTM) FROM NETPOS"), mtm, 0.005 * count("NETPOS"));
    EXPECT_NEAR(scalar("SELECT SUM(MCX_MTM + NCDEX_MTM + TAVRO_MTM) FROM CLIENT_SUMM"),
                scalar("SELECT SUM(MTM) FROM NETPOS"), 0.01);
    EXPECT_NEAR(scalar("SELECT SUM(MCX_DEPOSIT + NCDEX_DEPOSIT + TAVRO_DEPOSIT + CAP_DEPOSIT) FROM CLIENT_SUMM"),
                scalar("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM PARTYTRN"), 0.01);

    // The display read with part of it on helpers' connections is the same:
    // on one (the grid's drill-down on this connection) and on four (the
    // drill-down too on a helper).
    DisplayRequest request;
    request.gridColumns = 10;
    request.workDate = day();
    const DisplayData alone = ReadDisplay(con, request);
    EXPECT_NE(alone.depositStrip.mcxPayin, 0);
    EXPECT_FALSE(alone.positions.values.empty());
    for (const int helpers : {1, 4}) {
        SCOPED_TRACE(helpers);
        ReadHelpers side(helpers);
        const DisplayData beside = ReadDisplay(con, request, {}, std::nullopt, &side);
        EXPECT_EQ(beside.depositStrip.mcxPayin, alone.depositStrip.mcxPayin);
        EXPECT_EQ(beside.depositStrip.ncdexPayin, alone.depositStrip.ncdexPayin);
        EXPECT_EQ(beside.depositStrip.mcxMargin, alone.depositStrip.mcxMargin);
        EXPECT_EQ(beside.depositStrip.ncdexMargin, alone.depositStrip.ncdexMargin);
        EXPECT_EQ(beside.expiryAlert, alone.expiryAlert);
        EXPECT_EQ(beside.exceeded.rows.values, alone.exceeded.rows.values);
        EXPECT_EQ(beside.clients.values, alone.clients.values);
        EXPECT_EQ(beside.firstClient, alone.firstClient);
        EXPECT_EQ(beside.positions.values, alone.positions.values);
        EXPECT_EQ(beside.margins.values, alone.margins.values);
    }
}

// The trades summed in slices of clients on helper connections, the margin
// pass worked out on several threads over tables another connection read
// beforehand, and the summary's client figures read in slices: the same rows
// as one statement and one thread give.
TEST_P(BrokerDayTest, SlicesAndThreadsGiveTheSameRows)
{
    brokerday::fill(con, smallDay());
    riskgen::RiskDay risk;
    risk.workDate = day();
    riskgen::insertRiskParameters(con, risk);
    ReadHelpers helpers(4);

    // The caller's own work runs once on its connection, writing what the
    // sums do not read, while the helpers sum (first, where nothing is sliced).
    int meanwhile = 0;
    const auto addClient = [&](const QString& code) {
        return [&, code] {
            ++meanwhile;
            con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME) VALUES (?, 'x')", {code});
        };
    };
    const TradeSums whole = TradeSums::Collect(con, day(), nullptr, TradeSums::kSlicedFrom, addClient("ZZ1"));
    const QStringList wholeSums = sumsRows(whole, "SELECT * FROM {SUMS}");
    ASSERT_EQ(wholeSums.size(), count(whole.table()));
    const TradeSums sliced = TradeSums::Collect(con, day(), &helpers, 1, addClient("ZZ2"));
    EXPECT_EQ(sumsRows(sliced, "SELECT * FROM {SUMS}"), wholeSums);
    EXPECT_EQ(meanwhile, 2);
    EXPECT_EQ(count("PARTYMST", "PAR_CODE IN ('ZZ1', 'ZZ2')"), 2);

    FillPriceGaps(con, sliced);
    BuildNetPositions(con, sliced, NetPositionOptions{});
    margin::MarginPassSettings pass;
    pass.workDate = day();
    pass.expoMarginMode = "2";
    margin::RunMarginPass(con, pass);
    const QStringList margins = rowsOf("SYMBOLMARGIN");
    const QStringList marks = rowsOf("NETPOS");
    ASSERT_GT(margins.size(), 20);

    std::optional<margin::MarginPassInput> masters;
    helpers.run(settings(), 1, [&](Con3& other, int) {
        masters = margin::LoadMarginPassMasters(other, day(), margin::loadScopeOf(pass));
    });
    margin::RunMarginPass(con, pass, {}, std::move(*masters), 4);
    EXPECT_EQ(rowsOf("SYMBOLMARGIN"), margins);
    EXPECT_EQ(rowsOf("NETPOS"), marks);

    ClientSummaryOptions summary;
    summary.activeClientsOnly = false;
    BuildLiveMarginAndSummary(con, summary);
    const QStringList live = rowsOf("LIVEMARGIN");
    const QStringList clients = rowsOf("CLIENT_SUMM");
    ASSERT_GT(clients.size(), 40);
    BuildLiveMarginAndSummary(con, summary, &helpers);
    EXPECT_EQ(rowsOf("LIVEMARGIN"), live);
    EXPECT_EQ(rowsOf("CLIENT_SUMM"), clients);
}

TEST(BrokerDay, SameSeedSameDay)
{
    brokerday::BrokerDay d;
    const QVector<brokerday::Series> a = brokerday::series(d);
    const QVector<brokerday::Series> b = brokerday::series(d);
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].price == b[i].price && a[i].strike == b[i].strike && a[i].optionType == b[i].optionType);
    const QVector<brokerday::Contract> contracts = brokerday::contracts(d);
    EXPECT_EQ(contracts.size(), 1000);
    QSet<QString> names;
    for (const brokerday::Contract& c : contracts) {
        EXPECT_LE(c.symbol.size(), 10) << c.symbol.toStdString();
        names.insert(c.exchange + c.name());
    }
    EXPECT_EQ(names.size(), 1000); // one master row per exchange and contract name
    d.seed += 1;
    EXPECT_NE(brokerday::series(d)[0].price, a[0].price);
}

namespace {

// Only what the margin step asks of the window.
struct MarginHost : RefreshHost {
    std::vector<CycleMessage> messages;
    int progress = 0;
    bool showSavedDataOnly() const override { return false; }
    CycleBoxes cycleBoxes() const override
    {
        CycleBoxes b;
        b.activeClientsOnly = false;
        return b;
    }
    void stopRefreshTimer() override {}
    void displayStoredData(const DisplayData&) override {}
    void showCaptureResult(const CaptureResult&) override {}
    void showCycleMessage(const CycleMessage& m) override { messages.push_back(m); }
    bool showClosingRateEntry() override { return false; }
    void showProgress(const QString&) override { ++progress; }
};

} // namespace

// The whole cycle over a generated day with its risk parameters: the margin
// pass fills SYMBOLMARGIN and the summary carries its totals; a setting the
// pass reads around is said at the first refresh only.
TEST_P(BrokerDayTest, TheCycleMarginsTheDayAndSaysANoticeOnce)
{
    const brokerday::BrokerDay d = smallDay();
    brokerday::fill(con, d);
    riskgen::RiskDay r;
    r.workDate = day();
    riskgen::insertRiskParameters(con, r);

    Desk desk;
    desk.WorkDate = day().toString("dd-MM-yyyy");
    desk.settings.McxEnabled = "N";
    desk.settings.NcdexEnabled = "N";
    desk.settings.TavroEnabled = "N";
    desk.settings.McxPriceMode = "I";
    desk.settings.DivideBy = "0";
    desk.RealtimeFinancial = "N";
    RefreshCycle cycle(con, desk);
    cycle.setLoaderFolder(tempPath("loader"));
    MarginHost host;
    cycle.run(host);

    EXPECT_GT(count("SYMBOLMARGIN"), 0);
    EXPECT_GT(host.progress, 0);
    EXPECT_GT(scalar("SELECT SUM(SPAN) FROM SYMBOLMARGIN"), 0);
    EXPECT_NEAR(scalar("SELECT SUM(MCX_MARGIN + NCDEX_MARGIN + TAVRO_MARGIN) FROM CLIENT_SUMM"),
                scalar("SELECT SUM(CASE WHEN EXCHANGE = 'MCX' THEN COALESCE(SPAN, 0) - COALESCE(SPAN_BEN, 0) "
                       "ELSE COALESCE(SPAN, 0) END + COALESCE(MTMVALUE, 0) + COALESCE(ADDMARGIN, 0)) FROM SYMBOLMARGIN"),
                0.01 * count("CLIENT_SUMM") + 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_TRUE(host.messages[0].text.startsWith("Divide By is \"0\"")) << host.messages[0].text.toStdString();

    cycle.run(host);
    EXPECT_EQ(host.messages.size(), 1u);
}

// The same figures in every run and on every machine: nothing of the day may
// come from a hash seeded per process.
TEST(BrokerDay, SameDayInEveryRun)
{
    const brokerday::BrokerDay d;
    double lots = 0;
    for (const brokerday::Contract& c : brokerday::contracts(d))
        lots += c.marketLot * c.multiplier;
    const QVector<brokerday::Series> s = brokerday::series(d);
    EXPECT_EQ(lots, 822840.0);
    EXPECT_EQ(s[0].price, 129378.11);
}
