#include "foundation/connectionsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

void restrictToOwner(const QString& path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString settingsPath()
{
    return ConnectionSettings::defaultIniPath();
}

// The keys of one connection, in the group `ini` is in; missing keys keep
// what `s` holds.
void readConnectionKeys(QSettings& ini, ConnectionSettings& s)
{
    const QString engine = ini.value("engine", "sqlite").toString().trimmed().toLower();
    s.engine = engine == "postgres" || engine == "postgresql" ? ConnectionSettings::Engine::Postgres
                                                              : ConnectionSettings::Engine::Sqlite;
    s.sqlitePath = ini.value("file", s.sqlitePath).toString();
    s.host = ini.value("host", s.host).toString();
    s.port = ini.value("port", s.port).toInt();
    s.database = ini.value("database", s.database).toString();
    s.user = ini.value("user", s.user).toString();
    s.serviceAlias = ini.value("service", s.serviceAlias).toString();
    s.schema = ini.value("schema", s.schema).toString();
}

} // namespace

QString ConnectionSettings::defaultIniPath()
{
    // An installation (or a test) may point the desk at another settings file.
    const QString overridePath = qEnvironmentVariable("KELVORA_SETTINGS");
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
    s.sqlitePath = defaultSqlitePath();
    const bool existed = QFileInfo::exists(iniPath);
    if (!existed) {
        s.save(iniPath);
        return s;
    }
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("connection");
    readConnectionKeys(ini, s);
    ini.endGroup();
    return s;
}

void ConnectionSettings::save(const QString& iniPath) const
{
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    {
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
        ini.endGroup();
        ini.sync();
    }
    restrictToOwner(iniPath);
}

QStringList ConnectionSettings::backOfficeLinkNames(const QString& iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("links");
    return ini.childGroups();
}

std::optional<ConnectionSettings> ConnectionSettings::backOfficeLink(const QString& name, const QString& iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("links");
    for (const QString& group : ini.childGroups()) {
        if (group.compare(name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        ConnectionSettings s;
        s.sqlitePath.clear(); // a link names its own file
        ini.beginGroup(group);
        readConnectionKeys(ini, s);
        return s;
    }
    return std::nullopt;
}

QString localSetting(const QString& key, const QString& fallback)
{
    QSettings ini(settingsPath(), QSettings::IniFormat);
    return ini.value("local/" + key, fallback).toString();
}

void setLocalSetting(const QString& key, const QString& value)
{
    const QString path = settingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue("local/" + key, value);
        ini.sync();
    }
    restrictToOwner(path);
}

