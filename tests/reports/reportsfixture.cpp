/*
 * Points KELVORA_SETTINGS at the test's own file before the database is prepared and unsets it
 * afterwards, so one test's local settings do not reach the next.
 */
#include "tests/reports/reportsfixture.h"

#include "foundation/connectionsettings.h"
#include "foundation/schema/schema.h"

void ReportsTest::SetUp()
{
    DbTest::SetUp();
    qputenv("KELVORA_SETTINGS", settingsPath().toUtf8());
    PrepareDatabase(con);
}

void ReportsTest::TearDown()
{
    DbTest::TearDown();
    qunsetenv("KELVORA_SETTINGS");
}

void ReportsTest::setLocal(const QString& key, const QString& value)
{
    setLocalSetting(key, value);
}

// A text in another order, such as 2026-12-17, gives an invalid date.
QDate dmy(const char* ddmmyyyy)
{
    return QDate::fromString(QString::fromLatin1(ddmmyyyy), QStringLiteral("dd-MM-yyyy"));
}
