// A whole waterfall (frame, one FFT and one slice per offset) of a decaying
// record, for 45 and 179 steps at 512 and 4096 points, unsmoothed and with the
// widest smoothing (octave), in the build's number type; and the same at 4096
// points on an impulse measured from the simulated bench, whose noisy
// spectrum crosses each row of a slice many times where the ring's smooth one
// crosses it once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "display/display.h"
#include "dsp/dsp.h"
#include "screen/screen.h"
#include "simulated_module.h"

namespace {

// A damped 1 kHz ring with a little noise, over the whole record.
void prepare_record(int n) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 0.001);
  settings.record_size = static_cast<std::uint16_t>(n);
  settings.sample_rate_hz = 61440;
  settings.marker1_sample = 1;
  settings.marker2_sample = static_cast<std::uint16_t>(n);
  for (int k = 1; k <= kMaxPoints; ++k) {
    const double t = (k - 1) / 61440.0;
    time_block.sample[k] = real(std::exp(-t * 2000) * std::sin(2 * M_PI * 1000 * t) + noise(gen));
  }
}

// 15 impulses of the microphone at the high rate, averaged, as Acquire,
// Collect takes them with the default settings.
void measure_record(int n) {
  bench_support::use_simulated_module();
  settings.mls_mode = false;
  settings.rate_selection = 0;
  settings.input_selection = 0;
  settings.record_size = static_cast<std::uint16_t>(n);
  settings.marker1_sample = 1;
  settings.marker2_sample = static_cast<std::uint16_t>(n);
  for (int counter = 1; counter <= 15;) acquire::acquire_impulse_record(time_block, counter);
}

void open_screen() {
  static bool screen_open = false;
  if (!screen_open) {
    screen::graphics_start();
    display::start_display();
    screen_open = true;
  }
}

void run_waterfalls(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    display::waterfall_run(steps, 3, false);
    benchmark::ClobberMemory();
  }
  set_smoothing(0);
  state.SetLabel(kReal48Build ? "48-bit real" : "float, long double arithmetic");
}

void BM_Waterfall(benchmark::State& state) {
  open_screen();
  prepare_record(static_cast<int>(state.range(1)));
  set_smoothing(static_cast<int>(state.range(2)));
  run_waterfalls(state);
}
BENCHMARK(BM_Waterfall)
    ->ArgsProduct({{45, 179}, {512, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_WaterfallMeasured(benchmark::State& state) {
  open_screen();
  measure_record(static_cast<int>(state.range(1)));
  set_smoothing(static_cast<int>(state.range(2)));
  run_waterfalls(state);
}
BENCHMARK(BM_WaterfallMeasured)
    ->ArgsProduct({{45, 179}, {4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
