#pragma once
#include <QString>

// Imports read regular files only. A device (/dev/zero), a FIFO or a folder
// named as an import file would make a reader wait or read for ever; opening
// a FIFO alone blocks until something writes to it, so the check comes first.
namespace regularfile {

// What `path` names, links followed; an empty path names nothing.
enum class PathKind { Regular, Missing, Folder, Other };
PathKind kindOf(const QString& path);

// True when `path` names a regular file, links followed.
bool isRegular(const QString& path);

// Why `path` cannot be imported ("does not exist", "is not a regular file:
// ..."), empty when it names a regular file.
QString problem(const QString& path);

// Throws DbError "The file X does not exist" or "X is not a regular file: ..."
// unless `path` names a regular file.
void require(const QString& path);

} // namespace regularfile
