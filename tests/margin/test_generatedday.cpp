#include "margin/marginpass.h"
#include "tests/margin/marginfixture.h"
#include "tools/riskgen/positionsday.h"
#include "tools/riskgen/riskparameters.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

// A small generated day of the three exchanges, with options, opening
// positions, carried rows and benefit pairs, through the whole pass.
class GeneratedDayTest : public MarginDbTest {
protected:
    void SetUp() override
    {
        MarginDbTest::SetUp();
        if (HasFatalFailure())
            return;
        riskgen::PositionsDay day;
        day.clients = 40;
        day.trades = 4000;
        riskgen::insertContractsAndClients(con, day);
        riskgen::insertTrades(con, day);
        riskgen::buildPositions(con, day);
        riskgen::insertRiskParameters(con, riskgen::RiskDay{});
        addPairedClient();
    }

    // A client whose positions the pair benefit must place row by row, so
    // that the check below has something to catch: in the nearest expiry of
    // the first pair's first symbol a 1-lot future and a 3-lot call, against
    // a short of the second symbol that offsets 4 pair units in part.
    void addPairedClient()
    {
        QSqlQuery pair = con.exec("SELECT SYMBOL1, SYMBOL2, LOTRATIO2 FROM MARGINBENMST ORDER BY SYMBOL1, SYMBOL2");
        ASSERT_TRUE(pair.next());
        const QString first = pair.value(0).toString();
        const QString second = pair.value(1).toString();
        const double ratio = pair.value(2).toDouble();
        pair.finish();
        const auto nearest = [&](const QString& symbol) {
            return Con3::toDate(con.scalar("SELECT MIN(EXPIRYDATE) FROM COCONTRACTS WHERE EXCHANGE = 'MCX' "
                                           "AND SYMBOL = ? AND EXPIRYDATE >= ?",
                                           {symbol, mt::workDay()}));
        };
        con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, STATUS) VALUES ('CPAIR', 'CPAIR', 'ACTIVE')");
        const auto add = [&](const QString& symbol, const QString& type, const QString& optionType, double strike,
                             double lots) {
            con.exec("INSERT INTO NETPOS (EXCHANGE, CODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
                     "NET_QTY, MULTIPLIER, MKTLOT, CLOSE_RATE, EXPO, BEN_FLAG) "
                     "VALUES ('MCX', 'CPAIR', ?, ?, ?, ?, ?, ?, 1, ?, 100, ?, 'N')",
                     {type, symbol, nearest(symbol), optionType, strike, lots, lots, lots * 100});
        };
        add(first, "FUTCOM", "FF", 0, 1);
        add(first, "OPTFUT", "CE", 100, 3);
        add(second, "FUTCOM", "FF", 0, -(4 * ratio + 1));
    }

    qint64 count(const QString& sql) { return con.scalar(sql).toLongLong(); }
};

TEST_P(GeneratedDayTest, EveryPositionMarginedOnceAndMarksWithinTheLots)
{
    for (const QString& spread : {QString("N"), QString("Y")}) {
        margin::MarginPassSettings s;
        s.workDate = mt::workDay();
        s.expoMarginMode = "2";
        s.ncdexSpread = spread;
        const margin::MarginPassResult result = margin::RunMarginPass(con, s);
        EXPECT_TRUE(result.notices.isEmpty()) << result.notices.join('\n').toStdString();

        // One row per client, exchange and symbol held, however the pair was
        // margined; placeholders only where the spread rows took the symbol.
        const qint64 held = count("SELECT COUNT(*) FROM (SELECT DISTINCT CODE, EXCHANGE, SYMBOL FROM NETPOS) P");
        const qint64 rows = count("SELECT COUNT(*) FROM (SELECT DISTINCT CLIENTCD, EXCHANGE, SYMBOL FROM SYMBOLMARGIN) M");
        EXPECT_EQ(rows, held) << "spread " << spread.toStdString();
        EXPECT_EQ(result.symbolMarginRows, count("SELECT COUNT(*) FROM SYMBOLMARGIN"));
        if (spread == "N") {
            EXPECT_EQ(result.symbolMarginRows, held);
        }
        EXPECT_GT(count("SELECT COUNT(*) FROM SYMBOLMARGIN WHERE SPAN > 0"), held / 2);
        EXPECT_GT(count("SELECT COUNT(*) FROM SYMBOLMARGIN WHERE MTMVALUE > 0"), 0);
        EXPECT_GT(count("SELECT COUNT(*) FROM SYMBOLMARGIN WHERE SPAN_BEN IS NOT NULL"), 0);

        // Placed lots carry their position's sign and never exceed it.
        EXPECT_GT(count("SELECT COUNT(*) FROM NETPOS WHERE MGN_QTY <> 0"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM NETPOS WHERE CODE = 'CPAIR' AND MGN_QTY <> 0"), 3);
        EXPECT_EQ(count("SELECT COUNT(*) FROM NETPOS WHERE MGN_QTY IS NOT NULL AND (ABS(MGN_QTY) > ABS(MKTLOT) "
                        "OR MGN_QTY * MKTLOT < 0 OR EXCHANGE <> 'MCX')"),
                  0);
    }
}

INSTANTIATE_DB_TEST(GeneratedDayTest);
