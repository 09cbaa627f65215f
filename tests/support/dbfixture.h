#pragma once
#include "foundation/con3.h"

#include <QTemporaryDir>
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

    Con3 con;

private:
    ConnectionSettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

#define INSTANTIATE_DB_TEST(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(testEngines()), engineName)
