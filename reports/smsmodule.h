#pragma once
#include <QByteArray>
#include <QString>
#include <chrono>

class Con3;

// Sends text messages through an HTTP SMS gateway: one form-encoded POST per
// message, counted sent only when the gateway answers with a 2xx status.
class SMSModule {
public:
    explicit SMSModule(Con3& con);

    // Loads the gateway's address, sender and working key; all empty when the
    // gateway has no row. True when it has one. Throws DbError.
    bool LoadMsgSetting(const QString& gateway);
    // Posts `message` (with one trailing blank) to the recipients `to`, as
    // typed, in one request. Only the sending gateway posts; any other name
    // sends nothing. Waits for the answer, running the event loop meanwhile.
    // Throws DbError with the status or the reason when the gateway does not
    // accept it.
    void SendSMS(const QString& gateway, const QString& to, const QString& message);

    QString smsUrl;
    QString smsSender;
    QString smsKey;
    std::chrono::milliseconds timeout{30000};

private:
    Con3& m_con;
};

// The request body: workingkey, sender, to and message, each value encoded
// by us so that "+", "&", "=", blanks and line breaks arrive unchanged.
QByteArray SmsRequestBody(const QString& key, const QString& sender, const QString& to, const QString& message);

// POSTs a form body to `url` and waits up to `timeout` for the answer; throws
// DbError unless the answer's status is 2xx.
void PostForm(const QString& url, const QByteArray& body, std::chrono::milliseconds timeout);
