#include "tests/riskdesk/deskfixture.h"

#include "foundation/schema/schema.h"

void DeskTest::SetUp()
{
    DbTest::SetUp();
    qputenv("KELVORA_SETTINGS", tempPath("kelvora.ini").toUtf8());
    PrepareDatabase(con);
    // The window's tests are about its timer and screens; a new installation's
    // trade-file path points nowhere, so the cycle reads no trade file here.
    setParameter("MCXENABLE", "N");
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
