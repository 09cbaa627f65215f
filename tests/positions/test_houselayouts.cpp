#include "foundation/con3.h"
#include "positions/positionimport.h"
#include "tests/positions/positionsfixture.h"


using namespace positions;
using Outcome = PositionImportResult::Outcome;

class HouseLayoutsTest : public PositionsTest {
protected:
    void SetUp() override
    {
        PositionsTest::SetUp();
        if (HasFatalFailure())
            return;
        addContract("MCX", "FUTCOMGOLD05FEB2024", 10, 100);
        addContract("NCDEX", "FUTCOMGOLD05FEB2024", 5, 50);
        addContract("TAVRO", "FUTCOMGOLD05FEB2024", 1, 1);
    }
};
INSTANTIATE_DB_TEST(HouseLayoutsTest);

TEST_P(HouseLayoutsTest, DovrelLineRule)
{
    struct Case {
        std::map<int, QString> changes;
        QString expected; // BUYSELLIND|TRN_QTY|STRIKEPRICE|OPTIONTYPE|CLIENTCODE|EXPIRYDATE
    };
    const Case cases[] = {
        {{}, "1|75|0|-|C001|2024-02-05"},                      // units as read, no market lot
        {{{5, "0"}}, "2|0|0|-|C001|2024-02-05"},               // zero is a sell row
        {{{5, "1.5"}}, "1|1.5|0|-|C001|2024-02-05"},           // fractions kept
        {{{5, "-4"}}, "2|-4|0|-|C001|2024-02-05"},
        {{{7, "12.5x"}, {8, "CE"}}, "1|75|12.5|CE|C001|2024-02-05"},
        {{{0, " C9 "}}, "1|75|0|-| C9 |2024-02-05"},            // the client code as read
        {{{0, QString::fromUtf8("Cé")}}, QString::fromUtf8("1|75|0|-|Cé|2024-02-05")}, // a single-byte code page
        {{{3, "5-feb-24"}}, "1|75|0|-|C001|2024-02-05"},        // two-digit year, this century
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dovrelPositionLine(c.changes).toStdString());
        const PositionImportResult r = import("MCX", PositionLayout::Dovrel, {dovrelPositionLine(c.changes)});
        ASSERT_EQ(r.outcome, Outcome::Imported) << r.message.toStdString();
        EXPECT_EQ(r.records, 1);
        EXPECT_EQ(rows("BUYSELLIND, TRN_QTY, STRIKEPRICE, OPTIONTYPE, CLIENTCODE, EXPIRYDATE", "MCX"),
                  QStringList{c.expected});
    }
    EXPECT_EQ(rows("TRADE_DATE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, SECURITYNAME, TRADEPRICE, NETPRICE, TMID, "
                   "ORGCLIENTID, MULTIPLIER, OPENCLOSFLAG, IMP_FLAG, TRN_SLNO",
                   "MCX"),
              QStringList{"2024-01-06|13|FUTCOM|GOLD|FUTCOMGOLD05FEB2024|62000.5|62000.5|-|C001|100|OPEN|Y|-"});
}

TEST_P(HouseLayoutsTest, DovrelReplacesTheChosenExchangeOnly)
{
    for (const QString& exchange : {"MCX", "NCDEX", "TAVRO"})
        addRow(exchange, "13", QDate(2023, 12, 1));
    addRow("TAVRO", "11", positionDate(), "FUTCOMGOLD05FEB2024", 9, 7);
    ASSERT_EQ(import("TAVRO", PositionLayout::Dovrel, {dovrelPositionLine()}).outcome, Outcome::Imported);
    EXPECT_EQ(rows("EXCHANGE, TRADESTATUS, TRN_QTY, MULTIPLIER"),
              (QStringList{"MCX|13|1|7", "NCDEX|13|1|7", "TAVRO|11|9|1", "TAVRO|13|75|1"}));
}

TEST_P(HouseLayoutsTest, DovrelRefusals)
{
    addRow("MCX", "13", positionDate(), "FUTCOMGOLD05FEB2024", 50);
    const NotTaken cases[] = {
        {"contract in other letters",
         {dovrelPositionLine(), dovrelPositionLine({{4, "FUTCOMGold05FEB2024"}})},
         "Import Latest Contract Master File!\n\nFUTCOMGold05FEB2024, line 2",
         true},
        {"another exchange's contract", {dovrelPositionLine({{4, "FUTCOMSILVER05FEB2024"}})},
         "Import Latest Contract Master File!\n\nFUTCOMSILVER05FEB2024, line 1", true},
        {"expiry no date", {dovrelPositionLine({{3, "31-FEB-2024"}})}, "expiry date", false},
        {"expiry month unknown", {dovrelPositionLine({{3, "05-FEV-2024"}})}, "expiry date", false},
        {"eight fields", {dovrelPositionLine().section(',', 0, 7)}, "Line 1", false},
    };
    addContract("NCDEX", "FUTCOMSILVER05FEB2024", 1, 1);
    for (const NotTaken& c : cases) {
        SCOPED_TRACE(c.name);
        expectNotTaken("MCX", PositionLayout::Dovrel, c);
        EXPECT_EQ(rows("TRN_QTY, MULTIPLIER", "MCX"), QStringList{"50|7"});
    }
}

TEST_P(HouseLayoutsTest, MarvikLineRule)
{
    addContract("MCX", "FUTIDXGOLD05FEB2024", 10, 3);
    struct Case {
        const char* name;
        QStringList lines;
        QStringList expected; // EXCHANGE|INSTRUMENT_TYPE|SECURITYNAME|BUYSELLIND|TRN_QTY|TRADEPRICE|STRIKEPRICE|OPTIONTYPE
    };
    const Case cases[] = {
        {"MCX lots", {marvikPositionLine()}, {"MCX|FUTCOM|FUTCOMGOLD05FEB2024|1|30|100.5|0|FF"}},
        {"NCDEX units", {marvikPositionLine({{0, "NCDEX"}})}, {"NCDEX|FUTCOM|FUTCOMGOLD05FEB2024|1|3|100.5|0|FF"}},
        {"sell", {marvikPositionLine({{7, "1"}, {8, "10"}, {10, "60.25"}})},
         {"MCX|FUTCOM|FUTCOMGOLD05FEB2024|2|-10|50.25|0|FF"}},
        {"zero is a sell row", {marvikPositionLine({{9, "5"}})}, {"MCX|FUTCOM|FUTCOMGOLD05FEB2024|2|0|100.5|0|FF"}},
        {"whole lots, halves to even", {marvikPositionLine({{7, "4.5"}, {9, "0"}})},
         {"MCX|FUTCOM|FUTCOMGOLD05FEB2024|1|40|100.5|0|FF"}},
        {"other exchanges skipped",
         {marvikPositionLine({{0, "mcx"}}), marvikPositionLine({{0, "TAVRO"}}), marvikPositionLine({{0, " MCX"}}),
          "", "NSE,1", marvikPositionLine()},
         {"MCX|FUTCOM|FUTCOMGOLD05FEB2024|1|30|100.5|0|FF"}},
        {"index futures stored as commodity futures", {marvikPositionLine({{2, "FUTIDX"}})},
         {"MCX|FUTCOM|FUTIDXGOLD05FEB2024|1|30|100.5|0|FF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PositionImportResult r = import("TAVRO", PositionLayout::Marvik, QStringList{marvikHeading()} + c.lines);
        ASSERT_EQ(r.outcome, Outcome::Imported) << r.message.toStdString();
        EXPECT_EQ(r.records, c.expected.size());
        EXPECT_EQ(rows("EXCHANGE, INSTRUMENT_TYPE, SECURITYNAME, BUYSELLIND, TRN_QTY, TRADEPRICE, STRIKEPRICE, "
                       "OPTIONTYPE"),
                  c.expected);
    }
    // A file of skipped lines alone replaces nothing.
    const QStringList before = rows("SECURITYNAME, TRN_QTY");
    EXPECT_THROW(import("TAVRO", PositionLayout::Marvik,
                        {marvikHeading(), marvikPositionLine({{0, "TAVRO"}}), marvikPositionLine({{0, "mcx"}})}),
                 DbError);
    EXPECT_EQ(rows("SECURITYNAME, TRN_QTY"), before);
}

TEST_P(HouseLayoutsTest, MarvikReplacesBothExchangesAndRefreshesTheDay)
{
    for (const QString& exchange : {"MCX", "NCDEX", "TAVRO"})
        addRow(exchange, "13", QDate(2023, 12, 1));
    addRow("TAVRO", "13", positionDate(), "FUTCOMGOLD05FEB2024", 2, 7);
    addRow("NCDEX", "11", positionDate(), "FUTCOMGOLD05FEB2024", 3, 7);
    EXPECT_FALSE(alreadyImported(con, request("TAVRO", PositionLayout::Marvik)));
    ASSERT_EQ(import("MCX", PositionLayout::Marvik,
                     {marvikHeading(), marvikPositionLine(), marvikPositionLine({{0, "NCDEX"}, {1, "C002"}})})
                  .outcome,
              Outcome::Imported);
    EXPECT_TRUE(alreadyImported(con, request("TAVRO", PositionLayout::Marvik)));
    EXPECT_EQ(rows("EXCHANGE, TRADESTATUS, TRADE_DATE, TRN_QTY, MULTIPLIER"),
              (QStringList{"MCX|13|2024-01-06|30|100", "NCDEX|11|2024-01-06|3|50", "NCDEX|13|2024-01-06|3|50",
                           "TAVRO|13|2023-12-01|1|7", "TAVRO|13|2024-01-06|2|1"}));
}

TEST_P(HouseLayoutsTest, MarvikRefusals)
{
    addRow("NCDEX", "13", positionDate(), "FUTCOMGOLD05FEB2024", 50);
    addContract("MCX", "FUTCOMLEAD05FEB2024", QVariant(), 1);
    addContract("MCX", "FUTCOMZINC05FEB2024", 100000, 1);
    const NotTaken cases[] = {
        {"heading only", {marvikHeading()}, "no line after its heading", false},
        {"empty file", {}, "is empty", false},
        {"month in other letters",
         {marvikHeading(), marvikPositionLine({{4, "05-Feb-2024"}})},
         "Import Latest Contract Master File!\n\nFUTCOMGOLD05Feb2024, line 2",
         true},
        {"no market lot",
         {marvikHeading(), marvikPositionLine({{3, "LEAD"}})},
         "Import Latest Contract Master File!\n\nFUTCOMLEAD05FEB2024 (no market lot), line 2",
         true},
        {"beyond 32 bits", {marvikHeading(), marvikPositionLine({{3, "ZINC"}, {7, "30000"}})}, "too large", false},
        {"short MCX line", {marvikHeading(), "MCX,C001,FUTCOM"}, "Line 2", false},
        {"expiry no date", {marvikHeading(), marvikPositionLine({{4, "05-FEB-2O24"}})}, "expiry date", false},
    };
    for (const NotTaken& c : cases) {
        SCOPED_TRACE(c.name);
        expectNotTaken("MCX", PositionLayout::Marvik, c);
        EXPECT_EQ(rows("EXCHANGE, TRN_QTY"), QStringList{"NCDEX|50"});
    }
}

// Two desks importing the same file at once: the second waits for the first,
// and the positions are there once.
TEST_P(HouseLayoutsTest, TwoDesksImportingAtOnceStoreThePositionsOnce)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << dovrelPositionLine({{0, QStringLiteral("C%1").arg(i)}});
    const QString file = writeFile("dovrel.csv", lines);
    const PositionImportRequest r = request("MCX", PositionLayout::Dovrel, file);
    for (int round = 0; round < 4; ++round) {
        const std::vector<std::string> errors = onTwoDesks([&r](Con3& desk) { importPositions(desk, r); });
        EXPECT_EQ(errors[0], "");
        EXPECT_EQ(errors[1], "");
        EXPECT_EQ(count("EXCHANGE = 'MCX' AND TRADESTATUS = '13'"), 2000) << "round " << round;
    }
}
