/*
 * Keeps the IMPFILES rows, one per file type, and creates the table on the first save. Both save
 * functions go through upsert, which differs only in whether a path is given. Creating and saving
 * each run in a transaction of their own under the same lock name, so desks doing either wait for
 * each other. Reading neither creates the table nor takes the lock.
 */
#include "masters/importsettings.h"

#include "foundation/con3.h"
#include "foundation/schema/columntypes.h"
#include "foundation/schema/definitions.h"

#include <QSqlQuery>

namespace masters {
namespace {

const schema::Table& importFilesTable()
{
    static const schema::Table table{
        "IMPFILES", {{"FILETYPE", "VARCHAR2(10)"}, {"PATH", "VARCHAR2(100)"}, {"TIME", "NUMBER(1)"}}};
    return table;
}

void checkMinutes(int minutes)
{
    if (minutes < 0 || minutes > 9)
        throw DbError(QStringLiteral("The time must be a whole number of minutes from 0 to 9, not %1.").arg(minutes));
}

// Update the type's row, or add it. A second desk saving the same type waits
// for the lock; the unique key is the last guard against a second row.
void upsert(Con3& con, const QString& fileType, const std::optional<QString>& path, int minutes)
{
    checkMinutes(minutes);
    // Called before this function's own transaction opens, because it may run and commit one
    // itself.
    EnsureImportSettingsTable(con);
    Transaction tx(con);
    con.lockExclusive(QStringLiteral("IMPFILES"));
    const QSqlQuery updated = path
        ? con.exec("UPDATE IMPFILES SET PATH = ?, TIME = ? WHERE FILETYPE = ?", {*path, minutes, fileType})
        : con.exec("UPDATE IMPFILES SET TIME = ? WHERE FILETYPE = ?", {minutes, fileType});
    // No row changed means the type has none yet. The lock is held from before the UPDATE, so no
    // other desk using it can add the row in between.
    if (updated.numRowsAffected() < 1)
        con.exec("INSERT INTO IMPFILES (FILETYPE, PATH, TIME) VALUES (?, ?, ?)",
                 {fileType, path.value_or(QString()), minutes});
    tx.commit();
}

} // namespace

void EnsureImportSettingsTable(Con3& con)
{
    // The first look takes no lock, so once the table exists a save does not wait here.
    if (con.tableExists("IMPFILES"))
        return;
    Transaction tx(con);
    con.lockExclusive(QStringLiteral("IMPFILES"));
    // Asked again under the lock: another desk may have just made it.
    if (!con.tableExists("IMPFILES")) {
        con.exec(schema::createTableSql(con, importFilesTable()));
        con.exec("CREATE UNIQUE INDEX IMPFILES_FILETYPE ON IMPFILES (FILETYPE)");
    }
    tx.commit();
}

std::optional<ImportSetting> ReadImportSetting(Con3& con, const QString& fileType)
{
    QSqlQuery q = con.exec("SELECT PATH, TIME FROM IMPFILES WHERE FILETYPE = ?", {fileType});
    if (!q.next())
        return std::nullopt;
    ImportSetting setting;
    setting.path = q.value(0).toString();
    // A NULL must stay apart from 0, which is a valid interval; toInt() would turn it into 0.
    if (!q.value(1).isNull())
        setting.minutes = q.value(1).toInt();
    return setting;
}

void SaveImportFile(Con3& con, const QString& fileType, const QString& path, int minutes)
{
    upsert(con, fileType, path, minutes);
}

void SaveShowTime(Con3& con, const QString& report, int minutes)
{
    upsert(con, report, std::nullopt, minutes);
}

} // namespace masters
