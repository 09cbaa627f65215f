#pragma once
#include "foundation/connectionsettings.h"

#include <QString>
#include <QStringList>
#include <memory>

class Con3;

namespace daystart {

// The back office's database, reached through the connection that ComLink
// names among the local settings' back-office links. Nothing is ever written
// to it. Where the desk's own connection can reach it (an attached SQLite
// file, a schema of the same PostgreSQL database) its reads run there;
// otherwise over a read-only connection of its own, opened here and closed
// with the link, and the callers write what they read through the desk's
// connection afterwards.
class BackOfficeLink {
public:
    // Throws DbError when `comLink` is empty or not among the settings'
    // links, or the database it names cannot be reached.
    BackOfficeLink(Con3& desk, const QString& comLink,
                   const QString& iniPath = ConnectionSettings::defaultIniPath());
    ~BackOfficeLink();
    BackOfficeLink(const BackOfficeLink&) = delete;
    BackOfficeLink& operator=(const BackOfficeLink&) = delete;

    // The connection the back office's tables are read on.
    Con3& reader() { return *m_reader; }
    // `table` of owner `owner` as the reader names it. The back office's own
    // owner, SYSADM, is the link's schema; another owner is the schema of
    // that name in the same database. Both names are checked identifiers.
    QString table(const QString& owner, const QString& table) const;
    // True when the reads run on the desk's own connection.
    bool sharesDeskConnection() const { return !m_own; }

private:
    Con3* m_reader = nullptr;
    std::unique_ptr<Con3> m_own;
    QString m_prefix;
};

// The client codes of an "Ignore Codes" box: its pieces split at ",",
// compared as written (a blank after a comma is part of the next code); an
// empty piece names no client.
QStringList IgnoredCodes(const QString& text);

} // namespace daystart
