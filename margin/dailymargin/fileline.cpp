/*
 * Reads a comma file whole into numbered lines of split fields, and gives the importers shared
 * helpers for fetching a field and reporting a bad line.
 */
#include "margin/dailymargin/fileline.h"

#include "capture/linereader.h"
#include "foundation/linetext.h"
#include "foundation/dberror.h"

namespace dailymargin {

std::vector<CommaLine> readCommaLines(const QString& path)
{
    capture::LineReader reader(path);
    if (!reader.open())
        throw DbError(QStringLiteral("Cannot open %1: %2").arg(path, reader.error()));
    std::vector<CommaLine> lines;
    QByteArrayView raw;
    bool heading = true;
    while (reader.next(raw)) {
        if (heading) {
            heading = false;
            continue;
        }
        // An empty line splits into one empty field, not none, so it is kept and then fails the
        // field counts of the callers.
        lines.push_back({reader.lineNumber(), lineText(raw).split(QLatin1Char(','))});
    }
    // Not even a heading line: nothing of the layout at all.
    if (heading)
        throw DbError(QStringLiteral("%1 holds no line at all, not even a heading line").arg(path));
    return lines;
}

QString field(const CommaLine& line, int index)
{
    // Only the upper end is checked, so the index must not be negative.
    return index < line.fields.size() ? line.fields[index] : QString();
}

void badLine(const QString& path, qint64 line, const QString& what)
{
    throw DbError(QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(what));
}

} // namespace dailymargin
