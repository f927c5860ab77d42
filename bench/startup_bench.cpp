// Start-up to the top menu and out again: the program run headless with a
// script that quits at once (greeting, title, blocks, MLS tables, graphics,
// help files, status rows, the silent loads, the impulse display), the best
// of 10 repetitions by the clock on the wall.
#include <benchmark/benchmark.h>

#include "dsp/real.h"
#include "run_program.h"

namespace {

void BM_StartUpAndQuit(benchmark::State& state) {
  bench_support::run_script(state, "startup_bench", "QY");
  state.SetLabel(kReal48Build ? "analyzer" : "analyzer87");
}
BENCHMARK(BM_StartUpAndQuit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ComputeStatistics("best", bench_support::best_of);

}  // namespace
