/*
 * Finds out what a path names on disk and gives it as a kind, a yes or no, a reason in words, or
 * an exception. The other functions take their answer from kindOf(), which alone asks the file
 * system; require() throws whenever problem() has a reason to give.
 */
#include "foundation/regularfile.h"

#include "foundation/dberror.h"

#include <QFileInfo>

namespace regularfile {

PathKind kindOf(const QString& path)
{
    if (path.isEmpty())
        return PathKind::Missing;
    const QFileInfo info(path);
    // isFile() holds for S_ISREG only: devices, FIFOs and sockets are not files to it.
    if (info.isFile())
        return PathKind::Regular;
    if (info.isDir())
        return PathKind::Folder;
    // exists() is false for a link whose target is gone, so such a link counts as Missing.
    return info.exists() ? PathKind::Other : PathKind::Missing;
}

bool isRegular(const QString& path)
{
    return kindOf(path) == PathKind::Regular;
}

QString problem(const QString& path)
{
    switch (kindOf(path)) {
    case PathKind::Regular:
        return {};
    case PathKind::Missing:
        return QStringLiteral("it does not exist");
    case PathKind::Folder:
        return QStringLiteral("it is a folder, not a file");
    case PathKind::Other:
        break;
    }
    return QStringLiteral("it is not a regular file (a device, a pipe or a socket)");
}

void require(const QString& path)
{
    const QString why = problem(path);
    if (!why.isEmpty())
        throw DbError(QStringLiteral("The file %1 cannot be imported: %2.").arg(path, why));
}

} // namespace regularfile
