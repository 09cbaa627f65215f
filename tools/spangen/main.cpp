// Writes a generated MCX SPAN risk-parameter file:
//   kelvora-spangen FILE [STRIKES] [--date yyyy-mm-dd]
// STRIKES per option series defaults to 152 (about 30 MB for 40 symbols).
// The symbols and expiries are those of the generated trading days
// (kelvora-tradegen): give the same --date to price their trades.
#include "tools/gensupport/commandline.h"
#include "tools/spangen/spanfile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

namespace {

const char* const kUsage =
    "usage: kelvora-spangen FILE [STRIKES] [--date yyyy-mm-dd]\n"
    "\n"
    "Writes a generated MCX SPAN risk-parameter file (XML) to FILE: 40 symbols of\n"
    "the generated trading days, six futures each on their expiry days after the\n"
    "date, and four option series of STRIKES strikes (default 152) each.\n"
    "\n"
    "  --date yyyy-mm-dd  business date of the file (default 2024-01-05, the date\n"
    "                     kelvora-tradegen writes without --date)\n"
    "  -h, --help         this text\n";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gensupport::CommandLine line(app.arguments().mid(1), kUsage);
    if (line.helpAsked())
        return line.printUsage();
    spangen::SpanShape shape;
    if (!line.takeDate(QStringLiteral("--date"), shape.businessDate))
        return 2;
    const QStringList args = line.positional();
    if (!line.ok() || args.isEmpty() || args.size() > 2)
        return line.usageError();
    if (args.size() > 1) {
        bool ok = false;
        shape.strikesPerSeries = args[1].toInt(&ok);
        if (!ok || shape.strikesPerSeries < 0) {
            std::fprintf(stderr, "STRIKES must be a whole number\n");
            return 2;
        }
    }
    try {
        const spangen::SpanCounts c = spangen::writeMcxSpanFile(args[0], shape);
        std::printf("rows: old layout %lld, new layout %lld\n", static_cast<long long>(c.oldLayoutRows()),
                    static_cast<long long>(c.newLayoutRows()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
