#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The comma files of the margin imports, read whole before anything is
// written, so that a bad line stops an import before it changes a table.
namespace dailymargin {

// Told the number of rows an import has written.
using Progress = std::function<void(qint64)>;

struct CommaLine {
    qint64 number = 0;  // 1-based line of the file
    QStringList fields; // split at every ",", not unquoted, numbered from 0
};

// Every line after the first (the heading line, never data), empty lines
// included; a line break at the end of the file adds no line. Throws
// DbError naming the file when it cannot be opened or read, or has no line.
std::vector<CommaLine> readCommaLines(const QString& path);

// The field, or an empty text past the end of the line.
QString field(const CommaLine& line, int index);

// Stops an import at a line it cannot take: the message names the file and
// the line.
[[noreturn]] void badLine(const QString& path, qint64 line, const QString& what);

} // namespace dailymargin
