/*
 * Stores SMS gateway settings in the database, sends messages through them to a local HTTP server
 * and examines both the stored row and the posted request. The fixture's saveGateway writes the
 * row, and send loads it into a new SMSModule and turns a DbError into text, so an empty string
 * means success. The server's status and answer fields decide how it replies, and its requests
 * list shows what really went out. The later tests cover sealing, replacement, table upgrade and
 * settings typed by hand.
 */
#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"
#include "reports/gatewaysecrets.h"
#include "reports/msgsetting.h"
#include "reports/smsmodule.h"
#include "tests/reports/gatewayserver.h"
#include "tests/reports/reportsfixture.h"

#include <QFile>
#include <sys/stat.h>
#include <QSettings>
#include <QUrlQuery>

using namespace reports;
using namespace std::chrono_literals;

class SmsGatewayTest : public ReportsTest {
protected:
    void SetUp() override
    {
        // The base has to run first, as the table is created through its connection.
        ReportsTest::SetUp();
        EnsureMsgSettingTable(con);
    }
    void saveGateway(const QString& address, const QString& key = "WK+1/2=3")
    {
        // The sender is stored with blanks around it on purpose, so the posted sender=KELVRA shows
        // that they were trimmed.
        SaveMsgSetting(con, MsgSetting{"SINFINI", "user", "pass word", " KELVRA ", address, "CDMA", key});
    }
    // Sends through the stored gateway; the error's text, empty when sent.
    QString send(const QString& to, const QString& message, std::chrono::milliseconds timeout = 30s)
    {
        SMSModule sms(con);
        sms.timeout = timeout;
        // Loading stands outside the try, so a setting that cannot be read fails the test instead
        // of passing for a sending error.
        sms.LoadMsgSetting("SINFINI");
        try {
            sms.SendSMS("SINFINI", to, message);
        } catch (const DbError& e) {
            return e.message();
        }
        return QString();
    }
    // GoogleTest builds a new fixture for each test, so the requests list starts empty and its
    // counts cover one test only.
    GatewayServer server;
};
INSTANTIATE_DB_TEST(SmsGatewayTest);

TEST_P(SmsGatewayTest, OnePostCarriesTheFourFieldsEncodedWithOneTrailingBlank)
{
    saveGateway(server.url(), "K+y&=é");
    EXPECT_EQ(send("9800000001,9800000002", "Gold +2 & silver = é\r\nnext"), "");
    ASSERT_EQ(server.requests.size(), 1);
    const GatewayServer::Request& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/send");
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
    // Blanks must go out as %20 and a real plus as %2B, since form decoders turn a bare plus into
    // a blank. The é takes two bytes in UTF-8, %C3%A9, and the final %20 is the blank added after
    // the message.
    EXPECT_EQ(r.body, "workingkey=K%2By%26%3D%C3%A9&sender=KELVRA&to=9800000001%2C9800000002"
                      "&message=Gold%20%2B2%20%26%20silver%20%3D%20%C3%A9%0D%0Anext%20");
    // As a gateway's form decoder reads it.
    const QUrlQuery read(QString::fromLatin1(r.body));
    EXPECT_EQ(read.queryItemValue("message", QUrl::FullyDecoded), "Gold +2 & silver = é\r\nnext ");
    EXPECT_EQ(read.queryItemValue("workingkey", QUrl::FullyDecoded), "K+y&=é");
}

TEST_P(SmsGatewayTest, OnlyA2xxAnswerCountsAsSent)
{
    saveGateway(server.url());
    server.status = 202;
    EXPECT_EQ(send("1", "m"), "");
    server.status = 500;
    EXPECT_EQ(send("1", "m"), "The SMS gateway refused the message: HTTP status 500 (Server Error)");
    server.status = 302; // a redirect is not followed: the message was not taken
    EXPECT_TRUE(send("1", "m").startsWith("The SMS gateway refused the message: HTTP status 302"));
    // Three sends made three requests, so a refusal is not retried and the redirect caused no
    // further call.
    EXPECT_EQ(server.requests.size(), 3);
}

TEST_P(SmsGatewayTest, SilenceTimesOutAndAClosedPortIsRefused)
{
    saveGateway(server.url());
    // The server takes the request but stays silent, so the message may have arrived although the
    // sender sees an error. The 300 ms limit is reported as 0.3 seconds.
    server.answer = false;
    EXPECT_EQ(send("1", "m", 300ms), "The SMS gateway did not answer within 0.3 seconds");
    EXPECT_EQ(server.requests.size(), 1);

    saveGateway(QStringLiteral("http://127.0.0.1:%1/send").arg(GatewayServer::closedPort()));
    const QString refused = send("1", "m");
    EXPECT_TRUE(refused.startsWith("The SMS gateway could not be reached:")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("refused", Qt::CaseInsensitive)) << refused.toStdString();

    // An empty address, one without a scheme and two with other schemes are turned down before any
    // connection is tried.
    for (const char* address : {"", "not a url", "ftp://127.0.0.1/x", "file:///etc/passwd"}) {
        saveGateway(address);
        EXPECT_TRUE(send("1", "m").contains("is not an http or https URL")) << address;
    }
}

TEST_P(SmsGatewayTest, OnlyTheSendingGatewayPosts)
{
    saveGateway(server.url());
    SMSModule sms(con);
    EXPECT_TRUE(sms.LoadMsgSetting("SINFINI"));
    // The name must match exactly, capitals included. A different gateway is passed over without
    // an error, so a caller cannot tell from the return that nothing was sent.
    for (const char* other : {"", "sinfini", "OTHER"})
        EXPECT_NO_THROW(sms.SendSMS(other, "1", "m"));
    EXPECT_TRUE(server.requests.isEmpty());

    // A failed load must clear what the earlier one left, or a later send could use the wrong
    // gateway's address and key.
    EXPECT_FALSE(sms.LoadMsgSetting("OTHER"));
    EXPECT_EQ(sms.smsUrl, "");
    EXPECT_EQ(sms.smsSender, "");
    EXPECT_EQ(sms.smsKey, "");
}

TEST_P(SmsGatewayTest, CredentialsAreSealedAtRestAndPlainOnesStillServe)
{
    saveGateway(server.url(), "SECRETKEY1");
    // Read with plain SQL because ReadMsgSetting would hand back the opened values. The sbox:
    // prefix tells a sealed value from a plain one.
    const QString storedKey = con.scalar("SELECT KEY FROM MSGSETTING").toString();
    const QString storedPassword = con.scalar("SELECT MSGPWD FROM MSGSETTING").toString();
    EXPECT_TRUE(storedKey.startsWith("sbox:"));
    EXPECT_FALSE(storedKey.contains("SECRETKEY1"));
    EXPECT_TRUE(storedPassword.startsWith("sbox:"));
    struct stat file {};
    ASSERT_EQ(stat(settingsPath().toLocal8Bit().constData(), &file), 0);
    // The mask drops the file type bits from st_mode; 0600 lets only the owner read and write the
    // settings file, which also holds the sealing key.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadMsgSetting(con, "SINFINI")->password, "pass word");
    EXPECT_EQ(send("1", "m"), "");
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].body.startsWith("workingkey=SECRETKEY1&sender=KELVRA&"));

    // A key stored before sealing is read and sent as it stands.
    con.exec("UPDATE MSGSETTING SET KEY = 'PLAINKEY', MSGPWD = 'plainpwd'");
    EXPECT_EQ(ReadMsgSetting(con, "SINFINI")->password, "plainpwd");
    EXPECT_EQ(send("1", "m"), "");
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[1].body.startsWith("workingkey=PLAINKEY&"));

    // Another installation's key opens nothing, and says so.
    con.exec("UPDATE MSGSETTING SET KEY = ?", {storedKey});
    // The replacement is a valid key of 32 bytes, so the failure comes from the mismatch and not
    // from a malformed setting. The password is still plain here, which leaves the sealed KEY as
    // the cause.
    setLocal("SmsSecretKey", QString::fromLatin1(QByteArray(32, 'x').toBase64()));
    EXPECT_THROW(ReadMsgSetting(con, "SINFINI"), DbError);
}

TEST_P(SmsGatewayTest, SaveKeepsOneRowPerGatewayAndTrimsOnlyTheSender)
{
    saveGateway(server.url());
    // Blanks surround every value except the gateway name, which finds the row to replace. They
    // may belong to a password or key, so they must survive.
    SaveMsgSetting(con, MsgSetting{"SINFINI", " u ", " p ", " S ", " http://h:1/ ", " c ", " k "});
    EXPECT_EQ(con.scalar("SELECT COUNT(*) FROM MSGSETTING").toInt(), 1);
    const auto s = ReadMsgSetting(con, "SINFINI");
    EXPECT_EQ(s->userId, " u ");
    EXPECT_EQ(s->password, " p ");
    EXPECT_EQ(s->sender, "S");
    EXPECT_EQ(s->address, " http://h:1/ ");
    EXPECT_EQ(s->senderCdma, " c ");
    EXPECT_EQ(s->key, " k ");
    EXPECT_EQ(FirstMsgGateway(con), "SINFINI");

    // The replacement is one transaction: a failed insert keeps the old row.
    failOn("INSERT", "MSGSETTING");
    EXPECT_THROW(saveGateway("http://other/"), DbError);
    stopFailing("MSGSETTING");
    EXPECT_EQ(ReadMsgSetting(con, "SINFINI")->address, " http://h:1/ ");

    DeleteMsgSetting(con, "SINFINI");
    EXPECT_FALSE(ReadMsgSetting(con, "SINFINI"));
    EXPECT_EQ(FirstMsgGateway(con), "");
}

TEST_P(SmsGatewayTest, AnOldFiveColumnTableIsUpgradedWithItsRowKept)
{
    // SetUp has already made the current table, so it has to go before the old layout can be
    // created.
    con.dropTable("MSGSETTING");
    con.exec(QStringLiteral("CREATE TABLE MSGSETTING (MSGGATEWAY %1, MSGUSERID %1, MSGPWD %1, MSGSENDER %1, "
                            "MSGIPIN %1)")
                 .arg(schema::sqlType(con, "VARCHAR2(30)")));
    con.exec("INSERT INTO MSGSETTING VALUES ('SINFINI', 'u', 'oldpwd', 'S', 'http://10.0.0.1:80/x')");
    EnsureMsgSettingTable(con);
    // The second call meets an upgraded table and must neither fail nor add the columns again.
    EnsureMsgSettingTable(con);
    QStringList columns = con.columnNames("MSGSETTING");
    // Engines differ in the case they report column names in.
    for (QString& c : columns)
        c = c.toUpper();
    EXPECT_EQ(columns, QStringList({"MSGGATEWAY", "MSGUSERID", "MSGPWD", "MSGSENDER", "MSGIPIN", "MSGSENDERCDMA", "KEY"}));
    if (!isSqlite()) { // SQLite enforces no widths
        EXPECT_EQ(schema::columnType(con, "MSGSETTING", "MSGIPIN"), "VARCHAR(100)");
        EXPECT_EQ(schema::columnType(con, "MSGSETTING", "MSGPWD"), "VARCHAR(256)");
        EXPECT_EQ(schema::columnType(con, "MSGSETTING", "KEY"), "VARCHAR(256)");
    }
    const auto s = ReadMsgSetting(con, "SINFINI");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->password, "oldpwd");
    // The old row has no value in the added column, and it reads as an empty string.
    EXPECT_EQ(s->key, "");
    // The widened columns hold the sealed form of the longest values the screen takes.
    SaveMsgSetting(con, MsgSetting{"SINFINI", "u", QString(30, QChar(0x20AC)), "S", QString(100, 'a'), "",
                                   QString(30, QChar(0x20AC))});
    // Each of these characters takes three bytes in UTF-8, so 30 of them are 90 bytes before
    // sealing adds its own; a column too narrow would fail the save on an engine that enforces
    // widths.
    EXPECT_EQ(ReadMsgSetting(con, "SINFINI")->key, QString(30, QChar(0x20AC)));
}

TEST_P(SmsGatewayTest, SettingsTypedIntoTheFileByHandAreReadWhole)
{
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QSettings splits an unquoted value at its commas into a list, so the reader has to join the
    // parts again or the second number would be lost.
    file.write("[local]\nSmsMobileNumbers=9800000001,9800000002\nSmsAccessCode=ABCDEF\n");
    file.close();
    EXPECT_EQ(SmsDefaultMobileNumbersSetting(), "9800000001,9800000002");
    EXPECT_TRUE(SmsAccessCodeMatches("abcdef"));
    // Capitals do not matter in the access code, but a trailing blank does.
    EXPECT_FALSE(SmsAccessCodeMatches("ABCDEF "));
}
