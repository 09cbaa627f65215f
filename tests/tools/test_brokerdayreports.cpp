#include "foundation/schema/schema.h"
#include "reports/financialreports.h"
#include "reports/mtmsummary.h"
#include "tests/support/dbfixture.h"
#include "tools/brokerday/brokerday.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

// What the generated broker's day gives the financial reports: the older
// trade table, the exchanges' client margins and the MTM price workbook,
// each in step with the day's captured trades and prices.
class BrokerDayReportsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        PrepareDatabase(con);
        day.clients = 40;
        day.contracts = 40;
        day.trades = 2000;
        day.unpricedEvery = 10;
        brokerday::fill(con, day);
    }

    // The rows as text, a line each.
    std::string rows(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q = con.exec(sql, params);
        QStringList out;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << q.value(i).toString();
            out << fields.join('|');
        }
        return out.join('\n').toStdString();
    }
    double number(const QString& sql, const QVariantList& params = {})
    {
        return con.scalar(sql, params).toDouble();
    }

    // The MTM of the day's MCX and NCDEX trades in rupees at the day's
    // closes (the day before's where the day has none); options at no
    // price at all when `optionCloses` is false.
    double tradeMtm(const QString& exchanges, bool optionCloses)
    {
        const QString d = con.dateParameter();
        const QString close = QStringLiteral(
            "(SELECT p.CLOSPRICE FROM CODAILYPRICE p WHERE p.WDATE = %1 AND p.EXCHANGE = t.EXCHANGE "
            "AND p.CONTNAME = t.SECURITYNAME AND p.STRIKEPRICE = t.STRIKEPRICE AND p.OPTIONTYPE = t.OPTIONTYPE)")
                                  .arg(d);
        return number(QStringLiteral("SELECT SUM(t.TRN_QTY * t.MULTIPLIER * (CASE WHEN %1 THEN COALESCE(%2, %2, 0) "
                                     "ELSE 0 END - t.TRADEPRICE)) FROM COTRNMAST t WHERE t.EXCHANGE IN (%3)")
                          .arg(optionCloses ? QStringLiteral("1 = 1") : QStringLiteral("t.OPTIONTYPE = 'FF'"), close,
                               exchanges),
                      {day.tradeDate, day.tradeDate.addDays(-1)});
    }

    brokerday::BrokerDay day;
};
INSTANTIATE_DB_TEST(BrokerDayReportsTest);

TEST_P(BrokerDayReportsTest, ReportTablesFollowTheDaysTrades)
{
    const QString folder = tempPath("day");
    QDir().mkpath(folder);
    const qint64 older = brokerday::insertOlderTrades(con, day);
    const qint64 margins = brokerday::importClientMargins(con, day, folder);
    const brokerday::ReportFiles files = brokerday::reportFiles(day, folder);
    brokerday::writePriceWorkbook(day, files.priceWorkbook);

    // The older trade table: the MCX and NCDEX trades, opening positions
    // brought forward into the day, quantities in price units.
    const QString exchanges = "'MCX', 'NCDEX'";
    EXPECT_EQ(older, con.scalar("SELECT COUNT(*) FROM COTRNMAST WHERE EXCHANGE IN (" + exchanges + ")").toLongLong());
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM FOTRNMAST WHERE TRADE_DATE = " + con.dateParameter(), {day.tradeDate})
                  .toLongLong(),
              older);
    const std::string captured =
        rows("SELECT CLIENTCODE, USERID, SECURITYNAME, CASE WHEN TRADESTATUS = '13' THEN 'BF' ELSE TRADESTATUS END AS S, "
             "COUNT(*), ROUND(SUM(TRN_QTY * MULTIPLIER), 2), ROUND(SUM(TRN_QTY * MULTIPLIER * TRADEPRICE), 2) "
             "FROM COTRNMAST WHERE EXCHANGE IN (" + exchanges + ") GROUP BY CLIENTCODE, USERID, SECURITYNAME, S "
             "ORDER BY CLIENTCODE, SECURITYNAME, S");
    EXPECT_EQ(rows("SELECT CLIENTCODE, USERID, SECURITYNAME, TRADESTATUS, COUNT(*), ROUND(SUM(TRN_QTY), 2), "
                   "ROUND(SUM(TRN_QTY * TRADEPRICE), 2) FROM FOTRNMAST GROUP BY CLIENTCODE, USERID, SECURITYNAME, "
                   "TRADESTATUS ORDER BY CLIENTCODE, SECURITYNAME, TRADESTATUS"),
              captured);
    EXPECT_GT(con.scalar("SELECT COUNT(*) FROM FOTRNMAST WHERE TRADESTATUS = 'BF'").toLongLong(), 0);
    EXPECT_GT(reports::openPositionsBySymbol(con, day.tradeDate).rowCount(), 0);

    // A margin row for each client and exchange with a position left open
    // (futures, or options written), none for the others.
    EXPECT_EQ(margins, con.scalar("SELECT COUNT(*) FROM FOMARGIN WHERE WDATE = " + con.dateParameter(),
                                  {day.tradeDate})
                           .toLongLong());
    EXPECT_EQ(rows("SELECT CLIENTCD, EXCHANGE FROM FOMARGIN WHERE MARGIN > 0 "
                   "ORDER BY CLIENTCD, EXCHANGE"),
              rows("SELECT DISTINCT CLIENTCODE, EXCHANGE FROM (SELECT CLIENTCODE, EXCHANGE, SECURITYNAME, STRIKEPRICE, "
                   "OPTIONTYPE FROM COTRNMAST WHERE EXCHANGE IN (" + exchanges + ") "
                   "GROUP BY CLIENTCODE, EXCHANGE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE "
                   "HAVING SUM(TRN_QTY) < 0 OR (SUM(TRN_QTY) > 0 AND OPTIONTYPE = 'FF')) x "
                   "ORDER BY CLIENTCODE, EXCHANGE"));
    EXPECT_GT(margins, day.clients);
    EXPECT_NEAR(number("SELECT SUM(MTMVALUE) FROM FOMARGIN WHERE EXCHANGE = 'NCDEX'"), tradeMtm("'NCDEX'", true),
                0.01 * double(margins));

    // The MTM summary on the workbook's prices: every future priced, each
    // client's MTM the rupee MTM of his futures less what his options cost.
    const reports::MtmPriceImport imported = reports::importMtmPrices(con, files.priceWorkbook, day.tradeDate);
    EXPECT_EQ(imported.inserted, con.scalar("SELECT COUNT(*) FROM COCONTRACTS WHERE INSTRUMENT_TYPE = 'FUTCOM' "
                                            "AND EXCHANGE IN (" + exchanges + ")")
                                     .toInt());
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM FOTRNMAST t WHERE t.SECURITYNAME LIKE 'FUT%' AND NOT EXISTS "
                         "(SELECT 1 FROM FODAILYPRICE p WHERE p.CONTNAME = t.SECURITYNAME)")
                  .toLongLong(),
              0);
    const GridRows summary = reports::mtmSummary(con, day.tradeDate);
    EXPECT_EQ(summary.rowCount(), con.scalar("SELECT COUNT(DISTINCT CLIENTCODE) FROM FOTRNMAST").toInt());
    double mtm = 0;
    for (int r = 0; r < summary.rowCount(); ++r) {
        mtm += summary.at(r, 1).toDouble();
        EXPECT_FALSE(summary.at(r, 2).isNull()) << "no ledger balance for " << summary.at(r, 0).toString().toStdString();
    }
    EXPECT_NEAR(mtm, tradeMtm(exchanges, false), 0.01 * summary.rowCount());
    EXPECT_NE(mtm, 0);
}

// The day's margins follow from the seed alone.
TEST(BrokerDayReports, SameSeedSameMargins)
{
    brokerday::BrokerDay d;
    d.clients = 30;
    d.trades = 1500;
    const auto a = brokerday::clientMargins(d);
    const auto b = brokerday::clientMargins(d);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].client == b[i].client && a[i].exchange == b[i].exchange && a[i].span == b[i].span
                    && a[i].exposure == b[i].exposure && a[i].mtm == b[i].mtm);
}
