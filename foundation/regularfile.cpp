#include "foundation/regularfile.h"

#include "foundation/dberror.h"

#include <QFileInfo>

namespace regularfile {

bool isRegular(const QString& path)
{
    // isFile() holds for S_ISREG only: devices, FIFOs and sockets are not files to it.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString problem(const QString& path)
{
    if (isRegular(path))
        return {};
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("it does not exist");
    if (info.isDir())
        return QStringLiteral("it is a folder, not a file");
    return QStringLiteral("it is not a regular file (a device, a pipe or a socket)");
}

void require(const QString& path)
{
    const QString why = problem(path);
    if (!why.isEmpty())
        throw DbError(QStringLiteral("The file %1 cannot be imported: %2.").arg(path, why));
}

} // namespace regularfile
