#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class Con3;

// The user-ID file: COBRANCHFILE as comma-separated text, no header, one
// row per line, fields never quoted: exchange, user id, client id, record
// type, station, pro client, then the ID name at a field of its own
// (the seventh in the file the user-ID import loads). Fields after the
// last one used are ignored; values are kept exactly as the file has them
// (blanks included), an empty field as NULL. This file owns the layout.
namespace masters {

struct UserIdFileLayout {
    int idNameField = 6; // 0-based field of IDNAME
};

// The COBRANCHFILE columns a line fills, in the order of the rows read.
const QStringList& userIdFileColumns();

// Called with the number of lines read so far.
using UserIdLineCount = std::function<void(qint64)>;

// Reads and checks the whole file: every line has the fields the layout
// uses, each value fits its column, and no two mapping lines (record type
// empty) name one exchange and user id. Throws DbError "Line n of
// <file>: ..." at the first fault; an empty file is refused too.
std::vector<QVariantList> readUserIdFile(Con3& con, const QString& path, const UserIdFileLayout& layout = {},
                                         const UserIdLineCount& progress = {});

// Replaces every row of COBRANCHFILE with `rows` in one transaction.
void replaceUserIds(Con3& con, const std::vector<QVariantList>& rows);

// Both: the file read and checked whole, then loaded in place of the table.
// Returns the rows loaded; a refused file leaves the table as it was.
qint64 importUserIdFile(Con3& con, const QString& path, const UserIdFileLayout& layout = {},
                        const UserIdLineCount& progress = {});

} // namespace masters
