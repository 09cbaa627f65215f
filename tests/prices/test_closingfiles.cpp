/*
 * Imports closing price files of four layouts through importClosingPrices and compares the two
 * tables it fills, CODAILYPRICE for the contracts and COSYMBOLCLOSPRICE for the symbols whose
 * contracts expire on the trade date. Small builders place the needed fields of a line by index,
 * and the fixture's import() runs one file and counts the questions asked. The order under test is
 * to check the file first, then ask if the day already has prices, then replace them. A run that
 * is declined or fails has to leave the prices as they were.
 */
#include "foundation/con3.h"
#include "prices/closingfiles.h"
#include "tests/prices/pricesfixture.h"


using namespace prices;

namespace {

// The same day twice: as a date for the table rows and as the day-month-year text the import is
// given.
const QDate kTradeDate(2024, 1, 5);
const QString kTradeText = "05-01-2024";

// Lines of each layout with the fields the importers read.
QString mcxNew(const QString& instrument, const QString& symbol, const QString& expiry, const QString& price,
               const QString& strike = {}, const QString& option = {})
{
    // The number is the count of fields and the keys are indexes from 0. The date in field 0 is
    // the day before the trade date, yet the stored rows carry the trade date, which shows that
    // WDATE comes from the caller and not from the line.
    return line(16, {{0, "04JAN2024"}, {4, instrument}, {5, symbol}, {6, expiry}, {8, strike}, {9, option}, {14, price}});
}

QString mcxOld(const QString& strike, const QString& instrument, const QString& symbol, const QString& expiry,
               const QString& price)
{
    // The strike sits in field 1 here and the price in the last field, 13, so the price index of
    // the new layout does not fit.
    return line(14, {{0, "04JAN2024"}, {1, strike}, {4, instrument}, {5, symbol}, {6, expiry}, {13, price}});
}

QString ncdex(const QString& instrument, const QString& symbol, const QString& expiry, const QString& price,
              const QString& dayPrice = {}, const QString& strike = {}, const QString& option = {})
{
    // Two prices: field 24 goes to the contract's row in CODAILYPRICE, field 25 to the symbol's
    // row in COSYMBOLCLOSPRICE.
    return line(26, {{1, instrument}, {2, symbol}, {3, expiry}, {4, strike}, {5, option}, {24, price}, {25, dayPrice}});
}

QString tavro(const QString& kind, const QString& symbol, const QString& expiry, const QString& price)
{
    // The kind is a word, "Future" or "Option", and the expiry has digits only, such as 05012024
    // for 5 January 2024.
    return line(20, {{3, kind}, {6, symbol}, {7, expiry}, {19, price}});
}

// The sort order makes the row lists comparable whatever order the import wrote them in. UM and
// CODE are read to show that an imported price leaves both empty.
const char* kPriceRows = "SELECT WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE, EXPIRYDATE, UM, CODE "
                         "FROM CODAILYPRICE ORDER BY EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE";
const char* kSymbolRows = "SELECT WDATE, SYMBOL, CLOSPRICE, EXCHANGE FROM COSYMBOLCLOSPRICE ORDER BY EXCHANGE, SYMBOL, CLOSPRICE";

} // namespace

class ClosingFilesTest : public PricesTest {
protected:
    // Runs one import for kTradeText. Without a confirm of its own a test gets one that says yes
    // and counts in questions, so a test can also prove that nothing was asked; a confirm passed
    // in is not counted.
    ClosingResult import(ClosingLayout layout, const QString& path, bool deleteOnly = false,
                         std::function<bool()> confirm = {})
    {
        ImportHooks hooks;
        hooks.confirmReimport = confirm ? confirm : [this] {
            ++questions;
            return true;
        };
        return importClosingPrices(con, {layout, kTradeText, path, deleteOnly}, hooks);
    }

    int questions = 0;
};
INSTANTIATE_DB_TEST(ClosingFilesTest);

TEST_P(ClosingFilesTest, EachLayoutStoresItsFieldsAndTheDaysExpiringContracts)
{
    // The TAVRO layout needs its contract to be held already; the other layouts in this test run
    // without one.
    con.exec("INSERT INTO COCONTRACTS (INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, EXCHANGE) "
             "VALUES ('FUTCOM', 'CRUDE', ?, 'FUTCOMCRUDE05JAN2024', 'TAVRO')",
             {kTradeDate});
    struct Case {
        ClosingLayout layout;
        QStringList lines;
        // The lines taken, not the lines in the file: the first case has five lines, but the
        // heading and the FUTIDX line drop out, which leaves 3.
        qint64 count;
        QStringList prices;
        // A symbol row is written for a contract that expires on the trade date. GOLD of 5 January
        // therefore appears, once for the future and once for the option, and SILVER of March does
        // not.
        QStringList symbols;
    };
    // Differences worth knowing: the new MCX layout stores an empty price as null; the old one
    // leaves out the option line with strike 1; NCDEX futures keep strike and option type null
    // where the others store 0 and FF. The NCDEX day price is read up to its first non-numeric
    // character, so "5010.5abc" gives 5010.5 and an empty one gives 0.
    const Case cases[] = {
        {ClosingLayout::McxNew,
         {line(5, {{4, "Instrument"}}), // a heading line is not taken
          mcxNew("FUTCOM", " GOLD ", "05JAN2024", "62000.5"),
          mcxNew("OPTFUT", "GOLD", "05JAN2024", "900", "62000", "CE"),
          mcxNew("FUTIDX", "MCXMETAL", "05JAN2024", "1"),
          mcxNew("FUTCOM", "SILVER", "05MAR2024", "")},
         3,
         {"2024-01-05|MCX|FUTCOMGOLD05JAN2024|0|FF|62000.5|2024-01-05|-|-",
          "2024-01-05|MCX|FUTCOMSILVER05MAR2024|0|FF|-|2024-03-05|-|-",
          "2024-01-05|MCX|OPTFUTGOLD05JAN2024|62000|CE|900|2024-01-05|-|-"},
         {"2024-01-05|GOLD|900|MCX", "2024-01-05|GOLD|62000.5|MCX"}},
        {ClosingLayout::McxOld,
         {mcxOld("0", "FUTCOM", "GOLD", "05JAN2024", "62000"), mcxOld("1", "OPTFUT", "GOLD", "05JAN2024", "9"),
          mcxOld("0", "FUTCOM", "ZINC", "29FEB2024", "220.25")},
         2,
         {"2024-01-05|MCX|FUTCOMGOLD05JAN2024|0|FF|62000|2024-01-05|-|-",
          "2024-01-05|MCX|FUTCOMZINC29FEB2024|0|FF|220.25|2024-02-29|-|-"},
         {"2024-01-05|GOLD|62000|MCX"}},
        {ClosingLayout::Ncdex,
         {ncdex("FUTCOM", "CASTOR ", "05-JAN-2024", "5000", "5010.5abc"),
          ncdex("OPTFUT", "GUAR", "05-JAN-2024", "12", "", "100", "CE"),
          ncdex("FUTCOM", "JEERA", "20-FEB-2024", "30000", "29000")},
         3,
         {"2024-01-05|NCDEX|FUTCOMCASTOR05JAN2024|-|-|5000|2024-01-05|-|-",
          "2024-01-05|NCDEX|FUTCOMJEERA20FEB2024|-|-|30000|2024-02-20|-|-",
          "2024-01-05|NCDEX|OPTFUTGUAR05JAN2024|100|CE|12|2024-01-05|-|-"},
         {"2024-01-05|CASTOR|5010.5|NCDEX", "2024-01-05|GUAR|0|NCDEX"}},
        {ClosingLayout::Tavro,
         {"heading", tavro("Future", " CRUDE", "05012024", "6100"), tavro("Option", "CRUDE", "05012024", "1")},
         1,
         {"2024-01-05|TAVRO|FUTCOMCRUDE05JAN2024|0|FF|6100|2024-01-05|-|-"},
         {"2024-01-05|CRUDE|6100|TAVRO"}},
    };
    for (const Case& c : cases) {
        // Both MCX layouts have the same exchange, so the old one is marked to tell their failures
        // apart.
        SCOPED_TRACE(exchangeOf(c.layout).toStdString() + (c.layout == ClosingLayout::McxOld ? " old" : ""));
        // The two MCX cases share date and exchange. Without emptying the tables the second would
        // find the prices of the first, ask its question and break the check on questions below.
        con.exec("DELETE FROM CODAILYPRICE");
        con.exec("DELETE FROM COSYMBOLCLOSPRICE");
        const ClosingResult r = import(c.layout, writeFile("closing.csv", c.lines));
        EXPECT_TRUE(r.done());
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(rows(kPriceRows), c.prices);
        EXPECT_EQ(rows(kSymbolRows), c.symbols);
    }
    EXPECT_EQ(questions, 0);
}

TEST_P(ClosingFilesTest, ReimportAsksAndReplacesEveryPriceOfTheDateAndExchange)
{
    // A keyed price of the day, an older day's price and another exchange's.
    con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, CLOSPRICE, UM) VALUES (?, 'MCX', 'KEYED', 1, 'P')",
             {kTradeDate});
    addPrice(kTradeDate.addDays(-1), "MCX", "FUTCOMGOLD05JAN2024", 0, "FF", 61000);
    addPrice(kTradeDate, "NCDEX", "FUTCOMGUAR05JAN2024", {}, {}, 10);
    con.exec("INSERT INTO COSYMBOLCLOSPRICE (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) VALUES (?, 'OLD', 1, 'MCX')",
             {kTradeDate});
    const QString file = writeFile("closing.csv", {mcxNew("FUTCOM", "GOLD", "05JAN2024", "62000")});
    const QStringList before = rows(kPriceRows);

    // This confirm replaces the counting one, so the declined run does not add to questions.
    const ClosingResult declined = import(ClosingLayout::McxNew, file, false, [] { return false; });
    EXPECT_EQ(declined.stop, ClosingStop::Declined);
    EXPECT_EQ(rows(kPriceRows), before);

    // The second run asks through the counting hook and goes ahead. The keyed price with UM 'P'
    // and the symbol row OLD are removed too, although the file names neither.
    EXPECT_TRUE(import(ClosingLayout::McxNew, file).done());
    EXPECT_EQ(questions, 1);
    // The replacement is bound to date and exchange: the MCX price of 4 January and the NCDEX
    // price of the same day stay.
    EXPECT_EQ(rows("SELECT WDATE, EXCHANGE, CONTNAME, CLOSPRICE FROM CODAILYPRICE ORDER BY WDATE, EXCHANGE"),
              QStringList({"2024-01-04|MCX|FUTCOMGOLD05JAN2024|61000", "2024-01-05|MCX|FUTCOMGOLD05JAN2024|62000",
                           "2024-01-05|NCDEX|FUTCOMGUAR05JAN2024|10"}));
    EXPECT_EQ(rows(kSymbolRows), QStringList{"2024-01-05|GOLD|62000|MCX"});
}

TEST_P(ClosingFilesTest, DeleteOnlyRemovesTheDaysPricesWithoutAFile)
{
    addPrice(kTradeDate, "TAVRO", "FUTCOMCRUDE05JAN2024", 0, "FF", 6100);
    addPrice(kTradeDate, "MCX", "FUTCOMGOLD05JAN2024", 0, "FF", 62000);
    addPrice(kTradeDate.addDays(1), "TAVRO", "FUTCOMCRUDE05JAN2024", 0, "FF", 6200);
    con.exec("INSERT INTO COSYMBOLCLOSPRICE (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) VALUES (?, 'CRUDE', 1, 'TAVRO')",
             {kTradeDate});
    // Deleting reads no file, so neither an empty path nor a path to nothing stops it. The second
    // pass finds nothing left to delete and still ends as done.
    for (const QString& file : {QString(), tempPath("no-such-file.csv")}) {
        const ClosingResult r = import(ClosingLayout::Tavro, file, true);
        EXPECT_TRUE(r.done());
        EXPECT_FALSE(r.count.has_value()); // the count box keeps its text
    }
    EXPECT_EQ(questions, 0);
    // The other exchange of that day and the TAVRO price of the next day remain.
    EXPECT_EQ(rows("SELECT WDATE, EXCHANGE FROM CODAILYPRICE ORDER BY WDATE"),
              QStringList({"2024-01-05|MCX", "2024-01-06|TAVRO"}));
    EXPECT_EQ(count("COSYMBOLCLOSPRICE"), 0);

    // The date is checked even when no file is read, as it decides which rows go.
    EXPECT_THROW(importClosingPrices(con, {ClosingLayout::McxNew, "31-02-2024", {}, true}), DbError);
}

TEST_P(ClosingFilesTest, ARepeatedLineReplacesTheEarlierOneAndIsCounted)
{
    const ClosingResult r = import(ClosingLayout::McxNew,
                                   writeFile("closing.csv", {mcxNew("FUTCOM", "GOLD", "05FEB2024", "100"),
                                                             mcxNew("OPTFUT", "GOLD", "05FEB2024", "7", "100", "CE"),
                                                             mcxNew("OPTFUT", "GOLD", "05FEB2024", "8", "100", "PE"),
                                                             mcxNew("FUTCOM", "GOLD", "05FEB2024", "101", "", "XX"),
                                                             mcxNew("OPTFUT", "GOLD", "05FEB2024", "9", "100.00", "CE")}));
    EXPECT_TRUE(r.done());
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.replaced, 2);
    // A future's option type is no part of its identity: the later line wins.
    EXPECT_EQ(rows("SELECT CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE FROM CODAILYPRICE ORDER BY CONTNAME, OPTIONTYPE"),
              QStringList({"FUTCOMGOLD05FEB2024|0|XX|101", "OPTFUTGOLD05FEB2024|100|CE|9", "OPTFUTGOLD05FEB2024|100|PE|8"}));
}

TEST_P(ClosingFilesTest, ABadLineLeavesTheTablesAsTheyWereAndIsNamed)
{
    // A price of the same day and exchange, so a good file would lead to the question. It also
    // gives the bad files something to lose.
    addPrice(kTradeDate, "MCX", "FUTCOMGOLD05JAN2024", 0, "FF", 62000);
    const QStringList before = rows(kPriceRows);
    struct Case {
        QStringList lines;
        QString error;
    };
    const QString good = mcxNew("FUTCOM", "GOLD", "05FEB2024", "1");
    // Lines are counted from 1 and %1 becomes the path. Five fields are needed to see the
    // instrument in field 4, and fifteen once the line is one to import, with its price in field
    // 14. A blank line counts as one field and is refused, not skipped. The long name has 6 + 29 +
    // 9 = 44 characters, and 1e20 is a number but does not fit its column.
    const Case cases[] = {
        {{good, good, mcxNew("FUTCOM", "GOLD", "05FEB2024", "12x")}, "Line 3 of %1: the closing price \"12x\" is not a number"},
        {{good, mcxNew("FUTCOM", "GOLD", "31FEB2024", "1")}, "Line 2 of %1: the expiry date \"31FEB2024\" is not a date"},
        {{good, mcxNew("OPTFUT", "GOLD", "05FEB2024", "1", "abc", "CE")}, "Line 2 of %1: the strike price \"abc\" is not a number"},
        {{good, "", good}, "Line 2 of %1: 1 fields, at least 5 needed"},
        {{good, line(10, {{4, "FUTCOM"}})}, "Line 2 of %1: 10 fields, at least 15 needed"},
        {{good, mcxNew("FUTCOM", "AVERYLONGSYMBOLNAMEOFTHISFILE", "05FEB2024", "1")},
         "Line 2 of %1: \"FUTCOMAVERYLONGSYMBOLNAMEOFTHISFILE05FEB2024\" is longer than the 30 characters of CONTNAME"},
        {{good, mcxNew("FUTCOM", "GOLD", "05FEB2024", "1e20")}, "Line 2 of %1: 1e+20 is too large for CLOSPRICE"},
    };
    for (const Case& c : cases) {
        const QString path = writeFile("closing.csv", c.lines);
        try {
            import(ClosingLayout::McxNew, path);
            ADD_FAILURE() << "imported: " << c.error.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), c.error.arg(path));
        }
        // The good lines before the bad one must have left no trace.
        EXPECT_EQ(rows(kPriceRows), before);
    }
    EXPECT_EQ(questions, 0); // the file is checked before the question
}

TEST_P(ClosingFilesTest, FileChecksOfEachLayout)
{
    const QString missing = tempPath("missing.csv");
    // Three layouts answer a missing file with a stop code, and the old MCX layout does so for an
    // empty name too. NCDEX keeps the two apart: an empty name is a stop, a missing file an
    // exception.
    EXPECT_EQ(import(ClosingLayout::McxNew, missing).stop, ClosingStop::MissingFile);
    EXPECT_EQ(import(ClosingLayout::McxOld, "").stop, ClosingStop::MissingFile);
    EXPECT_EQ(import(ClosingLayout::Tavro, missing).stop, ClosingStop::MissingFile);
    EXPECT_EQ(import(ClosingLayout::Ncdex, "").stop, ClosingStop::NoFileName);
    EXPECT_THROW(import(ClosingLayout::Ncdex, missing), DbError);
    // A file without a single contract line is an error, whether it is empty or holds just the
    // heading of the TAVRO layout.
    EXPECT_THROW(import(ClosingLayout::McxNew, writeFile("empty.csv", {})), DbError);
    EXPECT_THROW(import(ClosingLayout::Tavro, writeFile("heading.csv", {"heading"})), DbError);

    // Only the first NCDEX line's instrument is tested.
    const ClosingResult wrong = import(ClosingLayout::Ncdex, writeFile("n.csv", {ncdex("OPTFUT", "GUAR", "05-JAN-2024", "1")}));
    EXPECT_EQ(wrong.stop, ClosingStop::WrongExchange);
    EXPECT_EQ(count("CODAILYPRICE"), 0);
    // The same kind of option line is accepted once a FUTCOM line stands before it. The refused
    // run above wrote nothing, so no question comes up here.
    EXPECT_TRUE(import(ClosingLayout::Ncdex, writeFile("n.csv", {ncdex("FUTCOM", "GUAR", "05-JAN-2024", "1"),
                                                                    ncdex("OPTFUT", "GUAR", "05-JAN-2024", "2", "", "10", "CE")}))
                    .done());
    EXPECT_EQ(count("CODAILYPRICE"), 2);
    EXPECT_EQ(questions, 0);
}

TEST_P(ClosingFilesTest, APlatformLineWithoutItsContractStopsTheRunBeforeAnyWrite)
{
    // The contract is held for 5 January alone; the file's second price line is for 5 February.
    con.exec("INSERT INTO COCONTRACTS (INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, EXCHANGE) "
             "VALUES ('FUTCOM', 'CRUDE', ?, 'FUTCOMCRUDE05JAN2024', 'TAVRO')",
             {kTradeDate});
    const QString path = writeFile("t.csv", {"heading", tavro("Future", "CRUDE", "05012024", "6100"),
                                             tavro("Future", "CRUDE", "05022024", "6200")});
    const ClosingResult r = import(ClosingLayout::Tavro, path);
    EXPECT_EQ(r.stop, ClosingStop::ContractMissing);
    EXPECT_EQ(r.detail, QStringLiteral("Line 3 of %1: CRUDE expiring 05022024").arg(path));
    // The CRUDE line that does have its contract is not stored either.
    EXPECT_EQ(count("CODAILYPRICE"), 0);
    EXPECT_EQ(count("COSYMBOLCLOSPRICE"), 0);
}

TEST_P(ClosingFilesTest, TwoDesksImportingOneFileAtOnceStoreItOnce)
{
    // Strikes run from 60000 to 79990 in steps of 10, so the 2000 lines are 2000 different
    // contracts and a second copy would show in the row count.
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << mcxNew("OPTFUT", "GOLD", "05FEB2024", QString::number(i), QString::number(60000 + i * 10), "CE");
    const QString path = writeFile("closing.csv", lines);
    // The first round starts on an empty table; the later ones replace the rows of the round
    // before.
    for (int round = 0; round < 3; ++round) {
        // Each desk works on a connection and hooks of its own. The hook says yes because a desk
        // may find the other's prices and be asked.
        const auto errors = onTwoDesks([&path](Con3& own) {
            ImportHooks hooks;
            hooks.confirmReimport = [] { return true; };
            importClosingPrices(own, {ClosingLayout::McxNew, kTradeText, path, false}, hooks);
        });
        // One error text per desk, empty when its import went through; a lock conflict that
        // reached the caller would show here.
        EXPECT_EQ(errors, std::vector<std::string>(2));
        EXPECT_EQ(count("CODAILYPRICE"), 2000);
    }
}
