// Writes a generated MCX trade file:
//   kelvora-tradegen FILE [LINES] [FIRST]
// LINES defaults to 500000; FIRST > 0 appends lines FIRST.. to FILE, giving the
// same file grown by new trades.
#include "tools/tradegen/mcxtradefile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 4) {
        std::fprintf(stderr, "usage: kelvora-tradegen FILE [LINES] [FIRST]\n");
        return 2;
    }
    bool ok = true;
    const qint64 lines = args.size() > 2 ? args[2].toLongLong(&ok) : 500000;
    bool okFirst = true;
    const qint64 first = args.size() > 3 ? args[3].toLongLong(&okFirst) : 0;
    if (!ok || !okFirst || lines < 0 || first < 0) {
        std::fprintf(stderr, "LINES and FIRST must be whole numbers\n");
        return 2;
    }
    try {
        tradegen::writeMcxLines(args[1], tradegen::McxDay{}, first, lines, first > 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
