/*
 * Scans a loader log from the top and returns at the first line that settles the outcome: an
 * error, or the count of rejected records. A log that cannot be opened or holds neither line gives
 * the default verdict.
 */
#include "capture/loaderverdict.h"

#include <QFile>
#include <QRegularExpression>

namespace capture {

LoaderVerdict readLoaderVerdict(const QString& logFile)
{
    LoaderVerdict verdict;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return verdict;
    // Unanchored, since a wildcard * does not cross a path separator and a line containing a path
    // would otherwise not match.
    static const QRegularExpression error(QRegularExpression::wildcardToRegularExpression(
        QStringLiteral("*Loader-*: Error*"), QRegularExpression::UnanchoredWildcardConversion));
    static const QRegularExpression summary(QRegularExpression::wildcardToRegularExpression(
        QStringLiteral("*Total logical records rejected:*"), QRegularExpression::UnanchoredWildcardConversion));
    while (!log.atEnd()) {
        QString line = QString::fromUtf8(log.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (error.match(line).hasMatch()) {
            verdict.kind = LoaderVerdict::Kind::Error;
            verdict.line = line;
            return verdict;
        }
        if (summary.match(line).hasMatch()) {
            bool counted = false;
            verdict.line = line.trimmed();
            // Everything after the first colon must be a number: "Total logical records rejected:
            // 3" gives 3.
            verdict.rejected = verdict.line.section(QLatin1Char(':'), 1).trimmed().toLongLong(&counted);
            // A count that cannot be read is no verdict.
            verdict.kind = counted ? LoaderVerdict::Kind::Summary : LoaderVerdict::Kind::None;
            return verdict;
        }
    }
    return verdict;
}

} // namespace capture
