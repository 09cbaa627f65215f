#include "foundation/userlogin.h"

#include "foundation/con3.h"

#include <QSqlQuery>
#include <sodium.h>

namespace {

void initSodium()
{
    static const int ready = sodium_init();
    if (ready < 0)
        throw DbError("The password library could not be started");
}

QString prefix()
{
    return QString::fromLatin1(PasswordHashPrefix);
}

} // namespace

QString HashPassword(const QString& password)
{
    initSodium();
    const QByteArray text = password.toUpper().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, text.constData(), static_cast<unsigned long long>(text.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw DbError("Not enough memory to protect the password");
    return prefix() + QString::fromLatin1(out);
}

bool PasswordMatches(const QString& stored, const QString& typed)
{
    // An empty text was NULL to the original database, and NULL equals nothing.
    if (stored.isEmpty() || typed.isEmpty())
        return false;
    if (!stored.startsWith(prefix()))
        return stored.toUpper() == typed.toUpper();
    initSodium();
    const QByteArray hash = stored.mid(prefix().size()).toLatin1();
    const QByteArray text = typed.toUpper().toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), text.constData(),
                                    static_cast<unsigned long long>(text.size()))
           == 0;
}

bool CheckLogin(Con3& con, const QString& userId, const QString& password)
{
    // The id is compared as it stands: the login box upper-cases typing, so a
    // pasted lower-case id matches nothing, as before.
    QSqlQuery rows = con.exec("SELECT PASSWRD FROM USERFILE WHERE UPPER(USERID) = ?", {userId});
    while (rows.next()) {
        if (PasswordMatches(rows.value(0).toString(), password))
            return true;
    }
    return false;
}

bool HasProgramUsers(Con3& con)
{
    return con.exists("SELECT 1 FROM USERFILE LIMIT 1");
}

bool AddFirstUser(Con3& con, const QString& userId, const QString& password)
{
    const QString stored = HashPassword(password);
    Transaction tx(con);
    // Two desks starting on a new server must not both become the first user.
    con.lockExclusive(QStringLiteral("USERFILE"));
    if (HasProgramUsers(con))
        return false;
    con.exec("INSERT INTO USERFILE (USERID, PASSWRD) VALUES (?, ?)", {userId.toUpper(), stored});
    tx.commit();
    return true;
}
