#pragma once
#include "tests/support/boxrecorder.h"
#include "tests/support/dbfixture.h"

#include "foundation/con3.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A desk whose tables are in schema sysadm, as the query builder needs them:
// on SQLite a fresh file, on PostgreSQL a database of the test's own (the
// schema's name is fixed, so tests cannot share one database) with the
// read-only role the administrator makes once. The desk's tables hold a
// login with a known password hash, a log table and a view over the logins.
class QueryBuilderTest : public ::testing::TestWithParam<ConnectionSettings::Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool isSqlite() const { return GetParam() == ConnectionSettings::Engine::Sqlite; }
    const ConnectionSettings& settings() const { return m_settings; }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }
    // The administrator's connection to the server's maintenance database.
    static void asAdministrator(const QString& database, const QStringList& statements);

    static constexpr const char* kSecret = "pwhash:SECRET-HASH-OF-ADMIN";

    Con3 con;

private:
    ConnectionSettings m_settings;
    QTemporaryDir m_dir;
    QString m_database; // PostgreSQL: the test's own database
};
