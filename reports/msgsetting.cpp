/*
 * Keeps the gateway rows of one table and reads the related installation settings from the local
 * file. Credentials pass through the sealing functions on the way in and out, so callers handle
 * plain text while the table receives sealed text. The table is created and upgraded only by the
 * ensure step; the reads cope with its absence, but saving and deleting need it to exist.
 */
#include "reports/msgsetting.h"

#include "foundation/con3.h"
#include "foundation/connectionsettings.h"
#include "foundation/functions.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"
#include "reports/gatewaysecrets.h"

#include <QSqlQuery>

namespace reports {
namespace {

const QString Table = QStringLiteral("MSGSETTING");
// Wide enough for a sealed 30-character value of any script.
const QString SealedType = QStringLiteral("VARCHAR2(256)");

void widen(Con3& con, const QString& column, const QString& declared)
{
    // Both types are normalised before comparing, so a different spelling of the same type causes
    // no alteration. Any real difference does, not just a narrower column.
    const QString wanted = schema::normalisedType(schema::sqlType(con, declared));
    if (schema::columnType(con, Table, column) != wanted)
        con.alterColumnType(Table, column, schema::sqlType(con, declared));
}

void addWhenMissing(Con3& con, const QString& column, const QString& declared)
{
    if (!ColumnExists(con, Table, column))
        con.addColumn(Table, column, schema::sqlType(con, declared));
}

QString text(const QSqlQuery& q, int column)
{
    return q.value(column).isNull() ? QString() : q.value(column).toString();
}

} // namespace

const QStringList& SmsGateways()
{
    static const QStringList gateways{SmsSendingGateway};
    return gateways;
}

void EnsureMsgSettingTable(Con3& con)
{
    Transaction tx(con);
    // Two desks opening the screen at once must not both make the table.
    con.lockExclusive(Table);
    // No columns means no table. The definition leaves out MSGSENDERCDMA and KEY, which the steps
    // below add, so new and older tables end up alike.
    if (con.columnNames(Table).isEmpty()) {
        const schema::Table table{Table,
                                  {{"MSGGATEWAY", "VARCHAR2(30)"},
                                   {"MSGUSERID", "VARCHAR2(30)"},
                                   {"MSGPWD", "VARCHAR2(30)"},
                                   {"MSGSENDER", "VARCHAR2(30)"},
                                   {"MSGIPIN", "VARCHAR2(100)"}}};
        con.exec(schema::createTableSql(con, table));
    }
    // Each column must be added before it is widened. An older table gets this one at 30 and the
    // next step but one takes it to 100; a new table already has 100.
    addWhenMissing(con, "MSGIPIN", "VARCHAR2(30)");
    addWhenMissing(con, "MSGSENDERCDMA", "VARCHAR2(30)");
    widen(con, "MSGIPIN", "VARCHAR2(100)");
    addWhenMissing(con, "KEY", "VARCHAR2(50)");
    // Thirty characters of up to 4 UTF-8 bytes are 120, plus 40 for nonce and tag; base64 turns
    // 160 bytes into 216 characters, and the prefix makes 221.
    widen(con, "MSGPWD", SealedType);
    widen(con, "KEY", SealedType);
    tx.commit();
}

std::optional<MsgSetting> ReadMsgSetting(Con3& con, const QString& gateway)
{
    // The settings screen makes the table; until it has, no gateway has a row.
    if (!con.tableExists(Table))
        return std::nullopt;
    QSqlQuery q = con.exec(QStringLiteral("SELECT MSGUSERID, MSGPWD, MSGSENDER, MSGIPIN, MSGSENDERCDMA, KEY "
                                          "FROM MSGSETTING WHERE MSGGATEWAY = ?"),
                           {gateway});
    if (!q.next())
        return std::nullopt;
    MsgSetting s;
    s.gateway = gateway;
    s.userId = text(q, 0);
    // A NULL column arrives as an empty text, which is not sealed and passes through. If either
    // credential fails to open, the exception leaves no partly filled setting.
    s.password = OpenGatewaySecret(text(q, 1));
    s.sender = text(q, 2);
    s.address = text(q, 3);
    s.senderCdma = text(q, 4);
    s.key = OpenGatewaySecret(text(q, 5));
    return s;
}

QString FirstMsgGateway(Con3& con)
{
    if (!con.tableExists(Table))
        return QString();
    // Without an ORDER BY the database decides which of several rows comes first.
    const QVariant first = con.scalar(QStringLiteral("SELECT MSGGATEWAY FROM MSGSETTING LIMIT 1"));
    return first.isNull() ? QString() : first.toString();
}

void SaveMsgSetting(Con3& con, const MsgSetting& s)
{
    // Sealed before the transaction, because this can throw or write a new key to the settings
    // file; a failure here leaves the existing row untouched and no lock taken.
    const QString password = SealGatewaySecret(s.password);
    const QString key = SealGatewaySecret(s.key);
    Transaction tx(con);
    con.lockExclusive(Table);
    // Deleting first also clears duplicate rows of the gateway, so exactly one remains.
    con.exec(QStringLiteral("DELETE FROM MSGSETTING WHERE MSGGATEWAY = ?"), {s.gateway});
    con.exec(QStringLiteral("INSERT INTO MSGSETTING (MSGGATEWAY, MSGSENDER, MSGUSERID, MSGPWD, MSGIPIN, "
                            "MSGSENDERCDMA, KEY) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {s.gateway, s.sender.trimmed(), s.userId, password, s.address, s.senderCdma, key});
    tx.commit();
}

void DeleteMsgSetting(Con3& con, const QString& gateway)
{
    con.exec(QStringLiteral("DELETE FROM MSGSETTING WHERE MSGGATEWAY = ?"), {gateway});
}

QString SmsAccessCodeSetting()
{
    return localSetting(QStringLiteral("SmsAccessCode"));
}

QString SmsDefaultAddressSetting()
{
    return localSetting(QStringLiteral("SmsGatewayAddress"));
}

QString SmsDefaultMobileNumbersSetting()
{
    return localSetting(QStringLiteral("SmsMobileNumbers"));
}

bool SmsAccessCodeMatches(const QString& typed)
{
    const QString code = SmsAccessCodeSetting();
    // The empty check keeps a blank entry from matching an unset code. Typed text is upper-cased
    // and the code compared as stored: "ab12" unlocks "AB12".
    return !code.isEmpty() && typed.toUpper() == code;
}

} // namespace reports
