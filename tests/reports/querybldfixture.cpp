/*
 * Builds a desk database for each test and removes it again. On PostgreSQL the order is fixed: the
 * administrator makes the role and the database from the maintenance database, then the schema
 * from inside the new one, and only then does `con` open it and fill the tables. m_database links
 * SetUp and TearDown, since a name in it means there is a database to drop.
 */
#include "tests/reports/querybldfixture.h"

#include "foundation/schema/schema.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

// Tells apart the databases of tests in one process; the process id and a random number do so
// between processes.
QAtomicInt databaseCounter;

} // namespace

void QueryBuilderTest::asAdministrator(const QString& database, const QStringList& statements)
{
    ConnectionSettings admin;
    admin.engine = ConnectionSettings::Engine::Postgres;
    admin.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
    admin.port = qEnvironmentVariable("KELVORA_TEST_PGPORT", "5432").toInt();
    admin.database = database;
    // Without an administrator's name the ordinary test user is taken, and then needs the right to
    // create roles and databases.
    admin.user = qEnvironmentVariable("KELVORA_TEST_PGADMIN", qEnvironmentVariable("KELVORA_TEST_PGUSER", "postgres"));
    admin.schema = QStringLiteral("public");
    Con3 c;
    c.open(admin);
    // One statement per call, because PostgreSQL refuses CREATE DATABASE inside a transaction
    // block.
    for (const QString& sql : statements)
        c.exec(sql);
}

void QueryBuilderTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_settings = ConnectionSettings{};
    m_settings.engine = GetParam();
    try {
        if (isSqlite()) {
            m_settings.sqlitePath = m_dir.filePath("desk.db");
        } else {
            ASSERT_FALSE(qEnvironmentVariable("KELVORA_TEST_PGHOST").isEmpty()) << "no PostgreSQL server for the tests";
            m_settings.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
            m_settings.port = qEnvironmentVariable("KELVORA_TEST_PGPORT", "5432").toInt();
            m_settings.user = qEnvironmentVariable("KELVORA_TEST_PGUSER", "postgres");
            m_settings.schema = QStringLiteral("sysadm");
            // Gives names such as kq4321_0_57. The name is stored before the database exists, so
            // TearDown also cleans up when a later step fails.
            m_database = QStringLiteral("kq%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(databaseCounter.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->bounded(1000000));
            m_settings.database = m_database;
            const QString maintenance = qEnvironmentVariable("KELVORA_TEST_PGDATABASE", "postgres");
            // The read-only role is the server's, made once; tests running
            // at once may each find it missing.
            asAdministrator(maintenance,
                            {QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; "
                                            "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                                 .arg(m_settings.queryUser),
                             QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(m_database, m_settings.user)});
            // A PostgreSQL connection sees one database only, so this needs a new connection to
            // the one just made.
            asAdministrator(m_database, {QStringLiteral("CREATE SCHEMA sysadm AUTHORIZATION %1").arg(m_settings.user)});
        }
        con.open(m_settings);
        PrepareDatabase(con);
        con.exec("INSERT INTO USERFILE (USERID, PASSWRD) VALUES ('ADMIN', ?)", {QString::fromLatin1(kSecret)});
        con.exec("CREATE TABLE TRADELOG (NOTE VARCHAR(40))");
        con.exec("INSERT INTO TRADELOG (NOTE) VALUES ('kept from queries')");
        con.exec("CREATE VIEW USERVIEW AS SELECT USERID, PASSWRD FROM USERFILE");
    } catch (const DbError& e) {
        FAIL() << "cannot prepare the desk: " << e.message().toStdString();
    }
}

void QueryBuilderTest::TearDown()
{
    // The test's own connection has to go before the drop; FORCE ends the others still open.
    con.close();
    // Empty on SQLite, whose file lies in the temporary folder.
    if (!m_database.isEmpty()) {
        try {
            asAdministrator(qEnvironmentVariable("KELVORA_TEST_PGDATABASE", "postgres"),
                            {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database)});
        } catch (const DbError&) {
        }
    }
}
