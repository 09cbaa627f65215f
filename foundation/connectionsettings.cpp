/*
 * Reads and writes one INI file holding the desk's connection, its named back-office links and
 * loose local values. load fills a ConnectionSettings from the "connection" group and calls save
 * to create the file on a first run. backOfficeLink lays a group under "links" over settings the
 * caller already has, and localSetting and setLocalSetting use the "local" group. The functions
 * share no state but the file: each opens its own QSettings on it. Both writers make the folder,
 * write and sync, then narrow the file's permissions, in that order.
 */
#include "foundation/connectionsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace {

void restrictToOwner(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString settingsPath()
{
    return ConnectionSettings::defaultIniPath();
}

} // namespace

QString ConnectionSettings::defaultIniPath()
{
    // An installation (or a test) may point the desk at another settings file.
    const QString overridePath = qEnvironmentVariable("KELVORA_SETTINGS");
    // A variable that is set but empty counts as unset, so the usual path applies.
    if (!overridePath.isEmpty())
        return overridePath;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir + "/kelvora/kelvora.ini";
}

QString ConnectionSettings::defaultSqlitePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return dir + "/kelvora/kelvora.db";
}

ConnectionSettings ConnectionSettings::load(const QString& iniPath)
{
    ConnectionSettings s;
    // The struct gives sqlitePath no default, so it is filled before the branch: both the newly
    // written file and a file lacking the "file" key get this path.
    s.sqlitePath = defaultSqlitePath();
    const bool existed = QFileInfo::exists(iniPath);
    if (!existed) {
        s.save(iniPath);
        return s;
    }
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("connection");
    const QString engine = ini.value("engine", "sqlite").toString().trimmed().toLower();
    // Trimmed and lower-cased first, so " PostgreSQL " selects Postgres. A misspelt or unknown
    // engine falls to Sqlite without an error.
    s.engine = engine == "postgres" || engine == "postgresql" ? Engine::Postgres : Engine::Sqlite;
    s.sqlitePath = ini.value("file", s.sqlitePath).toString();
    s.host = ini.value("host", s.host).toString();
    // The default covers only an absent key; a value that is not a number reads as 0.
    s.port = ini.value("port", s.port).toInt();
    s.database = ini.value("database", s.database).toString();
    s.user = ini.value("user", s.user).toString();
    s.serviceAlias = ini.value("service", s.serviceAlias).toString();
    s.schema = ini.value("schema", s.schema).toString();
    s.queryUser = ini.value("queryuser", s.queryUser).toString();
    ini.endGroup();
    return s;
}

void ConnectionSettings::save(const QString& iniPath) const
{
    // A relative iniPath is resolved against the current directory; mkpath also succeeds when the
    // folder is already there.
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    {
        // The inner block ends the QSettings before the permissions change. On a first run the
        // file exists only once sync has written it, so restricting it earlier would have no
        // effect.
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.beginGroup("connection");
        ini.setValue("engine", engine == Engine::Postgres ? "postgres" : "sqlite");
        ini.setValue("file", sqlitePath);
        ini.setValue("host", host);
        ini.setValue("port", port);
        ini.setValue("database", database);
        ini.setValue("user", user);
        ini.setValue("service", serviceAlias);
        ini.setValue("schema", schema);
        ini.setValue("queryuser", queryUser);
        ini.endGroup();
        ini.sync();
    }
    restrictToOwner(iniPath);
}

QStringList ConnectionSettings::backOfficeLinkNames(const QString& iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("links");
    // childGroups gives only the direct subgroups: "BOFFICE\engine" and "BOFFICE\host" yield
    // BOFFICE once. Without a "links" section the list is empty.
    return ini.childGroups();
}

std::optional<ConnectionSettings> ConnectionSettings::backOfficeLink(const QString& name,
                                                                    const ConnectionSettings& local,
                                                                    const QString& iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("links");
    const QStringList groups = ini.childGroups();
    const auto found = std::find_if(groups.cbegin(), groups.cend(), [&name](const QString& group) {
        return group.compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (name.trimmed().isEmpty() || found == groups.cend())
        return std::nullopt;
    // Opened with the spelling found in the file, not the caller's, since key lookup can depend on
    // letter case by platform.
    ini.beginGroup(*found);
    // Starting from a copy lets the fields no link key sets, such as serviceAlias, queryUser and
    // the busy timeout, follow the desk's. An absent or unknown engine keeps the desk's engine
    // too.
    ConnectionSettings link = local;
    const QString engine = ini.value("engine").toString().trimmed().toLower();
    if (engine == "postgres" || engine == "postgresql")
        link.engine = Engine::Postgres;
    else if (engine == "sqlite")
        link.engine = Engine::Sqlite;
    // Deliberately without the desk's path as fallback: a link that names no file gets an empty
    // path, not the desk's own database.
    link.sqlitePath = ini.value("file").toString();
    link.host = ini.value("host", local.host).toString();
    link.port = ini.value("port", local.port).toInt();
    link.database = ini.value("database", local.database).toString();
    link.user = ini.value("user", local.user).toString();
    // A group BOFFICE without a schema key gets "boffice", even when local.schema is "sysadm".
    link.schema = ini.value("schema", found->toLower()).toString();
    link.readOnly = true;
    return link;
}

QString localSetting(const QString& key, const QString& fallback)
{
    QSettings ini(settingsPath(), QSettings::IniFormat);
    // The prefix places the key in the [local] section, apart from the connection keys. The
    // fallback serves only when the key is absent; a stored empty text is returned as empty.
    const QVariant value = ini.value("local/" + key, fallback);
    // A value typed with commas and no quotes reads as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void setLocalSetting(const QString& key, const QString& value)
{
    const QString path = settingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // Only this key changes; QSettings keeps the other entries of the file. The block closes
        // before the permissions are set, as in save.
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("local/" + key, value);
        ini.sync();
    }
    restrictToOwner(path);
}

