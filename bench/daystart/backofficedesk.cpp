/*
 * Builds a desk database with a second, back-office database beside it, filled by the caller's
 * function. It then writes the BOFFICE link to the desk's settings file and keeps the prefix that
 * reaches the back office's tables: its schema on PostgreSQL, BOFFICE on SQLite.
 */
#include "bench/daystart/daystartbench.h"
#include "foundation/schema/schema.h"

#include <QSettings>

BackOfficeDesk::BackOfficeDesk(const QString& name, benchsupport::Engine engine,
                               const std::function<void(Con3&)>& fill)
    : TempDesk(name, engine, Prepare::Nothing)
{
    // The base class prepares nothing, so that the settings path is set before PrepareDatabase
    // runs.
    qputenv("KELVORA_SETTINGS", iniPath().toUtf8());
    PrepareDatabase(con);
    ConnectionSettings bs;
    bs.sqlitePath = path("backoffice.db");
    if (engine == benchsupport::Engine::Postgres)
        bs = benchsupport::newPostgresSchema(name + QStringLiteral("_bo"));
    m_backOffice.open(bs);
    fill(m_backOffice);
    QSettings ini(iniPath(), QSettings::IniFormat);
    if (engine == benchsupport::Engine::Postgres) {
        ini.setValue("links/BOFFICE/engine", "postgres");
        ini.setValue("links/BOFFICE/schema", bs.schema);
        m_prefix = bs.schema + QLatin1Char('.');
    } else {
        ini.setValue("links/BOFFICE/engine", "sqlite");
        ini.setValue("links/BOFFICE/file", bs.sqlitePath);
        m_prefix = QStringLiteral("BOFFICE.");
    }
    ini.sync();
}

BackOfficeDesk::~BackOfficeDesk()
{
    benchsupport::dropSchema(m_backOffice);
}
