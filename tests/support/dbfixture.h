#pragma once
#include "foundation/con3.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Every database test runs on both engines: a fresh SQLite file, and a fresh
// schema on the PostgreSQL server the test command started (KELVORA_TEST_PGHOST
// and friends). With KELVORA_REQUIRE_PG set, a missing server fails the tests
// instead of skipping the PostgreSQL half.
std::vector<ConnectionSettings::Engine> testEngines();
void PrintTo(const ConnectionSettings::Engine& engine, std::ostream* os);
std::string engineName(const ::testing::TestParamInfo<ConnectionSettings::Engine>& info);

// A column's kind in a row dump.
enum class FieldKind { Text, Date, Number };

// The rows `q` gives, a line each, its `names` columns joined by '|': NULL
// as "-", a date as ISO text, a number to 15 significant digits (so that the
// engines' number types compare), text as it is. `kindOf` tells a column's
// kind by its upper-case name.
QStringList fieldRows(QSqlQuery& q, const QStringList& names,
                      const std::function<FieldKind(const QString& name)>& kindOf);

// Makes a PostgreSQL schema owned by the tests' role, as an administrator
// would for a desk that may not create schemas itself; nothing on SQLite.
void createTestSchema(const ConnectionSettings& settings);

class DbTest : public ::testing::TestWithParam<ConnectionSettings::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Settings of this test's database, for a second connection to it.
    const ConnectionSettings& settings() const { return m_settings; }
    bool isSqlite() const { return GetParam() == ConnectionSettings::Engine::Sqlite; }
    // A folder for the test's own files, removed afterwards.
    QString tempPath(const QString& name = {}) const;
    // Makes every `event` ("INSERT", "DELETE", ...) on `table` fail with
    // "stopped", as a refused statement would; stopFailing ends it.
    void failOn(const QString& event, const QString& table);
    void stopFailing(const QString& table);
    // Runs `work` at once on two connections of their own (two desks, 0 and
    // 1), in two threads, while `meanwhile` runs again and again on this
    // test's thread until both end or it returns false; returns the errors
    // the desks raised, empty texts for none.
    std::vector<std::string> onTwoDesks(const std::function<void(Con3& desk, int index)>& work,
                                        const std::function<bool()>& meanwhile = {});
    std::vector<std::string> onTwoDesks(const std::function<void(Con3& desk)>& work);

    Con3 con;

private:
    ConnectionSettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

#define INSTANTIATE_DB_TEST(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testEngines()), engineName)
