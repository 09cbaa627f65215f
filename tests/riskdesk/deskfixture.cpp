#include "tests/riskdesk/deskfixture.h"

#include "foundation/schema/schema.h"

void DeskTest::SetUp()
{
    DbTest::SetUp();
    qputenv("KELVORA_SETTINGS", tempPath("kelvora.ini").toUtf8());
    PrepareDatabase(con);
}

void DeskTest::TearDown()
{
    DbTest::TearDown();
    qunsetenv("KELVORA_SETTINGS");
}

void DeskTest::setParameter(const QString& column, const QVariant& value)
{
    con.exec(QStringLiteral("UPDATE PARAMETER SET %1 = ?").arg(Con3::checkedIdentifier(column)), {value});
}

void DeskTest::setCompany(const QString& company)
{
    con.exec("UPDATE PARA SET COMPANY = ? WHERE EXCHANGE = 'NCDEX'", {company});
}
