// The waterfall (cumulative spectral decay): a floor in perspective, a level
// and a time axis, and one slice per gate offset, each later slice lower and
// further left, in front of the earlier ones.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/display.h"
#include "display/private/annotations.h"
#include "display/private/plot_area.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

constexpr int kFloorSlot = 9;
constexpr int kCurveSlot = 3;
constexpr int kFloorTop = 146, kFloorFront = 286;
constexpr int kTimeEdgePixels = kFloorFront - kFloorTop;
constexpr int kSliceLeft = 64, kSliceRight = 617, kSliceWidth = 553;
constexpr std::uint8_t kEsc = 27;

// Esc and "*" stop a slice at once; a backslash and a click stop the run
// between slices, so a backslash read during a slice is kept for the next
// check. Other keys typed meanwhile are dropped, as during a Collect.
bool stop_pending = false;

bool slice_stopped() {
  while (platform::abort_key_waiting()) {
    const std::uint8_t c = platform::read_key();
    if (c == 0) {
      platform::read_key();  // an extended key never stops anything
      continue;
    }
    if (c == kEsc || c == '*') return true;
    if (c == '\\') stop_pending = true;
  }
  return false;
}

bool clicked() {
  if (!screen::mouse.enabled || !platform::abort_click_waiting()) return false;
  screen::button_pressed();  // the click is spent on the stop
  return true;
}

bool run_stopped() {
  const bool key = slice_stopped();
  const bool stop = key || stop_pending || clicked();
  stop_pending = false;
  return stop;
}

int tick_step_ms(double shown_ms) {
  struct Step {
    double from_ms;
    int step;
  };
  static constexpr Step kSteps[] = {{500, 200}, {100, 50}, {50, 20}, {10, 5}, {5, 2}};
  for (const Step& s : kSteps) {
    if (shown_ms >= s.from_ms) return s.step;
  }
  return 1;
}

// Truncated to a pixel; a position far off the plot (a fractional tick on a
// span far shorter than it) is clipped rather than overflowing.
int trunc_pixel(double v) {
  return round_pixel(std::trunc(v));
}

void draw_time_tick(double t_ms, double shown_ms, const std::string& label) {
  const int x = trunc_pixel(t_ms * -18.666 * 3 / shown_ms + 622.5);
  const int y = trunc_pixel(t_ms * 46.6666 * 3 / shown_ms + 137.5);
  platform::line(x - 5, y + 9, x + 10, y + 9);
  platform::out_text_xy(x, y, label);
}

void draw_level_axis(bool cal_mark) {
  platform::line(8, 301, 8, 148);
  for (int i = 0; i <= 4; ++i) platform::line(14, 263 - 23 * i, 1, 263 - 23 * i);
  const bool spl = spl_scaling_applies() && cal_mark;
  const int reference = spl ? settings.spl_reference_db : 0;
  platform::out_text_xy(11, 162, spl ? screen::format_int(reference, 3) + "SPL" : "0dB");
  for (int i = 1; i <= 2; ++i) {
    platform::out_text_xy(11, 162 + 23 * i,
                          screen::format_int(reference - i * view.db_per_division, 3));
  }
}

void draw_frame(double shown_ms, bool use_cal) {
  plot_area_viewport();
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  const bool cal_mark = (use_cal && settings.mic_table_loaded && settings.time_calibrated == 0) ||
                        settings.time_input_code == input_mic_corrected;
  draw_logo_box(45, use_cal || settings.time_calibrated != 0, cal_mark);
  draw_annotation_boxes(45, frequency_block);

  plot_area_viewport();
  screen::set_draw_colour(kGridSlot);
  platform::set_fill_style(screen::colour_mode ? platform::solid_fill : platform::empty_fill,
                           kFloorSlot);
  const platform::Point floor[] = {
      {8, kFloorFront}, {561, kFloorFront}, {617, kFloorTop}, {64, kFloorTop}};
  platform::fill_poly(floor, 4);

  draw_level_axis(cal_mark);
  platform::move_to(0, kFloorFront);
  platform::line_to(561, kFloorFront);
  platform::line_to(617, kFloorTop);
  platform::line_to(632, kFloorTop);
  platform::out_text_xy(622, 137, "0");

  // The edge is 140 pixels long: a span with more ticks than that (only a
  // rate no measurement has gives one) draws the first 140.
  const int d = tick_step_ms(shown_ms);
  for (int n = 1, t = d; n <= kTimeEdgePixels && t <= shown_ms + 0.01; ++n, t += d) {
    draw_time_tick(t, shown_ms, screen::format_int(t, t > 99 ? 3 : 2) + "ms");
  }
  if (shown_ms > 0 && shown_ms <= 1) {
    const double t = shown_ms > 0.5 ? 0.5 : shown_ms > 0.25 ? 0.25 : 0.1;
    draw_time_tick(t, shown_ms, screen::format_real(t, 4) + "ms");
  }

  // The floor's grid is drawn as every frequency grid is, in the grid slot.
  draw_freq_grid(0, lower_edge_step(), true);
  screen::set_draw_colour(kTextSlot);
}

// Where a slice stands: its stacking height and the lowest frequency its gate
// supports.
struct Slice {
  int h = 0;
  double f_min_hz = 0;  // 0: an empty slice
};

void fill_strip(int x0, int y0, int x, int y, int b) {
  const platform::Point strip[] = {{x0, b}, {x0, y0}, {x, y}, {x, b}};
  platform::set_line_style(platform::user_bit_line, 0);
  platform::fill_poly(strip, 4);
  platform::set_line_style(platform::solid_line);
}

// One slice over the ones behind it; false when Esc or "*" stopped it.
bool draw_slice(const Slice& slice) {
  show_busy("PLOTTING");
  plot_area_viewport();
  const int h = slice.h;
  const int s = round_pixel(h * 18.0 / 46.0);
  const int b = h + kFloorTop;
  if (slice.f_min_hz <= 0) {
    screen::set_draw_colour(kGridSlot);
    platform::move_to(kSliceLeft - s, b);
    platform::line_to(kSliceRight - s, b);
    screen::set_draw_colour(kTextSlot);
    return true;
  }

  const wide rate = settings.sample_rate_hz;
  const wide bin_hz = rate / wide(settings.record_size);
  const wide upper = view.upper_edge_hz;
  const wide usable = rate / wide(kUsableTopDivisor);
  const wide top = std::min(usable, upper);
  using std::trunc;
  const int last_bin =
      std::min(static_cast<int>(to_double(trunc(top / bin_hz))), settings.record_size / 2 - 1);
  platform::set_fill_style(platform::solid_fill, screen::colour_mode ? kMaskFillSlot : 0);
  const double lower_edge = view.lower_edge_hz;
  const double f_min = slice.f_min_hz;
  const double db_per_division = view.db_per_division;

  static wide level_db[kBins];
  waterfall_levels_db(1, last_bin, level_db);

  bool placed = false;  // the first point
  bool segments = false;
  int prev_x = 0, prev_y = 0, x = 0;
  for (int i = 1; i <= last_bin; ++i) {
    if (slice_stopped()) return false;
    const double f = to_double(wide(i) * bin_hz);
    const double level = to_double(level_db[i - 1]);
    const int y = std::min(round_pixel(31 - level * 23 / db_per_division) + h, b);
    x = round_pixel(std::log(f / lower_edge) / view.log_span * kSliceWidth) - s + kSliceLeft;
    if (!placed) {
      if (f >= f_min && f >= lower_edge) {
        platform::move_to(x, y);
        prev_x = x;
        prev_y = y;
        placed = true;
      }
      continue;
    }
    if (!(f > f_min && f > lower_edge)) continue;
    if (!segments) {
      screen::set_draw_colour(kGridSlot);
      platform::move_to(kSliceLeft - s, b);
      platform::line_to(x, b);
      prev_x = x + 1;
      screen::set_draw_colour(kCurveSlot);
      segments = true;
    } else if (x != prev_x) {
      const bool on_floor = platform::get_y() == b && y == b;
      screen::set_draw_colour(on_floor ? kGridSlot : kCurveSlot);
      const int pen_x = platform::get_x(), pen_y = platform::get_y();
      fill_strip(prev_x, prev_y, x, y, b);
      platform::move_to(pen_x, pen_y);
    }
    platform::line_to(x, y);
    prev_x = x;
    prev_y = y;
  }
  if (segments) {
    platform::line_to(x, b);
  } else {
    platform::move_to(kSliceLeft - s, b);
  }
  screen::set_draw_colour(kGridSlot);
  platform::line_to(kSliceRight - s, b);
  screen::set_draw_colour(kTextSlot);
  return true;
}

}  // namespace

bool waterfall_run(int steps, double length_ms, bool use_cal) {
  stop_pending = false;
  waterfall_begin();
  show_busy("PLOTTING");
  const wide rate = settings.sample_rate_hz;
  const WaterfallGeometry g = waterfall_geometry(steps, wide(length_ms), rate);
  screen::remove_marker_flags();
  screen::forget_flags();
  show_kind(DisplayKind::waterfall);
  draw_frame(to_double(g.shown_ms), use_cal);

  Slice slice;
  for (int n = 0; n < g.slice_count; ++n) {
    const int o = n * g.sample_step;
    if (run_stopped()) {
      waterfall_restore();
      return false;
    }
    if (settings.marker1 + o < settings.marker2) show_busy("FFT-ING");
    slice.f_min_hz = to_double(waterfall_slice_spectrum(o, use_cal));
    const bool finished = draw_slice(slice);
    slice.h += g.pixel_step;
    if (!finished) {
      waterfall_restore();
      return false;
    }
  }
  return true;
}

}  // namespace display
