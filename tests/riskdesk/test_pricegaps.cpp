#include "foundation/readhelpers.h"
#include "riskdesk/netposition.h"
#include "riskdesk/newclients.h"
#include "riskdesk/pricegaps.h"
#include "riskdesk/rollover.h"
#include "riskdesk/tradesums.h"
#include "tests/riskdesk/cyclefixture.h"

#include <QSettings>

// The steps that put the stored data in order before the positions are built:
// the expiry roll-over, new clients and their branches, and the prices of the
// working date.
class PriceGapTest : public CycleTest {
protected:
    // Clients D00 to D(n - 1): enough of them to cut into runs.
    void addClients(int n)
    {
        for (int i = 0; i < n; ++i)
            addClient(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')));
    }
};
INSTANTIATE_DB_TEST(PriceGapTest);

TEST_P(PriceGapTest, RollOverRenamesTradesContractsAndPrices)
{
    const QDate moved(2024, 2, 6);
    const QString newName = contract("FUTCOM", "GOLD", moved);
    for (bool copyCnew : {true, false}) {
        con.exec("DELETE FROM COTRNMAST");
        con.exec("DELETE FROM COCONTRACTS");
        con.exec("DELETE FROM CODAILYPRICE");
        addContract("MCX", "FUTCOM", "GOLD", feb(), 100, 10);
        addTrade({.qty = 100, .price = 60000, .multiplier = QVariant()});
        addPrice("MCX", contract("FUTCOM", "GOLD", feb()), feb(), 61000, day().addDays(-1));
        addPrice("MCX", contract("OPTFUT", "GOLD", feb()), feb(), 500, day(), 62000, "CE");
        addPrice("MCX", newName, moved, 61100); // imported for the new date

        RollOverExpiry(con, "05-02-2024", "06-02-2024", copyCnew);
        EXPECT_EQ(row("COTRNMAST", "1 = 1")["SECURITYNAME"].toString(), "FUTCOMGOLD06FEB2024");
        EXPECT_EQ(num(row("COTRNMAST", "1 = 1"), "MULTIPLIER"), 10); // the contract's, under its new name
        EXPECT_EQ(row("COCONTRACTS", "1 = 1")["CONTNAME"].toString(), "FUTCOMGOLD06FEB2024");
        EXPECT_EQ(count("COCONTRACTS", "EXPIRYDATE = ?", {moved}), 1);
        EXPECT_EQ(count("CODAILYPRICE", "EXPIRYDATE = ?", {feb()}), 0);
        EXPECT_EQ(count("CODAILYPRICE", "CONTNAME = 'OPTFUTGOLD06FEB2024' AND STRIKEPRICE = 62000"), 1);
        // "Copy CNEW" keeps what was stored for the new date; cleared, the
        // old expiry's prices take the place of the new one's.
        EXPECT_EQ(count("CODAILYPRICE", "CLOSPRICE = 61100"), copyCnew ? 1 : 0) << copyCnew;
        EXPECT_EQ(count("CODAILYPRICE"), copyCnew ? 3 : 2) << copyCnew;
    }
}

// The dates stay set from one cycle to the next: once nothing of the old
// expiry is left to rename, the new expiry's prices of later imports and of
// the closing-rate form stay, and its positions keep their value.
TEST_P(PriceGapTest, RollOverKeepsTheNewExpirysPricesOnceNothingIsLeftToRename)
{
    const QDate moved(2024, 2, 6);
    const QString newName = contract("FUTCOM", "GOLD", moved);
    addClient("C1");
    addContract("MCX", "FUTCOM", "GOLD", feb(), 100, 10);
    addTrade({.qty = 100, .price = 600, .multiplier = 10});
    addPrice("MCX", contract("FUTCOM", "GOLD", feb()), feb(), 590, day().addDays(-1));
    RollOverExpiry(con, "05-02-2024", "06-02-2024", false);

    addPrice("MCX", newName, moved, 610); // the next cycle's import, or a keyed rate
    RollOverExpiry(con, "05-02-2024", "06-02-2024", false);
    EXPECT_EQ(count("CODAILYPRICE", "WDATE = ? AND CONTNAME = ? AND CLOSPRICE = 610", {day(), newName}), 1);
    EXPECT_EQ(count("CODAILYPRICE", "CONTNAME = ? AND CLOSPRICE = 590", {newName}), 1);
    EXPECT_TRUE(MissingPrices(con, day()).isEmpty());
    NetPositionOptions o;
    o.workDate = day();
    BuildNetPositions(con, o);
    // 100 units bought at 600, valued at 610 with multiplier 10.
    EXPECT_EQ(num(position("C1", "FUTCOM", "GOLD", moved), "MTM"), 10000);
}

TEST_P(PriceGapTest, RollOverIsAllOrNothing)
{
    addContract("MCX", "FUTCOM", "GOLD", feb(), 100, 10);
    addContract("MCX", "FUTCOM", "GOLD", feb(), 100, 20); // the master repeats the contract
    addTrade({.qty = 100, .price = 60000, .multiplier = QVariant()});
    addPrice("MCX", contract("FUTCOM", "GOLD", feb()), feb(), 61000);
    try {
        RollOverExpiry(con, "05-02-2024", "06-02-2024", false);
        FAIL() << "two master rows for one contract must stop the roll-over";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("FUTCOMGOLD06FEB2024")) << e.message().toStdString();
    }
    EXPECT_EQ(count("COTRNMAST", "EXPIRYDATE = ?", {feb()}), 1);
    EXPECT_EQ(count("COCONTRACTS", "EXPIRYDATE = ?", {feb()}), 2);
    EXPECT_EQ(count("CODAILYPRICE", "EXPIRYDATE = ?", {feb()}), 1);
    EXPECT_THROW(RollOverExpiry(con, "31-02-2024", "06-02-2024", false), DbError);
}

TEST_P(PriceGapTest, NewClientsGetTheirCodeAsName)
{
    addClient("C1");
    addTrade({.client = "C1", .qty = 1, .price = 1});
    addTrade({.client = "NEW1", .qty = 1, .price = 1});
    addTrade({.exchange = "NCDEX", .client = "NEW1", .qty = 1, .price = 1});
    addTrade({.client = "NEW2", .qty = 1, .price = 1, .tradeDate = day().addDays(-30)});
    addTrade({.client = QString(), .qty = 1, .price = 1});
    EXPECT_EQ(AddNewClients(con), 2);
    const QVariantMap added = row("PARTYMST", "PAR_CODE = 'NEW1'");
    EXPECT_EQ(added["PAR_NAME"].toString(), "NEW1");
    EXPECT_EQ(added["GROUPCODE"].toString(), "Sundry Debtors/Creditors");
    EXPECT_EQ(added["GROUPLEVEL1"].toString(), "Sundry Debtors/Creditors");
    EXPECT_TRUE(isNull(added, "STATUS"));
    EXPECT_EQ(count("PARTYMST"), 3);

    // A second desk finds nothing left to add.
    Con3 other;
    other.open(settings());
    EXPECT_EQ(AddNewClients(other), 0);
    EXPECT_EQ(count("PARTYMST"), 3);
}

// The back office is a connection of its own, named under [links] in the
// local settings; here an embedded database beside the desk's, whatever the
// desk's engine.
TEST_P(PriceGapTest, BranchCodesFromTheBackOffice)
{
    {
        Con3 bo;
        ConnectionSettings s;
        s.sqlitePath = tempPath("backoffice.db");
        bo.open(s);
        bo.exec("CREATE TABLE PARTYMST (PAR_CODE VARCHAR(10), BRANCHIND VARCHAR(20))");
        bo.exec("INSERT INTO PARTYMST VALUES ('C1', 'NORTH')");
        bo.exec("INSERT INTO PARTYMST VALUES ('C9', 'SOUTH')");
    }
    {
        QSettings ini(qEnvironmentVariable("KELVORA_SETTINGS"), QSettings::IniFormat);
        ini.setValue("links/BOFFICE/engine", "sqlite");
        ini.setValue("links/BOFFICE/file", tempPath("backoffice.db"));
        ini.setValue("links/EMPTY/engine", "sqlite");
    }
    addClient("C1");
    addClient("C2");
    con.exec("UPDATE PARTYMST SET BRANCHIND = 'OLD'");
    CopyBranchCodes(con, "boffice", "SYSADM");
    EXPECT_EQ(row("PARTYMST", "PAR_CODE = 'C1'")["BRANCHIND"].toString(), "NORTH");
    EXPECT_EQ(row("PARTYMST", "PAR_CODE = 'C2'")["BRANCHIND"].toString(), "OLD");
    EXPECT_EQ(count("PARTYMST"), 2);
    con.exec("UPDATE PARTYMST SET BRANCHIND = 'OLD'");
    for (const char* link : {"NOLINK", "EMPTY"})
        EXPECT_THROW(CopyBranchCodes(con, link, "SYSADM"), DbError) << link;
    EXPECT_EQ(count("PARTYMST", "BRANCHIND = 'OLD'"), 2);
    EXPECT_FALSE(con.inTransaction());
}

// Whole, and on helpers that each hold the sums of a run of clients.
TEST_P(PriceGapTest, GapsTakeTheLatestStoredPriceBeforeTheDay)
{
    addClient("C1");
    addClients(40);
    const QString gold = contract("FUTCOM", "GOLD", feb());
    const QString silver = contract("FUTCOM", "SILVER", feb());
    const QString option = contract("OPTFUT", "GOLD", feb());
    addTrade({.qty = 100, .price = 1});
    addTrade({.client = "D39", .symbol = "SILVER", .qty = 30, .price = 1});
    addTrade({.instrument = "OPTFUT", .qty = 100, .price = 1, .strike = 62000, .optionType = "CE"});
    addTrade({.client = "D00", .instrument = "OPTFUT", .qty = 100, .price = 1, .strike = 62000, .optionType = "CE"});
    addTrade({.symbol = "ZINC", .qty = 5, .price = 1, .tradeDate = day().addDays(-1)}); // not traded on the day
    addPrice("MCX", gold, feb(), 100, day().addDays(-3));
    addPrice("MCX", gold, feb(), 110, day().addDays(-1));
    addPrice("MCX", gold, feb(), 0, day().addDays(-1));
    addPrice("MCX", gold, feb(), 999, day().addDays(-1), 0, QVariant());  // empty option type: not 'FF'
    addPrice("MCX", gold, feb(), 500, day().addDays(1));                  // after the day
    addPrice("MCX", silver, feb(), 0, day().addDays(-2));                 // only a zero price
    addPrice("MCX", option, feb(), 40, day().addDays(-2), 62000, "CE");
    addPrice("MCX", option, feb(), 80, day().addDays(-1), 62000, "PE");

    ReadHelpers helpers(3);
    for (ReadHelpers* h : {static_cast<ReadHelpers*>(nullptr), &helpers}) {
        SCOPED_TRACE(h ? "on helpers" : "whole");
        con.exec("DELETE FROM CODAILYPRICE WHERE WDATE = ?", {day()});
        const TradeSums sums = TradeSums::Collect(con, day(), h, 1);
        EXPECT_EQ(sums.heldBy() != nullptr, h != nullptr);
        EXPECT_EQ(FillPriceGaps(con, sums), 2);
        const QVariantMap copied = row("CODAILYPRICE", "WDATE = ? AND CONTNAME = ?", {day(), gold});
        EXPECT_EQ(num(copied, "CLOSPRICE"), 110);
        EXPECT_EQ(copied["OPTIONTYPE"].toString(), "FF");
        EXPECT_EQ(num(copied, "STRIKEPRICE"), 0);
        EXPECT_EQ(Con3::toDate(copied["EXPIRYDATE"]), feb());
        EXPECT_EQ(num(row("CODAILYPRICE", "WDATE = ? AND CONTNAME = ?", {day(), option}), "CLOSPRICE"), 40);
        EXPECT_EQ(count("CODAILYPRICE", "WDATE = ? AND CONTNAME = ?", {day(), silver}), 0);

        EXPECT_EQ(MissingPrices(con, sums), (QList<MissingPrice>{{"MCX", silver, 0, "FF"}}));
        EXPECT_EQ(FillPriceGaps(con, sums), 0); // nothing left that can be copied
    }
}

// The check compares as the valuation does: an empty strike is 0 and an
// empty option type 'FF' on both sides; a zero price is no price. Whole, and
// on helpers that each hold the sums of a run of clients.
TEST_P(PriceGapTest, CheckComparesEmptyStrikeAsZero)
{
    addClients(40);
    const QString wheat = contract("FUTCOM", "WHEAT", feb());
    const QString barley = contract("FUTCOM", "BARLEY", feb());
    const QString zinc = contract("FUTCOM", "ZINC", feb());
    addTrade({.exchange = "NCDEX", .symbol = "WHEAT", .qty = 10, .price = 1, .status = "13", .strike = QVariant(),
              .optionType = QVariant()});
    addPrice("NCDEX", wheat, feb(), 2500, day(), 0, "FF");
    addTrade({.exchange = "NCDEX", .client = "D20", .symbol = "BARLEY", .qty = 10, .price = 1});
    addPrice("NCDEX", barley, feb(), 1800, day(), QVariant(), QVariant());
    addTrade({.symbol = "ZINC", .qty = 10, .price = 1});
    addTrade({.client = "D39", .symbol = "ZINC", .qty = 10, .price = 1});
    addPrice("MCX", zinc, feb(), 0);
    ReadHelpers helpers(3);
    for (ReadHelpers* h : {static_cast<ReadHelpers*>(nullptr), &helpers}) {
        SCOPED_TRACE(h ? "on helpers" : "whole");
        const TradeSums sums = TradeSums::Collect(con, day(), h, 1);
        EXPECT_EQ(sums.heldBy() != nullptr, h != nullptr);
        EXPECT_EQ(FillPriceGaps(con, sums), 0); // a zero price of the day is a row: no copy
        EXPECT_EQ(MissingPrices(con, sums), (QList<MissingPrice>{{"MCX", zinc, 0, "FF"}}));
    }
}

TEST(MissingPricesText, ListsAtMostTheGivenNumber)
{
    const QList<MissingPrice> missing{{"MCX", "FUTCOMGOLD05FEB2024", 0, "FF"},
                                      {"MCX", "OPTFUTGOLD05FEB2024", 62000, "CE"},
                                      {"NCDEX", "FUTCOMWHEAT20FEB2024", 0, "FF"}};
    const QString text = MissingPricesText(QDate(2024, 1, 5), missing, 2);
    EXPECT_EQ(text, "No closing price of 05-01-2024 for these contracts:\n"
                    "MCX FUTCOMGOLD05FEB2024\n"
                    "MCX OPTFUTGOLD05FEB2024 CE 62000.00\n"
                    "... and 1 more\n"
                    "Their positions are valued at 0 until a price is stored.");
}
