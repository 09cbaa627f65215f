#pragma once
#include <QString>
#include <optional>

class Con3;

// IMPFILES: one row per file type ('TRADE', 'NETPOS') with a file path and an
// interval in minutes (one digit). The screens that keep it create it.
namespace masters {

struct ImportSetting {
    QString path;                // "" for NULL
    std::optional<int> minutes;  // none for NULL
};

// Creates IMPFILES, with a unique key on FILETYPE, when the table is missing.
void EnsureImportSettingsTable(Con3& con);

// The row of a file type; none when there is no such row.
std::optional<ImportSetting> ReadImportSetting(Con3& con, const QString& fileType);

// Stores the path and the minutes of a file type: its row is updated, or
// added when there is none. Throws DbError (minutes outside 0 to 9 included).
void SaveImportFile(Con3& con, const QString& fileType, const QString& path, int minutes);
// Stores only the minutes of a report, the same way; a new row gets no path.
void SaveShowTime(Con3& con, const QString& report, int minutes);

} // namespace masters
