/*
 * Builds the two databases a deposit test works on and gives the tests short calls to fill and
 * read them. SetUp prepares the desk's database, makes a back office beside it and writes the link
 * that names it, so an import finds the back office through the temporary settings file and not
 * through the backOffice connection. The calls starting with bo insert through backOffice, while
 * addLedgerRow and ledger go through the desk's own connection. importOk brings both sides
 * together, and TearDown undoes what would outlast a single test.
 */
#include "tests/daystart/depositfixture.h"

#include "foundation/schema/schema.h"

#include <QFile>
#include <QSettings>
#include <QSqlQuery>

void PrintTo(const LedgerRow& r, std::ostream* os)
{
    *os << "{" << r.client.toStdString() << ", " << r.exchange.toStdString() << ", credit " << r.credit
        << ", debit " << r.debit << ", " << r.date.toString(Qt::ISODate).toStdString() << ", "
        << r.type.toStdString() << "}";
}

// Field numbers start at 0 and must stay below `count`, because the list is indexed directly. For
// example, a count of 4 with field 1 set to A gives ",A,,".
QString csvFields(int count, const std::map<int, QString>& set)
{
    QStringList f(count);
    for (const auto& [i, v] : set)
        f[i] = v;
    return f.join(QLatin1Char(','));
}

void DepositTest::SetUp()
{
    DbTest::SetUp();
    // A fatal assertion leaves only the function it stands in, so a failed base SetUp has to be
    // noticed here before con is used.
    if (HasFatalFailure())
        return;
    // This is the same kelvora.ini that writeLink fills, so the links a test writes are the ones
    // the import looks up.
    qputenv("KELVORA_SETTINGS", tempPath("kelvora.ini").toUtf8());
    qputenv("XDG_DATA_HOME", tempPath("data").toUtf8());
    PrepareDatabase(con);

    backOfficeSettings = settings();
    if (isSqlite())
        backOfficeSettings.sqlitePath = tempPath("backoffice.db");
    else
        backOfficeSettings.schema = settings().schema + QStringLiteral("_bo");
    try {
        createTestSchema(backOfficeSettings);
        backOffice.open(backOfficeSettings);
        CreateBackOfficeTables(backOffice);
    } catch (const DbError& e) {
        // FAIL returns from SetUp, so no link is written to a back office that was not made.
        FAIL() << "cannot make the back office: " << e.message().toStdString();
    }
    writeDefaultLink();
}

void DepositTest::TearDown()
{
    // The box is attached through a free function and not through the fixture, so without this the
    // next test would inherit it.
    daystart::DetachShortBasisBox();
    if (!isSqlite() && backOffice.isOpen()) {
        try {
            // A failed drop is swallowed so that the connections and the environment variables
            // below are still cleaned up.
            backOffice.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(backOfficeSettings.schema));
        } catch (const DbError&) {
        }
    }
    backOffice.close();
    DbTest::TearDown();
    qunsetenv("KELVORA_SETTINGS");
    qunsetenv("XDG_DATA_HOME");
}

std::vector<LedgerRow> DepositTest::ledger()
{
    std::vector<LedgerRow> rows;
    // The fixed order lets tests compare the result with a plain vector, element by element.
    QSqlQuery q = con.exec(QStringLiteral("SELECT PARTY_CD, EXCHANGE, CREDIT, DEBIT, WDATE, VALUE_DATE, TRN_TYPE "
                                          "FROM PARTYTRN ORDER BY PARTY_CD, EXCHANGE, CREDIT, DEBIT"));
    while (q.next()) {
        LedgerRow r{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble(),
                    Con3::toDate(q.value(4)), q.value(6).toString()};
        EXPECT_EQ(Con3::toDate(q.value(5)), r.date) << "VALUE_DATE differs from WDATE";
        rows.push_back(r);
    }
    return rows;
}

// The fixed date differs from workDate and the type is 'O', as on imported rows, so an old row can
// be told from an imported one by its date.
void DepositTest::addLedgerRow(const QString& client, const QString& exchange, double credit, double debit)
{
    con.exec(QStringLiteral("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, WDATE, VALUE_DATE, CREDIT, DEBIT, TRN_TYPE) "
                            "VALUES (?, ?, ?, ?, ?, ?, 'O')"),
             {client, exchange, QDate(2024, 1, 2), QDate(2024, 1, 2), credit, debit});
}

QString DepositTest::writeFile(const QString& name, const QByteArray& text)
{
    const QString path = tempPath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes go out unchanged, and the file is closed when `file` is destroyed, before the
    // caller uses the path.
    file.write(text);
    return path;
}

void DepositTest::boClient(const QString& code, const QString& group, const QVariant& adjust)
{
    // An adjustment left out is bound as a null of type double, so the row holds NULL and not 0.
    backOffice.exec(QStringLiteral("INSERT INTO PARTYMST (PAR_CODE, PAR_NAME, GROUPCODE, ADJUSTAMT) VALUES (?, ?, ?, ?)"),
                    {code, code, group, adjust.isValid() ? adjust : QVariant(QMetaType::fromType<double>())});
}

// Rows are booked as type 'J', unlike the desk's 'O'. The scrip code is what marks a margin entry,
// and leaving it out stores NULL.
void DepositTest::boLedger(const QString& client, const QString& exchange, double credit, double debit,
                           const QVariant& scripCode, const QDate& date)
{
    backOffice.exec(QStringLiteral("INSERT INTO PARTYTRN (PARTY_CD, EXCHANGE, WDATE, VALUE_DATE, CREDIT, DEBIT, "
                                   "TRN_TYPE, SCRIPCD) VALUES (?, ?, ?, ?, ?, ?, 'J', ?)"),
                    {client, exchange, date, date, credit, debit,
                     scripCode.isValid() ? scripCode : QVariant(QMetaType::fromType<QString>())});
}

void DepositTest::boFixes(const QString& client, const QString& exchange, const QString& cashAccount,
                          const QString& shortCode)
{
    backOffice.exec(QStringLiteral("INSERT INTO PARTYMST_FIXES (PARTY_CD, EXCHANGE, CASHMARGINACCOUNTCODE, SHORTCODE) "
                                   "VALUES (?, ?, ?, ?)"),
                    {client, exchange, cashAccount, shortCode});
}

void DepositTest::boSecurity(const QString& exchange, const QString& client, const QString& scrip, double credit,
                             double debit)
{
    backOffice.exec(QStringLiteral("INSERT INTO SECURITYDEPOSIT (EXCHANGE, CLIENTCD, SCRIPCD, DQTYCREDIT, DQTYDEBIT) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {exchange, client, scrip, credit, debit});
}

void DepositTest::boRate(const QString& scrip, const QDate& date, const QVariant& close)
{
    backOffice.exec(QStringLiteral("INSERT INTO RATEFILE (RATE_CODE, WDATE, CLOS) VALUES (?, ?, ?)"),
                    {scrip, date, close.isValid() ? close : QVariant(QMetaType::fromType<double>())});
}

void DepositTest::boShare(const QString& scrip, const QVariant& variance)
{
    backOffice.exec(QStringLiteral("INSERT INTO SHAREMST (SH_CODE, VARIANCE) VALUES (?, ?)"),
                    {scrip, variance.isValid() ? variance : QVariant(QMetaType::fromType<double>())});
}

void DepositTest::writeLink(const QString& name, const QList<std::pair<QString, QVariant>>& keys)
{
    QSettings ini(tempPath("kelvora.ini"), QSettings::IniFormat);
    // The old group goes first; otherwise keys of an earlier link, such as `file`, would mix with
    // the new ones.
    ini.remove(QStringLiteral("links/") + name);
    for (const auto& [key, value] : keys)
        ini.setValue(QStringLiteral("links/%1/%2").arg(name, key), value);
    // Puts the link on disk now, so that a reader opening the file by its path finds it.
    ini.sync();
}

void DepositTest::writeDefaultLink()
{
    if (isSqlite())
        writeLink("BOFFICE", {{"engine", "sqlite"}, {"file", backOfficeSettings.sqlitePath}});
    else
        writeLink("BOFFICE", {{"engine", "postgres"}, {"schema", backOfficeSettings.schema}});
}

daystart::DepositStepDesk DepositTest::desk()
{
    return {QStringLiteral("BOFFICE"), QStringLiteral("SYSADM"), QStringLiteral("SYSADM"), workDate};
}

daystart::DepositStepArgs DepositTest::cycleArgs()
{
    daystart::DepositStepArgs args;
    args.FromBO = true;
    return args;
}

void DepositTest::importOk(const daystart::DepositStepArgs& args)
{
    const daystart::DepositStepResult result = daystart::ImportDeposits(con, desk(), args);
    // The assertion ends importOk only. A caller goes on after a failed import, with the test
    // already marked as failed.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
}
