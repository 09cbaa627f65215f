#pragma once
#include <QString>

namespace capture {

// The verdict of a load as its log gives it.
struct LoaderVerdict {
    enum class Kind { Error, Summary, None } kind = Kind::None;
    QString line;       // the error line, or the summary line
    qint64 rejected = 0;
};

LoaderVerdict readLoaderVerdict(const QString& logFile);

} // namespace capture
