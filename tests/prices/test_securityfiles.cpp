/*
 * Writes small exchange files, loads them through three importers and reads the tables back. The
 * row builders fill just the columns that matter, by index, and rows() gives each record as one
 * text with '-' for NULL, so a single comparison covers content, order and the absence of extra
 * rows. Three of the tests load good rows first and broken files afterwards, so their last counts
 * show that a failed import leaves the earlier data in place.
 */
#include "foundation/con3.h"
#include "prices/securityfiles.h"
#include "tests/prices/pricesfixture.h"

using namespace prices;

namespace {

// Column 69 is filled, so a row needs all 70 columns. Columns 1, 32 and 69 come back as ASSTOKEN
// 12, TICKSIZE 5 and LOT 10.
QString ncdexSecurity(const QString& token, const QString& instrument, const QString& symbol, const QString& seconds)
{
    return line(70, {{0, token}, {1, "12"}, {2, instrument}, {3, symbol}, {6, seconds}, {32, "5"}, {69, "10"}}, '|');
}

// The defaults leave call/put and strike empty, as for a future. Columns 3, 12, 18 and 19 come
// back as ASSTOKEN 7, UNIT 1, LOT 100 and TICK 1.5.
QString mcxSecurity(const QString& instrument, const QString& token, const QString& symbol, const QString& callPut = {},
                    const QString& strike = {})
{
    return line(50, {{0, instrument}, {2, token}, {3, "7"}, {4, symbol}, {5, symbol}, {7, callPut}, {8, strike},
                     {9, "05-FEB-2024"}, {12, "1"}, {18, "100"}, {19, "1.5"}});
}

// The instrument and the seconds are the last two of 55 columns, so a row of 54 has an instrument
// but no date.
QString scrip(const QString& code, const QString& symbol, const QString& instrument, const QString& seconds)
{
    return line(55, {{5, code}, {6, symbol}, {53, instrument}, {54, seconds}});
}

const QString kBroadcastRows = "SELECT INSTRUMENT, TOKEN, ASSTOKEN, SYMBM, ASSSYMBMM, EXPDATE, UNIT, LOT, TICK, CALLPUT, "
                               "STRIKE, RATE FROM SECUMCX ORDER BY TOKEN";

} // namespace

class SecurityFilesTest : public PricesTest {};
INSTANTIATE_DB_TEST(SecurityFilesTest);

TEST_P(SecurityFilesTest, NcdexSecuritiesReplaceTheTokenRowsWithTheirEpochDates)
{
    // A database that never had the broadcast tables gets them.
    EXPECT_FALSE(con.tableExists("SECUNCDX"));
    // The seconds count from 1 January 1980: 915235200 is 10593 whole days, which gives
    // 2009-01-01, and 915296400.4 is 17 hours later on the same day. Row 103 and the FUTIDX row
    // are skipped by their instrument, so the latter's missing columns are no error.
    const QString path = writeFile("sec.txt", {ncdexSecurity(" 101 ", "FUTCOM", "GUAR", "915235200"),
                                               ncdexSecurity("102", "FUTCOM", "JEERA", "915296400.4"),
                                               ncdexSecurity("103", "OPTFUT", "GUAR", "0"), "1|2|FUTIDX"});
    EXPECT_EQ(importNcdexSecurities(con, path, {}).count, 2);
    const QStringList loaded = rows("SELECT TOKEN, ASSTOKEN, INSTRUMENT, SYMBL, EXPDATE, TICKSIZE, LOT, RATE, CALLPUT, "
                                    "STRIKE FROM SECUNCDX ORDER BY TOKEN");
    EXPECT_EQ(loaded, QStringList({"101|12|FUTCOM|GUAR|2009-01-01|5|10|-|-|-", "102|12|FUTCOM|JEERA|2009-01-01|5|10|-|-|-"}));
    // The feeder's rates are gone after the next load of the same file.
    con.exec("UPDATE SECUNCDX SET RATE = 99");
    // The rows are replaced, not added to: the count stays 2 and RATE is NULL again.
    EXPECT_EQ(importNcdexSecurities(con, path, {}).count, 2);
    EXPECT_EQ(rows("SELECT TOKEN, ASSTOKEN, INSTRUMENT, SYMBL, EXPDATE, TICKSIZE, LOT, RATE, CALLPUT, STRIKE "
                   "FROM SECUNCDX ORDER BY TOKEN"),
              loaded);
    // Two columns hold no instrument to skip the row by; the next file has a FUTCOM row that ends
    // before its date.
    EXPECT_THROW(importNcdexSecurities(con, writeFile("bad.txt", {"1|2"}), {}), DbError);
    EXPECT_THROW(importNcdexSecurities(con, writeFile("bad.txt", {"1|2|FUTCOM|GUAR"}), {}), DbError);
    EXPECT_EQ(count("SECUNCDX"), 2);
    EXPECT_TRUE(importNcdexSecurities(con, "", {}).noFileName);
}

TEST_P(SecurityFilesTest, McxSecuritiesTakeFuturesAndOptionsWithCallPutAndStrike)
{
    // Token 2 carries a strike of 5, yet a future is stored with FF and 0; the option keeps its CE
    // and 62000.
    const QString path = writeFile("mcx.csv", {mcxSecurity(" FUTCOM", "1", "GOLD"), mcxSecurity("FUTCOM", "2", "GOLD", "", "5"),
                                               mcxSecurity("OPTFUT", "3", "GOLD", "CE", "62000"),
                                               mcxSecurity("FUTIDX", "4", "METAL"), "OTHER"});
    EXPECT_EQ(importMcxSecurities(con, path, {}).count, 2); // " FUTCOM" is no exact match
    EXPECT_EQ(rows(kBroadcastRows), QStringList({"FUTCOM|2|7|GOLD|GOLD|2024-02-05|1|100|1.5|FF|0|-",
                                                 "OPTFUT|3|7|GOLD|GOLD|2024-02-05|1|100|1.5|CE|62000|-"}));
    // Nineteen columns end at index 18, one short of the tick in column 19. For a wanted
    // instrument that is an error, while the short OTHER row above was skipped.
    EXPECT_THROW(importMcxSecurities(con, writeFile("bad.csv", {line(19, {{0, "FUTCOM"}})}), {}), DbError);
    EXPECT_EQ(count("SECUMCX"), 2);
}

TEST_P(SecurityFilesTest, ScripCodesAndTheMcxPricesRebuiltFromThem)
{
    const QDate workDate(2024, 1, 5);
    // GOLD and SILVER can get a code from the file, ZINC has one already and LEAD finds no exact
    // match. The NCDEX contract shares GOLD's name to show that the update keeps to MCX.
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, CODE) VALUES "
             "('FUTCOMGOLD01JAN2009', 'MCX', NULL), ('FUTCOMSILVER01JAN2009', 'MCX', NULL), "
             "('FUTCOMZINC01JAN2009', 'MCX', 77), ('FUTCOMLEAD01JAN2009', 'MCX', NULL), "
             "('FUTCOMGOLD01JAN2009', 'NCDEX', NULL)");
    // The old MCX price has to go although it is of another day; the NCDEX price has to stay.
    addPrice(workDate.addDays(-3), "MCX", "FUTCOMOLD01JAN2009", 0, "FF", 5);
    addPrice(workDate, "NCDEX", "FUTCOMGUAR01JAN2009", 0, "FF", 5);
    QStringList lines;
    for (int i = 0; i < 7; ++i)
        lines << line(54, {{5, "9"}, {53, "OPTFUT"}});
    // These seconds count from 1970: 1230768000 is 2009-01-01 and 1230800000 is almost nine hours
    // later, so both lead to a name ending in 01JAN2009.
    lines << scrip("11", " GOLD ", "FUTCOM", "1230768000") << scrip("12", "SILVER", "FUTCOM", "1230800000")
          << scrip("13", "lead", "FUTCOM", "1230768000");
    // Lower-case futcom is not a wanted instrument, so the missing date column is no error.
    lines << line(54, {{5, "14"}, {6, "LEAD"}, {53, "futcom"}});
    const ImportResult r = importMcxScrips(con, writeFile("scrip.csv", lines), workDate, {});
    // Rows that change nothing count too: 7 + 3 + 1.
    EXPECT_EQ(r.count, 11);
    EXPECT_EQ(rows("SELECT CONTNAME, EXCHANGE, CODE FROM COCONTRACTS ORDER BY EXCHANGE, CONTNAME"),
              QStringList({"FUTCOMGOLD01JAN2009|MCX|11", "FUTCOMLEAD01JAN2009|MCX|-", "FUTCOMSILVER01JAN2009|MCX|12",
                           "FUTCOMZINC01JAN2009|MCX|77", "FUTCOMGOLD01JAN2009|NCDEX|-"}));
    // An MCX contract with a code gets one zero price for the work date, ZINC with its older code
    // included; LEAD has no code and gets none.
    EXPECT_EQ(rows("SELECT WDATE, CONTNAME, CLOSPRICE, OPTIONTYPE, STRIKEPRICE, CODE FROM CODAILYPRICE "
                   "WHERE EXCHANGE = 'MCX' ORDER BY CONTNAME"),
              QStringList({"2024-01-05|FUTCOMGOLD01JAN2009|0|FF|0|11", "2024-01-05|FUTCOMSILVER01JAN2009|0|FF|0|12",
                           "2024-01-05|FUTCOMZINC01JAN2009|0|FF|0|77"}));
    EXPECT_EQ(count("CODAILYPRICE", "EXCHANGE = 'NCDEX'"), 1);

    EXPECT_THROW(importMcxScrips(con, writeFile("bad.csv", {scrip("x", "GOLD", "FUTCOM", "1")}), workDate, {}), DbError);
    // With 53 columns even the instrument at index 53 is missing.
    EXPECT_THROW(importMcxScrips(con, writeFile("bad.csv", {line(53, {})}), workDate, {}), DbError);
    EXPECT_EQ(count("CODAILYPRICE", "EXCHANGE = 'MCX'"), 3);
}

TEST_P(SecurityFilesTest, TheCleanUpRunsBeforeEveryImportOfTheScreen)
{
    // A expires on the very date passed to the import and is deleted; B expires a month later and
    // stays.
    con.exec("INSERT INTO COCONTRACTS (CONTNAME, EXCHANGE, EXPIRYDATE) VALUES ('A', 'MCX', ?), ('B', 'MCX', ?)",
             {QDate(2024, 2, 5), QDate(2024, 3, 5)});
    importMcxSecurities(con, writeFile("mcx.csv", {mcxSecurity("FUTCOM", "1", "GOLD")}), {"MCX", QDate(2024, 2, 5)});
    EXPECT_EQ(rows("SELECT CONTNAME FROM COCONTRACTS"), QStringList{"B"});
}
