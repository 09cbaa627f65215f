/*
 * Checks how a link name leads an import to a back office, whichever database that is. The tests
 * write link groups into the temporary settings file, put the link's name into the desk's values
 * and run ImportDeposits, then read the result back with depositOf. They cover the defaults of a
 * link, a link changed between two imports, back offices the desk's connection cannot reach, links
 * that must be refused, a client master under another owner and a back office that is busy
 * writing. SetUp gives client A a credit of 1000, the figure most of these checks rest on.
 */
#include "daystart/backoffice.h"
#include "foundation/con3.h"
#include "foundation/schema/schema.h"
#include "tests/daystart/depositfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>

using namespace daystart;

namespace {
const QString kClients = QStringLiteral("Sundry Debtors/Creditors");
}

class BackOfficeLinkTest : public DepositTest {
protected:
    void SetUp() override
    {
        DepositTest::SetUp();
        if (HasFatalFailure())
            return;
        boClient("A", kClients);
        boLedger("A", "MCX", 1000, 0);
    }

    // A second back office of its own, for the tests that need two.
    struct OtherBackOffice {
        ConnectionSettings settings;
        std::unique_ptr<Con3> con = std::make_unique<Con3>();
    };
    // The suffix must differ between back offices of one test, as it names the file or the schema.
    // The caller holds the open connection; the settings are also noted in m_others, so that
    // TearDown can drop the schema.
    OtherBackOffice makeBackOffice(const QString& suffix)
    {
        OtherBackOffice other;
        other.settings = settings();
        if (isSqlite())
            other.settings.sqlitePath = tempPath(suffix + ".db");
        else
            other.settings.schema = settings().schema + QLatin1Char('_') + suffix;
        createTestSchema(other.settings);
        other.con->open(other.settings);
        CreateBackOfficeTables(*other.con);
        m_others.push_back(other.settings);
        return other;
    }

    void TearDown() override
    {
        // Only PostgreSQL schemas are dropped here. A new connection is opened for each, because
        // the ones from makeBackOffice belong to the test body and are gone by now.
        if (!isSqlite() && con.isOpen()) {
            for (const ConnectionSettings& s : m_others) {
                try {
                    Con3 admin;
                    admin.open(s);
                    admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(s.schema));
                } catch (const DbError&) {
                }
            }
        }
        // Comes last, since it closes the connections and ends the base fixture's setup, which
        // settings and con come from.
        DepositTest::TearDown();
    }

    // Nets credit against debit over all exchanges, so a debit balance is negative. Without any
    // row the sum is NULL and turns into 0; a test that must tell a missing row from a zero
    // balance has to count rows.
    double depositOf(const QString& client)
    {
        return con.scalar("SELECT SUM(CREDIT - DEBIT) FROM PARTYTRN WHERE PARTY_CD = ?", {client}).toDouble();
    }

private:
    std::vector<ConnectionSettings> m_others;
};
INSTANTIATE_DB_TEST(BackOfficeLinkTest);

TEST_P(BackOfficeLinkTest, LinkSettingsFallBackToTheDesksOwn)
{
    // The link is written as Archive and asked for as ARCHIVE, so the name is matched regardless
    // of case. Without a schema key the schema is the link's name in lower case.
    writeLink("Archive", {{"engine", "postgres"}, {"host", "10.0.0.5"}});
    const auto link = ConnectionSettings::backOfficeLink("ARCHIVE", settings(), tempPath("kelvora.ini"));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->engine, ConnectionSettings::Engine::Postgres);
    EXPECT_EQ(link->host, "10.0.0.5");
    EXPECT_EQ(link->port, settings().port);
    EXPECT_EQ(link->database, settings().database);
    EXPECT_EQ(link->user, settings().user);
    EXPECT_EQ(link->schema, "archive");
    EXPECT_TRUE(link->readOnly);
    // An unlisted or empty name gives no settings at all, not the desk's own as a default.
    EXPECT_FALSE(ConnectionSettings::backOfficeLink("NONE", settings(), tempPath("kelvora.ini")).has_value());
    EXPECT_FALSE(ConnectionSettings::backOfficeLink("", settings(), tempPath("kelvora.ini")).has_value());
}

TEST_P(BackOfficeLinkTest, EveryRefreshReadsTheBackOfficeTheLinkNamesNow)
{
    importOk(cycleArgs());
    // The second import must replace the first: adding to it would make 2000.
    importOk(cycleArgs());
    EXPECT_EQ(depositOf("A"), 1000);

    OtherBackOffice other = makeBackOffice("second");
    other.con->exec("INSERT INTO PARTYMST (PAR_CODE, GROUPCODE) VALUES ('A', ?)", {kClients});
    other.con->exec("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, CREDIT, DEBIT) VALUES ('A', 'MCX', 0, 40)");
    // The same link name now leads to the other back office. A connection or setting kept from the
    // earlier imports would still give 1000 and not -40.
    if (isSqlite())
        writeLink("BOFFICE", {{"engine", "sqlite"}, {"file", other.settings.sqlitePath}});
    else
        writeLink("BOFFICE", {{"engine", "postgres"}, {"schema", other.settings.schema}});
    importOk(cycleArgs());
    EXPECT_EQ(depositOf("A"), -40);
}

TEST_P(BackOfficeLinkTest, ABackOfficeElsewhereIsReadOverAReadOnlyConnection)
{
    // The engine the desk does not run on, or on PostgreSQL another user:
    // neither can be reached from the desk's own connection.
    QList<std::pair<QString, QList<std::pair<QString, QVariant>>>> links;
    std::unique_ptr<Con3> pgBackOffice;
    ConnectionSettings pg;
    if (isSqlite()) {
        if (qEnvironmentVariable("KELVORA_TEST_PGHOST").isEmpty())
            GTEST_SKIP() << "no PostgreSQL server for a back office elsewhere";
        pg.engine = ConnectionSettings::Engine::Postgres;
        pg.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
        pg.port = qEnvironmentVariable("KELVORA_TEST_PGPORT", "5432").toInt();
        pg.database = qEnvironmentVariable("KELVORA_TEST_PGDATABASE", "postgres");
        pg.user = qEnvironmentVariable("KELVORA_TEST_PGUSER", "postgres");
        // The process number in the schema name keeps test runs that share a server apart.
        pg.schema = QStringLiteral("bo_%1").arg(QCoreApplication::applicationPid());
        createTestSchema(pg);
        pgBackOffice = std::make_unique<Con3>();
        pgBackOffice->open(pg);
        CreateBackOfficeTables(*pgBackOffice);
        pgBackOffice->exec("INSERT INTO PARTYMST (PAR_CODE, GROUPCODE) VALUES ('A', ?)", {kClients});
        pgBackOffice->exec("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, CREDIT, DEBIT) VALUES ('A', 'MCX', 1000, 0)");
        links.append({"PGOFFICE",
                      {{"engine", "postgres"}, {"host", pg.host}, {"port", pg.port}, {"database", pg.database},
                       {"user", pg.user}, {"schema", pg.schema}}});
    } else {
        const QString file = tempPath("elsewhere.db");
        {
            // The inner block closes this connection before the link reads the file.
            ConnectionSettings s;
            s.sqlitePath = file;
            Con3 sqlite;
            sqlite.open(s);
            CreateBackOfficeTables(sqlite);
            sqlite.exec("INSERT INTO PARTYMST (PAR_CODE, GROUPCODE) VALUES ('A', ?)", {kClients});
            sqlite.exec("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, CREDIT, DEBIT) VALUES ('A', 'MCX', 1000, 0)");
        }
        links.append({"FILEOFFICE", {{"engine", "sqlite"}, {"file", file}}});
        const QString admin = qEnvironmentVariable("KELVORA_TEST_PGADMIN");
        // This link leads to the fixture's own back office, but under another user, which alone
        // must be enough to need a connection of its own.
        if (!admin.isEmpty())
            links.append({"ADMINOFFICE", {{"engine", "postgres"}, {"user", admin}, {"schema", backOfficeSettings.schema}}});
    }
    for (const auto& [name, keys] : links) {
        SCOPED_TRACE(name.toStdString());
        writeLink(name, keys);
        {
            // The block ends the link before the import makes its own. If the DELETE went through,
            // the import below would find no entries either.
            BackOfficeLink link(con, name);
            EXPECT_FALSE(link.sharesDeskConnection());
            EXPECT_THROW(link.reader().exec("DELETE FROM " + link.table("SYSADM", "PARTYTRN")), DbError);
        }
        // Empties the ledger, so that the 1000 checked below comes from this link and not from the
        // round before.
        con.exec("DELETE FROM PARTYTRN");
        daystart::DepositStepDesk d = desk();
        d.ComLink = name;
        const DepositStepResult r = ImportDeposits(con, d, cycleArgs());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(depositOf("A"), 1000);
    }
    if (pgBackOffice)
        pgBackOffice->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(pg.schema));
}

TEST_P(BackOfficeLinkTest, ALinkToTheDesksOwnTablesIsRefused)
{
    // Replacing the ledger with the summary of itself would lose it.
    if (isSqlite())
        writeLink("SELF", {{"engine", "sqlite"}, {"file", settings().sqlitePath}});
    else
        writeLink("SELF", {{"engine", "postgres"}, {"schema", settings().schema}});
    addLedgerRow("A", "MCX", 5, 0);
    daystart::DepositStepDesk d = desk();
    d.ComLink = "self";
    const DepositStepResult r = ImportDeposits(con, d, cycleArgs());
    EXPECT_FALSE(r.ok);
    // The refusal has to come before anything is deleted, which the unchanged 5 below confirms.
    EXPECT_TRUE(r.error.contains("own")) << r.error.toStdString();
    EXPECT_EQ(depositOf("A"), 5);
}

TEST_P(BackOfficeLinkTest, AMissingBackOfficeFileIsNotMadeEmpty)
{
    // SQLite by default creates a file that is not there when it is opened. An import from such an
    // empty back office must not happen, so the file must still be missing afterwards.
    const QString missing = tempPath("missing.db");
    writeLink("MISSING", {{"engine", "sqlite"}, {"file", missing}});
    daystart::DepositStepDesk d = desk();
    d.ComLink = "MISSING";
    const DepositStepResult r = ImportDeposits(con, d, cycleArgs());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("does not exist")) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_P(BackOfficeLinkTest, AnotherOwnerNamesItsOwnSchemaWhereTheEngineHasSchemas)
{
    // The client master under another owner; on SQLite the back-office file
    // is one schema, and holds it.
    OtherBackOffice owner = makeBackOffice("comm");
    // On PostgreSQL B is entered only in the second schema's client master, while its ledger entry
    // goes to the first back office. The import has to join the two.
    Con3& clients = isSqlite() ? backOffice : *owner.con;
    clients.exec("INSERT INTO PARTYMST (PAR_CODE, GROUPCODE) VALUES ('B', ?)", {kClients});
    boLedger("B", "NCDEX", 70, 0);
    daystart::DepositStepDesk d = desk();
    // The owner's name is passed in upper case and still has to lead to the schema. On SQLite the
    // name makes no difference, as the file has no schemas.
    d.LinkSchema = isSqlite() ? QStringLiteral("COMM") : owner.settings.schema.toUpper();
    const DepositStepResult r = ImportDeposits(con, d, cycleArgs());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(depositOf("B"), 70);
    // A, a client of the back office's own master only, is not one here.
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM PARTYTRN WHERE PARTY_CD = 'A'").toInt(), isSqlite() ? 1 : 0);
}

TEST_P(BackOfficeLinkTest, ABackOfficeBusyWritingDoesNotHoldUpTheDesk)
{
    importOk(cycleArgs());
    // The back office's own program writes while the desk refreshes.
    Transaction writing(backOffice);
    // Not committed, so the import must neither wait for this entry nor count it: A stays at 1000
    // and not 1001.
    boLedger("A", "MCX", 1, 0);
    importOk(cycleArgs());
    EXPECT_EQ(depositOf("A"), 1000);
    // The back office's transaction is still open here. The desk must be able to write and commit
    // its own, so the import may not leave anything behind that ties the two together.
    Transaction deskWrite(con);
    addLedgerRow("Q", "MCX", 1, 0);
    deskWrite.commit();
}
