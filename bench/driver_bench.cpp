// One full Thiele/Small extraction on a measured-like impedance curve, and the
// whole full_Auto Normal script against the simulated bench (the program run
// headless: start-up, impedance measurement by MLS, fit, result box).
#include <benchmark/benchmark.h>

#include <complex>
#include <numbers>
#include <string>

#include "driver/driver.h"
#include "dsp/dsp.h"
#include "run_program.h"

namespace {

// The bench's default driver, normalised by the 10 ohm reference resistor.
void make_impedance(double rate_hz, int n) {
  constexpr double re = 6, le = 0.5e-3, fs = 45, qes = 0.45, qms = 3;
  const double w0 = 2 * std::numbers::pi * fs;
  const double l = re / (qes * w0), c = 1 / (w0 * w0 * l), res = re * qms / qes;
  impedance_block.point_count = static_cast<std::int16_t>(n);
  impedance_block.rate_hz = rate_hz;
  for (int i = 1; i < n / 2; ++i) {
    const double w = 2 * std::numbers::pi * i * rate_hz / n;
    const std::complex<double> z = (std::complex<double>(re, w * le) +
                                    1.0 / std::complex<double>(1 / res, w * c - 1 / (w * l))) /
                                   10.0;
    impedance_block.bin[i] = {real(z.real()), real(z.imag())};
  }
  settings.impedance_data_present = true;
}

void BM_ExtractTs(benchmark::State& state) {
  allocate_blocks();
  const double rate = state.range(0) == 0 ? 61440 : 1920;
  make_impedance(rate, 4096);
  for (auto _ : state) {
    driver::extract_ts(true);
    benchmark::DoNotOptimize(driver::driver_results.fs_hz);
  }
  state.SetLabel(std::string(kReal48Build ? "48-bit real, " : "float, ") +
                 (rate > 10000 ? "high rate" : "low rate"));
}
BENCHMARK(BM_ExtractTs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The program ends waiting in the full_Auto menu with the script used up (exit 3).
void BM_FullAutoNormalScript(benchmark::State& state) {
  bench_support::run_script(state, "driver_bench", "{F3}{F2}{F2}{F2}AM*MTAN");
  state.SetLabel(kReal48Build ? "analyzer, low rate, MLS" : "analyzer87, low rate, MLS");
}
BENCHMARK(BM_FullAutoNormalScript)->Unit(benchmark::kMillisecond);

}  // namespace
