// The road of a price: the exchange's contract file fills the contract
// master, the trade file is captured against it, the closing file prices the
// day, and the stored trades are valued at those prices.
#include "capture/capture.h"
#include "foundation/con3.h"
#include "foundation/dates.h"
#include "prices/closingfiles.h"
#include "prices/contractfiles.h"
#include "prices/keyedrates.h"
#include "prices/pricelookup.h"
#include "riskdesk/netposition.h"
#include "riskdesk/newclients.h"
#include "riskdesk/tradesums.h"
#include "tests/prices/pricesfixture.h"
#include "tools/tradegen/mcxtradefile.h"

#include <QDir>
#include <cmath>

using namespace prices;

class ValuationTest : public PricesTest {};
INSTANTIATE_DB_TEST(ValuationTest);

TEST_P(ValuationTest, CapturedTradesAreValuedAtTheImportedClosingPrices)
{
    tradegen::McxDay day;
    day.clients = 40;
    day.contracts = 12;
    day.userIds = 4;
    const QString workDate = dates::toDmy(day.tradeDate);

    QStringList contractLines;
    QStringList closingLines;
    QHash<QString, double> closing;
    int n = 0;
    for (const tradegen::Contract& c : tradegen::contracts(day)) {
        contractLines << line(50, {{0, c.instrumentType}, {2, QString::number(n)}, {4, c.symbol},
                                   {9, dates::format(c.expiry, "dd-MON-yyyy")}, {18, QString::number(c.marketLot)},
                                   {48, "1"}, {49, "1"}});
        const double price = 100 + 7.25 * n++;
        closing[c.name()] = price;
        closingLines << line(15, {{4, c.instrumentType}, {5, c.symbol}, {6, c.expiryText}, {14, QString::number(price)}});
    }
    ContractImport contracts;
    contracts.path = writeFile("contracts.csv", contractLines);
    contracts.businessDate = workDate;
    EXPECT_EQ(importContracts(con, contracts).count, day.contracts);

    tradegen::insertClients(con, day);
    CaptureSettings settings;
    settings.WorkDate = day.tradeDate;
    settings.McxMemberId = day.memberId;
    settings.ProCode = "PRO";
    settings.McxTradeFile = tempPath("trades.txt");
    settings.loaderFolder = tempPath("loader");
    QDir().mkpath(settings.loaderFolder);
    tradegen::writeMcxLines(settings.McxTradeFile, day, 0, 300);
    const CaptureResult captured = capture::mcximportCSV(con, settings);
    ASSERT_FALSE(captured.message.has_value()) << captured.message->text.toStdString();
    EXPECT_EQ(captured.copiedTrades, 300);

    // Before the closing file every traded contract lacks its price.
    const qint64 traded = con.scalar("SELECT COUNT(DISTINCT SECURITYNAME) FROM COTRNMAST").toLongLong();
    EXPECT_EQ(qint64(missingPrices(con, day.tradeDate).size()), traded);

    ASSERT_TRUE(importClosingPrices(con, {ClosingLayout::McxNew, workDate, writeFile("closing.csv", closingLines), false})
                    .done());
    EXPECT_TRUE(missingPrices(con, day.tradeDate).empty());

    // The set-based valuation and the one-by-one look-up agree with the file.
    QSqlQuery q = con.exec(QStringLiteral("SELECT t.SECURITYNAME, t.TRN_QTY, t.MULTIPLIER, COALESCE(p.CLOSPRICE, 0) "
                                          "FROM COTRNMAST t LEFT JOIN CODAILYPRICE p ON p.WDATE = ? AND %1")
                               .arg(tradePriceCondition("p", "t")),
                           {day.tradeDate});
    double joined = 0;
    double expected = 0;
    QSet<QString> names;
    int rows = 0;
    while (q.next()) {
        const QString name = q.value(0).toString();
        const double quantity = q.value(1).toDouble() * q.value(2).toDouble();
        joined += quantity * q.value(3).toDouble();
        expected += quantity * closing.value(name);
        names.insert(name);
        ++rows;
    }
    EXPECT_EQ(rows, 300); // one price row per trade: nothing multiplied
    for (const QString& name : names)
        EXPECT_EQ(closingPriceOf(con, day.tradeDate, {"MCX", name, "FUTCOM", 0, "FF"}), closing.value(name));
    EXPECT_NE(expected, 0);
    EXPECT_NEAR(joined, expected, 1e-6 * std::fabs(expected));

    // The refresh cycle's position build values them the same way (the
    // member's own trades under the client code the cycle gives them).
    AddNewClients(con);
    NetPositionOptions o;
    o.workDate = day.tradeDate;
    BuildNetPositions(con, TradeSums::Collect(con, day.tradeDate), o);
    const double cost = con.scalar("SELECT SUM(TRN_QTY * MULTIPLIER * TRADEPRICE) FROM COTRNMAST").toDouble();
    EXPECT_NEAR(con.scalar("SELECT SUM(MTM) FROM NETPOS").toDouble(), expected - cost,
                0.01 * double(count("NETPOS")) + 1e-6 * std::fabs(expected));
}
