#pragma once

namespace benchsupport {
class TimesReporter;
}

// The day-start benchmarks, registered by the program's one main.
void registerDepositBenchmarks();
void registerDataRefreshBenchmarks();
void printDataRefreshRatios(const benchsupport::TimesReporter& reporter);
