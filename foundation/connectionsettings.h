#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The local connection settings: which engine, where the data lives, and who
// connects. Kept in an INI file in the user's config folder, never in the
// database; passwords are not stored here (PostgreSQL reads them from its own
// password file or the environment).
struct ConnectionSettings {
    enum class Engine { Sqlite, Postgres };

    Engine engine = Engine::Sqlite;
    QString sqlitePath;            // database file for the embedded engine
    QString host = "127.0.0.1";
    int port = 5432;
    QString database = "kelvora";
    QString user = "SYSTEM";       // default user of the original installation
    QString serviceAlias = "TALVEX";
    QString schema = "sysadm";     // PostgreSQL schema holding the desk's tables
    // PostgreSQL role that may only read, made once by the administrator:
    // the query builder runs the statements staff type as this role.
    QString queryUser = "kelvora_query";
    // Opened for reading only (back-office links): nothing is created, and
    // the server refuses every write. Never saved.
    bool readOnly = false;
    // How long one SQLite statement waits for another connection's write lock
    // before it fails. Beginning a transaction waits on without limit, as a
    // lock on the server does (SqliteDialect::begin). Not kept in the file.
    int sqliteBusyTimeoutMs = 10000;

    bool operator==(const ConnectionSettings&) const = default;

    // Reads the settings file, creating it with defaults (mode 0600) when missing.
    static ConnectionSettings load(const QString& iniPath = defaultIniPath());
    void save(const QString& iniPath = defaultIniPath()) const;
    static QString defaultIniPath();
    static QString defaultSqlitePath();

    // Names of the back-office connections this desk knows: the groups under
    // "links" in the settings file, one per connection, with the keys of
    // [connection] ("links/BOFFICE/engine", written in the file as
    // "BOFFICE\engine=postgres" under [links]). Names compare without regard
    // to letter case.
    static QStringList backOfficeLinkNames(const QString& iniPath = defaultIniPath());
    // The back-office connection named `name` (any letter case), read only;
    // none when the settings list no such name. A key the group leaves out
    // is the desk's own (`local`), so that a group naming only a schema
    // means a schema of the desk's database; the schema defaults to the
    // link's name in lower case, the file to none.
    static std::optional<ConnectionSettings> backOfficeLink(const QString& name, const ConnectionSettings& local,
                                                            const QString& iniPath = defaultIniPath());
};

// Other local settings that must stay out of the database and the code
// (default login, access codes, feeder path). Same file as the connection.
QString localSetting(const QString& key, const QString& fallback = {});
void setLocalSetting(const QString& key, const QString& value);

