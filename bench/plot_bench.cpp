// A full redraw of the frequency-response display (magnitude below, phase
// above, frames, labels and boxes) for every FFT size, with and without
// smoothing, in the build's number type.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "display/display.h"
#include "dsp/dsp.h"
#include "screen/screen.h"

namespace {

void prepare_response(int n) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  frequency_block.point_count = static_cast<std::int16_t>(n);
  frequency_block.rate = 61440;
  for (int k = 0; k < n; ++k) frequency_block.bin[k] = {real(u(gen)), real(u(gen))};
  update_magnitude_cache(frequency_block);
  settings.gate_length = static_cast<std::uint16_t>(n);
  settings.frequency_data_present = true;
  settings.phase_delay = 0.25;
}

void BM_FrequencyResponseRedraw(benchmark::State& state) {
  static bool screen_open = false;
  if (!screen_open) {
    screen::graphics_start();
    display::start_display();
    screen_open = true;
  }
  prepare_response(static_cast<int>(state.range(0)));
  set_smoothing(static_cast<int>(state.range(1)));
  display::display_kind = display::DisplayKind::response;
  for (auto _ : state) {
    display::redraw_display();
    benchmark::ClobberMemory();
  }
  set_smoothing(0);
  state.SetLabel(kReal48Build ? "48-bit real" : "float, long double arithmetic");
}
BENCHMARK(BM_FrequencyResponseRedraw)
    ->ArgsProduct({{256, 1024, 4096}, {0, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
