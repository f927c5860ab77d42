// One MLS record end to end (the exchange with the simulated module, then the
// deconvolution), with the bench's records kept or worked out afresh after a
// change; the deconvolution alone; and the whole low-rate MLS impedance script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "acquire/acquire.h"
#include "run_program.h"
#include "simulated_module.h"

namespace {

void BM_MlsRecordEndToEnd(benchmark::State& state) {
  acquire::build_mls_tables();
  bench_support::use_simulated_module();
  settings.mls_mode = true;
  int counter = 1;
  acquire::acquire_mls_record(time_block, counter);  // the bench computes its responses once
  for (auto _ : state) {
    counter = 1;
    acquire::acquire_mls_record(time_block, counter);
    benchmark::DoNotOptimize(time_block.sample[1]);
  }
  settings = MeasurementSettings{};
}
BENCHMARK(BM_MlsRecordEndToEnd)->Unit(benchmark::kMillisecond);

// PROBE2 at the low rate, as an impedance measurement takes it, with a bench
// parameter changed before every record: the bench samples the response and
// works out its steady state under the sequence each time.
void BM_MlsRecordAfterABenchChange(benchmark::State& state) {
  acquire::build_mls_tables();
  auto device = bench_support::use_simulated_module();
  settings.mls_mode = true;
  settings.rate_selection = 1;
  settings.input_selection = 2;
  bool other = false;
  std::string error;
  for (auto _ : state) {
    device->set_parameter("re_ohm", (other = !other) ? "6.1" : "6.0", error);
    int counter = 1;
    acquire::acquire_mls_record(time_block, counter);
    benchmark::DoNotOptimize(time_block.sample[1]);
  }
  settings = MeasurementSettings{};
}
BENCHMARK(BM_MlsRecordAfterABenchChange)->Unit(benchmark::kMillisecond);

// Low rate, 4096 points, MLS; PROBE1 as the calibration, PROBE2, then calcZ.
void BM_MlsImpedanceScript(benchmark::State& state) {
  bench_support::run_script(state, "mls_bench", "{F3}{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}AC*TZ");
  state.SetLabel(kReal48Build ? "analyzer, low rate" : "analyzer87, low rate");
}
BENCHMARK(BM_MlsImpedanceScript)->Unit(benchmark::kMillisecond);

void BM_MlsDeconvolution(benchmark::State& state) {
  acquire::build_mls_tables();
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> counts(-2048, 2047);
  for (auto& v : acquire::mls_work.raw) v = static_cast<std::int16_t>(counts(rng));
  for (auto _ : state) {
    acquire::mls_deconvolve(time_block, 1);
    benchmark::DoNotOptimize(time_block.sample[1]);
  }
}
BENCHMARK(BM_MlsDeconvolution)->Unit(benchmark::kMicrosecond);

void BM_HadamardTransform(benchmark::State& state) {
  std::int32_t input[4096];
  std::int32_t a[4096];
  for (int i = 0; i < 4096; ++i) input[i] = (i * 7919) % 4096 - 2048;
  for (auto _ : state) {
    std::copy(std::begin(input), std::end(input), a);  // a second pass would overflow
    acquire::hadamard_transform(a);
    benchmark::DoNotOptimize(a[1]);
  }
}
BENCHMARK(BM_HadamardTransform)->Unit(benchmark::kMicrosecond);

}  // namespace
