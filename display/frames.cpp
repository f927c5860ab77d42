// Plot frames: the bands, the logarithmic frequency axis, the level, phase
// and impedance scales, and the logo box in the corner of every plot.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "display/display.h"
#include "dsp/real.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

// Applied before the edges are rounded, so the final upper edge can still pass it: a lower edge of
// 30000 yields an axis of 30000 to 40000.
constexpr int kUpperEdgeLimit = 30000;
constexpr std::array<int, 3> kPhaseLabels = {90, 0, -90};

// Anything below 10, zero included, gives 1, and everything from 10000 up gives 10000, so the
// result is a usable divisor and grid step.
int decade_of(long f) {
  if (f < 10) return 1;
  if (f < 100) return 10;
  if (f < 1000) return 100;
  if (f < 10000) return 1000;
  return 10000;
}

// Decade labels by the current grid step: 1 and 2 times the decade.
std::string_view decade_label(int step, bool twice) {
  constexpr std::array<std::string_view, 5> once = {"1", "10", "100", "1k", "10k"};
  constexpr std::array<std::string_view, 5> two = {"2", "20", "200", "2k", "20k"};
  int index = step < 10 ? 0 : step < 100 ? 1 : step < 1000 ? 2 : step < 10000 ? 3 : 4;
  return twice ? two[index] : once[index];
}

// Flags off the curves, band viewport, background fill, solid frame; the grid
// that follows is dotted.
void begin_band(int c, int h, int frame_bottom) {
  screen::remove_marker_flags();
  set_band_viewport(c, h);
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  platform::rectangle(0, 0, kAxisPixels - 1, frame_bottom);
  platform::set_line_style(platform::dotted_line);
}

// Undoes the dotted style and grid colour left by begin_band, so that what is drawn after the
// frame does not inherit them.
void end_band() {
  platform::set_line_style(platform::solid_line);
  screen::set_draw_colour(kTextSlot);
}

int grid_row(int i, int h) {
  return round_pixel(i * h / 4.0);
}

// Dotted horizontal lines at a quarter, half and three quarters of the band.
void draw_level_lines(int h) {
  for (int i = 1; i <= 3; ++i) {
    const int y = grid_row(i, h);
    platform::line(0, y, kAxisPixels, y);
  }
}

// The rows agree with phase_y: in a band of 140, +90 degrees falls on y 35, 0 on 70 and -90 on
// 105.
void draw_phase_labels(int h, int x) {
  for (int i = 1; i <= 3; ++i) {
    platform::out_text_xy(x, grid_row(i, h) + 1,
                          screen::format_int(kPhaseLabels[i - 1], 3) + degree_glyph());
  }
}

}  // namespace

// Rounds the edges outwards to grid steps of their own decades, in either argument order: 25 and
// 1234 become 20 and 2000. The lower edge stays at 2 or above, which keeps the logarithm finite.
FrequencyAxis normalised_edges(int lower_hz, int upper_hz) {
  long lower = lower_hz;
  long upper = upper_hz;
  if (upper < lower) std::swap(lower, upper);
  int step = 1;
  if (upper > kUpperEdgeLimit) upper = kUpperEdgeLimit;
  if (lower < 2) {
    lower = 2;
  } else {
    step = decade_of(lower);
  }
  lower = lower / step * step;
  // Keeps at least one grid step between the edges, so the log span that freq_x divides by does
  // not become zero: 25 and 27 give 20 to 30.
  if (upper <= lower + step) {
    upper = lower + step;
  } else {
    const long d = decade_of(upper);
    if (upper % d != 0) upper = (upper / d + 1) * d;
  }
  // A lower edge above the upper limit must not wrap the 16-bit setting.
  if (upper > UINT16_MAX) upper = UINT16_MAX;
  using std::log;
  return {static_cast<int>(lower), static_cast<int>(upper),
          to_double(log(wide(upper) / wide(lower)))};
}

void normalise_freq_range() {
  const FrequencyAxis axis = normalised_edges(view.lower_edge_hz, view.upper_edge_hz);
  view.lower_edge_hz = static_cast<std::uint16_t>(axis.lower_hz);
  view.upper_edge_hz = static_cast<std::uint16_t>(axis.upper_hz);
  view.log_span = axis.log_span;
}

// Stores the edges unrounded and leaves log_span as it was; normalise_freq_range must run before
// the axis is used, or freq_x would scale new edges by the old span.
void set_frequency_edges(int lower_hz, int upper_hz) {
  view.lower_edge_hz = static_cast<std::uint16_t>(std::clamp(lower_hz, 0, 65535));
  view.upper_edge_hz = static_cast<std::uint16_t>(std::clamp(upper_hz, 0, 65535));
}

FrequencyAxis frequency_axis() {
  return {view.lower_edge_hz, view.upper_edge_hz, view.log_span};
}

int lower_edge_step(const FrequencyAxis& axis) {
  return decade_of(axis.lower_hz);
}

// The lower edge maps to 0 and the upper to kAxisPixels; on a 20 to 20000 axis, 200 Hz lies a
// third of the way across. Frequencies below the lower edge come out negative.
int freq_x(const FrequencyAxis& axis, double f_hz) {
  // The negated comparison also catches NaN; these cases would otherwise reach a logarithm or
  // division without a finite result.
  if (!(f_hz > 0) || axis.lower_hz == 0 || axis.log_span == 0) return -kFarPixel;
  using std::log;
  const wide x = log(wide(f_hz) / wide(axis.lower_hz)) / wide(axis.log_span) * wide(kAxisPixels);
  return round_pixel(to_double(x));
}

void set_band_viewport(int c, int h) {
  platform::set_viewport(7, c - h / 2, 633, c + h / 2);
}

// Expects the lower edge to be a multiple of step, as normalised_edges leaves it, because the
// label tests need exact hits. From 20 with step 10, the lines run 20, 30 and so on to 100, then
// 200, 300.
void draw_freq_grid(const FrequencyAxis& axis, int h, int step, bool waterfall) {
  const int label_y = waterfall ? 291 : h - 10;
  long f = axis.lower_hz;
  while (f <= axis.upper_hz) {
    int x = freq_x(axis, static_cast<double>(f));
    if (waterfall) {
      x += 8;
      platform::move_to(x, 301);
      platform::line_to(x, 286);
      platform::line_to(x + 56, 146);
    } else {
      platform::line(x, h, x, 0);
    }
    if (f == step || f == 10L * step) {
      // The step grows before the label is chosen and f advances, so 100 is labelled "100" and the
      // next line is 200.
      if (f > step) step *= 10;
      platform::out_text_xy(x + 5, label_y, decade_label(step, false));
    }
    if (f == 2L * step) platform::out_text_xy(x + 5, label_y, decade_label(step, true));
    f += step;
  }
}

// The reference sits on the first grid row, where level_y puts 0 dB. With a reference of 90 and 10
// dB per division, the rows read 90, 80 and 70.
void draw_level_frame(const DrawContext& ctx, int c, int h, int reference) {
  begin_band(c, h, h);
  draw_freq_grid(ctx.axis, h, lower_edge_step(ctx.axis), false);
  draw_level_lines(h);
  std::string top = screen::format_int(reference, 3) + "dB";
  if (reference > 0) top += " SPL";
  platform::out_text_xy(2, grid_row(1, h) + 1, top);
  for (int i = 2; i <= 3; ++i) {
    platform::out_text_xy(2, grid_row(i, h) + 1,
                          screen::format_int(reference - (i - 1) * ctx.view.db_per_division, 3));
  }
  end_band();
}

void draw_phase_frame(const DrawContext& ctx, int c, int h) {
  begin_band(c, h, h);
  draw_freq_grid(ctx.axis, h, lower_edge_step(ctx.axis), false);
  draw_level_lines(h);
  draw_phase_labels(h, 0);
  end_band();
}

void draw_impedance_frame(const DrawContext& ctx, int c, int h, ImpedanceParts parts) {
  // The bottom is h - 1 because an odd height such as 281 gives a viewport from c - 140 to c +
  // 140, whose last row is 280.
  begin_band(c, h, h - 1);
  draw_freq_grid(ctx.axis, h, lower_edge_step(ctx.axis), false);
  draw_level_lines(h);
  if (parts != ImpedanceParts::phase) {
    const std::int32_t ohms = ctx.view.ohms_per_division;
    const int width = 3 * ohms >= 1000 && 3 * ohms <= 9999 ? 4 : 5;
    // The band's top edge stands for four divisions, matching the full scale in plot_impedance, so
    // the rows read three, two and one times ohms.
    for (int i = 1; i <= 3; ++i) {
      platform::out_text_xy(0, grid_row(i, h) + 1,
                            screen::format_int((4 - i) * ohms, width) + ohm_glyph());
    }
  }
  if (parts != ImpedanceParts::magnitude) draw_phase_labels(h, 584);
  end_band();
}

// Leaves the band viewport and the grid colour set, unlike the frames closed by end_band; without
// fill, the old picture stays under the rectangle.
void draw_time_frame(int c, int h, bool fill) {
  screen::remove_marker_flags();
  set_band_viewport(c, h);
  if (fill) screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  platform::rectangle(0, 0, kAxisPixels - 1, h);
}

// Replaces the band viewport with its own small one, so a curve drawn afterwards must call
// set_band_viewport again. The "m" appears only when calibrated is set as well.
void draw_logo_box(int top, bool calibrated, bool mic_corrected) {
  platform::set_viewport(592, top + 2, 628, top + 13);
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  platform::out_text_xy(2, 2, "Kav");
  platform::move_to(0, 2);
  platform::line_to(0, 10);
  platform::line_to(16, 10);
  platform::move_to(10, 2);
  platform::line_to(27, 2);
  platform::line_to(27, 8);
  if (calibrated) platform::out_text_xy(29, 4, mic_corrected ? "m" : "c");
  screen::set_draw_colour(kTextSlot);
}

}  // namespace display
