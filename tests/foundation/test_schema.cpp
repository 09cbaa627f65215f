#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"
#include "foundation/schema/schema.h"
#include "tests/support/dbfixture.h"

#include <algorithm>
#include <memory>

using schema::ColumnLayout;
using schema::SchemaLayout;

namespace {

// Every difference between two layouts (tables, column names and types; the
// physical order of columns plays no part, as no reader relies on it), as
// readable lines; empty when equal.
QStringList layoutDifferences(SchemaLayout expected, SchemaLayout actual)
{
    for (auto* layout : {&expected, &actual})
        for (QList<ColumnLayout>& cols : *layout)
            std::sort(cols.begin(), cols.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    QStringList out;
    QStringList tables = expected.keys() + actual.keys();
    tables.removeDuplicates();
    tables.sort();
    const auto describe = [](const QList<ColumnLayout>& cols) {
        QStringList parts;
        for (const ColumnLayout& c : cols)
            parts << c.name + " " + c.type;
        return parts.join(", ");
    };
    for (const QString& t : tables) {
        if (!actual.contains(t))
            out << "missing table " + t;
        else if (!expected.contains(t))
            out << "extra table " + t;
        else if (expected[t] != actual[t])
            out << t + ": expected [" + describe(expected[t]) + "] got [" + describe(actual[t]) + "]";
    }
    return out;
}

std::string show(const QStringList& lines)
{
    return lines.join('\n').toStdString();
}

#define EXPECT_SAME_LAYOUT(expected, actual)                                   \
    do {                                                                       \
        const QStringList differences = layoutDifferences(expected, actual);  \
        EXPECT_TRUE(differences.isEmpty()) << show(differences);               \
    } while (false)

QList<ColumnLayout> columnsOf(Con3& con, const QString& table)
{
    return schema::readLayout(con).value(table);
}

QString typeOf(Con3& con, const QString& table, const QString& column)
{
    return schema::columnType(con, table, column);
}

int count(Con3& con, const QString& sqlFrom, const QVariantList& params = {})
{
    return con.scalar("SELECT COUNT(*) FROM " + sqlFrom, params).toInt();
}

void createAsOlderVersion(Con3& con, const QString& table)
{
    con.exec(schema::createTableSql(con, schema::deskTable(table)));
}

// A second database of its own, beside the test's: another SQLite file or
// another PostgreSQL schema, dropped again at the end.
struct SecondDatabase {
    Con3 con;
    ConnectionSettings settings;
    ~SecondDatabase()
    {
        if (settings.engine == ConnectionSettings::Engine::Postgres && con.isOpen()) {
            try {
                con.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(settings.schema));
            } catch (const DbError&) {
            }
        }
    }
};

} // namespace

class SchemaTest : public DbTest {
protected:
    std::unique_ptr<SecondDatabase> secondDatabase(ConnectionSettings::Engine engine)
    {
        auto db = std::make_unique<SecondDatabase>();
        db->settings = settings();
        db->settings.engine = engine;
        db->settings.sqlitePath = tempPath("second.db");
        db->settings.schema = settings().schema + "_2";
        createTestSchema(db->settings);
        db->con.open(db->settings);
        return db;
    }

    QStringList runSchema()
    {
        QStringList shown;
        const SchemaRunReport report = UpdateSchema(con, [&](const QString& m) { shown << m; });
        EXPECT_EQ(shown, report.errors);
        return report.errors;
    }
};
INSTANTIATE_DB_TEST(SchemaTest);

TEST_P(SchemaTest, NewDatabaseComesUpCompleteWithItsRows)
{
    ASSERT_NO_THROW(PrepareDatabase(con));

    const QStringList tables = con.tableNames();
    for (const auto& list : {schema::backOfficeTables(), schema::deskTables()})
        for (const schema::Table& t : list)
            EXPECT_TRUE(tables.contains(t.name)) << t.name.toStdString();

    // The settings row with its defaults, ready for the start-up.
    ASSERT_EQ(count(con, "PARAMETER"), 1);
    {
        QSqlQuery p = con.exec("SELECT TRADEFILE, TRADETIME, RATEFILE, RATETIME, PROCODE, REFTIME, USERIDIMP, "
                               "EXPOMGN_CAL, CTCLIDFLAG, COMB_DEP, VANTRO_NEW, BR_RATE, REALTIMEFINANCIAL, ADDMAR_NET, "
                               "MCX_OTHER, DIVI_BY, MULTI_BY, NCDEX_SPREAD, MEMBERID, TAVROENABLE FROM PARAMETER");
        ASSERT_TRUE(p.next());
        EXPECT_EQ(p.value(0).toString(), "c:\\trade.txt");
        EXPECT_EQ(p.value(1).toDouble(), 1);
        EXPECT_EQ(p.value(2).toString(), "c:\\rate.txt");
        EXPECT_EQ(p.value(3).toDouble(), 1);
        EXPECT_EQ(p.value(4).toString(), "PRO");
        EXPECT_EQ(p.value(5).toDouble(), 2);
        EXPECT_EQ(p.value(6).toString(), "N");
        EXPECT_EQ(p.value(7).toString(), "1");
        for (int i = 8; i <= 14; ++i)
            EXPECT_EQ(p.value(i).toString(), "N") << i;
        EXPECT_EQ(p.value(15).toInt(), 1);
        EXPECT_EQ(p.value(16).toString(), "N");
        EXPECT_EQ(p.value(17).toString(), "N");
        EXPECT_TRUE(p.value(18).isNull());
        EXPECT_TRUE(p.value(19).isNull());
    }

    // The client grid's 30 columns, the first ten shown.
    EXPECT_EQ(count(con, "CUSTOM_VIEW"), 30);
    EXPECT_EQ(count(con, "(SELECT DISTINCT FIELDINDEX FROM CUSTOM_VIEW) x"), 30);
    EXPECT_EQ(con.scalar("SELECT MAX(FIELDINDEX) FROM CUSTOM_VIEW").toInt(), 29);
    EXPECT_EQ(count(con, "CUSTOM_VIEW WHERE FIELDREQ = 'Y' AND FIELDINDEX < 10"), 10);
    EXPECT_EQ(count(con, "CUSTOM_VIEW WHERE FIELDWIDTH IS NOT NULL"), 0);
    EXPECT_EQ(count(con, "CUSTOM_VIEW WHERE FIELDTYPE = 'CHAR' AND FIELDNAME = 'CODE' AND FIELDINDEX = 0"), 1);
    EXPECT_EQ(con.scalar("SELECT FIELDNARR FROM CUSTOM_VIEW WHERE FIELDNAME = 'PER_UTILIZATION'").toString(),
              "%UTILIZATION");

    // The company row the start-up reads, and the trade serials.
    EXPECT_FALSE(con.scalar("SELECT COMPANY FROM PARA WHERE EXCHANGE = 'NCDEX'").toString().isEmpty());
    const qint64 first = con.nextSequenceValue();
    EXPECT_EQ(con.nextSequenceValue(), first + 1);

    // TRCOM: its 28 columns, then the run's additions; TEMP13/TEMP14 keep the creation widths.
    QStringList trcom;
    for (const ColumnLayout& c : columnsOf(con, "TRCOM"))
        trcom << c.name;
    ASSERT_EQ(trcom.size(), 36);
    EXPECT_EQ(trcom.mid(27), (QStringList{"TEMP14", "CTCL", "TEMP15", "TEMP16", "TEMP17", "TEMP18", "TEMP19",
                                          "TEMP20", "TEMP21"}));
    EXPECT_EQ(typeOf(con, "TRCOM", "TEMP13"), "VARCHAR(60)");
    EXPECT_EQ(typeOf(con, "TRCOM", "TEMP14"), "VARCHAR(3)");
    EXPECT_EQ(columnsOf(con, "TRCOM_NCDEX").size(), 28);
    EXPECT_EQ(columnsOf(con, "SUBID").last().name, "RECORDTYPE");
    // The run adds MCXENABLE before the start-up can, with its own width.
    EXPECT_EQ(typeOf(con, "PARAMETER", "MCXENABLE"), "VARCHAR(10)");
    EXPECT_EQ(typeOf(con, "DLYMGN", "EXCHANGE"), "VARCHAR(16)");
    EXPECT_EQ(typeOf(con, "NETPOS", "MULTIPLIER"), "NUMERIC(14,9)");
}

TEST_P(SchemaTest, TwoRunsOnAFullDatabaseEqualOne)
{
    PrepareDatabase(con);
    con.exec("UPDATE PARAMETER SET MEMBERID = ?, REFTIME = ?", {QString("M1"), 0.5});
    con.exec("UPDATE CUSTOM_VIEW SET FIELDWIDTH = 12 WHERE FIELDNAME = 'CODE'");
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, TRX_PER) VALUES (?, ?, ?)",
             {QString("C1"), QString("One"), 0.123456789});
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, CLIENTCODE, TRN_QTY) VALUES ('MCX', 'C1', 10)");
    con.exec("INSERT INTO DLYMGN (SYMBOL, EXCHANGE) VALUES ('GOLD', 'MCX')");
    const SchemaLayout before = schema::readLayout(con);

    EXPECT_TRUE(runSchema().isEmpty());
    ASSERT_NO_THROW(PrepareDatabase(con));

    EXPECT_SAME_LAYOUT(before, schema::readLayout(con));
    EXPECT_EQ(count(con, "PARAMETER"), 1);
    EXPECT_EQ(con.scalar("SELECT MEMBERID FROM PARAMETER").toString(), "M1");
    EXPECT_DOUBLE_EQ(con.scalar("SELECT REFTIME FROM PARAMETER").toDouble(), 0.5);
    EXPECT_EQ(count(con, "CUSTOM_VIEW"), 30);
    EXPECT_EQ(con.scalar("SELECT FIELDWIDTH FROM CUSTOM_VIEW WHERE FIELDNAME = 'CODE'").toInt(), 12);
    EXPECT_DOUBLE_EQ(con.scalar("SELECT TRX_PER FROM PARTYMST").toDouble(), 0.123456789);
    EXPECT_EQ(count(con, "COTRNMAST"), 1);
    EXPECT_EQ(con.scalar("SELECT EXCHANGE FROM DLYMGN").toString(), "MCX");
    EXPECT_EQ(count(con, "PARA"), 1);
}

TEST_P(SchemaTest, EmptyAndHalfUpgradedDatabasesReachTheSameLayout)
{
    auto reference = secondDatabase(GetParam());
    PrepareDatabase(reference->con);

    // An older installation: the back office, the first tables with their
    // creation columns, and a run that stopped after TRCOM.CTCL.
    CreateBackOfficeTables(con);
    for (const char* t : {"PARAMETER", "NETPOS", "CLIENT_SUMM", "CUSTOM_VIEW", "TRCOM"})
        createAsOlderVersion(con, t);
    con.exec("INSERT INTO PARAMETER (TRADEFILE, PROCODE, REFTIME) VALUES ('t.txt', 'OWN', 1)");
    for (const schema::CustomViewRow& r : schema::customViewRows()) {
        if (r.index <= 17)
            con.exec("INSERT INTO CUSTOM_VIEW (FIELDINDEX, FIELDNAME) VALUES (?, ?)", {r.index, r.name});
    }
    con.exec("ALTER TABLE TRCOM ADD COLUMN CTCL VARCHAR(16)");
    con.exec("INSERT INTO DLYMGN (SYMBOL, ADDMARGL) VALUES ('COTTON', 2)");

    ASSERT_NO_THROW(PrepareDatabase(con));

    EXPECT_SAME_LAYOUT(schema::readLayout(reference->con), schema::readLayout(con));
    EXPECT_EQ(count(con, "CUSTOM_VIEW"), 30);
    EXPECT_EQ(count(con, "PARAMETER"), 1);
    EXPECT_EQ(con.scalar("SELECT PROCODE FROM PARAMETER").toString(), "OWN");
    EXPECT_EQ(con.scalar("SELECT USERIDIMP FROM PARAMETER").toString(), "N");
    // Daily margins stored before the exchange column existed are NCDEX rates.
    EXPECT_EQ(con.scalar("SELECT EXCHANGE FROM DLYMGN").toString(), "NCDEX");
}

TEST_P(SchemaTest, SeedRowsOnlyWhenTheRunCreatesTheTable)
{
    con.exec("CREATE TABLE PARA (EXCHANGE VARCHAR(10), COMPANY VARCHAR(100))");
    CreateBackOfficeTables(con);
    createAsOlderVersion(con, "PARAMETER");
    createAsOlderVersion(con, "CUSTOM_VIEW");

    runSchema();

    EXPECT_EQ(count(con, "PARA"), 0);
    EXPECT_EQ(count(con, "PARAMETER"), 0);
    // Rows 0 to 15 come only with the table; the later groups come whenever missing.
    EXPECT_EQ(count(con, "CUSTOM_VIEW"), 14);
    EXPECT_EQ(con.scalar("SELECT MIN(FIELDINDEX) FROM CUSTOM_VIEW").toInt(), 16);
}

// A first start stopped between the creation of a table and its seed rows
// (the process killed there) leaves no table behind: the next start makes
// it again, with its row, and the desk starts.
TEST_P(SchemaTest, AStopBetweenATableAndItsSeedRowsIsRedoneByTheNextRun)
{
    struct Stopped {};
    const auto stopAtParameter = [](const QString& created) {
        if (created == "PARAMETER")
            throw Stopped{};
    };
    EXPECT_THROW(PrepareDatabase(con, stopAtParameter), Stopped);
    EXPECT_FALSE(IsDatabasePrepared(con));
    EXPECT_FALSE(con.inTransaction());
    con.close();
    con.open(settings());
    ASSERT_NO_THROW(PrepareDatabase(con));
    EXPECT_EQ(count(con, "PARAMETER"), 1);
    EXPECT_EQ(count(con, "CUSTOM_VIEW"), 30);
}

TEST_P(SchemaTest, ClientGridGroupsAreDecidedByTheirFirstName)
{
    PrepareDatabase(con);
    const auto rows = [&](const char* name) {
        return count(con, "CUSTOM_VIEW WHERE FIELDNAME = ?", {QString(name)});
    };

    con.exec("DELETE FROM CUSTOM_VIEW WHERE FIELDNAME IN ('RISK_PER', 'PER_UTILIZATION')");
    runSchema();
    EXPECT_EQ(rows("RISK_PER"), 1);
    EXPECT_EQ(con.scalar("SELECT FIELDINDEX FROM CUSTOM_VIEW WHERE FIELDNAME = 'RISK_PER'").toInt(), 18);
    EXPECT_EQ(rows("PER_UTILIZATION"), 0); // its group is decided by NET_BAL, still there

    con.exec("INSERT INTO CUSTOM_VIEW (FIELDINDEX, FIELDNAME) VALUES (17, 'PER_UTILIZATION')");
    con.exec("DELETE FROM CUSTOM_VIEW WHERE FIELDNAME = 'NET_BAL'");
    runSchema();
    EXPECT_EQ(rows("NET_BAL"), 1);
    EXPECT_EQ(rows("PER_UTILIZATION"), 2);

    // The retired rows go on every run, however they came back.
    for (const char* retired : {"MARGINVSDEPOSIT", "MTMVSDEPOSIT", "MCX_MARGIN_CHANGE", "MTMVSDEPOSIT"})
        con.exec("INSERT INTO CUSTOM_VIEW (FIELDINDEX, FIELDNAME) VALUES (40, ?)", {QString(retired)});
    runSchema();
    EXPECT_EQ(count(con, "CUSTOM_VIEW WHERE FIELDINDEX = 40"), 0);
    EXPECT_EQ(count(con, "CUSTOM_VIEW"), 31);
}

TEST_P(SchemaTest, FailingStatementIsReportedAndTheRunGoesOn)
{
    PrepareDatabase(con);
    con.dropTable("POSITION");
    con.exec("DELETE FROM CUSTOM_VIEW WHERE FIELDNAME = 'RISK_PER'");
    con.exec("INSERT INTO CUSTOM_VIEW (FIELDINDEX, FIELDNAME) VALUES (40, 'MTMVSDEPOSIT')");

    // POSITION.EXCHANGE cannot be added (step 6) nor POSITION.CLIENTCD changed (step 16).
    const QStringList errors = runSchema();
    ASSERT_EQ(errors.size(), 2) << show(errors);
    for (const QString& e : errors)
        EXPECT_TRUE(e.contains("position", Qt::CaseInsensitive)) << e.toStdString();
    EXPECT_EQ(count(con, "CUSTOM_VIEW WHERE FIELDNAME = 'RISK_PER'"), 1);
    EXPECT_EQ(count(con, "CUSTOM_VIEW WHERE FIELDNAME = 'MTMVSDEPOSIT'"), 0);

    // Nothing is undone or skipped for good: the next run fails in the same places.
    EXPECT_EQ(runSchema().size(), 2);
}

TEST_P(SchemaTest, ColumnTestsLookAtTheDesksOwnSchemaOnly)
{
    if (isSqlite()) {
        con.exec("ATTACH DATABASE ? AS backoffice", {tempPath("backoffice.db")});
        con.exec("CREATE TABLE backoffice.PARTYMST (PAR_CODE VARCHAR(10), LIMIT_PER NUMERIC(14,2))");
    } else {
        ConnectionSettings other = settings();
        other.schema += "_bo";
        createTestSchema(other);
        con.exec(QStringLiteral("CREATE TABLE %1.PARTYMST (PAR_CODE VARCHAR(10), LIMIT_PER NUMERIC(14,2))").arg(other.schema));
    }
    PrepareDatabase(con);
    EXPECT_EQ(typeOf(con, "PARTYMST", "LIMIT_PER"), "NUMERIC(14,2)");
    if (!isSqlite())
        con.exec(QStringLiteral("DROP SCHEMA %1_bo CASCADE").arg(settings().schema));
}

TEST_P(SchemaTest, BackOfficeTablesAreCreatedOnlyWhenMissing)
{
    con.exec("CREATE TABLE PARTYMST (PAR_CODE VARCHAR(10), PAR_NAME VARCHAR(40), OWN_COLUMN VARCHAR(5))");
    con.exec("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, OWN_COLUMN) VALUES ('C1', 'One', 'x')");
    CreateBackOfficeTables(con);
    const qint64 serial = con.nextSequenceValue();
    CreateBackOfficeTables(con);

    QStringList names;
    for (const ColumnLayout& c : columnsOf(con, "PARTYMST"))
        names << c.name;
    EXPECT_EQ(names, (QStringList{"PAR_CODE", "PAR_NAME", "OWN_COLUMN"}));
    EXPECT_EQ(con.scalar("SELECT OWN_COLUMN FROM PARTYMST").toString(), "x");
    EXPECT_EQ(count(con, "PARA"), 1);
    EXPECT_EQ(con.nextSequenceValue(), serial + 1);
}

TEST_P(SchemaTest, RowIdsNumberRowsAlsoInCopiesOfTheTradeTable)
{
    PrepareDatabase(con);
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADENO) VALUES ('MCX', 1)");
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADENO) VALUES ('MCX', 2)");
    EXPECT_EQ(count(con, "(SELECT DISTINCT ROW_ID FROM COTRNMAST WHERE ROW_ID IS NOT NULL) x"), 2);

    // The capture's day tables are empty copies that are filled and copied back by column list.
    con.createEmptyCopy("COTRNMAST", "MCX15012009");
    con.exec("INSERT INTO MCX15012009 (EXCHANGE, TRADENO) VALUES ('MCX', 3)");
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, TRADENO) SELECT EXCHANGE, TRADENO FROM MCX15012009");
    EXPECT_EQ(count(con, "(SELECT DISTINCT ROW_ID FROM COTRNMAST) x"), 3);

    for (const char* table : {"COBRANCHFILE", "COMTMPER", "COBROKSLAB"}) {
        con.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE) VALUES ('MCX')").arg(table));
        EXPECT_FALSE(con.scalar(QStringLiteral("SELECT ROW_ID FROM %1").arg(table)).isNull()) << table;
    }
}

TEST_P(SchemaTest, StartupUpgradesAnOlderDatabase)
{
    CreateBackOfficeTables(con);
    for (const char* t : {"PARAMETER", "NETPOS", "CLIENT_SUMM", "TRCOM", "TRCOM_NCDEX"})
        createAsOlderVersion(con, t);
    con.exec("INSERT INTO PARAMETER (TRADEFILE, PROCODE, REFTIME) VALUES ('t.txt', 'PRO', 1)");
    con.exec("INSERT INTO TRCOM (TEMP2) VALUES ('ABCDE')");

    StartupColumnUpgrades(con);
    const SchemaLayout once = schema::readLayout(con);
    StartupColumnUpgrades(con);
    EXPECT_SAME_LAYOUT(once, schema::readLayout(con));

    {
        QSqlQuery p = con.exec("SELECT ADDMAR_NET, MCX_OTHER, BR_RATE, MULTI_BY, NCDEX_SPREAD, REALTIMEFINANCIAL, "
                               "DIVI_BY, TAVROENABLE, TMEMBERID, MCX_USED_DEPOSIT FROM PARAMETER");
        ASSERT_TRUE(p.next());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(p.value(i).toString(), "N") << i;
        EXPECT_EQ(p.value(6).toInt(), 1);
        for (int i = 7; i < 10; ++i)
            EXPECT_TRUE(p.value(i).isNull()) << i;
    }
    EXPECT_EQ(con.scalar("SELECT TEMP2 FROM TRCOM").toString(), "ABCDE");
    EXPECT_EQ(typeOf(con, "TRCOM", "TEMP13"), "VARCHAR(60)"); // created with the table
    EXPECT_EQ(typeOf(con, "PARAMETER", "MCXENABLE"), "VARCHAR(1)");
    EXPECT_EQ(typeOf(con, "CLIENT_SUMM", "MCX_LASTEXPO"), "NUMERIC");
    EXPECT_EQ(typeOf(con, "TRCOM", "TEMP2"), isSqlite() ? "VARCHAR(5)" : "VARCHAR(16)");

    // A later schema run keeps the start-up's MCXENABLE and widens its file paths.
    PrepareDatabase(con);
    EXPECT_EQ(typeOf(con, "PARAMETER", "MCXENABLE"), "VARCHAR(1)");
    EXPECT_EQ(typeOf(con, "PARAMETER", "TTRADEFILE"), isSqlite() ? "VARCHAR(50)" : "VARCHAR(100)");

    con.dropTable("TRCOM_NCDEX");
    EXPECT_THROW(StartupColumnUpgrades(con), DbError);
}

// The trade table's indexes: a server keeps the position index, which
// carries the summed columns, in place of the client index; SQLite, whose
// indexes order on every column they hold, keeps the client index. The
// start-up brings an older database to that, once, and finds nothing to do
// the next time.
TEST_P(SchemaTest, TheTradeTableKeepsTheIndexesOfItsEngine)
{
    const auto indexes = [this] {
        QMap<QString, QStringList> out;
        for (const IndexColumn& c : con.indexColumns("COTRNMAST"))
            out[c.index.toUpper()] << c.column.toUpper();
        out.remove(QString()); // a key's own index, where the engine lists it
        for (auto it = out.begin(); it != out.end();)
            it = it.key().startsWith("COTRNMAST_") && it.key().endsWith("_IDX") ? std::next(it) : out.erase(it);
        return out;
    };
    const QMap<QString, QStringList> kept =
        isSqlite() ? QMap<QString, QStringList>{{"COTRNMAST_CLIENT_IDX", {"EXCHANGE", "CLIENTCODE", "EXPIRYDATE", "TRADE_DATE"}}}
                   : QMap<QString, QStringList>{{"COTRNMAST_POSITION_IDX",
                                                 {"CLIENTCODE", "SECURITYNAME", "EXCHANGE", "OPTIONTYPE", "STRIKEPRICE",
                                                  "MULTIPLIER", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "TRADE_DATE",
                                                  "TRN_QTY", "TRADESTATUS", "TRADEPRICE"}}};
    CreateBackOfficeTables(con);
    EXPECT_EQ(indexes(), kept);

    // An older desk's trade table: the client index alone, with trades.
    con.dropTable("COTRNMAST");
    con.exec("CREATE TABLE COTRNMAST (EXCHANGE VARCHAR(10), CLIENTCODE VARCHAR(10), EXPIRYDATE DATE, TRADE_DATE DATE, "
             "SECURITYNAME VARCHAR(30), OPTIONTYPE VARCHAR(2), STRIKEPRICE NUMERIC(14,2), MULTIPLIER NUMERIC(14,9), "
             "INSTRUMENT_TYPE VARCHAR(6), SYMBOL VARCHAR(15), TRN_QTY NUMERIC(15,4), TRADESTATUS VARCHAR(5), "
             "TRADEPRICE NUMERIC(14,4))");
    con.exec("CREATE INDEX COTRNMAST_CLIENT_IDX ON COTRNMAST (EXCHANGE, CLIENTCODE, EXPIRYDATE, TRADE_DATE)");
    con.exec("INSERT INTO COTRNMAST (EXCHANGE, CLIENTCODE, SECURITYNAME, TRN_QTY) VALUES ('MCX', 'C1', 'FUTCOMGOLD', 5)");
    StartupIndexUpgrades(con);
    EXPECT_EQ(indexes(), kept);
    StartupIndexUpgrades(con);
    EXPECT_EQ(indexes(), kept);
    EXPECT_EQ(count(con, "COTRNMAST"), 1);
    if (!isSqlite()) {
        // Text keys in byte order, the other columns carried.
        const QString definition = con.scalar("SELECT indexdef FROM pg_indexes WHERE schemaname = current_schema() "
                                              "AND indexname = 'cotrnmast_position_idx'")
                                       .toString();
        EXPECT_TRUE(definition.contains("clientcode COLLATE \"C\"")) << definition.toStdString();
        EXPECT_TRUE(definition.contains("INCLUDE (instrument_type")) << definition.toStdString();
    }
}

TEST_P(SchemaTest, TypeChangesKeepTheDataOrAreRefused)
{
    PrepareDatabase(con);
    // A back office with longer client codes than the desk's ten characters.
    if (!isSqlite())
        con.exec("ALTER TABLE PARTYMST ALTER COLUMN PAR_CODE TYPE VARCHAR(15)");
    con.exec("INSERT INTO PARTYMST (PAR_CODE) VALUES ('ABCDEFGHIJKL')");
    // A staging table left by an older import: numeric tokens, token names
    // longer than the desk's fifty characters.
    con.dropTable("NCDEX_BMS_RPF");
    createAsOlderVersion(con, "NCDEX_BMS_RPF");
    if (!isSqlite())
        con.alterColumnType("NCDEX_BMS_RPF", "OCM_TOKN_NM", "VARCHAR(60)");
    con.exec("INSERT INTO NCDEX_BMS_RPF (OCM_TOKN_NM, OCM_UNDRLNG_TOKN_NM) VALUES (?, ?)",
             {QString(55, QLatin1Char('T')), 123456789012345LL});

    const QStringList errors = runSchema();

    EXPECT_EQ(count(con, "PARTYMST WHERE PAR_CODE = 'ABCDEFGHIJKL'"), 1);
    EXPECT_EQ(con.scalar("SELECT OCM_TOKN_NM FROM NCDEX_BMS_RPF").toString(), QString(55, QLatin1Char('T')));
    EXPECT_EQ(con.scalar("SELECT OCM_UNDRLNG_TOKN_NM FROM NCDEX_BMS_RPF").toLongLong(), 123456789012345LL);
    if (isSqlite()) {
        EXPECT_TRUE(errors.isEmpty()) << show(errors); // widths are not kept on SQLite: nothing to refuse
        return;
    }
    // The two that do not fit are refused and keep their width; the number becomes text.
    EXPECT_EQ(errors.size(), 2) << show(errors);
    EXPECT_EQ(typeOf(con, "PARTYMST", "PAR_CODE"), "VARCHAR(15)");
    EXPECT_EQ(typeOf(con, "NCDEX_BMS_RPF", "OCM_TOKN_NM"), "VARCHAR(60)");
    EXPECT_EQ(typeOf(con, "NCDEX_BMS_RPF", "OCM_UNDRLNG_TOKN_NM"), "VARCHAR(50)");
    try {
        PrepareDatabase(con);
        FAIL() << "a refused change must reach the caller";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(errors.first())) << e.message().toStdString();
    }
}

TEST_P(SchemaTest, BothEnginesReachTheSameLayout)
{
    if (isSqlite())
        GTEST_SKIP() << "compared from the PostgreSQL side";
    auto embedded = secondDatabase(ConnectionSettings::Engine::Sqlite);
    PrepareDatabase(embedded->con);
    PrepareDatabase(con);

    // SQLite keeps the declared type through a change; apply the changes to compare.
    SchemaLayout expected = schema::readLayout(embedded->con);
    expected.remove("SYSDBSEQUENCE"); // a counter table there, a sequence here
    for (const auto& steps : {schema::schemaRunSteps(), schema::startupUpgradeSteps()}) {
        for (const schema::Step& s : steps) {
            if (s.op != schema::Op::ChangeType && s.op != schema::Op::ChangeTypeIfPresent)
                continue;
            for (ColumnLayout& c : expected[s.table]) {
                if (c.name == s.column)
                    c.type = schema::normalisedType(schema::sqlType(con, s.type));
            }
        }
    }
    EXPECT_SAME_LAYOUT(expected, schema::readLayout(con));
}
