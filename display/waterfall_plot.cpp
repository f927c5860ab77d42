// The waterfall (cumulative spectral decay): a floor in perspective, a level
// and a time axis, and one slice per gate offset, each later slice lower and
// further left, in front of the earlier ones.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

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
constexpr int kBinsBetweenKeyChecks = 32;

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

void draw_level_axis(const DrawContext& ctx, bool cal_mark) {
  platform::line(8, 301, 8, 148);
  for (int i = 0; i <= 4; ++i) platform::line(14, 263 - 23 * i, 1, 263 - 23 * i);
  const bool spl = ctx.spl_scaling && cal_mark;
  const int reference = spl ? ctx.settings.spl_reference_db : 0;
  platform::out_text_xy(11, 162, spl ? screen::format_int(reference, 3) + "SPL" : "0dB");
  for (int i = 1; i <= 2; ++i) {
    platform::out_text_xy(11, 162 + 23 * i,
                          screen::format_int(reference - i * ctx.view.db_per_division, 3));
  }
}

void draw_frame(const DrawContext& ctx, double shown_ms, bool use_cal) {
  const MeasurementSettings& s = ctx.settings;
  plot_area_viewport();
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  const bool cal_mark = (use_cal && s.mic_table_loaded && s.time_calibrated == 0) ||
                        s.time_input_code == input_mic_corrected;
  draw_logo_box(45, use_cal || s.time_calibrated != 0, cal_mark);
  draw_annotation_boxes(ctx, 45, ctx.response);

  plot_area_viewport();
  screen::set_draw_colour(kGridSlot);
  platform::set_fill_style(screen::colour_mode ? platform::solid_fill : platform::empty_fill,
                           kFloorSlot);
  const platform::Point floor[] = {
      {8, kFloorFront}, {561, kFloorFront}, {617, kFloorTop}, {64, kFloorTop}};
  platform::fill_poly(floor, 4);

  draw_level_axis(ctx, cal_mark);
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
  draw_freq_grid(ctx.axis, 0, lower_edge_step(ctx.axis), true);
  screen::set_draw_colour(kTextSlot);
}

// Where a slice stands: its stacking height and the lowest frequency its gate
// supports.
struct Slice {
  int stack_px = 0;
  double f_min_hz = 0;  // 0: an empty slice
};

// What every slice of a run shares: the bins it draws, their frequencies and
// their columns on the floor before the slice's shift (one logarithm per bin
// and run).
struct SliceAxis {
  int last_bin = 0;
  double lower_edge_hz = 1;
  double bin_hz[kBins] = {};
  int column[kBins] = {};
};

void prepare_slice_axis(const DrawContext& ctx, SliceAxis& axis) {
  const wide rate = ctx.settings.sample_rate_hz;
  const int record_size = ctx.settings.record_size;
  const wide bin_step_hz = rate / wide(record_size);
  const wide top = std::min(rate / wide(kUsableTopDivisor), wide(ctx.axis.upper_hz));
  using std::trunc;
  axis.last_bin =
      std::min(static_cast<int>(to_double(trunc(top / bin_step_hz))), record_size / 2 - 1);
  axis.lower_edge_hz = ctx.axis.lower_hz;
  for (int bin = 1; bin <= axis.last_bin; ++bin) {
    const double f_hz = to_double(wide(bin) * bin_step_hz);
    axis.bin_hz[bin] = f_hz;
    axis.column[bin] =
        round_pixel(std::log(f_hz / axis.lower_edge_hz) / ctx.axis.log_span * kSliceWidth);
  }
}

// The strip under a curve segment, filled down to the baseline with no outline.
void fill_strip(platform::ScreenBatch& screen, platform::Point from, platform::Point to,
                int baseline_y) {
  const platform::Point strip[] = {{from.x, baseline_y}, from, to, {to.x, baseline_y}};
  screen.set_line_style(platform::user_bit_line, 0);
  screen.fill_poly(strip, 4);
  screen.set_line_style(platform::solid_line);
}

// The curve's strokes within one column, gathered: a noisy spectrum climbs
// and falls many times between two columns, and the column is drawn once,
// from its top to its bottom, before anything else is drawn.
struct ColumnStroke {
  bool open = false;
  int x = 0, top = 0, bottom = 0;
};

void finish_stroke(platform::ScreenBatch& screen, ColumnStroke& stroke) {
  if (!stroke.open) return;
  const int x = screen.get_x(), y = screen.get_y();
  screen.move_to(stroke.x, stroke.top);
  screen.line_to(stroke.x, stroke.bottom);
  screen.move_to(x, y);
  stroke.open = false;
}

// The curve from the pen to (x, y).
void curve_to(platform::ScreenBatch& screen, ColumnStroke& stroke, int x, int y) {
  if (x != screen.get_x()) {
    finish_stroke(screen, stroke);
    screen.line_to(x, y);
    return;
  }
  if (!stroke.open) stroke = {true, x, screen.get_y(), screen.get_y()};
  stroke.top = std::min(stroke.top, y);
  stroke.bottom = std::max(stroke.bottom, y);
  screen.move_to(x, y);
}

// One slice over the ones behind it, from the levels of its bins (level_db[i -
// 1] for bin i); false when Esc or "*" stopped it. The screen is held for the
// slice, and let go only to read a key typed meanwhile.
bool draw_slice(const DrawContext& ctx, const Slice& slice, const SliceAxis& axis,
                const wide* level_db) {
  show_busy("PLOTTING");
  plot_area_viewport();
  const int shift_px = round_pixel(slice.stack_px * 18.0 / 46.0);
  const int baseline_y = slice.stack_px + kFloorTop;
  const int left_x = kSliceLeft - shift_px, right_x = kSliceRight - shift_px;
  const int grid = screen::draw_colour_slot(kGridSlot);
  const int curve = screen::draw_colour_slot(kCurveSlot);
  std::optional<platform::ScreenBatch> screen;
  screen.emplace();
  if (slice.f_min_hz <= 0) {
    screen->set_color(grid);
    screen->move_to(left_x, baseline_y);
    screen->line_to(right_x, baseline_y);
    screen->set_color(screen::draw_colour_slot(kTextSlot));
    return true;
  }
  screen.reset();
  platform::set_fill_style(platform::solid_fill, screen::colour_mode ? kMaskFillSlot : 0);
  const double db_per_division = ctx.view.db_per_division;
  screen.emplace();

  bool placed = false;    // the first point
  bool segments = false;  // a curve segment drawn
  platform::Point previous{0, 0};
  ColumnStroke stroke;
  int x = 0;
  for (int bin = 1; bin <= axis.last_bin; ++bin) {
    // A key typed meanwhile is looked for every few bins (microseconds apart).
    if (bin % kBinsBetweenKeyChecks == 1 && platform::abort_key_waiting()) {
      finish_stroke(*screen, stroke);
      screen.reset();
      if (slice_stopped()) return false;
      screen.emplace();
    }
    const double f_hz = axis.bin_hz[bin];
    const double level = to_double(level_db[bin - 1]);
    const int y =
        std::min(round_pixel(31 - level * 23 / db_per_division) + slice.stack_px, baseline_y);
    x = axis.column[bin] - shift_px + kSliceLeft;
    if (!placed) {
      if (f_hz >= slice.f_min_hz && f_hz >= axis.lower_edge_hz) {
        screen->move_to(x, y);
        previous = {x, y};
        placed = true;
      }
      continue;
    }
    if (!(f_hz > slice.f_min_hz && f_hz > axis.lower_edge_hz)) continue;
    if (!segments) {
      screen->set_color(grid);
      screen->move_to(left_x, baseline_y);
      screen->line_to(x, baseline_y);
      screen->set_color(curve);
      segments = true;
    } else if (x != previous.x) {
      finish_stroke(*screen, stroke);
      const bool on_floor = screen->get_y() == baseline_y && y == baseline_y;
      screen->set_color(on_floor ? grid : curve);
      fill_strip(*screen, previous, {x, y}, baseline_y);  // the pen stays where it is
    }
    curve_to(*screen, stroke, x, y);
    previous = {x, y};
  }
  if (segments) {
    curve_to(*screen, stroke, x, baseline_y);
  } else {
    screen->move_to(left_x, baseline_y);
  }
  finish_stroke(*screen, stroke);
  screen->set_color(grid);
  screen->line_to(right_x, baseline_y);
  screen->set_color(screen::draw_colour_slot(kTextSlot));
  return true;
}

}  // namespace

bool waterfall_run(int steps, double length_ms, bool use_cal) {
  stop_pending = false;
  // The run works on its own copy of the frequency block and the settings;
  // only a finished run commits them.
  static WaterfallRun run;
  waterfall_start(run);
  show_busy("PLOTTING");
  const MeasurementSettings& s = run.settings;
  const WaterfallGeometry g = waterfall_geometry(steps, wide(length_ms), s.sample_rate_hz);
  screen::remove_marker_flags();
  screen::forget_flags();
  show_kind(DisplayKind::waterfall);
  const DrawContext ctx = drawing_context(run.spectrum, run.settings);
  draw_frame(ctx, to_double(g.shown_ms), use_cal);
  static SliceAxis axis;
  prepare_slice_axis(ctx, axis);
  run.level_top_bin = axis.last_bin;

  static wide level_db[kBins];
  Slice slice;
  for (int n = 0; n < g.slice_count; ++n) {
    const int offset = n * g.sample_step;
    if (run_stopped()) return false;
    if (s.marker1_sample + offset < s.marker2_sample) show_busy("FFT-ING");
    slice.f_min_hz = to_double(waterfall_slice_spectrum(run, offset, use_cal));
    if (slice.f_min_hz > 0) waterfall_levels_db(run, 1, axis.last_bin, level_db);
    const bool finished = draw_slice(ctx, slice, axis, level_db);
    slice.stack_px += g.pixel_step;
    if (!finished) return false;
  }
  waterfall_commit(run);
  return true;
}

}  // namespace display
