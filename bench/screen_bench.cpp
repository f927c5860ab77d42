// The software screen: a full redraw as the analyzer does one (clear, a grid,
// a page of text) and the rendering of one frame for the presenter.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/render.h"

namespace {

// Shared by two benchmarks: one times this drawing, the other calls it once for something to
// render. It sets its own viewport, colours and line styles, so each pass draws the same screen.
void draw_full_screen() {
  using namespace platform;
  set_viewport(0, 0, 639, 347);
  clear_device();
  set_color(10);
  set_line_style(dotted_line);
  // The grid starts at y 40: 64 vertical lines (x 0 to 630) and 31 horizontal ones (y 40 to 340).
  for (int x = 0; x < 640; x += 10) line(x, 40, x, 347);
  for (int y = 40; y < 348; y += 10) line(0, y, 639, y);
  set_line_style(solid_line);
  set_color(15);
  const std::string text(80, 'W');
  // The last of the 34 rows starts at y 330, still inside the viewport.
  for (int row = 0; row < 34; ++row) out_text_xy(0, row * 10, text);
}

void BM_FullScreenRedraw(benchmark::State& state) {
  platform::init_graph(platform::Adapter::ega);
  for (auto _ : state) draw_full_screen();
}
BENCHMARK(BM_FullScreenRedraw)->Unit(benchmark::kMicrosecond);

void BM_RenderGraphicsFrame(benchmark::State& state) {
  platform::init_graph(platform::Adapter::ega);
  // Drawn once before the loop, so only the rendering is timed.
  draw_full_screen();
  platform::RgbFrame frame;
  for (auto _ : state) {
    platform::render_visible(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_RenderGraphicsFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderTextFrame(benchmark::State& state) {
  // Leaving graphics makes the text page the visible one, so the same render call is timed on
  // text.
  platform::close_graph();
  for (int row = 0; row < 24; ++row) platform::text_write(std::string(80, char('A' + row)));
  platform::RgbFrame frame;
  for (auto _ : state) {
    platform::render_visible(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  // Graphics mode is opened again so that text mode does not outlast this benchmark.
  platform::init_graph(platform::Adapter::ega);
}
BENCHMARK(BM_RenderTextFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
