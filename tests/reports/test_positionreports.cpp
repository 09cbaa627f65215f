/*
 * Runs the position and margin report queries on one small data set and compares the rows they
 * return, as text, with figures worked out by hand. SetUp loads clients, net positions, contracts
 * and margins before each test; the insert helpers bind their values by position, so a list must
 * follow the column order of its statement. rowTexts turns a result into one string per row with
 * bars between the cells, and tests sort these strings first where row order is not being checked.
 * The comparative margin and client detail tests add margin files, trades and prices of their own.
 */
#include "tests/reports/positionfixture.h"

#include "foundation/con3.h"
#include "foundation/ui/gridmodel.h"
#include "reports/positionreports.h"

using namespace reports;

void PositionReportsTest::SetUp()
{
    ReportsTest::SetUp();
    party("A1", "ALPHA", "G1");
    party("A2", "BETA", "G1");
    party("B1", "GAMMA", "G2");
    // A client without a group: the group-client view leaves its positions out.
    party("C1", "DELTA", QString());
    // code, exchange, type, symbol, expiry, opt, strike, bf, pur, pur value, sale, sale value, net, net value,
    // close rate, mtm, lot size, net lots
    netpos({"A1", "MCX", "FUTCOM", "GOLD", dmy("05-01-2027"), "FF", 0, 1, 200, 1000, 0, 0, 300, 1000, 50, 10, 100, 3});
    netpos({"A2", "MCX", "FUTCOM", "GOLD", dmy("05-01-2027"), "FF", 0, 0, 0, 0, 100, 500, -100, -500, 50, -5, 100, -1});
    netpos({"A1", "NCDEX", "FUTCOM", "SOYA", dmy("20-01-2027"), "FF", 0, 20, 30, 360, 10, 110, 40, 400, 10, 4, 10, 40});
    netpos({"A2", "MCX", "OPTFUT", "GOLD", dmy("05-01-2027"), "CE", 100, 0, 100, 300, 0, 0, 100, 300, 3, 1, 100, 1});
    // The lot size of 0 gives no lot count, and no contract is stored for this symbol, so the
    // reports that join the contract table lose the row.
    netpos({"B1", "NCDEX", "FUTCOM", "CHANA", dmy("20-01-2027"), "FF", 0, 0, 50, 100, 0, 0, 50, 100, 2, 0, 0, 50});
    // Bought and sold in equal quantity: net 0, but still 1 lot on each side in reports that keep
    // flat positions.
    netpos({"C1", "MCX", "FUTCOM", "GOLD", dmy("05-01-2027"), "FF", 0, 0, 100, 500, 100, 500, 0, 0, 50, 0, 100, 0});
    contract("MCX", "FUTCOM", "GOLD", dmy("05-01-2027"), "FUTCOMGOLD05JAN2027", 100);
    contract("MCX", "OPTFUT", "GOLD", dmy("05-01-2027"), "OPTFUTGOLD05JAN2027CE100", 100);
    // Differs from the CE contract only in its name, so a join on exchange, type, symbol and
    // expiry finds two rows for the one option position.
    contract("MCX", "OPTFUT", "GOLD", dmy("05-01-2027"), "OPTFUTGOLD05JAN2027PE100", 100);
    contract("NCDEX", "FUTCOM", "SOYA", dmy("20-01-2027"), "FUTCOMSOYA20JAN2027", 10);
    contract("NCDEX", "FUTCOM", "SOYA", dmy("17-12-2026"), "FUTCOMSOYA17DEC2026", 10);
    // client, symbol, exchange, span, exposure, additional
    margin("SYMBOLMARGIN", {"A1", "GOLD", "MCX", 100, 20, 5});
    // A NULL additional margin must count as 0; if it spread through the sum, the 50 + 10 would be
    // lost.
    margin("SYMBOLMARGIN", {"A1", "SOYA", "NCDEX", 50, 10, QVariant()});
    margin("SYMBOLMARGIN", {"A2", "GOLD", "MCX", 30, 6, 0});
    // X9 is not in PARTYMST, which separates the reports that join the client master from those
    // that read margins alone.
    margin("SYMBOLMARGIN", {"X9", "GOLD", "MCX", 10, 1, 0});
}

void PositionReportsTest::party(const QString& code, const QString& name, const QString& group)
{
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, GROUPCLIENT) VALUES (?, ?, ?)", {code, name, group});
}

void PositionReportsTest::netpos(const QVariantList& v)
{
    con.exec("INSERT INTO NETPOS (CODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, BFQTY, "
             "PURQTY, PUR_VALUE, SALEQTY, SALE_VALUE, NET_QTY, NET_VALUE, CLOSE_RATE, MTM, LOTSIZE, MKTLOT) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             v);
}

void PositionReportsTest::contract(const QString& exchange, const QString& type, const QString& symbol,
                                   const QDate& expiry, const QString& name, double lot)
{
    con.exec("INSERT INTO COCONTRACTS (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {exchange, type, symbol, expiry, name, lot});
}

void PositionReportsTest::margin(const QString& table, const QVariantList& v)
{
    // A table name can't be bound as a parameter, so it goes into the SQL text while the values
    // stay bound. This lets one helper fill both SYMBOLMARGIN and its snapshot table.
    con.exec(QStringLiteral("INSERT INTO %1 (CLIENTCD, SYMBOL, EXCHANGE, SPAN, MTMVALUE, ADDMARGIN) "
                            "VALUES (?, ?, ?, ?, ?, ?)")
                 .arg(table),
             v);
}

QStringList shown(const GridModel* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->text(r, c);
        const QString line = cells.join('|');
        // A row of n empty cells joins to n - 1 bars. Such rows are skipped, so an index in the
        // result need not be the grid's row number.
        if (line != QString(grid->columnCount() - 1, '|'))
            out << line;
    }
    return out;
}

// Unlike shown(), this keeps blank rows, because the tests check where the reports place them.
QStringList rowTexts(const GridRows& rows, int)
{
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rows.columns; ++c) {
            const QVariant v = rows.at(r, c);
            bool number = false;
            // Values that read as numbers are rewritten with 12 significant digits, so 12.50 as
            // text and 12.5 as a double compare equal and rounding noise disappears. Text that
            // isn't a number, such as 05-01-2027, stays as it is. NULL and empty text both give an
            // empty cell.
            const double d = v.isNull() ? 0 : v.toString().toDouble(&number);
            cells << (v.isNull() ? QString() : number ? QString::number(d, 'g', 12) : v.toString());
        }
        out << cells.join('|');
    }
    return out;
}

INSTANTIATE_DB_TEST(PositionReportsTest);

// After client and contract come five lot columns: brought forward, bought, sold, bought less
// sold, and net. Net value, close rate and MTM follow. A1's SOYA gives 20 / 10 = 2, 30 / 10 = 3,
// 10 / 10 = 1, 3 - 1 = 2 and 40 / 10 = 4.
TEST_P(PositionReportsTest, SymbolWiseNetPositionPerViewAndFilter)
{
    struct Case {
        const char* name;
        NetPosChoice choice;
        NetPosFilters filters;
        QStringList rows;
    };
    // The contract cell of a total row is empty, hence two bars before the eight figures.
    const QString total = "TOTAL : -||";
    // Totals add up the listed lines, close rates included: 50 + 10 + 3 + 50 + 2 + 50 = 165 in the
    // first case. Empty lot cells add nothing.
    const Case cases[] = {
        {"client view, every exchange: lots per exchange, a lot of 0 leaves the lot columns empty",
         {},
         {.exchange = "All"},
         {"A1|GOLD-FF-0(05-01-2027)|1|2|0|2|3|1000|50|10", "A1|SOYA-FF-0(20-01-2027)|2|3|1|2|4|400|10|4",
          "A2|GOLD-CE-100(05-01-2027)|0|1|0|1|1|300|3|1", "A2|GOLD-FF-0(05-01-2027)|0|0|1|-1|-1|-500|50|-5",
          "B1|CHANA-FF-0(20-01-2027)||||||100|2|0", "C1|GOLD-FF-0(05-01-2027)|0|1|1|0|0|0|50|0", "|||||||||",
          total + "3|7|3|4|7|1300|165|10"}},
        {"contract view of MCX; a typed client has no effect",
         {.symbolWise = true},
         {.exchange = "MCX", .client = "A1"},
         {"|GOLD-CE-100(05-01-2027)|0|1|0|1|1|300|3|1", "|GOLD-FF-0(05-01-2027)|1|3|2|1|2|500|50|5", "|||||||||",
          total + "1|4|2|2|3|800|53|6"}},
        {"both boxes ticked: the contract view; a strike and option type",
         {.symbolWise = true, .groupClientWise = true},
         {.exchange = "All", .strike = "100", .optionType = "CE"},
         {"|GOLD-CE-100(05-01-2027)|0|1|0|1|1|300|3|1", "|||||||||", total + "0|1|0|1|1|300|3|1"}},
        {"group-client view; the client list tests the member",
         {.groupClientWise = true},
         {.exchange = "All", .clients = "A2,B1", .symbol = "GOLD"},
         {"G1|GOLD-CE-100(05-01-2027)|0|1|0|1|1|300|3|1", "G1|GOLD-FF-0(05-01-2027)|0|0|1|-1|-1|-500|50|-5",
          "|||||||||", total + "0|1|1|0|0|-200|53|-4"}},
        {"a blank after the comma is part of the next symbol",
         {},
         {.symbols = "SOYA, GOLD", .exchange = "All", .expiry = "20-01-2027"},
         {"A1|SOYA-FF-0(20-01-2027)|2|3|1|2|4|400|10|4", "|||||||||", total + "2|3|1|2|4|400|10|4"}},
        {"only the exact text All lifts the exchange filter",
         {},
         {.exchange = "all"},
         {"|||||||||", total + "0|0|0|0|0|0|0|0"}},
    };
    // Merged lines add quantities and values but keep one close rate. In the contract view the MCX
    // gold future has (200 + 100) / 100 = 3 lots bought and 1000 - 500 + 0 = 500 net value at rate
    // 50, so the close rate total is 50 + 3 = 53.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowTexts(scripwiseNetPos(con, c.choice, c.filters), 2), c.rows);
    }
}

// This edition's label drops option type and strike, so the gold option and future read alike yet
// stay separate lines under one sub-total. In the group-client view C1's lot is missing from the
// future: 2 bought and 1 sold, against 3 and 2 in the contract view.
TEST_P(PositionReportsTest, ClientFirmEditionClosesEachGroupWithASubTotal)
{
    const QString blank = "|||||||||";
    // Contract view: one sub-total per symbol, a group of one line too.
    EXPECT_EQ(rowTexts(scripwiseNetPos(con, {.symbolWise = true, .clientFirm = true}, {.exchange = "All"}), 2),
              QStringList({"|CHANA(20-01-2027)||||||100|2|0", blank, "S TOTAL : -||0|0|0|0|0|100|2|0", blank,
                           "|GOLD(05-01-2027)|0|1|0|1|1|300|3|1", "|GOLD(05-01-2027)|1|3|2|1|2|500|50|5", blank,
                           "S TOTAL : -||1|4|2|2|3|800|53|6", blank, "|SOYA(20-01-2027)|2|3|1|2|4|400|10|4", blank,
                           "S TOTAL : -||2|3|1|2|4|400|10|4", blank, "G.TOTAL : -||3|7|3|4|7|1300|65|10"}));
    // Group-client view, by group.
    EXPECT_EQ(rowTexts(scripwiseNetPos(con, {.groupClientWise = true, .clientFirm = true},
                                       {.symbols = "GOLD", .exchange = "MCX"}),
                       2),
              QStringList({"G1|GOLD(05-01-2027)|0|1|0|1|1|300|3|1", "G1|GOLD(05-01-2027)|1|2|1|1|2|500|50|5", blank,
                           "G TOTAL : -||1|3|1|2|3|800|53|6", blank, "G.TOTAL : -||1|3|1|2|3|800|53|6"}));
    // Both ticked: the contract view, and one group-client sub-total.
    const QStringList both = rowTexts(
        scripwiseNetPos(con, {.symbolWise = true, .groupClientWise = true, .clientFirm = true}, {.exchange = "All"}),
        2);
    // One sub-total and the grand total: contract lines carry no group client, so nothing splits
    // them into further groups.
    EXPECT_EQ(both.filter("TOTAL").size(), 2);
    // Counted from the end, the rows are the grand total, a blank row and then the sub-total.
    EXPECT_EQ(both.at(both.size() - 3), "G TOTAL : -||3|7|3|4|7|1300|65|10");
    EXPECT_EQ(both.last(), "G.TOTAL : -||3|7|3|4|7|1300|65|10");
    // No rows: the grand total alone.
    EXPECT_EQ(rowTexts(scripwiseNetPos(con, {.symbolWise = true, .clientFirm = true}, {.exchange = "TAVRO"}), 2),
              QStringList({blank, "G.TOTAL : -||0|0|0|0|0|0|0|0"}));
}

TEST_P(PositionReportsTest, BadFilterBoxesAreRefusedBeforeAnyQuery)
{
    // Written as try and catch because the test also needs the name of the refused box, which
    // EXPECT_THROW would not give. FAIL leaves the test at once if nothing is thrown.
    try {
        scripwiseNetPos(con, {}, {.exchange = "All", .expiry = "31-02-2027"});
        FAIL() << "no error";
    } catch (const ReportInputError& e) {
        EXPECT_EQ(e.box, "Expiry Date");
    }
    try {
        // Digits followed by a letter must be refused as a whole, not read as 12.
        scripwiseNetPos(con, {}, {.exchange = "All", .strike = "12a"});
        FAIL() << "no error";
    } catch (const ReportInputError& e) {
        EXPECT_EQ(e.box, "Stkprice");
    }
}

TEST_P(PositionReportsTest, FilterListsOfferSymbolsAndExpiriesStillToCome)
{
    // Several contracts share a symbol, but each symbol is offered once. CHANA has a position but
    // no contract, so it is missing.
    EXPECT_EQ(contractSymbols(con, true), QStringList({"GOLD", "SOYA"}));
    // The start date itself is excluded: the SOYA contract expiring on 17-12-2026 is not offered.
    EXPECT_EQ(expiryDatesAfter(con, dmy("17-12-2026"), true), QStringList({"05-01-2027", "20-01-2027"}));
}

TEST_P(PositionReportsTest, NetPositionJoinsTheContractOnceAndCountsLotsOnMcx)
{
    // Only MCX quantities are turned into lots here. SOYA on NCDEX keeps its units, 20, 30, 10 and
    // 40, where the symbol-wise report shows 2, 3, 1 and 4.
    QStringList detail = rowTexts(netPositions(con, "ALL", QString(), false, false), 5);
    detail.sort();
    // CHANA has no contract; the option's two master rows list it once, and
    // the future is not listed again under the option's type.
    EXPECT_EQ(detail, QStringList({"MCX|A1|FUTCOM|GOLD-FF-0|05-01-2027|1|2|1000|0|0|3|1000|50|10",
                                   "MCX|A2|FUTCOM|GOLD-FF-0|05-01-2027|0|0|0|1|500|-1|-500|50|-5",
                                   "MCX|A2|OPTFUT|GOLD-CE-100|05-01-2027|0|1|300|0|0|1|300|3|1",
                                   "MCX|C1|FUTCOM|GOLD-FF-0|05-01-2027|0|1|500|1|500|0|0|50|0",
                                   "NCDEX|A1|FUTCOM|SOYA-FF-0|20-01-2027|20|30|360|10|110|40|400|10|4"}));
    // Summary of open positions: the flat client drops out before the sums.
    QStringList summary = rowTexts(netPositions(con, "MCX", QString(), true, true), 5);
    summary.sort();
    // Had the flat client been summed, the future would show 3 lots bought and 2 sold instead of 2
    // and 1.
    EXPECT_EQ(summary, QStringList({"MCX||FUTCOM|GOLD-FF-0|05-01-2027|1|2|1000|1|500|2|500|50|5",
                                    "MCX||OPTFUT|GOLD-CE-100|05-01-2027|0|1|300|0|0|1|300|3|1"}));
    // Client codes are matched with their case, so a1 does not find A1.
    EXPECT_EQ(netPositions(con, "ALL", "a1", false, false).rowCount(), 0);
    EXPECT_EQ(netPositions(con, "NCDEX", "A1", false, true).rowCount(), 1);
}

TEST_P(PositionReportsTest, SymbolClientMarginBySymbolAndClient)
{
    // The figures are span and exposure; A1's additional 5 on GOLD is not shown. X9 is listed
    // because this report doesn't need a client master entry.
    EXPECT_EQ(rowTexts(symbolClientMargins(con, QString()), 2),
              QStringList({"GOLD|A1|100|20", "GOLD|A2|30|6", "GOLD|X9|10|1", "SOYA|A1|50|10"}));
    EXPECT_EQ(rowTexts(symbolClientMargins(con, "SOYA"), 2), QStringList({"SOYA|A1|50|10"}));
    EXPECT_EQ(symbolClientMargins(con, "gold").rowCount(), 0);
}

// The columns are MCX now and before, NCDEX now and before, then the change over both. The current
// side adds span, exposure and additional margin: A1 has 100 + 20 + 5 = 125 on MCX and 50 + 10 + 0
// = 60 on NCDEX, together 185 when nothing came before.
TEST_P(PositionReportsTest, ComparativeMarginFromFilesAndFromTheSnapshot)
{
    auto fomargin = [this](const QVariantList& v) {
        con.exec("INSERT INTO FOMARGIN (WDATE, CLIENTCD, EXCHANGE, TOTALMGN, MARGIN, MTMVALUE) VALUES (?, ?, ?, ?, ?, ?)",
                 v);
    };
    EXPECT_FALSE(latestMarginFileDate(con).isValid());
    // With no files every previous column is 0.
    EXPECT_EQ(rowTexts(comparativeMargins(con, QString(), false), 2),
              QStringList({"A1|ALPHA|125|0|60|0|185", "A2|BETA|36|0|0|0|36"}));

    fomargin({dmy("16-12-2026"), "A1", "MCX", 80, 1, 1});
    // From a file, MCX takes TOTALMGN, 80 for A1, but NCDEX takes MARGIN + MTMVALUE, 40 + 5 = 45.
    // The 999 must not show up. A1's change is then (125 - 80) + (60 - 45) = 60.
    fomargin({dmy("16-12-2026"), "A1", "NCDEX", 999, 40, 5});
    fomargin({dmy("16-12-2026"), "B1", "MCX", 70, 0, 0});
    fomargin({dmy("16-12-2026"), "X9", "MCX", 5, 0, 0});
    // Older than the date asked for, so A2's previous margin stays 0.
    fomargin({dmy("15-12-2026"), "A2", "MCX", 500, 0, 0});
    EXPECT_EQ(latestMarginFileDate(con), dmy("16-12-2026"));
    // A client only on one side; one not in the client master on neither.
    const GridRows files = comparativeMargins(con, "16-12-2026", false);
    EXPECT_EQ(rowTexts(files, 2), QStringList({"A1|ALPHA|125|80|60|45|60", "A2|BETA|36|0|0|0|36",
                                               "B1|GAMMA|0|70|0|0|-70"}));
    const QVariantList totals = columnTotals(files, 2);
    // Totals start at column 2, after code and name. They are wrapped as a single row of five
    // cells so that rowTexts can format them; the last is 60 + 36 - 70 = 26.
    EXPECT_EQ(rowTexts({5, std::vector<QVariant>(totals.begin(), totals.end())}, 0), QStringList({"161|150|60|45|26"}));

    try {
        // This has to run before the snapshot table is created below, since the error is about the
        // snapshot not having been saved.
        comparativeMargins(con, QString(), true);
        FAIL() << "no error";
    } catch (const ReportInputError& e) {
        EXPECT_TRUE(e.message.contains("Save Same Day Margin"));
    }
    EXPECT_THROW(comparativeMargins(con, "31-02-2026", false), ReportInputError);

    con.createEmptyCopy("SYMBOLMARGIN", "SYMBOLMARGIN_PREV");
    // Snapshot rows use the same three-part sum on both exchanges, so A1 has 100 + 0 + 0 = 100
    // before and B1 has 10 + 2 + 1 = 13.
    margin("SYMBOLMARGIN_PREV", {"A1", "GOLD", "MCX", 100, 0, QVariant()});
    margin("SYMBOLMARGIN_PREV", {"B1", "SOYA", "NCDEX", 10, 2, 1});
    EXPECT_EQ(rowTexts(comparativeMargins(con, "bad text is not read", true), 2),
              QStringList({"A1|ALPHA|125|100|60|0|85", "A2|BETA|36|0|0|0|36", "B1|GAMMA|0|0|0|13|-13"}));
}

TEST_P(PositionReportsTest, ClientDetailCountsOpeningPositionsAsBroughtForward)
{
    // The strike is a QVariant so that futures can store NULL. Quantities are signed: a negative
    // one is a sale.
    auto trade = [this](const QString& exchange, const QString& type, const QString& symbol, const QDate& expiry,
                        const QString& name, const QVariant& strike, const QString& opt, const QString& status,
                        double qty, double price) {
        con.exec("INSERT INTO COTRNMAST (CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, "
                 "STRIKEPRICE, OPTIONTYPE, TRADESTATUS, TRN_QTY, TRADEPRICE, TRADE_DATE) "
                 "VALUES ('A1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                 {exchange, type, symbol, expiry, name, strike, opt, status, qty, price, dmy("17-12-2026")});
    };
    auto price = [this](const QDate& day, const QString& name, const QVariant& strike, const QString& opt, double close) {
        con.exec("INSERT INTO CODAILYPRICE (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                 "VALUES (?, 'NCDEX', ?, ?, ?, ?)",
                 {day, name, strike, opt, close});
    };
    const QDate jan = dmy("20-01-2027");
    // Status 13 puts the quantity under brought forward instead of bought. It still enters the
    // value: 20 * 10 + 30 * 12 - 10 * 11 = 450.
    trade("NCDEX", "FUTCOM", "SOYA", jan, "FUTCOMSOYA20JAN2027", QVariant(), "FF", "13", 20, 10);
    trade("NCDEX", "FUTCOM", "SOYA", jan, "FUTCOMSOYA20JAN2027", QVariant(), "FF", "11", 30, 12);
    trade("NCDEX", "FUTCOM", "SOYA", jan, "FUTCOMSOYA20JAN2027", QVariant(), "FF", "11", -10, 11);
    trade("NCDEX", "FUTCOM", "CHANA", jan, "FUTCOMCHANA20JAN2027", QVariant(), "FF", "11", 5, 100);
    trade("NCDEX", "OPTFUT", "SOYA", jan, "OPTFUTSOYA20JAN2027", 500, "CE", "11", 2, 7);
    // Expired the day before the working date, so it must not be listed.
    trade("NCDEX", "FUTCOM", "SOYA", dmy("16-12-2026"), "FUTCOMSOYA16DEC2026", QVariant(), "FF", "11", 5, 10);
    trade("NCDEX", "FUTCOM", "GUAR", jan, "FUTCOMGUAR20JAN2027", QVariant(), "FF", "11", 5, 10);
    // Cancels the purchase above; a net of 0 drops GUAR from the list.
    trade("NCDEX", "FUTCOM", "GUAR", jan, "FUTCOMGUAR20JAN2027", QVariant(), "FF", "11", -5, 11);
    // An MCX trade, which the client detail leaves out.
    trade("MCX", "FUTCOM", "GOLD", dmy("05-01-2027"), "FUTCOMGOLD05JAN2027", QVariant(), "FF", "11", 1, 60000);
    price(dmy("17-12-2026"), "FUTCOMSOYA20JAN2027", QVariant(), "FF", 13);
    // Must lose to the working date's 13, which gives an MTM of 40 * 13 - 450 = 70.
    price(dmy("16-12-2026"), "FUTCOMSOYA20JAN2027", QVariant(), "FF", 12.5);
    // The option has no price on the working date, so the detail falls back to this one.
    price(dmy("16-12-2026"), "OPTFUTSOYA20JAN2027", 500, "CE", 8);

    // CHANA has no price on either day, so its close is 0 and its MTM is 5 * 0 - 500 = -500.
    QStringList positions = rowTexts(clientPositions(con, "A1", dmy("17-12-2026"), dmy("16-12-2026")), 2);
    positions.sort();
    // Working-date price, previous close's, none; an option adds 0 to MTM.
    EXPECT_EQ(positions, QStringList({"CHANA|20-01-2027||FF|0|5|0|5|500|0|-500",
                                      "SOYA|20-01-2027|500|CE|0|2|0|2|14|8|0",
                                      "SOYA|20-01-2027||FF|20|30|10|40|450|13|70"}));
    QStringList margins = rowTexts(clientMargins(con, "A1"), 1);
    margins.sort();
    // The third figure is span plus exposure only: 120 for GOLD, without the additional 5 that the
    // comparative report adds.
    EXPECT_EQ(margins, QStringList({"GOLD|100|20|120", "SOYA|50|10|60"}));
    EXPECT_EQ(clientPositions(con, QString(), dmy("17-12-2026"), dmy("16-12-2026")).rowCount(), 0);

    // The export is given one date and has no earlier price to fall back on, so the option's close
    // is 0 here, not 8.
    const GridRows exported = clientPositionExport(con, "A1", dmy("17-12-2026"));
    QStringList lines = rowTexts(exported, 9);
    lines.sort();
    EXPECT_EQ(lines, QStringList({"17-12-2026|A1|CHANA|20-01-2027||FF|5|0|-500",
                                  "17-12-2026|A1|SOYA|20-01-2027|500|CE|2|0|0",
                                  "17-12-2026|A1|SOYA|20-01-2027||FF|40|13|70"}));
    const QString text = fixedWidthText("Client Net Position: A1", kClientExportHeadings, exported);
    EXPECT_TRUE(text.startsWith("Client Net Position: A1\n\nTrade Date  Client  Symbol"));
    // Three line ends for the title, the blank line and the headings, then one for each of the
    // three positions, the last included.
    EXPECT_EQ(text.count('\n'), 3 + 3);
}
