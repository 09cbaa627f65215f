// The day-start subsystem's benchmarks: the deposit step, the data refresh
// screen's wipe and live-rate routine, and the back office's positions copied.
#include "bench/daystart/daystartbench.h"
#include "bench/support/benchsupport.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchsupport::runBenchmarks(
        argc, argv,
        [] {
            registerDepositBenchmarks();
            registerDataRefreshBenchmarks();
            registerPositionCopyBenchmarks();
        },
        [](const benchsupport::TimesReporter& reporter) {
            printDataRefreshRatios(reporter);
            printPositionCopyRatios(reporter);
        });
}
