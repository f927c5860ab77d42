/*
 * Draws impulse records, stacked overlay traces and the trigger gauge, then reads single pixels
 * and counts of a colour slot back from the screen. The tests set the shared settings and
 * time_block first, since the drawing calls take markers, gain and samples from there. Expected
 * columns come from sample_x and expected rows from the band tops, so a change of plot geometry
 * has to be followed in both.
 */
#include "display_fixture.h"

namespace display_test {
namespace {

// Top rows of the two bands, each 140 pixels high. The zero line lies 70 rows down, at 253 and
// 111, the rows handed to draw_time_trace; at gain 1 a sample of 1.0 rises 70 pixels.
constexpr int kLowerTop = 183, kUpperTop = 41;

// Absolute x of sample i in a band showing samples first..last.
int sample_x(int i, int first, int last) {
  // Dividing by the number of samples leaves the last one a step short of column 627. Sample 257
  // of 1..512 gives 256 * 627 / 512 = 313.5, which lround takes up to 314.
  return 7 + static_cast<int>(std::lround((i - first) * 627.0 / (last - first + 1)));
}

using ImpulseDisplay = DisplayTest;

TEST_F(ImpulseDisplay, WholeRecordBelowZoomAbove) {
  time_block.sample[257] = 0.5;
  settings.marker1 = 100;
  settings.marker2 = 300;
  time_block.sample[150] = 0.25;
  settings.time_gain = 2;
  display::show_time_view();

  EXPECT_EQ(display::display_kind, display::DisplayKind::impulse);
  EXPECT_TRUE(text_at(7, 334, "MKR1: ", 15));
  EXPECT_TRUE(marker_triangles_drawn());
  // Lower band: gain 1; the peak of 0.5 at y 35, sample 257 at column 314.
  EXPECT_EQ(sample_x(257, 1, 512), 7 + 314);
  EXPECT_EQ(pixel(7 + 314, kLowerTop + 35), 3);
  // Outside the markers in slot 14, between them in the trace colour.
  EXPECT_EQ(pixel(sample_x(50, 1, 512), kLowerTop + 70), 14);
  // Samples 50, 200 and 400 are all zero, so the three checks read the same row and differ only by
  // the markers at 100 and 300.
  EXPECT_EQ(pixel(sample_x(200, 1, 512), kLowerTop + 70), 3);
  EXPECT_EQ(pixel(sample_x(400, 1, 512), kLowerTop + 70), 14);
  // Upper band: samples 100..300 with gain 2: 0.25 reaches y 35.
  EXPECT_EQ(pixel(sample_x(150, 100, 300), kUpperTop + 35), 3);
  EXPECT_EQ(pixel(sample_x(250, 100, 300), kUpperTop + 70), 3);
  // Frames, fill and logo box.
  EXPECT_EQ(pixel(7, 200), 10);
  EXPECT_EQ(pixel(633, 60), 10);
  EXPECT_EQ(pixel(300, 200), 7);
  EXPECT_TRUE(text_at(594, kLowerTop + 4, "Kav", 10));
  EXPECT_TRUE(text_at(594, kUpperTop + 4, "Kav", 10));
}

TEST_F(ImpulseDisplay, DefaultMarkersDrawTheLowerBandInTheTraceColour) {
  display::draw_impulse_display(display::drawing_context());
  EXPECT_EQ(count_slot(8, kLowerTop + 70, 632, kLowerTop + 70, 3), 625);
  EXPECT_EQ(count_slot(8, kLowerTop + 1, 632, kLowerTop + 139, 14), 0);
}

TEST_F(ImpulseDisplay, EverySampleOfALongRecordIsDrawn) {
  settings.record_size = 4096;
  // Puts sample 2001 between the markers, so that its peak takes slot 3 and not the outside colour
  // 14.
  settings.marker2 = 4096;
  time_block.sample[2001] = 1.0;  // one sample reaching the top edge
  display::draw_impulse_display(display::drawing_context());
  const int x = sample_x(2001, 1, 4096);
  // About 6.5 samples share a column here, so a plot that skipped samples could miss this single
  // peak.
  EXPECT_EQ(x, 7 + 306);
  EXPECT_EQ(pixel(x, kLowerTop), 3);
  EXPECT_EQ(pixel(x, kLowerTop + 1), 3);
}

TEST_F(ImpulseDisplay, MarkerBeyondTheRecordIsPulledBack) {
  settings.record_size = 256;
  settings.marker2 = 512;
  display::fit_time_markers();
  EXPECT_EQ(settings.marker2, 256);
  EXPECT_EQ(settings.marker1, 1);

  settings.marker1 = 400;  // both beyond: marker 1 kept below marker 2 - 1
  settings.marker2 = 512;
  display::fit_time_markers();
  EXPECT_EQ(settings.marker2, 256);
  EXPECT_EQ(settings.marker1, 254);
}

TEST_F(ImpulseDisplay, ValuesBeyondTheScaleAreClipped) {
  time_block.sample[10] = 1e30f;
  time_block.sample[11] = -1e30f;
  display::draw_impulse_display(display::drawing_context());
  EXPECT_NE(pixel(sample_x(10, 1, 512), kLowerTop - 1), 3);  // nothing drawn between the bands
  // Six columns of a flat trace would give about six pixels; more than 139 needs over one full
  // column of the band.
  EXPECT_GT(count_slot(7 + 9, kLowerTop + 1, 7 + 14, kLowerTop + 139, 3),
            139);  // steep lines across the band
}

using TimeTrace = DisplayTest;

TEST_F(TimeTrace, OverlayStacksTracesAndSplitsTheGain) {
  display::CurveStyle style;
  style.overlay = true;
  style.stack_count = 3;
  style.trace = 2;
  time_block.sample[257] = 0.6;
  const display::TimeTrace trace{time_block, 1, 512, false, false};
  for (int k = 0; k < 3; ++k) {
    style.stack_index = k;
    display::draw_time_trace(trace, 253, 140, 1, 512, 1.0, style);
    // The zero lines stand a quarter of the band apart: rows 218, 253 and 288 for k = 0, 1 and 2.
    const int zero_y = kLowerTop + 70 + (140 / 4) * (k + 1) - 70;
    EXPECT_EQ(pixel(7 + 100, zero_y), 5) << k;
    EXPECT_EQ(pixel(sample_x(257, 1, 512), zero_y - 14), 5) << k;  // 0.6 / 3 of 70 pixels
  }
}

TEST_F(TimeTrace, HiddenMemoryTraceDrawsOnlyTheFrame) {
  display::CurveStyle style;
  style.overlay = true;
  style.stack_count = 1;
  style.curve = false;
  display::draw_time_trace(display::memory_time_trace(display::drawing_context()), 253, 140, 1, 512,
                           1.0, style);
  EXPECT_EQ(count_slot(8, kLowerTop + 1, 632, kLowerTop + 139, 3), 0);
  EXPECT_EQ(pixel(7, 200), 10);
}

TEST_F(TimeTrace, FirstPointBeforeMarker1KeepsTheOutsideColour) {
  settings.marker1 = 300;
  settings.marker2 = 400;
  // The band starts at sample 200, before marker 1, so the colour has to change twice within it.
  display::draw_time_trace(display::memory_time_trace(display::drawing_context()), 111, 140, 200,
                           450, 1.0);
  EXPECT_EQ(pixel(sample_x(250, 200, 450), kUpperTop + 70), 14);
  EXPECT_EQ(pixel(sample_x(350, 200, 450), kUpperTop + 70), 3);
  EXPECT_EQ(pixel(sample_x(430, 200, 450), kUpperTop + 70), 14);
}

using TriggerGauge = DisplayTest;

TEST_F(TriggerGauge, OffClearsTheStrip) {
  display::draw_trigger_gauge();
  EXPECT_EQ(count_slot(2, 183, 6, 323, 10) + count_slot(2, 183, 6, 323, 14), 0);
}

TEST_F(TriggerGauge, TickFollowsTheLevel) {
  settings.trigger_on = true;
  // The offset from row 70 is level * 70 / 2047 cut towards zero: 1023 gives 34.98, taken as 34,
  // hence 36 and 104.
  const std::pair<int, int> cases[] = {{0, 70}, {2047, 0}, {-2047, 140}, {1023, 36}, {-1023, 104}};
  for (auto [level, y] : cases) {
    settings.trigger_level_counts = static_cast<std::int16_t>(level);
    display::draw_trigger_gauge();
    EXPECT_EQ(pixel(2, 183 + 60), 10);
    for (int x = 3; x <= 5; ++x) EXPECT_EQ(pixel(x, 183 + y), 14) << level;
    // Three pixels mean one tick, so the previous level's tick is gone. At 0 and 140 the tick lies
    // on the border rows, outside the counted area.
    EXPECT_EQ(count_slot(3, 184, 5, 322, 14), y == 0 || y == 140 ? 0 : 3) << level;
  }
}

}  // namespace
}  // namespace display_test
