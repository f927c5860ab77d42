// The frequency plots by what they leave on the screen: where curves start
// and end, where a level or an impedance lands, the labels and the boxes.
#include <cmath>
#include <utility>

#include "display_fixture.h"

namespace display_test {
namespace {

constexpr int kLowerTop = 183, kUpperTop = 41;
constexpr int kTrace = 3;

// First and last column of `slot` in screen row y, or {-1, -1}.
std::pair<int, int> row_span(int y, int slot) {
  int first = -1, last = -1;
  for (int x = 0; x < 640; ++x) {
    if (pixel(x, y) != slot) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

int column(double f_hz) {
  return 7 + display::freq_x(display::frequency_axis(), f_hz);
}

// A response whose every bin is `value`, with the gate over the whole block.
void fill_block(ComplexBlock& block, int n, double rate, Complex value) {
  block.point_count = static_cast<std::int16_t>(n);
  block.rate_hz = rate;
  block.calibrated = 0;
  for (int k = 0; k < n / 2; ++k) block.bin[k] = value;
  update_magnitude_cache(block);
  settings.gate_length_samples = static_cast<std::uint16_t>(n);
}

// The response in memory with another frequency gain.
display::ResponseTrace with_gain(double gain_db) {
  display::ResponseTrace trace = display::memory_response(display::drawing_context());
  trace.gain_db = gain_db;
  return trace;
}

class FreqPlots : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    settings.frequency_data_present = true;
  }
};

TEST_F(FreqPlots, MagnitudeRunsFromTheFirstGatedBinToTheLastBelowTheUpperEdge) {
  fill_block(frequency_block, 64, 61440, {1, 0});  // 0 dB, bin step 960 Hz
  display::set_frequency_edges(display::view.lower_edge_hz, 10000);
  display::plot_magnitude(display::drawing_context(), with_gain(-2), 253, 140);
  // 0 dB - 2 dB at 5 dB per division: y = 35 (1 + 0.4) = 49.
  const auto [first, last] = row_span(kLowerTop + 49, kTrace);
  EXPECT_EQ(first, column(960));        // bin 1
  EXPECT_EQ(last, column(10 * 960.0));  // nearest bin to 10 kHz
  EXPECT_LT(last, 633);
  EXPECT_TRUE(readout_drawn());
  EXPECT_TRUE(marker_triangles_drawn());
}

TEST_F(FreqPlots, QuarterGateStartsMagnitudeAtBin4AndPhaseAtBin5) {
  fill_block(frequency_block, 512, 61440, {1, 0.5});  // 0.97 dB, 26.57 degrees
  settings.gate_length_samples = 128;
  display::set_frequency_edges(200, display::view.upper_edge_hz);
  display::plot_magnitude(display::drawing_context(), with_gain(-5), 253, 140);
  display::plot_phase(display::drawing_context(),
                      display::memory_response(display::drawing_context()), 111, 140);
  // Level -4.03 dB: y = round(35 (1 + 0.806)) = 63; phase: y = round(70 (1 - 0.1476)) = 60.
  EXPECT_EQ(row_span(kLowerTop + 63, kTrace).first, column(4 * 120.0));
  EXPECT_EQ(row_span(kUpperTop + 60, kTrace).first, column(5 * 120.0));
}

TEST_F(FreqPlots, LowRateCurvesEndNearRateOver292) {
  fill_block(frequency_block, 512, 1920, {1, 0});  // bin step 3.75 Hz
  display::plot_magnitude(display::drawing_context(), with_gain(-2), 253, 140);
  // 1920 / 2.92 = 657.5 Hz: bin 175 (656.25 Hz), although the edge is 20 kHz.
  const auto [first, last] = row_span(kLowerTop + 49, kTrace);
  EXPECT_EQ(first, 7);  // bins below the 20 Hz edge run off the left of the band
  EXPECT_EQ(last, column(175 * 3.75));
  EXPECT_LT(last, 7 + 330);
}

TEST_F(FreqPlots, SilentBinsLieAtMinus100dB) {
  fill_block(frequency_block, 512, 61440, {0, 0});
  display::view.db_per_division = 40;
  display::plot_magnitude(display::drawing_context(), with_gain(0), 253, 140);
  // y = 35 (1 + 100 / 40) = 122.5, rounded away from zero.
  EXPECT_GT(count_slot(200, kLowerTop + 123, 600, kLowerTop + 123, kTrace), 400);
  // At 5 dB per division the same curve is clipped below the band.
  display::view.db_per_division = 5;
  display::plot_magnitude(display::drawing_context(), with_gain(0), 253, 140);
  EXPECT_EQ(count_slot(7, kLowerTop, 633, kLowerTop + 140, kTrace), 0);
}

TEST_F(FreqPlots, MarkersArePulledIntoThePlottedBins) {
  fill_block(frequency_block, 512, 61440, {1, 0});
  settings.frequency_data_present = true;
  display::set_frequency_edges(display::view.lower_edge_hz,
                               7000);  // last bin: round(7000 / 120) = 58
  settings.gate_length_samples = 128;  // first bin 4
  display::view.frequency_marker1 = 1;
  display::view.frequency_marker2 = 120;
  display::fit_markers(display::DisplayKind::response);
  EXPECT_EQ(display::view.frequency_marker1, 4);
  EXPECT_EQ(display::view.frequency_marker2, 58);
  // A gate longer than the block is cut to it, and bin 0 is never drawn.
  settings.gate_length_samples = 2000;
  display::fit_markers(display::DisplayKind::response);
  EXPECT_EQ(settings.gate_length_samples, 512);
  EXPECT_EQ(display::view.frequency_marker1, 4);
}

TEST_F(FreqPlots, SplScalingLabelsTheTopLineWithTheReference) {
  fill_block(frequency_block, 512, 61440, {1, 0});
  settings.frequency_input_code = input_mic_corrected;
  settings.use_spl = true;
  display::view.db_per_division = 10;
  display::plot_magnitude(display::drawing_context(), with_gain(0), 253, 140);
  EXPECT_TRUE(text_at(9, kLowerTop + 36, " 87dB SPL", 10));
  EXPECT_TRUE(text_at(9, kLowerTop + 71, " 77", 10));
  // 0 dB + 92.94 - 0.07 - 87 = 5.87 dB above the top line: y = round(35 (1 - 0.587)) = 14.
  EXPECT_GT(count_slot(200, kLowerTop + 14, 600, kLowerTop + 14, kTrace), 400);
  // Without SPL the top line is 0 dB after the gain.
  settings.use_spl = false;
  display::plot_magnitude(display::drawing_context(), with_gain(0), 253, 140);
  EXPECT_TRUE(text_at(9, kLowerTop + 36, "  0dB", 10));
}

TEST_F(FreqPlots, AnnotationBoxesTellSmoothingGateAndOffsets) {
  fill_block(frequency_block, 512, 61440, {1, 0});
  const std::string gate = "T=" + screen::format_real(512 / 61440.0 * 1000, 4) + "ms";
  for (auto [smoothing, label] : {std::pair{3, "sm/3"}, {12, "sm/12"}}) {
    set_smoothing(smoothing);
    display::plot_magnitude(display::drawing_context(), with_gain(0), 253, 140);
    EXPECT_TRUE(text_at(14, kLowerTop + 4, label, 10)) << label;
    EXPECT_TRUE(text_at(14, kLowerTop + 14, gate, 10));
    EXPECT_EQ(pixel(12, kLowerTop + 2), 7) << "box filled with the plot background";
  }
  // Offset box with the phase: only for a gate start or a phase delay.
  display::plot_phase(display::drawing_context(),
                      display::memory_response(display::drawing_context()), 111, 140);
  EXPECT_FALSE(text_at(14, kUpperTop + 13, "COMP=", 10));
  settings.phase_delay_ms = 0.5;
  display::plot_phase(display::drawing_context(),
                      display::memory_response(display::drawing_context()), 111, 140);
  EXPECT_TRUE(text_at(14, kUpperTop + 4, "OFFS=" + screen::format_real(0, 5) + "ms", 10));
  EXPECT_TRUE(text_at(14, kUpperTop + 13, "COMP=" + screen::format_real(0.5, 5) + "ms", 10));
}

TEST_F(FreqPlots, ResponseDisplayHasBothBandsAndItsLabels) {
  fill_block(frequency_block, 512, 61440, {1, 0});
  display::view.frequency_marker2 = 500;
  display::fit_markers(display::DisplayKind::response);
  display::show_response(frequency_block);
  EXPECT_EQ(display::display_kind, display::DisplayKind::response);
  EXPECT_EQ(display::view.frequency_marker2, 167);  // round(20000 / 120)
  EXPECT_TRUE(marker_triangles_drawn());
  // Level labels below, phase labels above, decade labels in both.
  EXPECT_TRUE(text_at(9, kLowerTop + 36, "  0dB", 10));
  EXPECT_TRUE(text_at(7, kUpperTop + 36, std::string(" 90") + display::degree_glyph(), 10));
  EXPECT_TRUE(text_at(7, kUpperTop + 106, std::string("-90") + display::degree_glyph(), 10));
  EXPECT_TRUE(text_at(7 + 355 + 5, kLowerTop + 130, "1k", 10));
  EXPECT_TRUE(text_at(7 + 355 + 5, kUpperTop + 130, "1k", 10));
  // Phase 0 on the centre line of the upper band, but where marker 1's flag
  // (600 Hz) stands on it.
  EXPECT_GT(count_slot(240, kUpperTop + 70, 600, kUpperTop + 70, kTrace), 350);
  EXPECT_EQ(pixel(column(600), kUpperTop + 70), 15) << "the flag's tip on the phase curve";
  // Without frequency data nothing is drawn.
  settings.frequency_data_present = false;
  display::display_kind = display::DisplayKind::impulse;
  display::show_response(frequency_block);
  EXPECT_EQ(display::display_kind, display::DisplayKind::impulse);
}

TEST_F(FreqPlots, ImpedanceFullScaleReachesTheTopEdge) {
  fill_block(impedance_block, 512, 61440, {4, 0});  // 4 x 10 ohm reference = 40 ohm
  settings.impedance_data_present = true;
  display::set_frequency_edges(
      300, display::view.upper_edge_hz);  // bin 2 (240 Hz) lies below: magnitude from bin 3
  display::show_impedance();
  EXPECT_EQ(display::display_kind, display::DisplayKind::impedance);
  EXPECT_TRUE(readout_drawn());
  EXPECT_TRUE(marker_triangles_drawn());
  const auto [first, last] = row_span(40, kTrace);
  EXPECT_EQ(first, column(360));
  EXPECT_EQ(last, 633);
  // Phase 0 on the centre (y 140 of 281), dashed: solid only one bin in eight.
  const int phase = count_slot(7, 180, 633, 180, kTrace);
  EXPECT_GT(phase, 100);
  EXPECT_LT(phase, 600);
  // Twice the full scale is clipped away.
  fill_block(impedance_block, 512, 61440, {8, 0});
  display::show_impedance();
  EXPECT_EQ(count_slot(7, 40, 633, 100, kTrace), 0);
}

TEST_F(FreqPlots, TransferProductShowsResponseCalAndProduct) {
  fill_block(frequency_block, 512, 61440, {1, 0});
  fill_block(cal_block, 512, 61440, {2, 0});
  settings.cal_present = true;
  display::view.db_per_division = 10;
  display::show_transfer_product();
  EXPECT_EQ(display::display_kind, display::DisplayKind::transfer_product);
  // Lower band: the response at 0 dB, the cal (6.02 dB) at round(35 (1 - 0.602)) = 14.
  EXPECT_GT(count_slot(200, kLowerTop + 35, 600, kLowerTop + 35, kTrace), 400);
  EXPECT_GT(count_slot(200, kLowerTop + 14, 600, kLowerTop + 14, 5), 400);
  // Upper band: the product 1 x 2, also 6.02 dB.
  EXPECT_GT(count_slot(200, kUpperTop + 14, 600, kUpperTop + 14, 6), 400);
  EXPECT_TRUE(text_at(151, 60, "Transfer product: Frequency Response * Cal", 15));
  EXPECT_FLOAT_EQ(to_double(frequency_block.cached_magnitude(10)), 1.0f)
      << "the response's magnitudes come back";
  // Rates 1000 Hz apart are refused: nothing drawn.
  cal_block.rate_hz = 62440;
  display::display_kind = display::DisplayKind::response;
  display::show_transfer_product();
  EXPECT_EQ(display::display_kind, display::DisplayKind::response);
}

TEST_F(FreqPlots, MicCurveIsDrawnAsAHighRateBlockAndLeavesTheDataAlone) {
  fill_block(frequency_block, 1024, 1920, {1, 0});
  settings.gate_length_samples = 300;
  settings.mic_table_loaded = true;
  settings.use_spl = true;
  settings.frequency_input_code = input_mic_corrected;
  display::set_frequency_edges(10, display::view.upper_edge_hz);
  for (int q = 0; q <= 2048; ++q) mic_table.entry[q] = {0, 1};  // 0 dB, 90 degrees
  display::show_mic_curve();
  EXPECT_EQ(display::display_kind, display::DisplayKind::mic_curve);
  EXPECT_TRUE(text_at(9, kLowerTop + 36, "  0dB", 10)) << "no SPL scaling on the mic curve";
  EXPECT_EQ(row_span(kLowerTop + 35, kTrace).first, column(15));                 // entry 1 at 15 Hz
  EXPECT_GT(count_slot(240, kUpperTop + 35, 600, kUpperTop + 35, kTrace), 360);  // 90 degrees
  EXPECT_TRUE(text_at(151, 50, "       current mic response curve", 15));
  EXPECT_TRUE(text_at(
      151, 60, " mic sensitivity = " + screen::format_real(0.07, 5) + "dB above 6.3mV/Pa", 15));
  EXPECT_EQ(frequency_block.point_count, 1024);
  EXPECT_FLOAT_EQ(to_double(frequency_block.rate_hz), 1920.0f);
  EXPECT_EQ(settings.gate_length_samples, 300);
  EXPECT_FALSE(readout_drawn()) << "no readout for the mic curve";
  EXPECT_FALSE(marker_triangles_drawn());
  EXPECT_FLOAT_EQ(to_double(frequency_block.cached_magnitude(10)), 1.0f);
}

TEST_F(FreqPlots, CalCurveUsesTheWholeCalBlockUnsmoothed) {
  fill_block(cal_block, 512, 61440, {1, 0});
  settings.cal_present = true;
  settings.frequency_data_present = false;
  settings.gate_length_samples = 64;  // would start at bin 8
  set_smoothing(3);
  display::display_kind = display::DisplayKind::calibration;
  display::redraw_display();
  EXPECT_EQ(display::display_kind, display::DisplayKind::calibration);
  EXPECT_EQ(row_span(kLowerTop + 35, kTrace).first, column(120));  // bin 1
  EXPECT_FALSE(text_at(14, kLowerTop + 4, "sm/3", 10));
  EXPECT_TRUE(text_at(151, 60, "           current CAL curve", 15));
  EXPECT_EQ(settings.gate_length_samples, 64);
  EXPECT_FALSE(marker_triangles_drawn()) << "no markers on the cal curve";
}

TEST_F(FreqPlots, RedrawReachesEveryFrequencyKind) {
  using enum display::DisplayKind;
  for (display::DisplayKind kind : {time_and_response, response, impedance, driver_data,
                                    calibration, transfer_product, mic_curve})
    EXPECT_NE(display::traits_of(kind).redraw, nullptr) << static_cast<int>(kind);
  fill_block(frequency_block, 512, 61440, {1, 0});
  fill_block(impedance_block, 512, 61440, {1, 0});
  display::display_kind = display::DisplayKind::driver_data;
  display::redraw_display();
  EXPECT_EQ(display::display_kind, display::DisplayKind::driver_data);
  EXPECT_GT(count_slot(7, kUpperTop, 633, kUpperTop + 140, kTrace), 300);  // impedance
  EXPECT_GT(count_slot(7, kLowerTop, 633, kLowerTop + 140, kTrace), 300);  // magnitude
  display::display_kind = display::DisplayKind::time_and_response;
  display::redraw_display();
  EXPECT_EQ(display::display_kind, display::DisplayKind::time_and_response);
}

}  // namespace
}  // namespace display_test
