#include "foundation/filecheck.h"

#include <QFileInfo>

std::optional<QString> notAFile(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("No file is named.");
    const QFileInfo info(path);
    if (info.isFile())
        return std::nullopt;
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    if (info.exists())
        return QStringLiteral("%1 is not a plain file.").arg(path);
    return QStringLiteral("%1 does not exist.").arg(path);
}

QString notAFileNote(const QString& path)
{
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path))
        return {};
    const std::optional<QString> why = notAFile(path);
    return why ? QStringLiteral("\n\n") + *why : QString();
}
