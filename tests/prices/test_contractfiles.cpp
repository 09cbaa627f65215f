/*
 * Imports contract files of three layouts through importContracts and checks what reaches
 * COCONTRACTS and, when seeding is on, CODAILYPRICE. Builders make one line of a layout with
 * usable defaults, and the fixture's import() writes the lines to a file and runs it for a fixed
 * business date. New contracts are added if they expire after that date, while held MCX and TAVRO
 * contracts get the lot and multiplier of the file. The optional clean-up and seeding delete rows
 * as part of the same run, so an error has to bring those rows back as well.
 */
#include "foundation/con3.h"
#include "prices/contractfiles.h"
#include "tests/prices/pricesfixture.h"

using namespace prices;

namespace {

// A contract that expires on this day is already too old to be added; 6 January is the first
// expiry that counts.
const QString kBusinessDate = "05-01-2024";

QString mcx(const QString& instrument, const QString& symbol, const QString& expiry, const QString& lot = "100",
            const QString& numerator = "1", const QString& denominator = "1", const QString& callPut = {},
            const QString& strike = {}, const QString& token = "4711")
{
    // Keys are field indexes from 0. The multiplier is field 48 divided by field 49, the last of
    // the 50 fields, so 10 and 4 give 2.5. The units carry blanks to show that they are trimmed.
    return line(50, {{0, instrument}, {2, token}, {3, "11"}, {4, symbol}, {5, symbol}, {7, callPut}, {8, strike},
                     {9, expiry}, {12, " RS "}, {13, " KGS "}, {18, lot}, {19, "1"}, {48, numerator}, {49, denominator}});
}

QString ncdex(const QString& instrument, const QString& symbol, const QString& expiry, const QString& lot = "10",
              const QString& numerator = "1", const QString& denominator = "1")
{
    // Fields 7 and 8 are stored as they are and also divided for the multiplier: 10 and 4 give
    // 2.5. The expiry fills both the expiry and the maturity field.
    return line(29, {{1, instrument}, {2, symbol}, {3, expiry}, {5, "XX"}, {7, numerator}, {8, denominator},
                     {9, "QTL"}, {10, "QTL"}, {11, "10"}, {12, "MT"}, {13, lot}, {14, "01-DEC-2023"},
                     {15, expiry}, {18, "N"}, {19, "N"}, {20, "1.5"}, {21, "2.5"}, {22, "0.5"}, {23, "2"},
                     {24, "2.25"}, {25, "2.75"}, {27, "GUARSEED"}, {28, "S1"}});
}

QString tavro(const QString& kind, const QString& symbol, const QString& expiry, const QString& lot = "100",
              const QString& numerator = "200", const QString& id = "ab12")
{
    // There is no denominator here: the multiplier is field 51 divided by the lot, so the defaults
    // 200 and 100 give 2.
    return line(52, {{0, kind}, {2, id}, {4, symbol}, {6, expiry}, {10, lot}, {51, numerator}});
}

} // namespace

class ContractFilesTest : public PricesTest {
protected:
    // The file name is the same for every run, which is why the expected error texts can name
    // contracts.csv. The default cleanup is empty and removes nothing.
    ImportResult import(ContractFile file, const QStringList& lines, bool seed = false, ExpiryCleanup cleanup = {})
    {
        ContractImport run;
        run.file = file;
        run.path = writeFile("contracts.csv", lines);
        run.businessDate = kBusinessDate;
        run.seedMcxPrices = seed;
        run.cleanup = cleanup;
        return importContracts(con, run);
    }
    // Puts a held contract into the table. The instrument is cut from the first six letters of the
    // name, so the name has to start with one, as FUTCOM or OPTFUT do.
    void addContract(const QString& exchange, const QString& name, const QString& symbol, const QDate& expiry,
                     double lot = 1, double multiplier = 1)
    {
        con.exec("INSERT INTO COCONTRACTS (INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, EXCHANGE, MKTLOT, COMULTIPLIER) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {name.left(6), symbol, expiry, name, exchange, lot, multiplier});
    }
    QStringList contracts(const QString& exchange)
    {
        return rows("SELECT CONTNAME, MKTLOT, COMULTIPLIER FROM COCONTRACTS WHERE EXCHANGE = ? ORDER BY CONTNAME",
                    {exchange});
    }
};
INSTANTIATE_DB_TEST(ContractFilesTest);

TEST_P(ContractFilesTest, EachLayoutFillsItsColumns)
{
    struct Case {
        ContractFile file;
        QStringList lines;
        QString row;
    };
    // The NCDEX symbol keeps its blanks in SYMBOL but not in CONTNAME, whereas the other two are
    // trimmed in both. For MCX the lot fills DELVLOT and MKTLOT and the second unit fills QTY and
    // DELVUNIT. The TAVRO id "ab12 " is stored trimmed and in upper case.
    const Case cases[] = {
        {ContractFile::Ncdex, {ncdex("FUTCOM", " GUAR ", "20-FEB-2024", "10", "10", "4")},
         "FUTCOM|2024-02-20| GUAR |FUTCOMGUAR20FEB2024|XX|10|4|QTL|QTL|10|MT|10|2023-12-01|2024-02-20|N|N|1.5|2.5|0.5|2|"
         "GUARSEED|S1|NCDEX|2.5|2023-12-01|2.25|2.75|-"},
        {ContractFile::Mcx, {mcx("FUTCOM", " GOLD ", "05-FEB-2024", "100", "10", "4")},
         "FUTCOM|2024-02-05|GOLD|FUTCOMGOLD05FEB2024|FF|1|1|RS|KGS|100|KGS|100|-|-|-|F|-|-|-|-|-|-|MCX|2.5|-|-|-|-"},
        {ContractFile::Tavro, {"heading", tavro("1", " CRUDE ", "20/02/2024", "100", "200", "ab12 ")},
         "FUTCOM|2024-02-20|CRUDE|FUTCOMCRUDE20FEB2024|FF|1|1|-|-|-|-|100|-|-|-|F|-|-|-|-|-|-|TAVRO|2|-|-|-|AB12"},
    };
    for (const Case& c : cases) {
        const ImportResult r = import(c.file, c.lines);
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(rows("SELECT INSTRUMENT_TYPE, EXPIRYDATE, SYMBOL, CONTNAME, OPTIONTYPE, MULTINUM, MULTIDENO, "
                       "PRICEUNIT, QTY, DELVLOT, DELVUNIT, MKTLOT, CONTINTRODATE, CONTMATDATE, CONTEXPFLAG, MKTTYPE, "
                       "CONTOPENPRICE, CONTHIGHPRICE, CONTLOWPRICE, CONTCLOSPRICE, CONTUNDERCOMMODITY, CONTUNDERSERIES, "
                       "EXCHANGE, COMULTIPLIER, STARTDATE, CONTSETTLEPRICE, CONTUNDERPRICE, UNIQUEID "
                       "FROM COCONTRACTS ORDER BY CONTNAME"),
                  QStringList{c.row});
        // The query above has no exchange filter, so the row of this case would show up in the
        // next.
        con.exec("DELETE FROM COCONTRACTS");
    }
}

TEST_P(ContractFilesTest, NewContractsAfterTheBusinessDateOnlyAndRefreshOfHeldOnes)
{
    // Expired before the business date: the import would not add these contracts, so a change in
    // them can come from a refresh alone.
    const QDate expired(2023, 12, 20);
    addContract("MCX", "FUTCOMGOLD20DEC2023", "GOLD", expired);
    addContract("NCDEX", "FUTCOMGUAR20DEC2023", "GUAR", expired, 5, 5);
    addContract("TAVRO", "FUTCOMCRUDE20DEC2023", "CRUDE", expired);

    // Of five lines two are added, both expiring on 6 January. The line of 5 January is too old,
    // the one of 20 December refreshes the held contract to lot 7 and multiplier 3 / 2 = 1.5
    // without being counted, and OTHER is skipped.
    EXPECT_EQ(import(ContractFile::Mcx, {mcx("FUTCOM", "GOLD", "05-JAN-2024"), mcx("FUTCOM", "GOLD", "06-JAN-2024"),
                                         mcx("FUTCOM", "GOLD", "20-DEC-2023", "7", "3", "2"),
                                         mcx("FUTIDX", "METAL", "06-JAN-2024"), line(10, {{0, "OTHER"}})})
                  .count,
              2);
    EXPECT_EQ(contracts("MCX"),
              QStringList({"FUTCOMGOLD06JAN2024|100|1", "FUTCOMGOLD20DEC2023|7|1.5", "FUTIDXMETAL06JAN2024|100|1"}));

    EXPECT_EQ(import(ContractFile::Ncdex, {ncdex("FUTCOM", "GUAR", "20-DEC-2023", "9", "9"),
                                           ncdex("FUTCOM", "GUAR", "05-JAN-2024"), ncdex("FUTCOM", "GUAR", "06-JAN-2024")})
                  .count,
              1);
    // NCDEX does not refresh: the file brings lot 9 and multiplier 9, but the held contract stays
    // at 5 and 5.
    EXPECT_EQ(contracts("NCDEX"), QStringList({"FUTCOMGUAR06JAN2024|10|1", "FUTCOMGUAR20DEC2023|5|5"}));

    // " 1" is a future for the refresh of a held contract but is never added.
    EXPECT_EQ(import(ContractFile::Tavro, {"heading", tavro(" 1", "CRUDE", "20/12/2023", "50", "100"),
                                           tavro(" 1", "CRUDE", "06/01/2024"), tavro("2", "CRUDE", "07/01/2024"),
                                           tavro("1", "CRUDE", "05/01/2024"), tavro("1", "CRUDE", "08/01/2024")})
                  .count,
              1);
    // The held contract takes lot 50 and 100 / 50 = 2. Of the rest just the line of 8 January is
    // added: kind "2" is no future, and 5 January is the business date itself.
    EXPECT_EQ(contracts("TAVRO"), QStringList({"FUTCOMCRUDE08JAN2024|100|2", "FUTCOMCRUDE20DEC2023|50|2"}));
}

TEST_P(ContractFilesTest, McxOptionsOfOneSymbolAndExpiryShareOneRow)
{
    // The contract name holds neither strike nor option type, so all three lines mean the same
    // row. It is added once, with FF as its option type, and ends with the values of the last
    // line: lot 10 and 10 / 4 = 2.5.
    const ImportResult r = import(ContractFile::Mcx, {mcx("OPTFUT", "GOLD", "05-FEB-2024", "100", "1", "1", "CE", "62000"),
                                                      mcx("OPTFUT", "GOLD", "05-FEB-2024", "100", "1", "1", "PE", "62000"),
                                                      mcx("OPTFUT", "GOLD", "05-FEB-2024", "10", "10", "4", "CE", "63000")});
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(rows("SELECT CONTNAME, OPTIONTYPE, MKTLOT, COMULTIPLIER FROM COCONTRACTS"),
              QStringList{"OPTFUTGOLD05FEB2024|FF|10|2.5"});
    // A second run adds nothing and refreshes the same values.
    EXPECT_EQ(import(ContractFile::Mcx, {mcx("OPTFUT", "GOLD", "05-FEB-2024", "20", "3", "1", "CE", "62000")}).count, 0);
    // The held row now has the lot 20 and the multiplier 3 / 1 = 3 of the second file.
    EXPECT_EQ(rows("SELECT CONTNAME, MKTLOT, COMULTIPLIER FROM COCONTRACTS"), QStringList{"OPTFUTGOLD05FEB2024|20|3"});
}

TEST_P(ContractFilesTest, ABadLineWritesNothingAndIsNamed)
{
    // Both contracts expire on the day the clean-up removes, and the ZINC price is one that
    // seeding deletes. They make visible whether a failed run is undone in full.
    addContract("MCX", "FUTCOMSILVER05FEB2024", "SILVER", QDate(2024, 2, 5));
    addContract("MCX", "FUTCOMZINC05FEB2024", "ZINC", QDate(2024, 2, 5));
    addPrice(QDate(2024, 1, 2), "MCX", "FUTCOMZINC05FEB2024", 0, "FF", 250);
    const QString good = mcx("FUTCOM", "GOLD", "05-FEB-2024");
    struct Case {
        QStringList lines;
        QString error;
    };
    // An empty denominator is treated as 0 and refused before the division. Ten fields are needed
    // even on a line of an instrument that is not imported, and fifty once it is one that is. The
    // field number in the last message counts from 0, like the keys of the builders.
    const Case cases[] = {
        {{good, mcx("FUTCOM", "GOLD", "06-FEB-2024", "1", "1", "0")}, "Line 2 of %1: the multiplier's denominator \"0\" is 0"},
        {{good, mcx("FUTCOM", "SILVER", "05-FEB-2024", "1", "1", "")}, "Line 2 of %1: the multiplier's denominator \"\" is 0"},
        {{good, line(9, {{0, "OTHER"}})}, "Line 2 of %1: 9 fields, at least 10 needed"},
        {{good, line(49, {{0, "FUTCOM"}, {4, "LEAD"}, {9, "05-FEB-2024"}})}, "Line 2 of %1: 49 fields, at least 50 needed"},
        {{good, mcx("FUTCOM", "LEAD", "05-XXX-2024")}, "Line 2 of %1: the expiry date \"05-XXX-2024\" is not a date"},
        {{good, mcx("FUTCOM", "LEAD", "05-FEB-2024", "many")}, "Line 2 of %1: DELVLOT (field 18) \"many\" is not a number"},
    };
    const QStringList before = contracts("MCX");
    for (const Case& c : cases) {
        try {
            import(ContractFile::Mcx, c.lines, true, {"MCX", QDate(2024, 2, 5)});
            ADD_FAILURE() << "imported: " << c.error.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), c.error.arg(tempPath("contracts.csv")));
        }
        // Neither the clean-up nor the seeding's deletion stays.
        EXPECT_EQ(contracts("MCX"), before);
        EXPECT_EQ(count("CODAILYPRICE"), 1);
    }
    EXPECT_THROW(importContracts(con, {ContractFile::Mcx, writeFile("c.csv", {good}), "32-01-2024", false, {}, false, {}}), DbError);
    // The empty path is noticed first: the run returns noFileName and never complains about the
    // date, which is no date either.
    EXPECT_TRUE(importContracts(con, {ContractFile::Mcx, "", "bad date", false, {}, false, {}}).noFileName);
    EXPECT_THROW(importContracts(con, {ContractFile::Mcx, tempPath("missing.csv"), kBusinessDate, false, {}, false, {}}), DbError);
}

TEST_P(ContractFilesTest, TheExpiryCleanUpRemovesTheNewExpiryOfTheExchange)
{
    const QDate newExpiry(2024, 2, 5);
    // Multiplier 9 would tell if the old row survived; the file brings 2.
    addContract("MCX", "FUTCOMGOLD05FEB2024", "GOLD", newExpiry, 1, 9);
    addContract("MCX", "FUTCOMGOLD05MAR2024", "GOLD", newExpiry.addMonths(1));
    addContract("NCDEX", "FUTCOMGUAR05FEB2024", "GUAR", newExpiry);
    const ImportResult r = import(ContractFile::Mcx, {mcx("FUTCOM", "GOLD", "05-FEB-2024", "100", "2")}, false,
                                  {"MCX", newExpiry});
    EXPECT_EQ(r.count, 1); // added afresh after the clean-up
    // The contract of March has another expiry and stays, as does the NCDEX contract of the same
    // expiry below.
    EXPECT_EQ(contracts("MCX"), QStringList({"FUTCOMGOLD05FEB2024|100|2", "FUTCOMGOLD05MAR2024|1|1"}));
    EXPECT_EQ(contracts("NCDEX"), QStringList{"FUTCOMGUAR05FEB2024|1|1"});
}

TEST_P(ContractFilesTest, SeedingReplacesTheMcxPricesByOneEmptyRowPerLine)
{
    // An MCX price of another day and of a contract the file does not list: seeding deletes by
    // exchange, so it goes too. The NCDEX price stays.
    addPrice(QDate(2024, 1, 2), "MCX", "FUTCOMZINC05FEB2024", 0, "FF", 250);
    addPrice(QDate(2024, 1, 2), "NCDEX", "FUTCOMGUAR05FEB2024", 0, "FF", 50);
    const ImportResult r =
        import(ContractFile::Mcx, {mcx("FUTCOM", "GOLD", "20-DEC-2023", "1", "1", "1", "", "", "101"),
                                   mcx("OPTFUT", "GOLD", "05-FEB-2024", "1", "1", "1", "CE", "62000", "102"),
                                   mcx("OPTFUT", "GOLD", "05-FEB-2024", "1", "1", "1", "CE", "62000", "103"),
                                   mcx("FUTIDX", "METAL", "05-FEB-2024", "1", "1", "1", "", "", "104")},
               true);
    EXPECT_EQ(r.count, 2); // the expired future is seeded, never added
    // Two lines have the same option, strike and type. The later one, with code 103, replaces the
    // one with 102, so four lines leave three price rows.
    EXPECT_EQ(r.replaced, 1);
    // Seeded rows carry the current date and not the business date of the run.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Unlike the contract row, the price row keeps the option's own strike and type, and CODE
    // takes the token of the line. The closing price is left empty.
    EXPECT_EQ(rows("SELECT WDATE, CONTNAME, STRIKEPRICE, EXPIRYDATE, OPTIONTYPE, CLOSPRICE, CODE FROM CODAILYPRICE "
                   "WHERE EXCHANGE = 'MCX' ORDER BY CONTNAME"),
              QStringList({today + "|FUTCOMGOLD20DEC2023|0|2023-12-20|FF|-|101",
                           today + "|FUTIDXMETAL05FEB2024|0|2024-02-05|FF|-|104",
                           today + "|OPTFUTGOLD05FEB2024|62000|2024-02-05|CE|-|103"}));
    EXPECT_EQ(count("CODAILYPRICE", "EXCHANGE = 'NCDEX'"), 1);
    // Without the option the prices are left alone.
    import(ContractFile::Mcx, {mcx("FUTCOM", "LEAD", "05-FEB-2024")});
    // The three seeded MCX rows and the NCDEX row; LEAD got a contract but no price.
    EXPECT_EQ(count("CODAILYPRICE"), 4);
}

TEST_P(ContractFilesTest, PlatformFilesHeadingLinesAndTheIdColumn)
{
    // Rebuilds the table without UNIQUEID, to show that a TAVRO import adds the column itself.
    con.exec("DROP TABLE COCONTRACTS");
    con.exec("CREATE TABLE COCONTRACTS (INSTRUMENT_TYPE VARCHAR(6), SYMBOL VARCHAR(15), EXPIRYDATE DATE, "
             "CONTNAME VARCHAR(30), OPTIONTYPE VARCHAR(2), MULTINUM NUMERIC(15,6), MULTIDENO NUMERIC(15,6), "
             "MKTLOT NUMERIC(14,4), MKTTYPE VARCHAR(5), EXCHANGE VARCHAR(10), COMULTIPLIER NUMERIC(14,9))");
    // A heading line alone holds no contract: refused, the id column made all the same.
    EXPECT_THROW(import(ContractFile::Tavro, {"heading"}), DbError);
    // The column outlives the refused import, so it is not undone together with the contracts.
    EXPECT_TRUE(con.columnExists("COCONTRACTS", "UNIQUEID"));
    EXPECT_THROW(import(ContractFile::Tavro, {}), DbError);
    // The last line counts like any other; the heading never does.
    EXPECT_EQ(import(ContractFile::Tavro, {tavro("1", "CRUDE", "20/02/2024"), tavro("1", "GOLD", "20/02/2024")}).count, 1);
    // The first line is taken as the heading whatever it holds, so the CRUDE contract on it is
    // lost and GOLD alone is stored.
    EXPECT_EQ(rows("SELECT CONTNAME, UNIQUEID FROM COCONTRACTS"), QStringList{"FUTCOMGOLD20FEB2024|AB12"});
}

TEST_P(ContractFilesTest, TwoDesksImportingOneContractFileAtOnceAddEachContractOnce)
{
    // Symbols S0 to S499 give 500 different names, so a contract added by both desks would raise
    // the count above 500.
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines << mcx("FUTCOM", QStringLiteral("S%1").arg(i), "05-FEB-2024");
    ContractImport run;
    run.file = ContractFile::Mcx;
    run.path = writeFile("contracts.csv", lines);
    run.businessDate = kBusinessDate;
    // With seeding on, the desks also compete in deleting and writing the same 500 price rows.
    run.seedMcxPrices = true;
    // In the first round the contracts are new; in the second they are all held, so the desks
    // refresh the same rows.
    for (int round = 0; round < 2; ++round) {
        // Two empty texts mean that neither desk failed.
        EXPECT_EQ(onTwoDesks([&run](Con3& own) { importContracts(own, run); }), std::vector<std::string>(2));
        EXPECT_EQ(count("COCONTRACTS"), 500);
        EXPECT_EQ(count("CODAILYPRICE"), 500);
    }
}
