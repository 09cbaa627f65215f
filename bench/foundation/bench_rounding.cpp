#include "foundation/rounding.h"

#include <benchmark/benchmark.h>

// Grid totals round every cell of the client grid at each refresh.
static void BM_HalfToEven(benchmark::State& state)
{
    double x = 1234.56789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rounding::halfToEven(x, 2));
        x += 0.001;
    }
}
BENCHMARK(BM_HalfToEven);
