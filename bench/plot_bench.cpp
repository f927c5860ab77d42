// Full redraws of the displays that show a smoothed level curve, with every
// smoothing, in the build's number type: the frequency response (magnitude
// below, phase above, frames, labels and boxes) for every FFT size, and at 4096
// points the impulse with its response, the driver data, the merge buffer
// beside the response and the transfer product.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "display/display.h"
#include "dsp/dsp.h"
#include "screen/screen.h"

namespace {

constexpr int kSmoothings[] = {0, 1, 2, 3, 6, 12};

void fill_random(ComplexBlock& block, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  block.point_count = static_cast<std::int16_t>(n);
  block.rate_hz = 61440;
  for (int k = 0; k < n; ++k) block.bin[k] = {real(u(gen)), real(u(gen))};
  update_magnitude_cache(block);
}

void prepare_data(int n) {
  fill_random(frequency_block, n, 5);
  fill_random(impedance_block, n, 6);
  fill_random(cal_block, n, 7);
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 1; k <= kMaxPoints; ++k) time_block.sample[k] = real(u(gen));
  settings.record_size = static_cast<std::uint16_t>(n);
  settings.marker1_sample = 1;
  settings.marker2_sample = static_cast<std::uint16_t>(n);
  settings.gate_length_samples = static_cast<std::uint16_t>(n);
  settings.frequency_data_present = true;
  settings.impedance_data_present = true;
  settings.cal_present = true;
  settings.phase_delay_ms = 0.25;
}

void open_screen() {
  static bool screen_open = false;
  if (screen_open) return;
  screen::graphics_start();
  display::start_display();
  screen_open = true;
}

void redraw(benchmark::State& state, display::DisplayKind kind, int n, int smoothing) {
  open_screen();
  prepare_data(n);
  set_smoothing(smoothing);
  for (auto _ : state) {
    display::display_kind = kind;
    display::redraw_display();
    benchmark::ClobberMemory();
  }
  set_smoothing(0);
  state.SetLabel(kReal48Build ? "48-bit real" : "float, long double arithmetic");
}

// Arguments: points, smoothing.
void BM_FrequencyResponseRedraw(benchmark::State& state) {
  redraw(state, display::DisplayKind::response, static_cast<int>(state.range(0)),
         static_cast<int>(state.range(1)));
}
BENCHMARK(BM_FrequencyResponseRedraw)
    ->ArgsProduct({{256, 1024, 4096}, {std::begin(kSmoothings), std::end(kSmoothings)}})
    ->Unit(benchmark::kMillisecond);

// Arguments: display kind, smoothing; 4096 points.
void BM_SmoothedDisplayRedraw(benchmark::State& state) {
  redraw(state, static_cast<display::DisplayKind>(state.range(0)), kMaxPoints,
         static_cast<int>(state.range(1)));
}
BENCHMARK(BM_SmoothedDisplayRedraw)
    ->ArgsProduct({{2, 6, 9, 11}, {std::begin(kSmoothings), std::end(kSmoothings)}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
