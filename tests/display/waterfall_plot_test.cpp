// The waterfall on the screen: its frame at the fixed pixels, one slice per
// offset, and a stop by Esc that leaves the data as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "display/display.h"
#include "display_fixture.h"
#include "dsp/dsp.h"
#include "platform/host_setup.h"
#include "support/keyboard.h"

namespace display_test {
namespace {

class WaterfallPlot : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    allocate_blocks();
    platform::input_configure({}, true, false, {});
    settings.record_size = 512;
    settings.sample_rate_hz = 61440;
    for (int k = 1; k <= kMaxPoints; ++k) time_block.sample[k] = k == 20 ? real(0.8) : real(0);
  }
  void TearDown() override {
    EXPECT_FALSE(platform::key_waiting()) << "keys left over";
    platform::input_configure({}, true, false, {});
  }
  static void type(const char* keys) { test_support::type_on_keyboard(keys); }
};

TEST_F(WaterfallPlot, DrawsTheFrameAndEverySlice) {
  ASSERT_TRUE(display::waterfall_run(45, 3, false));
  EXPECT_EQ(display::display_kind, display::DisplayKind::waterfall);
  EXPECT_FALSE(settings.frequency_data_present);  // the block was the working buffer
  // The floor (slot 9) at its front left corner, the axis and the time zero.
  EXPECT_EQ(pixel(30, 40 + 283), 9);
  EXPECT_EQ(pixel(8, 40 + 200), display::kGridSlot);
  EXPECT_TRUE(text_at(622, 40 + 137, "0", display::kGridSlot));
  EXPECT_TRUE(text_at(604, 40 + 183, " 1ms", display::kGridSlot));
  // The impulse of 0.8 (0.4 after the gate's halving) is a flat -7.96 dB in
  // the five slices whose gates still hold it: the back one at y = 31 + 36.6
  // = 68 in slot 3, the next ones lower, each masking what lies behind it.
  EXPECT_EQ(pixel(400, 40 + 68), 3);
  EXPECT_EQ(pixel(400, 40 + 120), display::kMaskFillSlot);
  // Later gates miss the impulse: those slices lie flat on their baselines
  // in the grid slot, the front one (h = 138) at y = 146 + 138.
  EXPECT_EQ(pixel(300, 40 + 284), display::kGridSlot);
  EXPECT_EQ(pixel(300, 40 + 283), 9);
}

// Rates no measurement has, and a length of 0 from a configuration: the frame
// and the slices still come out where the geometry puts them, in bounded time.
TEST_F(WaterfallPlot, RatesFarOffTheMeasurementsStillDrawTheirFrame) {
  // 1e20 Hz: the sample step is far beyond the record, the span still 3 ms,
  // so the ticks stand at 1, 2 and 3 ms and only the first slice has a gate.
  settings.sample_rate_hz = real(1e20);
  ASSERT_TRUE(display::waterfall_run(45, 3, false));
  EXPECT_TRUE(text_at(603, 40 + 184, " 1ms", display::kGridSlot));
  // A span of 1e-15 ms (length 0): its fractional tick lies far off the plot.
  EXPECT_TRUE(display::waterfall_run(45, 0, false));
  // 0.01 Hz: one sample a slice and a span of 1.6 years, ticked for 140 pixels.
  settings.sample_rate_hz = real(0.01);
  EXPECT_TRUE(display::waterfall_run(45, 3, false));
  EXPECT_EQ(display::display_kind, display::DisplayKind::waterfall);
}

TEST_F(WaterfallPlot, AStoppedRunChangesNothingAndAFinishedOneCommits) {
  frequency_block.point_count = 1024;
  frequency_block.rate_hz = 61440;
  for (int k = 0; k < 1024; ++k) frequency_block.bin[k] = {real(k), real(1)};
  settings.frequency_data_present = true;
  settings.marker2 = 600;  // beyond the record: a run pulls it in
  static ComplexBlock before;
  before = frequency_block;
  const MeasurementSettings kept = settings;
  for (const char* stop : {"\x1b", "*", "\\"}) {
    type(stop);
    EXPECT_FALSE(display::waterfall_run(45, 3, true)) << stop;
    EXPECT_EQ(std::memcmp(&before, &frequency_block, sizeof before), 0) << stop;
    EXPECT_EQ(settings.marker2, kept.marker2) << stop;
    EXPECT_EQ(settings.gate_length, kept.gate_length) << stop;
    EXPECT_TRUE(settings.frequency_data_present) << stop;
  }
  // Finished, the same run leaves what it worked on: marker 2 inside the
  // record, the gate of its last slice, the frequency data gone.
  EXPECT_TRUE(display::waterfall_run(45, 3, false));
  EXPECT_EQ(settings.marker2, settings.record_size - 1);
  EXPECT_FALSE(settings.frequency_data_present);
  EXPECT_EQ(frequency_block.point_count, settings.record_size);
}

}  // namespace
}  // namespace display_test
