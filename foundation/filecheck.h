#pragma once
#include <QString>
#include <optional>

// Why a path an import was given cannot be read as a file, said so that the
// user can put it right: no path at all, nothing at the path, a folder, or
// something other than a plain file (a device, a pipe). Nothing when the
// path names a plain file.
std::optional<QString> notAFile(const QString& path);

// For the messages that say a file is missing or invalid: a blank line and
// the reason when the path names something that is there but is no plain
// file (a folder, a device), so that the message does not read as "missing";
// empty otherwise.
QString notAFileNote(const QString& path);
