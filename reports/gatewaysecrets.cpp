/*
 * Seals short texts with libsodium's secretbox and opens them again, under one key that each call
 * reads from the local settings. Sealing may create that key; opening only reads it, because a
 * fresh key could not open anything sealed earlier. Failures of the library, the key or a sealed
 * value are thrown as DbError.
 */
#include "reports/gatewaysecrets.h"

#include "foundation/connectionsettings.h"
#include "foundation/dberror.h"

#include <QByteArray>
#include <sodium.h>

namespace reports {
namespace {

const QString SealedPrefix = QStringLiteral("sbox:");
const QString KeySetting = QStringLiteral("SmsSecretKey");

void initSodium()
{
    // The static keeps the first result, so a failed start throws again on each later call.
    static const int ready = sodium_init();
    if (ready < 0)
        throw DbError(QStringLiteral("The encryption library could not be started"));
}

QByteArray storedKey()
{
    const QByteArray key = QByteArray::fromBase64(localSetting(KeySetting).toLatin1());
    // Base64 decoding skips foreign characters, so the length is what gives a wrong key away.
    // Empty passes and tells the callers there is no key.
    if (!key.isEmpty() && key.size() != crypto_secretbox_KEYBYTES)
        throw DbError(QStringLiteral("The setting %1 of the local settings file is not a valid key").arg(KeySetting));
    return key;
}

// The installation's key, made and stored (mode 0600) on first use.
QByteArray installationKey()
{
    initSodium();
    QByteArray key = storedKey();
    if (!key.isEmpty())
        return key;
    key.resize(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
    setLocalSetting(KeySetting, QString::fromLatin1(key.toBase64()));
    // Read back before use: text sealed under a key that was not kept could not be opened later.
    if (storedKey() != key)
        throw DbError(QStringLiteral("The key for the SMS gateway credentials could not be stored in %1")
                          .arg(ConnectionSettings::defaultIniPath()));
    return key;
}

} // namespace

bool IsSealedGatewaySecret(const QString& stored)
{
    return stored.startsWith(SealedPrefix);
}

QString SealGatewaySecret(const QString& plain)
{
    if (plain.isEmpty())
        return plain;
    const QByteArray key = installationKey();
    const QByteArray message = plain.toUtf8();
    // Nonce, then tag and ciphertext: 24 + 16 + the message's bytes. Ten bytes make 50, which is
    // 68 characters of base64 and 73 with the prefix.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // Each call draws a new nonce, as secretbox needs under a repeated key, so equal texts seal
    // differently.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    return SealedPrefix + QString::fromLatin1(sealed.toBase64());
}

QString OpenGatewaySecret(const QString& stored)
{
    if (!IsSealedGatewaySecret(stored))
        return stored;
    initSodium();
    const QByteArray key = storedKey();
    const QByteArray sealed = QByteArray::fromBase64(stored.mid(SealedPrefix.size()).toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Checked before the subtraction below, which would go negative for a short value.
    if (key.isEmpty() || sealed.size() < overhead)
        throw DbError(QStringLiteral("A stored SMS gateway credential cannot be read: the key of this installation "
                                     "is missing or the value is damaged; save the gateway's settings again"));
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The tag is verified first: a wrong key or one changed byte gives a nonzero result.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData()))
        != 0)
        throw DbError(QStringLiteral("A stored SMS gateway credential cannot be read with this installation's key; "
                                     "save the gateway's settings again"));
    return QString::fromUtf8(plain);
}

} // namespace reports
