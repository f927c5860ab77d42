// A whole waterfall (frame, one FFT and one slice per offset) of a decaying
// record, for 45 and 179 steps at 512 and 4096 points, unsmoothed and with the
// widest smoothing (octave), in the build's number type.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "display/display.h"
#include "dsp/dsp.h"
#include "screen/screen.h"

namespace {

// A damped 1 kHz ring with a little noise, over the whole record.
void prepare_record(int n) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 0.001);
  settings.record_size = static_cast<std::uint16_t>(n);
  settings.sample_rate = 61440;
  settings.marker1 = 1;
  settings.marker2 = static_cast<std::uint16_t>(n);
  for (int k = 1; k <= kMaxPoints; ++k) {
    const double t = (k - 1) / 61440.0;
    time_block.sample[k] = real(std::exp(-t * 2000) * std::sin(2 * M_PI * 1000 * t) + noise(gen));
  }
}

void BM_Waterfall(benchmark::State& state) {
  static bool screen_open = false;
  if (!screen_open) {
    screen::graphics_start();
    display::start_display();
    screen_open = true;
  }
  const int steps = static_cast<int>(state.range(0));
  prepare_record(static_cast<int>(state.range(1)));
  set_smoothing(static_cast<int>(state.range(2)));
  for (auto _ : state) {
    display::waterfall_run(steps, 3, false);
    benchmark::ClobberMemory();
  }
  set_smoothing(0);
  state.SetLabel(kReal48Build ? "48-bit real" : "float, long double arithmetic");
}
BENCHMARK(BM_Waterfall)
    ->ArgsProduct({{45, 179}, {512, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
