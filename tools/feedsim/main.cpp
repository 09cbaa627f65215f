// A live-rate feeder simulator on the desk's own database (the connection of
// the desk's settings file, KELVORA_SETTINGS or the default one):
//   kelvora-feedsim live [--interval MS] [--batch N]   ticks until stopped
//   kelvora-feedsim ticks COUNT                          COUNT ticks at once, then ends
//   kelvora-feedsim securities                           broadcast rows for the contract master's futures
// "live" is how the desk starts its feeder, so the program can be the desk's
// FeederPath. Each tick calls the update routine with the count of values of
// the signature in place, found again when "Proceed" replaces it.
#include "daystart/liverates.h"
#include "foundation/con3.h"
#include "tools/feedsim/livefeed.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <optional>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kelvora-feedsim live [--interval MS] [--batch N]\n"
                         "       kelvora-feedsim ticks COUNT\n"
                         "       kelvora-feedsim securities\n");
    return 2;
}

// The call of the routine in place; none, after saying so, when there is none.
std::optional<daystart::LiveRateCall> callInPlace(Con3& con, bool quiet)
{
    const std::optional<daystart::LiveRateSignature> signature = daystart::LiveRateCall::signatureInPlace(con);
    if (!signature) {
        if (!quiet)
            std::fprintf(stderr, "kelvora-feedsim: no update routine yet (Data Refresh, \"Proceed\")\n");
        return std::nullopt;
    }
    std::optional<daystart::LiveRateCall> call(std::in_place, con, *signature);
    std::printf("kelvora-feedsim: calling with %d values\n", daystart::argumentCount(*signature));
    std::fflush(stdout);
    return call;
}

int sendTicks(Con3& con, qint64 count)
{
    feedsim::TickSource source;
    if (source.loadTokens(con) == 0) {
        std::fprintf(stderr, "kelvora-feedsim: the broadcast tables hold no token\n");
        return 1;
    }
    std::optional<daystart::LiveRateCall> call = callInPlace(con, false);
    if (!call)
        return 1;
    for (qint64 i = 0; i < count; ++i)
        call->send(source.next(QDateTime::currentDateTime()));
    std::printf("%lld ticks sent for %d tokens\n", static_cast<long long>(count), source.tokenCount());
    return 0;
}

// Runs until the process is stopped. A refused tick is reported and the
// routine looked for again: "Proceed" may have changed its signature.
int runLive(Con3& con, int intervalMs, int batch)
{
    feedsim::TickSource source(quint64(QDateTime::currentMSecsSinceEpoch()));
    std::optional<daystart::LiveRateCall> call;
    bool told = false;
    for (qint64 round = 0;; ++round) {
        try {
            if (!call) {
                call = callInPlace(con, told);
                told = true;
            }
            if (call && (source.tokenCount() == 0 || round % 40 == 0))
                source.loadTokens(con);
            for (int i = 0; call && source.tokenCount() > 0 && i < batch; ++i)
                call->send(source.next(QDateTime::currentDateTime()));
        } catch (const DbError& e) {
            std::fprintf(stderr, "kelvora-feedsim: %s\n", qPrintable(e.message()));
            call.reset();
            told = false;
        }
        QThread::msleep(ulong(intervalMs));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    int interval = 500;
    int batch = 20;
    qint64 count = 0;
    const QString& mode = args[0];
    bool ok = true;
    if (mode == QLatin1String("live")) {
        for (qsizetype i = 1; ok && i < args.size(); i += 2) {
            if (i + 1 >= args.size())
                return usage();
            if (args[i] == QLatin1String("--interval"))
                interval = args[i + 1].toInt(&ok);
            else if (args[i] == QLatin1String("--batch"))
                batch = args[i + 1].toInt(&ok);
            else
                return usage();
        }
        ok = ok && interval > 0 && batch > 0;
    } else if (mode == QLatin1String("ticks") && args.size() == 2) {
        count = args[1].toLongLong(&ok);
        ok = ok && count > 0;
    } else if (mode != QLatin1String("securities") || args.size() != 1) {
        return usage();
    }
    if (!ok)
        return usage();
    try {
        Con3 con;
        con.open(ConnectionSettings::load());
        if (mode == QLatin1String("live"))
            return runLive(con, interval, batch);
        if (mode == QLatin1String("ticks"))
            return sendTicks(con, count);
        std::printf("%lld broadcast rows written\n", static_cast<long long>(feedsim::seedSecurities(con)));
    } catch (const DbError& e) {
        std::fprintf(stderr, "kelvora-feedsim: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
