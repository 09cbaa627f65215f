/*
 * Gives each database test an empty database of its own on the engine it is run for, and removes
 * it afterwards. SetUp picks the engine from the test parameter, fills the settings, has the
 * schema made where an administrator role is named, and only then opens the connection. The
 * helpers for failing statements, for two desks at once and for row dumps build on that connection
 * or on its settings. Engine differences are settled here, so that one test body can serve both.
 */
#include "tests/support/dbfixture.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <atomic>
#include <thread>

namespace {

// Tells apart the schemas made within one process; the process id and the random number in the
// name tell apart those of different runs on one server.
QAtomicInt schemaCounter;

bool postgresConfigured()
{
    return !qEnvironmentVariable("KELVORA_TEST_PGHOST").isEmpty();
}

// The role that makes the tests' schemas when the tests run as a plain role.
QString adminRole()
{
    return qEnvironmentVariable("KELVORA_TEST_PGADMIN");
}

} // namespace

void createTestSchema(const ConnectionSettings& settings)
{
    if (settings.engine != ConnectionSettings::Engine::Postgres || adminRole().isEmpty())
        return; // the desk's connection makes its schema itself
    // The administrator connects to "public" because the test's own schema does not exist yet.
    // AUTHORIZATION then makes the tests' role its owner, so that role can create and drop things
    // in it.
    ConnectionSettings admin = settings;
    admin.user = adminRole();
    admin.schema = QStringLiteral("public");
    Con3 con;
    con.open(admin);
    con.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2")
                 .arg(Con3::checkedIdentifier(settings.schema), Con3::checkedIdentifier(settings.user)));
}

std::vector<ConnectionSettings::Engine> testEngines()
{
    std::vector<ConnectionSettings::Engine> engines{ConnectionSettings::Engine::Sqlite};
    // With KELVORA_REQUIRE_PG set the engine is listed even without a host, so that the assertion
    // in SetUp fails instead of the PostgreSQL cases silently missing.
    if (postgresConfigured() || !qEnvironmentVariable("KELVORA_REQUIRE_PG").isEmpty())
        engines.push_back(ConnectionSettings::Engine::Postgres);
    return engines;
}

void PrintTo(const ConnectionSettings::Engine& engine, std::ostream* os)
{
    *os << (engine == ConnectionSettings::Engine::Sqlite ? "SQLite" : "PostgreSQL");
}

// GoogleTest accepts only letters, digits and underscores in these names.
std::string engineName(const ::testing::TestParamInfo<ConnectionSettings::Engine>& info)
{
    return info.param == ConnectionSettings::Engine::Sqlite ? "Sqlite" : "Postgres";
}

// A failed ASSERT or FAIL leaves this method only, so an overriding SetUp must check
// HasFatalFailure() before it uses con.
void DbTest::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    m_settings = ConnectionSettings{};
    m_settings.engine = GetParam();
    if (isSqlite()) {
        m_settings.sqlitePath = m_dir->filePath("test.db");
    } else {
        ASSERT_TRUE(postgresConfigured()) << "KELVORA_TEST_PGHOST is not set: no PostgreSQL server for the tests";
        m_settings.host = qEnvironmentVariable("KELVORA_TEST_PGHOST");
        m_settings.port = qEnvironmentVariable("KELVORA_TEST_PGPORT", "5432").toInt();
        m_settings.database = qEnvironmentVariable("KELVORA_TEST_PGDATABASE", "postgres");
        m_settings.user = qEnvironmentVariable("KELVORA_TEST_PGUSER", "postgres");
        // For example t4711_0_52903: process 4711, its first schema, and a random number below
        // 1000000. The leading letter and lower case let the name stand unquoted in the DROP of
        // TearDown.
        m_settings.schema = QStringLiteral("t%1_%2_%3")
                                .arg(QCoreApplication::applicationPid())
                                .arg(schemaCounter.fetchAndAddRelaxed(1))
                                .arg(QRandomGenerator::global()->bounded(1000000));
    }
    try {
        createTestSchema(m_settings);
        con.open(m_settings);
    } catch (const DbError& e) {
        FAIL() << "cannot open the test database: " << e.message().toStdString();
    }
}

// The schema goes first, while the connection is still open, and the connection is closed before
// the folder is removed, as the SQLite file lies in it. The isOpen() check covers a SetUp that
// failed before connecting.
void DbTest::TearDown()
{
    if (!isSqlite() && con.isOpen()) {
        try {
            con.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_settings.schema));
        } catch (const DbError&) {
        }
    }
    con.close();
    m_dir.reset();
}

QString DbTest::tempPath(const QString& name) const
{
    return name.isEmpty() ? m_dir->path() : m_dir->filePath(name);
}

// The trigger is named after the table alone, so a table can have one failing event at a time:
// call stopFailing before choosing another. It fires for each row, so a DELETE or UPDATE that
// matches no row still succeeds. On PostgreSQL the function is shared by all the triggers and
// stays after stopFailing, hence OR REPLACE.
void DbTest::failOn(const QString& event, const QString& table)
{
    if (isSqlite()) {
        con.exec(QStringLiteral("CREATE TRIGGER STOP_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'stopped'); END")
                     .arg(table, event));
        return;
    }
    con.exec("CREATE OR REPLACE FUNCTION stop_run() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'stopped'; END $$ "
             "LANGUAGE plpgsql");
    con.exec(QStringLiteral("CREATE TRIGGER STOP_%1 BEFORE %2 ON %1 FOR EACH ROW EXECUTE FUNCTION stop_run()")
                 .arg(table, event));
}

void DbTest::stopFailing(const QString& table)
{
    // A PostgreSQL trigger belongs to its table and must be dropped ON it; SQLite's statement
    // takes no table.
    con.exec(isSqlite() ? QStringLiteral("DROP TRIGGER STOP_%1").arg(table)
                        : QStringLiteral("DROP TRIGGER STOP_%1 ON %1").arg(table));
}

std::vector<std::string> DbTest::onTwoDesks(const std::function<void(Con3&, int)>& work,
                                            const std::function<bool()>& meanwhile)
{
    // Sized before the threads start, so each desk writes its own element and no lock is needed.
    std::vector<std::string> errors(2);
    std::atomic<int> running{2};
    std::vector<std::thread> desks;
    for (int d = 0; d < 2; ++d)
        desks.emplace_back([this, &work, &errors, &running, d] {
            try {
                // Opened in the thread that uses it, as Qt's SQL connections require, and
                // destroyed before the count goes down.
                Con3 own;
                own.open(settings());
                work(own, d);
            } catch (const DbError& e) {
                errors[size_t(d)] = e.message().toStdString();
            }
            --running;
        });
    // Without `meanwhile` the loop is skipped. A false from it ends only the loop; the joins below
    // still wait for both desks.
    while (meanwhile && running > 0 && meanwhile()) {
    }
    for (std::thread& t : desks)
        t.join();
    return errors;
}

std::vector<std::string> DbTest::onTwoDesks(const std::function<void(Con3&)>& work)
{
    return onTwoDesks([&work](Con3& desk, int) { work(desk); });
}

// Values are read by position, so `names` must follow the order of the selected columns. Reading
// starts with next() and uses the query up. A number goes through double, so 1.50 from one engine
// and 1.5 from the other both read "1.5".
QStringList fieldRows(QSqlQuery& q, const QStringList& names,
                      const std::function<FieldKind(const QString& name)>& kindOf)
{
    std::vector<FieldKind> kinds;
    for (const QString& name : names)
        kinds.push_back(kindOf(name.trimmed().toUpper()));
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                values << QStringLiteral("-");
            else if (kinds[size_t(i)] == FieldKind::Date)
                values << Con3::toDate(v).toString(Qt::ISODate);
            else if (kinds[size_t(i)] == FieldKind::Number)
                values << QString::number(v.toString().toDouble(), 'g', 15);
            else
                values << v.toString();
        }
        out << values.join('|');
    }
    return out;
}
