/*
 * Compares the complete market close message, line breaks included, with text worked out by hand
 * from a few database rows. SetUp inserts closing prices, clients, positions and deposits through
 * small insert helpers before each test, and message() then runs MarketCloseMessage on them. The
 * fixture's constant strings hold the greeting, deposit and MTM parts that several tests share, so
 * a figure changed in SetUp must be carried into those strings and into the expected texts as
 * well.
 */
#include "foundation/con3.h"
#include "reports/marketclose.h"
#include "tests/reports/reportsfixture.h"

using namespace reports;

namespace {
// The blank before the line break is part of the message, and the texts are compared exactly, so N
// and B can't stand in for each other.
const QString N = QStringLiteral(" \r\n"); // next line
const QString B = QStringLiteral("\r\n");  // break
} // namespace

// Prices of three GOLD expiries and earlier dates, a SILVER contract priced
// only before the day, the mini and hedge contracts; positions of two groups
// and of a client without one; deposits.
class MarketCloseTest : public ReportsTest {
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // The bracket after a price is the day's close less the sum of the distinct earlier
        // closes: 62000.5 - (61900 + 61800) = -61699.5.
        price("14-12-2026", "GOLD", "05JAN2027", 62000.5);
        price("12-12-2026", "GOLD", "05JAN2027", 61900);
        price("11-12-2026", "GOLD", "05JAN2027", 61800);
        price("10-12-2026", "GOLD", "05JAN2027", 61900); // the same earlier price counts once
        price("14-12-2026", "GOLD", "05FEB2027", 62500);
        price("12-12-2026", "GOLD", "05FEB2027", 62400);
        price("14-12-2026", "GOLD", "05APR2027", 63000); // third expiry: left out
        price("14-12-2026", "GOLD", "05DEC2026", 61000); // expired
        price("15-12-2026", "GOLD", "05JAN2027", 99999); // after the day
        // A contract with no close on the day counts as 0, which gives SILVER MAR@0 and 0 - 74000
        // = -74000.
        price("12-12-2026", "SILVER", "05MAR2027", 74000);
        price("14-12-2026", "GOLDM", "05JAN2027", 6200);
        price("12-12-2026", "GOLDM", "05JAN2027", 6190);
        price("14-12-2026", "SILVERM", "05MAR2027", 7400);
        price("12-12-2026", "SILVERM", "05MAR2027", 7390);
        price("14-12-2026", "GOLDHEDGE", "05FEB2027", 5000);
        // Same contract and day on another exchange: the price line must still show the MCX close.
        price("14-12-2026", "GOLD", "05JAN2027", 1, "NCDEX");

        client("PRO6", "ALPHA GRP");
        client("PRO3", "ZETA GRP");
        client("C1", QString());
        position("PRO6", "GOLD", "05-01-2027", "MCX", 100, 0, 500, 200, 300, 62010.6, 150000);
        // Buying and selling cancel out, (100 - 100) / 100 = 0, so the message says Trade NIL; the
        // 200 brought forward still gets its own BF line.
        position("PRO6", "GOLD", "05-02-2027", "MCX", 100, 200, 100, 100, 200, 62450, -25000.55);
        position("PRO6", "GOLDM", "05-01-2027", "MCX", 10, 0, 20, 0, 20, 6195, 50);
        // The trade line counts the day's lots, (0 - 90) / 30 = -3, but the CF total counts net
        // lots, -150 / 30 = -5. BF stays in units, -60.
        position("PRO3", "SILVER", "05-03-2027", "MCX", 30, -60, 0, 90, -150, 74100.4, 1000);
        position("PRO3", "GOLD", "05-01-2027", "NCDEX", 1, 0, 10, 0, 10, 61999.5, 500);
        position("PRO3", "GOLDHEDGE", "05-02-2027", "MCX", 1, 0, 5, 0, 5, 5000, 100);
        // Without a group the client is left out of the group sections and of CF, 300 / 100 + 200
        // / 100 + 10 / 1 = 15, yet its MTM is counted.
        position("C1", "GOLD", "05-01-2027", "MCX", 100, 0, 100, 0, 100, 62000, 200000);

        // An UPDATE needs a row to change, so PARAMETER must be filled before this. The NULL
        // deposit has to print as 0.00.
        con.exec("UPDATE PARAMETER SET MCX_DEPOSIT = 1500000.5, NCDEX_DEPOSIT = NULL, MCX_USED_DEPOSIT = 250000, "
                 "NCDEX_USED_DEPOSIT = 0");
    }

    void price(const char* date, const QString& symbol, const QString& expiry, double close,
               const QString& exchange = "MCX")
    {
        // The expiry is recased from 05JAN2027 to 05Jan2027 so that the MMM pattern can read the
        // month.
        con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, CLOSPRICE, EXPIRYDATE) VALUES (?, ?, ?, ?, ?)",
                 {dmy(date), exchange, "FUTCOM" + symbol + expiry, close,
                  QDate::fromString(expiry.left(2) + expiry.mid(2, 1) + expiry.mid(3, 2).toLower() + expiry.mid(5),
                                    "ddMMMyyyy")});
    }
    void client(const QString& code, const QString& group)
    {
        con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, GROUPCLIENT) VALUES (?, ?, ?)", {code, code, group});
    }
    void position(const QString& code, const QString& symbol, const char* expiry, const QString& exchange, int lot,
                  int bf, int pur, int sale, int net, double avg, double mtm)
    {
        con.exec("INSERT INTO NETPOS (CODE, SYMBOL, EXPIRYDATE, EXCHANGE, LOTSIZE, BFQTY, PURQTY, SALEQTY, NET_QTY, "
                 "AVGRATE, MTM) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {code, symbol, dmy(expiry), exchange, lot, bf, pur, sale, net, avg, mtm});
    }
    QString message(const MarketCloseChoice& choice) { return MarketCloseMessage(con, choice); }

    const QString greeting = "Respected Sir," + B + "Market has Close on dt.14.12.26" + B;
    const QString deposits = N + B + "ARNEL MCX:-" + N + "Mg =1500000.50, U.Mg =250000.00" + N + "ARNEL NCDEX:-" + N
        + "Mg =0.00, U.Mg =0.00" + N;
    // Sum over MCX rows, the client without a group included: 326149.45 / 100000 = 3.26. The NCDEX
    // row's 500 would make it 3.27.
    const QString mtm = N + "Br.Vem. MTM=3.26 Lacs";
};
INSTANTIATE_DB_TEST(MarketCloseTest);

TEST_P(MarketCloseTest, GoldAndSilverOnlyWithNoBoxTicked)
{
    EXPECT_EQ(message({"14-12-2026", "PRO6,PRO3"}),
              greeting + N + "GOLD JAN@62000.5(-61699.5)" + N + "GOLD FEB@62500(100)" + N + "SILVER MAR@0(-74000)"
                  + N + B + "ZETA GRP:-" + N + "GOLD JAN +10@62000" + N + "SILVER MAR -3@74100" + N
                  + "BF -60 SILVER MAR " + N + B + "ALPHA GRP:-" + N + "GOLD JAN +3@62011" + N + "GOLD FEB Trade NIL "
                  + N + "BF +200 GOLD FEB " + deposits + N + "Br. GOLD QTY :" + N + "BF =200, CF =15" + N
                  + "Br. SILVER QTY :" + N + "BF =-60, CF =-5" + mtm);
}

TEST_P(MarketCloseTest, EveryBoxTickedAddsItsSymbolsButHedgeNeverToTheTotals)
{
    // SILVERM has prices but no position, so it appears among the prices and gets no quantity
    // block.
    EXPECT_EQ(message({"14-12-2026", "", true, true, true}),
              greeting + N + "GOLD JAN@62000.5(-61699.5)" + N + "GOLD FEB@62500(100)" + N + "GOLDHEDGE FEB@5000(5000)"
                  + N + "GOLDM JAN@6200(10)" + N + "SILVER MAR@0(-74000)" + N + "SILVERM MAR@7400(10)" + N + B
                  + "ZETA GRP:-" + N + "GOLD JAN +10@62000" + N + "GOLDHEDGE FEB +5@5000" + N + "SILVER MAR -3@74100"
                  + N + "BF -60 SILVER MAR " + N + B + "ALPHA GRP:-" + N + "GOLD JAN +3@62011" + N
                  + "GOLD FEB Trade NIL " + N + "BF +200 GOLD FEB " + N + "GOLDM JAN +2@6195" + deposits + N
                  + "Br. GOLD QTY :" + N + "BF =200, CF =15" + N + "Br. GOLDM QTY :" + N + "BF =0, CF =2" + N
                  + "Br. SILVER QTY :" + N + "BF =-60, CF =-5" + mtm);
}

TEST_P(MarketCloseTest, ClientCodesAndDateBoundOnlyTheirSections)
{
    // A blank after the comma stays part of the next code, which matches no client.
    const QString onlyAlpha = message({"", "PRO6, PRO3"});
    // With no date the price lines vanish. The quantity totals still include PRO3, whose section
    // is missing.
    EXPECT_EQ(onlyAlpha, "Respected Sir," + B + "Market has Close on dt." + B + N + B + "ALPHA GRP:-" + N
                             + "GOLD JAN +3@62011" + N + "GOLD FEB Trade NIL " + N + "BF +200 GOLD FEB " + deposits + N
                             + "Br. GOLD QTY :" + N + "BF =200, CF =15" + N + "Br. SILVER QTY :" + N
                             + "BF =-60, CF =-5" + mtm);

    // No MCX position at all: the MTM figure is empty.
    con.exec("DELETE FROM NETPOS WHERE EXCHANGE = 'MCX'");
    // The NCDEX position with an MTM of 500 is still stored here, and it must not fill the figure.
    EXPECT_TRUE(message({"", "PRO6"}).endsWith(N + "Br.Vem. MTM= Lacs"));
}

TEST_P(MarketCloseTest, ImpossibleDateOrLotSizeZeroIsAnError)
{
    EXPECT_THROW(message({"31-02-2026", ""}), DbError);
    // The lot size is a divisor, so 0 must stop the whole message instead of dropping one line.
    con.exec("UPDATE NETPOS SET LOTSIZE = 0 WHERE CODE = 'PRO3' AND SYMBOL = 'SILVER'");
    EXPECT_THROW(message({"14-12-2026", ""}), DbError);
}
