// Writes a generated MCX SPAN risk-parameter file:
//   kelvora-spangen FILE [STRIKES]
// STRIKES per option series defaults to 152 (about 30 MB for 40 symbols).
#include "tools/spangen/spanfile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: kelvora-spangen FILE [STRIKES]\n");
        return 2;
    }
    spangen::SpanShape shape;
    if (args.size() > 2) {
        bool ok = false;
        shape.strikesPerSeries = args[2].toInt(&ok);
        if (!ok || shape.strikesPerSeries < 0) {
            std::fprintf(stderr, "STRIKES must be a whole number\n");
            return 2;
        }
    }
    try {
        const spangen::SpanCounts c = spangen::writeMcxSpanFile(args[1], shape);
        std::printf("rows: old layout %lld, new layout %lld\n", static_cast<long long>(c.oldLayoutRows()),
                    static_cast<long long>(c.newLayoutRows()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
