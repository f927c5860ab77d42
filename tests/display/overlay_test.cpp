// Overlays on the screen: the data in memory come back whatever the trace
// files held or failed to hold, symbols are staggered by trace, and the
// trace list names every trace.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/display.h"
#include "display_fixture.h"
#include "dsp/dsp.h"

namespace display_test {
namespace {

class Overlay : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    allocate_blocks();
    frequency_block.point_count = 512;
    frequency_block.rate_hz = 61440;
    for (int k = 0; k < 512; ++k) frequency_block.bin[k] = {real(1), real(0.5)};
    update_magnitude_cache(frequency_block);
    settings.frequency_data_present = true;
    settings.frequency_gain_db = 3;
    settings.gate_length = 200;
    loads = 0;
  }
  static inline int loads = 0;
  // Trace 2 reads a different response; every other trace fails.
  static bool loader(int n, int, display::LoadedTrace& trace) {
    ++loads;
    if (n != 2) return false;
    trace.spectrum.point_count = 1024;
    trace.spectrum.rate_hz = 61440;
    for (int k = 0; k < 1024; ++k) trace.spectrum.bin[k] = {real(0.1), real(0)};
    trace.frequency_gain_db = -20;
    trace.gate_length = 1024;
    trace.title = "second";
    return true;
  }
  // The files' overlay command, with the loader above for its files.
  static void show_overlay(int type, bool magnitude) {
    display::show_overlay_kind(type, magnitude);
    const display::DrawContext ctx = display::drawing_context();
    display::OverlayPlot plot(ctx, type, magnitude);
    static display::LoadedTrace trace;
    for (int n = 2; n <= 5; ++n) {
      if (display::overlay.file_name[n - 2].empty() || !loader(n, type, trace)) continue;
      if (magnitude) cache_magnitudes(trace.spectrum);
      plot.draw_trace(n, trace);
    }
  }
};

TEST_F(Overlay, MemoryStaysAsItWasWhateverTheTracesHeld) {
  display::overlay.file_name[0] = "GOOD";
  display::overlay.file_name[1] = "BAD";
  static ComplexBlock before;
  before = frequency_block;
  for (bool magnitude : {true, false}) {
    show_overlay(display::kOverlayFrequency, magnitude);
    EXPECT_EQ(std::memcmp(&before, &frequency_block, sizeof before), 0);
    EXPECT_EQ(to_double(settings.frequency_gain_db), 3.0);
    EXPECT_EQ(settings.gate_length, 200);
    EXPECT_EQ(display::display_kind, magnitude ? display::DisplayKind::overlay_magnitude
                                               : display::DisplayKind::overlay_phase);
  }
  EXPECT_EQ(loads, 4);
  // Legends: the memory, then the file that was read; none for the one that failed.
  EXPECT_TRUE(text_at(7 + 260, 248 + 1, "memory trace: ", 3));
  EXPECT_TRUE(text_at(7 + 260, 248 + 21, "file GOOD:", 5));
  EXPECT_TRUE(text_at(7 + 4, 248 + 31, "second", 5));
  EXPECT_EQ(count_slot(7, 248 + 40, 633, 346, 6), 0);  // nothing in trace 3's colour
}

TEST_F(Overlay, NothingShownDrawsOnlyTheFrameAndTheLegendBox) {
  display::overlay.memory_shown[display::kOverlayFrequency - 1] = false;
  show_overlay(display::kOverlayFrequency, true);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(count_slot(7, 41, 633, 346, 3), 0);
  EXPECT_EQ(pixel(7, 248), display::kGridSlot);  // the legend box's frame
  EXPECT_EQ(pixel(100, 300), display::kPlotFillSlot);
  EXPECT_EQ(pixel(7, 40 + 2), display::kGridSlot);  // the band's frame
}

// Symbols by trace, 10 pixels apart per trace, then every `spacing` pixels.
TEST_F(Overlay, SymbolsAreStaggeredByTrace) {
  const struct {
    int trace, spacing;
    int first_x, count;
  } cases[] = {{1, 125, 11, 5}, {3, 125, 31, 5}, {2, 60, 21, 11}};
  for (const auto& c : cases) {
    platform::set_viewport(0, 0, 639, 349);
    platform::clear_viewport();
    display::TraceSymbols symbols{c.trace, c.spacing};
    int drawn = 0, first = -1;
    for (int x = 0; x <= 627; ++x) {
      const int before = count_slot(x - 4, 196, x + 4, 204, 15);  // (moves the pen home)
      platform::set_color(15);
      platform::move_to(x, 200);
      display::draw_symbol(symbols, x);
      if (count_slot(x - 4, 196, x + 4, 204, 15) > before) {
        if (first < 0) first = x;
        ++drawn;
      }
    }
    EXPECT_EQ(first, c.first_x) << c.trace;
    EXPECT_EQ(drawn, c.count) << c.trace;
  }
}

TEST_F(Overlay, TraceListNamesTheTraces) {
  display::overlay.file_name[0] = "ONE";
  display::overlay.memory_shown[display::kOverlayImpedance - 1] = false;
  display::show_trace_list(display::kOverlayImpedance);
  EXPECT_TRUE(text_at(164 + 27, 43 + 2, "Impedance Files to Plot: ", display::kGridSlot));
  EXPECT_TRUE(text_at(164 + 12, 43 + 17, "MEMORY NOT DISPLAYED", 3));
  EXPECT_TRUE(text_at(164 + 12, 43 + 27, "2= ONE", 5));
  EXPECT_TRUE(text_at(164 + 12, 43 + 37, "3= (not used)", 6));
}

}  // namespace
}  // namespace display_test
