/*
 * Tests the import of an NCDEX contract-master XML file into a staging table and the
 * risk-parameter table. Small builders put together a file of four contracts and two leg records,
 * and the tests import it and compare both tables as sorted text rows. Further tests import it
 * again, damage it in one place at a time, make a database write fail, and check the staging
 * table's columns. Where a test expects no change, it first imports the good file and keeps a copy
 * of the rows, so that lost or added rows would show.
 */
#include "foundation/functions.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/schema.h"
#include "margin/riskfiles/riskimport.h"
#include "tests/riskfiles/riskfilesfixture.h"

#include <map>

namespace {

using Fields = std::map<QString, QString>;

// A contract-master record; an empty value leaves the element out.
QByteArray contract(const QString& token, const QString& type, const QString& symbol, const QString& expiry,
                    const QString& option, const QString& strike, const QString& nmr, const QString& dmr,
                    const QString& ltp, const QString& psr, const QString& imMult)
{
    // Some arguments fill more than one element: `expiry` the expiry and maturity dates, `ltp` the
    // last and settlement prices, `psr` two risk values. The flag is the first letter of the type,
    // F or O.
    const QList<std::pair<QString, QString>> fields = {
        {"OCM_TOKN_NM", token},          {"OCM_INST_TYP", type},        {"OCM_SMBL", symbol},
        {"OCM_EXP_DT", expiry},          {"OCM_OPTN_TYP", option},      {"OCM_STRK_PRC", strike},
        {"OCM_UNDRLNG_TOKN_NM", "0"},    {"OCM_FUT_OPT_FLG", type.left(1)}, {"OCM_MF_NMR", nmr},
        {"OCM_MF_DMR", dmr},             {"OCM_ISUE_MTRTY_DATE", expiry}, {"OCM_LTP", ltp},
        {"OCM_PSR", psr},                {"OCM_MAX_RISK_VAL_SHRT", psr}, {"OCM_STLMNT_PRCE", ltp},
        {"OCM_LNG_ADHC_MRGN_PRCNTG", "2.5"}, {"OCM_SHRT_ADHC_MRGN_PRCNTG", "3"}, {"OCM_IM_MULT", imMult},
    };
    QByteArray x = "<OPM_CNTR_MSTR>\n";
    // Each element goes on its own line, which matters because an import error names a line of the
    // file.
    for (const auto& [name, value] : fields)
        if (!value.isEmpty())
            x += QStringLiteral(" <%1>%2</%1>\n").arg(name, value).toUtf8();
    return x + "</OPM_CNTR_MSTR>\n";
}

// Legs 3 and 4 are 0 and the priority is 1 in each record; only the symbol and the first two legs
// vary.
QByteArray legPriority(const QString& symbol, int leg1, int leg2)
{
    return QStringLiteral("<OPM_LEG_PRIO>\n <OLP_SMBL>%1</OLP_SMBL>\n <OLP_LEG1>%2</OLP_LEG1>\n <OLP_LEG2>%3</OLP_LEG2>\n"
                          " <OLP_LEG3>0</OLP_LEG3>\n <OLP_LEG4>0</OLP_LEG4>\n <OLP_PRIO>1</OLP_PRIO>\n</OPM_LEG_PRIO>\n")
        .arg(symbol)
        .arg(leg1)
        .arg(leg2)
        .toUtf8();
}

const QString kLongToken = QStringLiteral("NCDEX-CHANA-FUT-20240220-0000000001"); // wider than the staging table's first form

QByteArray masterFile()
{
    return "<?xml version=\"1.0\"?>\n<NCDEX_BMS>\n<HEADER><DT>2024-01-12</DT></HEADER>\n"
           + contract(kLongToken, "FUTCOM", "CHANA", "2024-02-20", "XX", "0", "1", "10", "100", "250", "1.5")
           + contract("T2", "OPTFUT", "CHANA", "2024-02-15", "CE", "5600.5", "1", "1", "90", "120", "1")
           + contract("T3", "FUTCOM", "COPPER", "2024-03-20", "XX", "0", "1", "1", "700", "30", "")
           + contract("T4", "FUTCOM", "SOYBEAN", "2024-02-20", "XX", "0", "", "", "4000", "80", "1")
           + legPriority("CHANA", 1, 2) + legPriority("SOYBEAN", 2, 3) + "</NCDEX_BMS>\n";
}

// Sixteen values, the first two being v and -v: psr(250) is "250,-250,0,...,0".
QString psr(double v)
{
    QStringList a{QString::number(v), QString::number(-v)};
    for (int i = 2; i < 16; ++i)
        a << "0";
    return a.join(',');
}

} // namespace

class ContractMasterTest : public RiskFilesTest {
protected:
    // Writes to the same name each time, so that the tests know which path an error message has to
    // contain.
    qint64 import(const QByteArray& text)
    {
        return riskfiles::importNcdexContractMaster(con, writeFile("master.xml", text));
    }
};
INSTANTIATE_DB_TEST(ContractMasterTest);

TEST_P(ContractMasterTest, RecordsBecomePriceRiskAndLegSpreadRows)
{
    EXPECT_EQ(import(masterFile()), 6); // staged records, not derived rows
    // Each contract gives two rows, one with its price and one with price 0 and the risk values.
    // The price is scaled by the multipliers: 100 x 10 / 1 = 1000 for the first contract, and NULL
    // for SOYBEAN, which has none. COPPER without OCM_IM_MULT has a NULL spread value, and its
    // expiry comes out one day before the file's 2024-03-20. The risk row of the option carries
    // strike 0 and FF, as for a future. CHANA, with legs 1 and 2, also gets an S row; SOYBEAN,
    // with legs 2 and 3, gets none.
    QStringList expected{
        "NCDEX|S|CHANA|FUT|0|-|0s|0|-|-|-",
        "NCDEX|C|CHANA|FUT|1000|2024-02-20|0s|1.5|1|0|FF",
        "NCDEX|C|CHANA|FUT|0|2024-02-20|" + psr(250) + "|0|1|0|FF",
        "NCDEX|C|CHANA|OPT|90|2024-02-15|0s|1|1|5600.5|CE",
        "NCDEX|C|CHANA|OPT|0|2024-02-15|" + psr(120) + "|0|1|0|FF",
        "NCDEX|C|COPPER|FUT|700|2024-03-19|0s|-|1|0|FF",
        "NCDEX|C|COPPER|FUT|0|2024-03-19|" + psr(30) + "|0|1|0|FF",
        "NCDEX|C|SOYBEAN|FUT|-|2024-02-20|0s|1|1|0|FF",
        "NCDEX|C|SOYBEAN|FUT|0|2024-02-20|" + psr(80) + "|0|1|0|FF",
    };
    // paramRows returns its rows sorted, so the list above can stay in the order of the file.
    expected.sort();
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE_NCDEX"), expected);
    // Both rows of a contract carry its multipliers.
    EXPECT_EQ(rows("REPCAT$_PARAM_FILE_NCDEX", "SYMBOL, INDEXTYPE, PRICE, MF_NMR, MF_DMR",
                   {"PRICE", "MF_NMR", "MF_DMR"}),
              QStringList({"CHANA|FUT|0|-|-", "CHANA|FUT|0|1|10", "CHANA|FUT|1000|1|10", "CHANA|OPT|0|1|1",
                           "CHANA|OPT|90|1|1", "COPPER|FUT|0|1|1", "COPPER|FUT|700|1|1", "SOYBEAN|FUT|-|-|-",
                           "SOYBEAN|FUT|0|-|-"}));
    // The rows are dated with the server's day, not with the 2024-01-12 in the file's header.
    EXPECT_EQ(Con3::toDate(con.scalar("SELECT MIN(WDATE) FROM REPCAT$_PARAM_FILE_NCDEX")), GetServerDate(con));
    EXPECT_EQ(con.scalar("SELECT COUNT(DISTINCT WDATE) FROM REPCAT$_PARAM_FILE_NCDEX").toInt(), 1);

    // The staging table keeps the values as the file has them: COPPER still expires on 2024-03-20
    // here. A contract leaves the OLP columns NULL, while a leg record gets 0 in OLP_LAG5 and the
    // two OLP multipliers, for which the file has no element.
    EXPECT_EQ(rows("NCDEX_BMS_RPF",
                   "TAG_NAME, OCM_TOKN_NM, OCM_SMBL, OCM_EXP_DT, OCM_MAX_RISK_VAL, OCM_SHRT_ADHC_MRGN_PRCNTG, "
                   "OCM_IM_MULT, OLP_SMBL, OLP_LAG1, OLP_LAG2, OLP_LAG5, OLP_IM_MULT, OLP_EM_MULT",
                   {"OCM_MAX_RISK_VAL", "OCM_SHRT_ADHC_MRGN_PRCNTG", "OCM_IM_MULT", "OLP_LAG1", "OLP_LAG2", "OLP_LAG5",
                    "OLP_IM_MULT", "OLP_EM_MULT"}),
              QStringList({"OPM_CNTR_MSTR|" + kLongToken + "|CHANA|2024-02-20|250|3|1.5|-|-|-|-|-|-",
                           "OPM_CNTR_MSTR|T2|CHANA|2024-02-15|120|3|1|-|-|-|-|-|-",
                           "OPM_CNTR_MSTR|T3|COPPER|2024-03-20|30|3|-|-|-|-|-|-|-",
                           "OPM_CNTR_MSTR|T4|SOYBEAN|2024-02-20|80|3|1|-|-|-|-|-|-",
                           "OPM_LEG_PRIO|-|-|-|-|-|-|CHANA|1|2|0|0|0",
                           "OPM_LEG_PRIO|-|-|-|-|-|-|SOYBEAN|2|3|0|0|0"}));
}

TEST_P(ContractMasterTest, ASecondImportGivesTheSameRows)
{
    import(masterFile());
    // Taken after the first import; a second one that added to the tables instead of replacing
    // their rows would double these lists.
    const QStringList params = paramRows("REPCAT$_PARAM_FILE_NCDEX");
    const QStringList staged = rows("NCDEX_BMS_RPF", "TAG_NAME, OCM_TOKN_NM, OLP_SMBL");
    import(masterFile());
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE_NCDEX"), params);
    EXPECT_EQ(rows("NCDEX_BMS_RPF", "TAG_NAME, OCM_TOKN_NM, OLP_SMBL"), staged);
}

TEST_P(ContractMasterTest, ABadRecordLeavesBothTablesAsTheyWere)
{
    import(masterFile());
    const QStringList params = paramRows("REPCAT$_PARAM_FILE_NCDEX");
    const QStringList staged = rows("NCDEX_BMS_RPF", "TAG_NAME, OCM_TOKN_NM, OLP_SMBL");
    const QByteArray good = masterFile();
    // Replaces each occurrence of `from` in the good file. If the pattern no longer matched, the
    // file would stay valid and the case would fail at "the file was imported".
    const auto with = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray t = good;
        t.replace(from, to);
        return t;
    };
    // `message` need only be a part of the error text. The numerator case matches the denominator
    // 10 as well, so that it changes the first contract alone. The price case has two letters O in
    // place of zeros, and the long symbol has 19 characters against a limit of 15.
    struct Case {
        const char* name;
        QByteArray text;
        QString message;
    } cases[] = {
        {"numerator 0", with("<OCM_MF_NMR>1</OCM_MF_NMR>\n <OCM_MF_DMR>10", "<OCM_MF_NMR>0</OCM_MF_NMR>\n <OCM_MF_DMR>10"),
         "Line 4 of " + tempPath("master.xml") + ": the contract " + kLongToken
             + " has a price multiplier numerator <OCM_MF_NMR> of 0"},
        {"price not a number", with("<OCM_LTP>700</OCM_LTP>", "<OCM_LTP>7OO</OCM_LTP>"),
         "<OCM_LTP> holds \"7OO\", which is not a number"},
        {"impossible date", with("<OCM_EXP_DT>2024-03-20</OCM_EXP_DT>", "<OCM_EXP_DT>2024-02-30</OCM_EXP_DT>"),
         "which is not a date"},
        {"element twice", with("<OLP_PRIO>1</OLP_PRIO>", "<OLP_PRIO>1</OLP_PRIO><OLP_PRIO>2</OLP_PRIO>"),
         "<OLP_PRIO> appears twice in one <OPM_LEG_PRIO>"},
        {"symbol too long", with("<OCM_SMBL>COPPER</OCM_SMBL>", "<OCM_SMBL>COPPER_CATHODE_2024</OCM_SMBL>"),
         "is longer than the 15 characters of NCDEX_BMS_RPF.OCM_SMBL"},
        {"truncated", good.left(good.size() - 30), "not well-formed XML"},
        {"no records", "<?xml version=\"1.0\"?><NCDEX_BMS><HEADER/></NCDEX_BMS>", "holds no contract-master record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            import(c.text);
            ADD_FAILURE() << "the file was imported";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            // Whatever the fault, the message has to name the file as well.
            EXPECT_TRUE(e.message().contains(tempPath("master.xml"))) << e.message().toStdString();
        }
        // Checked after each case, so the tables also start the next case with the rows of the
        // good import.
        EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE_NCDEX"), params);
        EXPECT_EQ(rows("NCDEX_BMS_RPF", "TAG_NAME, OCM_TOKN_NM, OLP_SMBL"), staged);
    }
}

// The staged records and the parameter rows are written together or not at all.
TEST_P(ContractMasterTest, AFailedWriteLeavesBothTables)
{
    import(masterFile());
    const QStringList params = paramRows("REPCAT$_PARAM_FILE_NCDEX");
    const QStringList staged = rows("NCDEX_BMS_RPF", "TAG_NAME, OCM_TOKN_NM, OLP_SMBL");
    // Only the parameter table refuses the insert, yet the staging table must keep its rows too.
    failOn("INSERT", "REPCAT$_PARAM_FILE_NCDEX");
    EXPECT_THROW(import(masterFile()), DbError);
    EXPECT_EQ(paramRows("REPCAT$_PARAM_FILE_NCDEX"), params);
    EXPECT_EQ(rows("NCDEX_BMS_RPF", "TAG_NAME, OCM_TOKN_NM, OLP_SMBL"), staged);
}

TEST_P(ContractMasterTest, StagingTableIsMadeAndWidenedWhenNeeded)
{
    // Starts without the table, so that the preparation has to create it in its first form,
    // without OCM_IM_MULT.
    con.dropTable("NCDEX_BMS_RPF");
    riskfiles::prepareRiskFileTables(con);
    EXPECT_TRUE(con.columnExists("NCDEX_BMS_RPF", "OLP_EM_MULT"));
    EXPECT_FALSE(con.columnExists("NCDEX_BMS_RPF", "OCM_IM_MULT"));
    // The import itself adds the columns that the file needs and the first form lacks.
    EXPECT_EQ(import(masterFile()), 6);
    EXPECT_TRUE(con.columnExists("NCDEX_BMS_RPF", "OCM_IM_MULT"));
    EXPECT_TRUE(con.columnExists("NCDEX_BMS_RPF", "OCM_MAX_RISK_VAL_SHRT"));
    // Compares the whole token, so one cut to a narrower column would fail. The option type XX
    // picks the future, as the CHANA option has CE.
    EXPECT_EQ(con.scalar("SELECT OCM_TOKN_NM FROM NCDEX_BMS_RPF WHERE OCM_SMBL = 'CHANA' AND OCM_OPTN_TYP = 'XX'").toString(),
              kLongToken);
}

// The schema run gives the token columns the width the import works with, so
// neither undoes the other: a run after an import of long tokens keeps them,
// and reports nothing.
TEST_P(ContractMasterTest, SchemaRunKeepsTheImportsTokenWidth)
{
    import(masterFile());
    // Runs while the long tokens are stored, so a step that narrowed their columns would either
    // report an error or shorten the values read next.
    const SchemaRunReport report = UpdateSchema(con);
    EXPECT_TRUE(report.errors.isEmpty()) << report.errors.join('\n').toStdString();
    EXPECT_EQ(con.scalar("SELECT OCM_TOKN_NM FROM NCDEX_BMS_RPF WHERE OCM_SMBL = 'CHANA' AND OCM_OPTN_TYP = 'XX'").toString(),
              kLongToken);
    if (isSqlite())
        return; // widths are not kept on SQLite
    // The expected type is put through the same translation and normalising for the connected
    // database, so the check does not depend on how that database spells the type.
    for (const char* column : {"OCM_TOKN_NM", "OCM_UNDRLNG_TOKN_NM"})
        EXPECT_EQ(schema::columnType(con, "NCDEX_BMS_RPF", column),
                  schema::normalisedType(schema::sqlType(con, "VARCHAR2(50)")))
            << column;
}
