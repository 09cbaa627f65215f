#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class Con3;

// MSGSETTING: one row per SMS gateway (its address, sender ids, user id,
// password and working key), owned by the gateway settings screen.
namespace reports {

// The gateways a desk can send through; only this one sends.
const QStringList& SmsGateways();
inline const QString SmsSendingGateway = QStringLiteral("SINFINI");

struct MsgSetting {
    QString gateway;     // MSGGATEWAY
    QString userId;      // MSGUSERID
    QString password;    // MSGPWD, plain
    QString sender;      // MSGSENDER (GSM)
    QString address;     // MSGIPIN: the URL each message is posted to
    QString senderCdma;  // MSGSENDERCDMA
    QString key;         // KEY: the working key, plain
};

// Makes the table when missing and brings an older one up to date: the
// address column and the CDMA sender added, the address widened to 100, the
// key added, and the password and key wide enough for their sealed form.
void EnsureMsgSettingTable(Con3& con);

// The first row of the gateway (named exactly), credentials opened; none
// without a row. Throws DbError when a sealed credential cannot be opened.
std::optional<MsgSetting> ReadMsgSetting(Con3& con, const QString& gateway);
// The gateway of the table's first row; empty when none.
QString FirstMsgGateway(Con3& con);
// Replaces the gateway's rows by one, in one transaction, credentials sealed.
void SaveMsgSetting(Con3& con, const MsgSetting& setting);
void DeleteMsgSetting(Con3& con, const QString& gateway);

// Settings of the installation, in the local settings file's [local] group;
// none is shipped with a value.
// SmsAccessCode: the code that unlocks editing and sending.
QString SmsAccessCodeSetting();
// SmsGatewayAddress: the address offered on the settings screen.
QString SmsDefaultAddressSetting();
// SmsMobileNumbers: the recipients offered on the message screen.
QString SmsDefaultMobileNumbersSetting();
// The typed code, in any letter case, equals the configured one; with no
// code configured nothing unlocks.
bool SmsAccessCodeMatches(const QString& typed);

} // namespace reports
