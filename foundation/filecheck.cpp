/*
 * Turns the kind of thing found at a path into a sentence for the user, or into nothing for a
 * regular file.
 */
#include "foundation/filecheck.h"

#include "foundation/regularfile.h"

#include <QFileInfo>

std::optional<QString> notAFile(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("No file is named.");
    switch (regularfile::kindOf(path)) {
    case regularfile::PathKind::Regular:
        return std::nullopt;
    case regularfile::PathKind::Folder:
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    case regularfile::PathKind::Other:
        return QStringLiteral("%1 is not a plain file.").arg(path);
    case regularfile::PathKind::Missing:
        break;
    }
    return QStringLiteral("%1 does not exist.").arg(path);
}

QString notAFileNote(const QString& path)
{
    // Nothing at the path gives no note, because the caller's own message already says that the
    // file is missing.
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path))
        return {};
    const std::optional<QString> why = notAFile(path);
    // A regular file has no reason to report, so its note is empty too.
    return why ? QStringLiteral("\n\n") + *why : QString();
}
