// One print of a busy plot screen to each printer family, the bytes going to
// a printer that takes them all at once (/dev/null): what is measured is the
// program's own time, the page copy, the dots and the writes.
#include <benchmark/benchmark.h>

#include "hardcopy/hardcopy.h"
#include "platform/graphics.h"
#include "platform/host_setup.h"
#include "screen/screen.h"

namespace {

void prepare_page() {
  static bool drawn = false;
  platform::printer_configure("/dev/null");
  platform::set_viewport(0, 0, 639, 347);
  if (drawn) return;
  screen::graphics_start();
  screen::colour_mode = true;
  platform::set_viewport(0, 0, 639, 347);
  for (int y = 0; y < 348; ++y)
    for (int x = 0; x < 640; ++x) platform::put_pixel(x, y, (x / 3 + y / 5 + x * y) % 16);
  drawn = true;
}

void BM_PrintEpson(benchmark::State& state) {
  prepare_page();
  const std::vector<std::uint8_t> command = hardcopy::epson_command(hardcopy::kStartUpPrintMode);
  for (auto _ : state) hardcopy::epson_dump(0, command);
  platform::printer_close_all();
}
BENCHMARK(BM_PrintEpson)->Unit(benchmark::kMillisecond);

// Hinorm, the HP size that sends the most rows (each twice).
void BM_PrintHp(benchmark::State& state) {
  prepare_page();
  hardcopy::print_settings.hp_resolution_dpi = 100;
  hardcopy::print_settings.hp_single_row = false;
  for (auto _ : state) hardcopy::hp_dump(0);
  hardcopy::print_settings = hardcopy::PrintSettings{};
  platform::printer_close_all();
}
BENCHMARK(BM_PrintHp)->Unit(benchmark::kMillisecond);

}  // namespace
