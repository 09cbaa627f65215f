/*
 * Sends a text message as a form-encoded POST to an HTTP gateway and waits for the verdict.
 * LoadMsgSetting has to run before SendSMS, because it fills the address, sender and key that
 * SendSMS reads; with an empty address the sending gateway's post ends in a DbError. SendSMS
 * builds the body with SmsRequestBody and hands it to PostForm, which returns normally only on a
 * 2xx status and otherwise throws.
 */
#include "reports/smsmodule.h"

#include "foundation/dberror.h"
#include "reports/msgsetting.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace {

// Encodes the value but not the name, so names must be plain: "a+b&c" is sent as a%2Bb%26c.
QByteArray field(const char* name, const QString& value)
{
    // QUrlQuery would leave "+" as it is, which a gateway reads as a blank.
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

QUrl gatewayUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        throw DbError(QStringLiteral("The SMS gateway address \"%1\" is not an http or https URL").arg(address));
    return url;
}

} // namespace

SMSModule::SMSModule(Con3& con)
    : m_con(con)
{
}

bool SMSModule::LoadMsgSetting(const QString& gateway)
{
    const auto setting = reports::ReadMsgSetting(m_con, gateway);
    smsUrl = setting ? setting->address : QString();
    smsSender = setting ? setting->sender : QString();
    smsKey = setting ? setting->key : QString();
    return setting.has_value();
}

void SMSModule::SendSMS(const QString& gateway, const QString& to, const QString& message)
{
    const QString text = message + QLatin1Char(' ');
    if (gateway != reports::SmsSendingGateway)
        return;
    PostForm(smsUrl, SmsRequestBody(smsKey, smsSender, to, text), timeout);
}

QByteArray SmsRequestBody(const QString& key, const QString& sender, const QString& to, const QString& message)
{
    return field("workingkey", key) + '&' + field("sender", sender) + '&' + field("to", to) + '&'
        + field("message", message);
}

void PostForm(const QString& address, const QByteArray& body, std::chrono::milliseconds timeout)
{
    QNetworkRequest request(gatewayUrl(address));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // A redirect would turn the POST into another request; it counts as not sent.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager manager;
    // Declared after the manager, so the reply is destroyed first, while its manager still exists.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QEventLoop wait;
    QObject::connect(reply.get(), &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // If the reply had already finished, the quit signal would be past and the loop would never
    // end. Clicks and keys are held back during the wait, so the user cannot start a second send
    // from the same window.
    if (!reply->isFinished())
        wait.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is tested before the error code because Qt also reports an error for answers such
    // as 404; those must be shown as a refusal, not as an unreachable gateway. A 302 ends here
    // too, being outside 200 to 299.
    if (status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code < 300)
            return;
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw DbError(QStringLiteral("The SMS gateway refused the message: HTTP status %1%2")
                          .arg(code)
                          .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
    }
    // With no status there was no HTTP answer. Qt reports an expired transfer timeout as a
    // cancelled operation, hence both codes; 1500 ms reads as "1.5 seconds".
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw DbError(QStringLiteral("The SMS gateway did not answer within %1 seconds")
                          .arg(QString::number(static_cast<double>(timeout.count()) / 1000.0)));
    throw DbError(QStringLiteral("The SMS gateway could not be reached: %1").arg(reply->errorString()));
}
