// The markers: triangles in the strip under the plots, flags on the curves,
// the readout line with the values at both markers and their difference, the
// live readout of the point under the cursor, and the marker dialog.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "display/private/marker_entry.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

// The band tops are the centres less half the band height: 253 - 70 = 183 for the lower band and
// 111 - 70 = 41 for the upper one. Changing one of these numbers means changing the others with
// it, since the flags use the tops and the time traces use the centres.
constexpr int kLowerCentre = 253, kUpperCentre = 111, kBandHeight = 140;
constexpr int kLowerTop = 183, kUpperTop = 41;
// Ten divided by the natural logarithm of 10, so it turns ln(power) into decibels: a power of 100
// has ln 4.605, which gives 20 dB. It is meant for powers; an amplitude would need twice the
// factor.
constexpr double kDbPerNeper = 4.342945;
constexpr double kSoundSpeed = 344;  // m/s
constexpr char kDelta = 127;         // the screen font's delta sign
constexpr int kNoPoint = screen::kNoPatch;

// The flag style follows the last marker key: marker 1 above the curve, marker 2 below.
bool flag_above = true;

bool kind_in(DisplayKind kind, std::initializer_list<DisplayKind> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

MarkerSet marker_keys(const DrawContext& ctx) {
  return traits_of(ctx.kind).marker_keys;
}

std::string fr(wide x, int width) {
  return screen::format_real(to_double(x), width);
}
std::string fe(wide x, int width) {
  return screen::format_eng(to_double(x), width);
}
std::string degree() {
  return std::string(1, degree_glyph());
}
std::string ohm() {
  return std::string(1, ohm_glyph());
}

// --- the blocks the markers point into ---------------------------------------------------

bool block_usable(const ComplexBlock& block) {
  // Both tests protect divisions: the point count divides the rate in bin_step, and a rate of zero
  // would put every bin at 0 Hz.
  return block.point_count > 0 && wide(block.rate_hz) > wide(0);
}

// Spacing of the bins in Hz: 48000 Hz over 16384 points gives about 2.93 Hz. An unusable block
// yields 0, which callers that divide by the step must test for first.
wide bin_step(const ComplexBlock& block) {
  return block_usable(block) ? wide(block.rate_hz) / wide(block.point_count) : wide(0);
}

wide bin_frequency(const ComplexBlock& block, int k) {
  return wide(k) * bin_step(block);
}

int last_plotted_bin(const DrawContext& ctx, const ComplexBlock& block) {
  return highest_plotted_bin(ctx.axis, block);
}

// The index is clamped to the array, so a bin number outside it reads the first or last stored
// bin. bin_frequency does not clamp, so for such a number the value and the frequency would belong
// to different bins.
WideComplex bin_value(const ComplexBlock& block, int k) {
  return widen(block.bin[std::clamp(k, 0, kBins - 1)]);
}

// Phase in degrees; a response with the phase delay removed.
wide response_phase(const DrawContext& ctx, const ComplexBlock& block, int k) {
  return phase_degrees(bin_value(block, k), bin_frequency(block, k),
                       wide(ctx.settings.phase_delay_ms));
}
wide response_phase(const DrawContext& ctx, int k) {
  return response_phase(ctx, ctx.response, k);
}
wide impedance_phase(const DrawContext& ctx, int k) {
  // An impedance has no travel time to remove, hence the zero delay where the response passes its
  // phase delay.
  return phase_degrees(bin_value(ctx.impedance, k), bin_frequency(ctx.impedance, k), wide(0));
}

// |Z| in ohms: the stored ratio times the reference resistor.
wide impedance_ohms(const DrawContext& ctx, int k) {
  using std::sqrt;
  // The stored value is a complex ratio to the reference resistor. A ratio of 0.6 + 0.8i has
  // magnitude 1, so with a 10 ohm resistor the result is 10 ohms.
  const WideComplex z = bin_value(ctx.impedance, k);
  const wide p = z.re * z.re + z.im * z.im;
  if (p == wide(0)) return wide(0);
  return sqrt(p) * wide(ctx.settings.reference_resistor_ohms);
}

wide response_level(const DrawContext& ctx, int k) {
  return bin_level_db(ctx.settings, ctx.response, k, ctx.spl_scaling);
}

// --- strip and flags ----------------------------------------------------------------------

int phase_y(int top, int half_height, wide phase) {
  // Maps +180 degrees to the top, 0 to the middle and -180 to the bottom of a band twice
  // half_height tall. With top 183 and half height 70, a phase of 90 gives 183 + 70 * 0.5 = 218.
  return top + round_pixel(to_double(wide(half_height) * (wide(1) - phase / wide(180))));
}

// Flag heights of a frequency or impedance marker at bin k, by display kind.
struct FlagPoints {
  int upper = kNoPoint;
  int lower = kNoPoint;
};

// Repeats the vertical scale of each plot, so that a flag lands on the curve; a change to a plot's
// scale has to be made here too. Kinds not handled here, and a band without a curve for the
// marker, keep kNoPoint.
FlagPoints bin_flag_points(const DrawContext& ctx, int k) {
  FlagPoints points;
  using enum DisplayKind;
  const DisplayKind kind = ctx.kind;
  if (kind_in(kind, {time_and_response, response, driver_data, merge_and_magnitude})) {
    using std::log;
    const bool spl = ctx.spl_scaling;
    const wide p = smoothed_power(ctx.settings, ctx.response, k);
    // Powers below 1e-10 are held at -100 dB, which keeps the logarithm away from zero.
    wide level = p < wide(1e-10) ? wide(-100) : wide(kDbPerNeper) * log(p);
    if (spl) level -= wide(ctx.settings.spl_reference_db);
    const wide with_gain = level_offset_db(ctx.settings, spl) + level;
    // One division is 35 pixels, and 0 dB lies one division below the top of the band. At 10 dB
    // per division, a level of -10 dB gives 183 + 35 * 2 = 253, and +10 dB gives 183, the top
    // edge.
    points.lower =
        kLowerTop +
        round_pixel(to_double(wide(35) * (wide(1) - with_gain / wide(ctx.view.db_per_division))));
    if (kind == response) points.upper = phase_y(kUpperTop, 70, response_phase(ctx, k));
  } else if (kind == impedance) {
    // The impedance plot is four divisions high over 281 pixels: full scale is at y = 40 and 0
    // ohms at y = 321. Its phase shares the same area, with 0 degrees at y = 180.
    const wide full_scale = wide(4) * wide(ctx.view.ohms_per_division);
    points.lower =
        40 + round_pixel(to_double(wide(281) * (wide(1) - impedance_ohms(ctx, k) / full_scale)));
    points.upper = phase_y(40, 140, impedance_phase(ctx, k));
  } else if (kind == merge_and_phase) {
    points.lower = phase_y(kLowerTop, 70, response_phase(ctx, k));
  }
  return points;
}

// Flags point at x + 6: the pixel column of the curve.
int time_flag_x(const DrawContext& ctx, int sample) {
  // A record size of 0 is raised to 1, so the division below stays defined before a record length
  // is set.
  const int size = std::max<int>(ctx.settings.record_size, 1);
  return round_pixel((sample - 1) * double(kAxisPixels) / size) + 1;
}

// Samples are numbered from 1. A value of +1 lies at the top of the lower band (183), 0 at its
// centre (253) and -1 at 323, whatever gain the upper band is drawn with.
int time_flag_y(const DrawContext& ctx, int sample) {
  const wide v = wide(ctx.time.sample[std::clamp(sample, 1, kMaxPoints)]);
  return kLowerTop + round_pixel(to_double((wide(1) - v) * wide(70)));
}

int bin_flag_x(const DrawContext& ctx, const ComplexBlock& block, int bin) {
  // Bin 0 is 0 Hz, which has no place on a logarithmic axis, so it gets no flag.
  if (!block_usable(block) || bin <= 0) return kNoPoint;
  return freq_x(ctx.axis, to_double(bin_frequency(block, bin))) + 1;
}

// Both flags go out in one call, with the style of the last marker key. A marker without a column
// or a height is passed on as kNoPoint.
void place_bin_flags(const DrawContext& ctx, const ComplexBlock& block, int m1, int m2) {
  const FlagPoints p1 = bin_flag_points(ctx, m1), p2 = bin_flag_points(ctx, m2);
  screen::place_marker_flags(bin_flag_x(ctx, block, m1), p1.upper, p1.lower,
                             bin_flag_x(ctx, block, m2), p2.upper, p2.lower, flag_above,
                             traits_of(ctx.kind).one_full_plot);
}

// Clearing the strip removes every triangle in it, including the dialog's cursor triangle. That is
// why the strip is cleared before the two markers are drawn, and why show_cursor draws its own
// triangle after calling this.
void draw_bin_markers(const DrawContext& ctx, const ComplexBlock& block, int m1, int m2) {
  clear_marker_strip();
  place_bin_flags(ctx, block, m1, m2);
  draw_strip_triangle(bin_strip_position(ctx, block, m1));
  draw_strip_triangle(bin_strip_position(ctx, block, m2));
}

// --- readout line -----------------------------------------------------------------------

void show_readout(const std::string& text) {
  // The line is cleared from y = 331 but written from y = 334, so the text gets a blank margin of
  // three pixels above it. Clearing acts on the current viewport, hence the two settings.
  platform::set_viewport(7, 331, 639, 347);
  platform::clear_viewport();
  platform::set_viewport(7, 334, 639, 347);
  screen::set_draw_colour(kTextSlot);
  platform::out_text_xy(0, 0, screen::short_text(text));
}

// Sample 1 is time zero: at 48000 Hz, sample 4801 is (4801 - 1) / 48000 * 1000 = 100 ms.
wide time_ms(const DrawContext& ctx, int sample) {
  return wide(sample - 1) / wide(ctx.settings.sample_rate_hz) * wide(1000);
}

wide sample_at(const DrawContext& ctx, int sample) {
  return wide(ctx.time.sample[std::clamp(sample, 1, kMaxPoints)]);
}

// --- the marker dialog ---------------------------------------------------------------------

int cursor_step(std::uint8_t scan) {
  switch (scan) {
    case console::scan_left:
      return -1;
    case console::scan_right:
      return 1;
    case console::scan_ctrl_left:
      return -10;
    case console::scan_ctrl_right:
      return 10;
    default:
      return 0;
  }
}

// Kinds other than impedance get the response block, also those without marker keys, so callers
// check the kind themselves where it matters.
const ComplexBlock& marker_block(const DrawContext& ctx) {
  return marker_keys(ctx) == MarkerSet::impedance ? ctx.impedance : ctx.response;
}

// The cursor of the dialog, moved by keys and clicks; shown at once.
void show_cursor(const DrawContext& ctx, int& cursor) {
  const MarkerSet keys = marker_keys(ctx);
  screen::remove_cursor_flag();
  if (keys == MarkerSet::time) {
    cursor = std::clamp(cursor, 1, std::max<int>(ctx.settings.record_size, 1));
    // The markers come first because drawing them clears the strip, and may redraw the whole
    // impulse display; a cursor triangle or flag drawn earlier would be lost.
    draw_time_markers(ctx);
    draw_cursor_triangle(time_strip_position(ctx, cursor));
    screen::place_cursor_flag(time_flag_x(ctx, cursor), time_flag_y(ctx, cursor), kNoPoint,
                              flag_above, false);
    screen::show_prompt_line(time_cursor_readout(ctx, cursor));
    report_time_cursor(ctx, cursor);
    return;
  }
  const bool impedance = keys == MarkerSet::impedance;
  if (keys == MarkerSet::none) return;
  const ComplexBlock& block = marker_block(ctx);
  const BinSpan span = impedance ? impedance_bin_span(ctx) : frequency_bin_span(ctx);
  cursor = std::clamp(cursor, std::max(span.first, 1), std::max(span.last, 1));
  screen::show_prompt_line(impedance ? impedance_cursor_readout(ctx, cursor)
                                     : freq_cursor_readout(ctx, cursor));
  report_bin_cursor(ctx, impedance, cursor);
  if (impedance)
    draw_impedance_markers(ctx);
  else
    draw_freq_markers(ctx);
  // Drawn after the markers, whose drawing has just cleared the strip. The cursor flag that
  // follows uses the same heights and column as a marker flag at this bin.
  draw_cursor_triangle(bin_cursor_strip_position(ctx, block, cursor));
  const FlagPoints p = bin_flag_points(ctx, cursor);
  screen::place_cursor_flag(bin_flag_x(ctx, block, cursor), p.upper, p.lower, flag_above,
                            traits_of(ctx.kind).one_full_plot);
}

// A press inside the plot: the sample or bin under it, if this kind takes one.
std::optional<int> cursor_under(const DrawContext& ctx, int x, int y) {
  // The curves start at x = 7, which the conversions below subtract. Presses beside or below the
  // plots give no value and leave the cursor where it is.
  if (x < 7 || x > 633 || y > 322) return std::nullopt;
  using enum DisplayKind;
  const DisplayKind kind = ctx.kind;
  if (kind == impulse) {
    // In the impulse display the lower band holds the whole record, while the upper one holds just
    // the stretch between the markers. The scale below fits the whole record, so presses in the
    // upper band are refused.
    if (y < kLowerTop) return std::nullopt;
    const double scale = double(kAxisPixels) / std::max<int>(ctx.settings.record_size, 1);
    // The inverse of time_flag_x: x = 7 gives sample 1. Rounding may land slightly past the
    // record, which show_cursor corrects by clamping.
    return round_pixel((x - 7) / scale + 1);
  }
  // This kind has its response in the lower band and a time trace above it, so a frequency can be
  // taken from the lower band alone.
  const bool lower_only = kind == time_and_response;
  const bool takes_bins = kind_in(kind, {time_and_response, response, impedance, driver_data,
                                         merge_and_magnitude, merge_and_phase});
  if (!takes_bins || y < (lower_only ? kLowerTop : kUpperTop)) return std::nullopt;
  const ComplexBlock& block = marker_block(ctx);
  const double step = to_double(bin_step(block));
  if (!(step > 0)) return std::nullopt;
  // The axis is logarithmic, and log_span is the natural logarithm of the ratio between its ends.
  // With a lower edge of 20 Hz and a span of ln(1000), a press halfway across gives 20 *
  // sqrt(1000), about 632 Hz.
  const double f = ctx.view.lower_edge_hz * std::exp((x - 7) * ctx.view.log_span / kAxisPixels);
  return round_pixel(f / step + 1);
}

enum class Finish { going, done, cancelled };

// Buttons are tested in the order right, middle, left, so cancelling wins when several are down.
// The right button cancels and the middle one accepts wherever the pointer is; the left one
// depends on the position.
Finish entry_click(const DrawContext& ctx, int& cursor, std::string& typed) {
  const screen::MouseFlags& m = screen::mouse;
  using console::ButtonBox;
  if (m.buttons & console::kRightButton) return Finish::cancelled;
  if (m.buttons & console::kMiddleButton) return Finish::done;
  if (!(m.buttons & console::kLeftButton)) return Finish::going;
  const bool button_row = m.y >= ButtonBox::click_top && m.y <= ButtonBox::click_bottom;
  // The left-hand button of the row accepts and the right-hand one cancels. The ranges are screen
  // pixels and must follow the buttons if these are moved.
  if (button_row && m.x >= 526 && m.x <= 546) return Finish::done;
  if (button_row && m.x >= 566 && m.x <= 586) {
    console::beep();
    return Finish::cancelled;
  }
  if (m.y >= 16 && m.y <= 22 && m.x >= 496 && m.x <= 622) {
    console::hooks.show_help();
    return Finish::going;
  }
  if (const std::optional<int> under = cursor_under(ctx, m.x, m.y)) {
    // Typed text takes precedence over the cursor when the dialog ends, so it has to be dropped
    // for the clicked point to count.
    typed.clear();
    cursor = *under;
    show_cursor(ctx, cursor);
  }
  return Finish::going;
}

Finish entry_key(const DrawContext& ctx, char key, int& cursor, std::string& typed) {
  if (key == 0) {
    // A key of 0 announces an extended key whose scan code comes next. The code is read at once
    // even if it turns out not to be a cursor key; left in the input, it would be taken for a
    // typed character.
    const int step = cursor_step(static_cast<std::uint8_t>(console::next_input_key()));
    if (step == 0) return Finish::going;
    if (marker_keys(ctx) == MarkerSet::none) return Finish::going;
    // As with a click, moving the cursor discards the typed text, so that Enter takes the cursor's
    // position.
    typed.clear();
    cursor += step;
    show_cursor(ctx, cursor);
    return Finish::going;
  }
  // Upper case lets "1.5k" work, as typed_marker looks for a capital K. The cast to unsigned char
  // is needed because toupper is undefined for negative values other than EOF.
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  switch (key) {
    case console::kKeyBackspace:
      if (!typed.empty()) typed.pop_back();
      return Finish::going;
    case console::kKeyEnter:
      return Finish::done;
    case console::kKeyEscape:
      return Finish::cancelled;
    case '*':
    case '\\':
      console::stop_playback();  // stops a running macro
      return Finish::cancelled;
    default:
      break;
  }
  // Codes 1..4 are clicks and buttons of other dialogs: nothing to type.
  if (static_cast<unsigned char>(key) >= 5 && typed.size() < screen::kShortText) typed += key;
  return Finish::going;
}

// The typed text as a marker value: a sample number, or a frequency in Hz
// ("1.5K" is 1500 Hz) as the nearest bin, at least 1.
std::optional<int> typed_marker(const DrawContext& ctx, const std::string& typed) {
  if (marker_keys(ctx) == MarkerSet::time) {
    const std::optional<std::int64_t> n = console::parse_integer(typed);
    // The limits just keep the number within an int. Whether it fits the record and the other
    // marker is decided in time_marker_key.
    if (!n || *n < -1000000 || *n > 1000000) return std::nullopt;
    return static_cast<int>(*n);
  }
  std::string text = typed;
  double multiplier = 1;
  if (!text.empty() && text.back() == 'K') {
    multiplier = 1000;
    text.pop_back();
  }
  const std::optional<double> f = console::parse_real(text);
  const double step = to_double(bin_step(marker_block(ctx)));
  if (!f || !(step > 0)) return std::nullopt;
  // With a step of 2.9296875 Hz (48000 / 16384), "1.5K" becomes 1500 / 2.9296875 = bin 512.
  // Results above 65535 are refused because the marker is stored in 16 bits, and small ones are
  // raised to bin 1, since bin 0 has no place on the axis.
  const double bin = std::round(*f * multiplier / step);
  if (!std::isfinite(bin) || bin > 65535) return std::nullopt;
  return std::max(static_cast<int>(bin), 1);
}

// --- the marker keys by display kind -------------------------------------------------------

// The commands of the marker keys: each draws with a context of the data and
// settings as it has just set them.
void redraw_time_view() {
  // Taken after the markers have been set, so the traces, flags and readout below use the new
  // ones.
  const DrawContext ctx = drawing_context();
  const MeasurementSettings& s = ctx.settings;
  screen::forget_flags();  // both bands are drawn again under the flags
  const TimeTrace trace = memory_time_trace(ctx);
  // The lower band shows the full record at gain 1. The upper band shows the stretch between the
  // markers at the chosen gain, so it changes whenever a marker moves and its area is cleared
  // first.
  draw_time_trace(trace, kLowerCentre, kBandHeight, 1, s.record_size, 1.0);
  platform::set_viewport(0, 41, 639, 181);
  platform::clear_viewport();
  draw_time_trace(trace, kUpperCentre, kBandHeight, s.marker1_sample, s.marker2_sample,
                  to_double(s.time_gain));
  // The flags lie over the traces, so they are placed once both bands are finished.
  draw_time_markers(ctx);
  time_readout(ctx);
}

void time_marker_key(bool first) {
  const int value =
      marker_entry(drawing_context(), first ? "**Set LEFT Marker** " : "**Set RIGHT Marker** ",
                   first ? settings.marker1_sample : settings.marker2_sample);
  if (first) {
    // The markers must stay at least two samples apart: with the right marker at 100, the left one
    // may go up to 98. A value out of range is ignored, not clamped, and the old marker stays.
    if (value >= 1 && value < settings.marker2_sample - 1) {
      set_time_markers(static_cast<std::uint16_t>(value), settings.marker2_sample);
      // Reads the marker back from the settings after the change, so the script gets the value in
      // force.
      acquire::set_script_left_marker(settings.marker1_sample);
    }
  } else if (value <= settings.record_size && value > settings.marker1_sample + 1) {
    // The counterpart for the right marker: with the left one at 1, the smallest accepted value is
    // 3, and the largest is the record size.
    set_time_markers(settings.marker1_sample, static_cast<std::uint16_t>(value));
  }
  // Runs after a cancelled or refused entry too, which also brings the triangles and flags back to
  // the markers in force.
  redraw_time_view();
}

void frequency_marker_key(bool first) {
  const std::uint16_t marker = first ? view.frequency_marker1 : view.frequency_marker2;
  {
    const DrawContext ctx = drawing_context();
    // The dialog opens with an empty text and leaves the prompt line alone until the text changes,
    // so this readout of the marker's present position stays visible at the start.
    screen::show_prompt_line(freq_cursor_readout(ctx, marker));
    report_bin_cursor(ctx, false, marker);
    const int value = marker_entry(ctx, first ? "Set Mkr #1 freq:" : "Set Mkr #2 freq:", marker);
    set_frequency_marker(
        first, static_cast<std::uint16_t>(std::clamp(value, 1, frequency_bin_span(ctx).last)));
  }
  // A second context is needed because the first was made before the marker changed; drawing with
  // the first would show the old position.
  const DrawContext ctx = drawing_context();
  draw_freq_markers(ctx);
  freq_readout(ctx, ctx.response, CurveKind::measured);
}

void impedance_marker_key(bool first) {
  const std::uint16_t marker = first ? view.impedance_marker1 : view.impedance_marker2;
  {
    const DrawContext ctx = drawing_context();
    screen::show_prompt_line(impedance_cursor_readout(ctx, marker));
    report_bin_cursor(ctx, true, marker);
    const int value = marker_entry(ctx, first ? "Set Mkr #1 freq:" : "Set Mkr #2 freq", marker);
    const BinSpan span = impedance_bin_span(ctx);
    // Taking the larger of the two ends keeps the range in order when the block has no plotted
    // bins: with a last bin of 0 the marker goes to bin 2. std::clamp is undefined if its upper
    // bound is below its lower one.
    set_impedance_marker(first, static_cast<std::uint16_t>(std::clamp(
                                    value, span.first, std::max(span.first, span.last))));
  }
  // Made anew after the change, as for the frequency markers, so that the triangles, flags and
  // readout use the marker just set.
  const DrawContext ctx = drawing_context();
  draw_impedance_markers(ctx);
  impedance_readout(ctx);
}

}  // namespace

// --- strip ---------------------------------------------------------------------------------

int time_strip_position(const DrawContext& ctx, int sample) {
  const int size = std::max<int>(ctx.settings.record_size, 1);
  return round_pixel(double(sample) * kAxisPixels / size) - 1;
}

// An unusable block, bin 0 and a place off the left end of the axis all give kNoStripPosition,
// which strip_triangle takes as "draw nothing".
int bin_strip_position(const DrawContext& ctx, const ComplexBlock& block, int bin) {
  if (!block_usable(block) || bin <= 0) return kNoStripPosition;
  const int a = freq_x(ctx.axis, to_double(bin_frequency(block, bin))) + 1;
  return a > 0 ? a : kNoStripPosition;
}

// The cursor triangle sits one pixel left of a marker triangle at the same bin. The value for "no
// position" passes unchanged, since subtracting from it would make it look like a real place.
int bin_cursor_strip_position(const DrawContext& ctx, const ComplexBlock& block, int bin) {
  const int a = bin_strip_position(ctx, block, bin);
  return a < kNoStripPosition ? a - 1 : a;
}

namespace {

// The cursor has its own slot rather than a position offset: a marker at the
// first sample of a long record sits at -1, which an offset would not tell apart.
void strip_triangle(int a, int slot) {
  // Positions below kNoStripPosition are drawn, negative ones included. Coordinates are relative
  // to the viewport, so the tip at a + 6 lies at screen column a + 7, and the base runs from a + 3
  // to a + 9.
  if (a >= kNoStripPosition) return;
  platform::set_viewport(1, 323, 639, 330);
  screen::set_draw_colour(slot);
  platform::set_line_style(platform::solid_line);
  platform::line(a + 3, 6, a + 6, 1);
  platform::line(a + 6, 1, a + 9, 6);
  platform::line(a + 9, 6, a + 3, 6);
  // Restores the text colour, so that whatever is drawn next does not inherit the triangle's.
  screen::set_draw_colour(kTextSlot);
}

}  // namespace

void draw_strip_triangle(int position) {
  strip_triangle(position, kHotkeySlot);
}

void draw_cursor_triangle(int position) {
  strip_triangle(position, kHighlightSlot);
}

// --- markers of the display kinds ------------------------------------------------------------

// The overlays draw no time markers of their own.
void draw_time_markers(const DrawContext& ctx) {
  if (traits_of(ctx.kind).is_overlay) return;
  if (impulse_redraw_pending()) {
    draw_impulse_display(ctx);  // draws the markers again itself
    return;
  }
  clear_marker_strip();
  const int m1 = ctx.settings.marker1_sample, m2 = ctx.settings.marker2_sample;
  // The time curve of the markers lies in the lower band alone, so the height for the other band
  // is kNoPoint.
  screen::place_marker_flags(time_flag_x(ctx, m1), time_flag_y(ctx, m1), kNoPoint,
                             time_flag_x(ctx, m2), time_flag_y(ctx, m2), kNoPoint, flag_above,
                             false);
  draw_strip_triangle(time_strip_position(ctx, m1));
  draw_strip_triangle(time_strip_position(ctx, m2));
}

void draw_freq_markers(const DrawContext& ctx) {
  draw_bin_markers(ctx, ctx.response, ctx.view.frequency_marker1, ctx.view.frequency_marker2);
}

void draw_impedance_markers(const DrawContext& ctx) {
  draw_bin_markers(ctx, ctx.impedance, ctx.view.impedance_marker1, ctx.view.impedance_marker2);
}

// The gate limits the lowest bin offered: bin k has a period of point_count / k samples, which
// must fit into the gate. With 16384 points and a gate of 512 samples the first bin is 32. A gate
// longer than the block gives 0, raised to 1, and the result is capped at the last plotted bin so
// the range does not turn over.
BinSpan frequency_bin_span(const DrawContext& ctx) {
  const ComplexBlock& block = ctx.response;
  BinSpan span;
  span.last = last_plotted_bin(ctx, block);
  const int gate = ctx.settings.gate_length_samples;
  if (gate > 0 && block.point_count > 0)
    span.first = std::min(std::max(block.point_count / gate, 1), std::max(span.last, 1));
  return span;
}

BinSpan impedance_bin_span(const DrawContext& ctx) {
  return {2, last_plotted_bin(ctx, ctx.impedance)};
}

// --- readouts -------------------------------------------------------------------------------

std::string time_readout_text(const DrawContext& ctx) {
  // The difference is shown as time and as the distance sound covers in it: 48 samples at 48000 Hz
  // are 1 ms, or 0.344 m. It is marker 2 less marker 1.
  const int m1 = ctx.settings.marker1_sample, m2 = ctx.settings.marker2_sample;
  const wide span_s = wide(m2 - m1) / wide(ctx.settings.sample_rate_hz);
  return "MKR1: " + fr(time_ms(ctx, m1), 5) + "msec: " + fr(sample_at(ctx, m1), 7) + "    " +
         kDelta + "= " + fr(span_s * wide(1000), 7) + "msec (" + fe(span_s * wide(kSoundSpeed), 5) +
         "m)   " + "MKR2: " + fr(time_ms(ctx, m2), 5) + "msec: " + fr(sample_at(ctx, m2), 7);
}

namespace {

// A marker the plot has not fitted to this block reads the block's nearest bin,
// never the cache beyond the spectrum's half.
int on_spectrum(const ComplexBlock& block, int k) {
  // For 16384 points the range is 1 to 8191. The inner max keeps the upper bound at 1 or more for
  // very small blocks, as std::clamp requires.
  return std::clamp(k, 1, std::max(block.point_count / 2 - 1, 1));
}

// Collects the numbers once, so that the readout line and the results stream are fed from the same
// values. The markers are fitted to the given block, which may have another length than the
// response they were set on.
FreqReadout freq_readout_values(const DrawContext& ctx, const ComplexBlock& f, bool smoothed) {
  using std::log;
  const int m1 = on_spectrum(f, ctx.view.frequency_marker1);
  const int m2 = on_spectrum(f, ctx.view.frequency_marker2);
  // Each marker's power once: its level and the ratio between them.
  const wide p1 = smoothed_power(ctx.settings, f, m1, smoothed);
  const wide p2 = smoothed_power(ctx.settings, f, m2, smoothed);
  const bool spl = ctx.spl_scaling;
  const wide offset = level_offset_db(ctx.settings, spl);
  // The values are given by position and must follow the field order of FreqReadout. The
  // difference comes from the ratio of the powers, so the level offset drops out: a power at
  // marker 2 half that at marker 1 gives about -3.01 dB.
  return {bin_frequency(f, m1),       level_db_of_power(p1) + offset,
          response_phase(ctx, f, m1), wide(kDbPerNeper) * log(p2 / p1),
          bin_frequency(f, m2),       level_db_of_power(p2) + offset,
          response_phase(ctx, f, m2), spl};
}

std::string freq_readout_line(const FreqReadout& r) {
  const std::string gap(11, ' ');
  return fr(r.hz1, 5) + "Hz: " + fr(r.db1, 5) + "dB " + " " + fr(r.deg1, 5) + degree() + gap +
         kDelta + "=" + fr(r.delta_db, 5) + "dB" + gap + fr(r.hz2, 5) + "Hz: " + fr(r.db2, 5) +
         "dB" + " " + fr(r.deg2, 5) + degree();
}

}  // namespace

std::string freq_readout_text(const DrawContext& ctx, const ComplexBlock& f, bool smoothed) {
  return freq_readout_line(freq_readout_values(ctx, f, smoothed));
}

namespace {

// Reactances of opposite sign at the markers: the resonance lies between
// them, where the reactance crosses zero, interpolated in log frequency.
std::optional<wide> resonance_estimate(const DrawContext& ctx) {
  using std::exp;
  using std::log;
  const int m1 = ctx.view.impedance_marker1, m2 = ctx.view.impedance_marker2;
  const ComplexBlock& z = ctx.impedance;
  const wide f1 = bin_frequency(z, m1), f2 = bin_frequency(z, m2);
  const wide x1 = bin_value(z, m1).im, x2 = bin_value(z, m2).im;
  // Strict signs: a reactance of exactly zero at a marker, or equal signs, gives no estimate.
  // Opposite signs also guarantee that x1 - x2 is not zero in the formula below.
  const bool straddles = (x1 < wide(0) && x2 > wide(0)) || (x1 > wide(0) && x2 < wide(0));
  if (!straddles || !(f1 > wide(0)) || !(f2 > wide(0))) return std::nullopt;
  // Assumes that the reactance runs straight over log frequency. With 100 Hz and x1 = 5 at marker
  // 1, and 400 Hz and x2 = -5 at marker 2, the crossing is halfway: 200 Hz. The reference resistor
  // would cancel out, so the stored ratios serve as they are.
  return exp(log(f1) - log(f1 / f2) * x1 / (x1 - x2));
}

}  // namespace

std::string impedance_readout_text(const DrawContext& ctx) {
  const int m1 = ctx.view.impedance_marker1, m2 = ctx.view.impedance_marker2;
  const ComplexBlock& z = ctx.impedance;
  const wide f1 = bin_frequency(z, m1), f2 = bin_frequency(z, m2);
  std::string text = fr(f1, 5) + "Hz: Z=" + fr(impedance_ohms(ctx, m1), 4) + ", " +
                     fr(impedance_phase(ctx, m1), 4) + degree() + "   ";
  if (const std::optional<wide> f0 = resonance_estimate(ctx)) {
    text += "         f0= " + fr(*f0, 5) + std::string(12, ' ');
  } else {
    // Blanks stand in for the resonance, so that the values of marker 2 keep roughly their place
    // on the line.
    text += std::string(31, ' ');
  }
  return text + fr(f2, 5) + "Hz: Z=" + fr(impedance_ohms(ctx, m2), 4) + ", " +
         fr(impedance_phase(ctx, m2), 4) + degree();
}

void time_readout(const DrawContext& ctx) {
  show_readout(time_readout_text(ctx));
  report_time_readout(ctx);
}

void freq_readout(const DrawContext& ctx, const ComplexBlock& block, CurveKind kind) {
  // The microphone curve has no readout, and an unusable block leaves the previous line on the
  // screen.
  if (kind == CurveKind::mic || !block_usable(block)) return;
  // Smoothing applies to the measured curve; other curves are read as stored. The readout line and
  // the report share r, so they cannot disagree.
  const FreqReadout r = freq_readout_values(ctx, block, kind == CurveKind::measured);
  show_readout(freq_readout_line(r));
  report_freq_readout(ctx, block, r);
}

void impedance_readout(const DrawContext& ctx) {
  if (block_usable(ctx.impedance)) {
    show_readout(impedance_readout_text(ctx));
    report_impedance_readout(ctx);
  }
  // Runs for an unusable block too: the bin positions are then all "none", so the effect on the
  // strip is to clear the old triangles.
  draw_impedance_markers(ctx);
}

std::string time_cursor_readout(const DrawContext& ctx, int sample) {
  return "#" + screen::format_int(sample, 4) + ", " + fr(time_ms(ctx, sample), 5) +
         "msec:  " + fr(sample_at(ctx, sample), 7);
}

std::string freq_cursor_readout(const DrawContext& ctx, int bin) {
  return fr(bin_frequency(ctx.response, bin), 5) + "Hz: " + fr(response_level(ctx, bin), 6) +
         " dB" + " @  " + fr(response_phase(ctx, bin), 5) + degree();
}

namespace {

// The impedance at a bin as a series and as a parallel circuit: a resistance
// with a capacitance (when the phase is negative) or with an inductance.
struct EquivalentCircuit {
  bool capacitive = false;
  wide rs = 0, series = 0;    // ohms, and farads or henries
  wide rp = 0, parallel = 0;  // the same in parallel
};

// Converts the stored ratio to ohms and solves both circuits at this one frequency. The sign of
// the phase decides between capacitance and inductance. Very large constants replace results whose
// divisor would be zero or nearly so, so a reading such as 1e12 ohms means "practically open", not
// a measurement.
EquivalentCircuit equivalent_circuit(const DrawContext& ctx, int bin) {
  using std::abs;
  const wide r = wide(ctx.settings.reference_resistor_ohms);
  const WideComplex z = bin_value(ctx.impedance, bin);
  const wide omega = wide(2) * wide(3.14159265358979323846L) * bin_frequency(ctx.impedance, bin);
  const wide rs = r * z.re, x = r * z.im;
  const bool resistive_only = !(omega > wide(0));
  if (impedance_phase(ctx, bin) < wide(0)) {
    // A series capacitance has reactance -1 / (omega * C), so a negative x gives a positive value.
    const wide cs = abs(x) == wide(0) || resistive_only ? wide(1e30) : wide(-1) / (x * omega);
    // The parallel resistance is the squared magnitude of the impedance over rs. For rs = 10, x =
    // -10 and omega = 1000, cs is 1e-4 F and rp is (100 + 100) / 10 = 20 ohms; cw is then 1, which
    // makes the parallel capacitance half of cs, 5e-5 F.
    const wide rp =
        rs <= wide(1e-9) ? wide(1e12) : (rs * rs + wide(1) / (omega * omega * cs * cs)) / rs;
    const wide cw = cs * omega * rs;
    return {true, rs, cs, rp, cs / (cw * cw + wide(1))};
  }
  const wide ls = resistive_only ? wide(0) : x / omega;
  // The same conversion for an inductance: rs = 10, x = 10 and omega = 1000 give ls = 0.01 H, rp =
  // 10 + 100 / 10 = 20 ohms and lp = 0.01 + 100 / (1e6 * 0.01) = 0.02 H.
  const wide rp = rs <= wide(1e-9) ? wide(1e12) : rs + ls * ls * omega * omega / rs;
  const wide lp = ls <= wide(1e-15) ? wide(1e13) : ls + rs * rs / (omega * omega * ls);
  return {false, rs, ls, rp, lp};
}

}  // namespace

// The impedance at the cursor as a series and as a parallel circuit.
std::string impedance_cursor_readout(const DrawContext& ctx, int bin) {
  const EquivalentCircuit c = equivalent_circuit(ctx, bin);
  const std::string unit = c.capacitive ? "F)" : "H)";
  return fr(bin_frequency(ctx.impedance, bin), 5) + "Hz: Z=" + fe(impedance_ohms(ctx, bin), 4) +
         "," + fr(impedance_phase(ctx, bin), 4) + degree() + "(" + fe(c.rs, 6) + ohm() + " + " +
         fe(c.series, 6) + unit + "or(" + fe(c.rp, 6) + ohm() + " || " + fe(c.parallel, 6) + unit;
}

// --- the results stream -------------------------------------------------------------------
// Each readout shown is one line, with the values it shows, unrounded.

namespace {

void put(platform::ResultLine& line, const std::string& name, wide value) {
  line.number(name, to_double(value));
}

// Every field of both kinds of circuit: those of the other kind are null.
void put_circuit(const DrawContext& ctx, platform::ResultLine& line, const std::string& prefix,
                 int bin) {
  const EquivalentCircuit c = equivalent_circuit(ctx, bin);
  // Writes the value if the circuit is of the named kind and null otherwise. A reader of the
  // stream thus finds the same field names on each line and can tell the kind from which ones are
  // null.
  const auto of_kind = [&](const std::string& name, bool capacitive, wide value) {
    if (c.capacitive == capacitive)
      put(line, prefix + name, value);
    else
      line.null(prefix + name);
  };
  put(line, prefix + "rs_ohm", c.rs);
  of_kind("cs_f", true, c.series);
  of_kind("ls_h", false, c.series);
  put(line, prefix + "rp_ohm", c.rp);
  of_kind("cp_f", true, c.parallel);
  of_kind("lp_h", false, c.parallel);
}

void put_impedance_point(const DrawContext& ctx, platform::ResultLine& line,
                         const std::string& prefix, int bin) {
  put(line, prefix + "hz", bin_frequency(ctx.impedance, bin));
  put(line, prefix + "ohm", impedance_ohms(ctx, bin));
  put(line, prefix + "deg", impedance_phase(ctx, bin));
  put_circuit(ctx, line, prefix, bin);
}

// Time lines take rate and length from the settings, while block_line takes them from the block it
// describes, whose values may differ from the current settings.
platform::ResultLine time_line(const DrawContext& ctx, std::string_view kind) {
  return result_line(ctx, kind, to_double(ctx.settings.sample_rate_hz), ctx.settings.record_size,
                     ctx.settings.time_input_code);
}
platform::ResultLine block_line(const DrawContext& ctx, std::string_view kind,
                                const ComplexBlock& block, int input) {
  return result_line(ctx, kind, to_double(block.rate_hz), block.point_count, input);
}

void put_time_point(const DrawContext& ctx, platform::ResultLine& line, const std::string& prefix,
                    int sample) {
  line.integer(prefix + "sample", sample);
  put(line, prefix + "ms", time_ms(ctx, sample));
  put(line, prefix + "value", sample_at(ctx, sample));
}

}  // namespace

void report_time_readout(const DrawContext& ctx) {
  if (!platform::results_wanted()) return;
  const int m1 = ctx.settings.marker1_sample, m2 = ctx.settings.marker2_sample;
  // The same formulas as in time_readout_text; a change to one must be made in the other, or the
  // stream and the screen will differ.
  const wide span_s = wide(m2 - m1) / wide(ctx.settings.sample_rate_hz);
  platform::ResultLine line = time_line(ctx, "time_readout");
  put_time_point(ctx, line, "marker1_", m1);
  put(line, "delta_ms", span_s * wide(1000));
  put(line, "delta_m", span_s * wide(kSoundSpeed));
  put_time_point(ctx, line, "marker2_", m2);
  platform::write_result(line);
}

void report_freq_readout(const DrawContext& ctx, const ComplexBlock& f, const FreqReadout& r) {
  if (!platform::results_wanted()) return;
  // The calibration curve is recognised by its address, so the caller must pass ctx.cal itself: a
  // copy would be reported as the response. It belongs to no input, hence the -1.
  const bool calibration = &f == &ctx.cal;
  platform::ResultLine line =
      block_line(ctx, "freq_readout", f, calibration ? -1 : ctx.settings.frequency_input_code);
  line.text("curve", calibration ? "calibration" : "response");
  line.flag("spl", r.spl);
  put(line, "marker1_hz", r.hz1);
  put(line, "marker1_db", r.db1);
  put(line, "marker1_deg", r.deg1);
  put(line, "delta_db", r.delta_db);
  put(line, "marker2_hz", r.hz2);
  put(line, "marker2_db", r.db2);
  put(line, "marker2_deg", r.deg2);
  platform::write_result(line);
}

void report_impedance_readout(const DrawContext& ctx) {
  if (!platform::results_wanted()) return;
  platform::ResultLine line =
      block_line(ctx, "impedance_readout", ctx.impedance, ctx.settings.impedance_input_code);
  put_impedance_point(ctx, line, "marker1_", ctx.view.impedance_marker1);
  // Uses the same estimate as the readout line, so the field is null exactly when the line shows
  // no f0.
  if (const std::optional<wide> f0 = resonance_estimate(ctx))
    put(line, "f0_hz", *f0);
  else
    line.null("f0_hz");
  put_impedance_point(ctx, line, "marker2_", ctx.view.impedance_marker2);
  platform::write_result(line);
}

void report_time_cursor(const DrawContext& ctx, int sample) {
  if (!platform::results_wanted()) return;
  platform::ResultLine line = time_line(ctx, "time_cursor");
  put_time_point(ctx, line, "cursor_", sample);
  platform::write_result(line);
}

// The flag chooses block and fields together, so bin must be a bin of the impedance block when it
// is set and of the response otherwise.
void report_bin_cursor(const DrawContext& ctx, bool impedance, int bin) {
  if (!platform::results_wanted()) return;
  if (impedance) {
    platform::ResultLine line =
        block_line(ctx, "impedance_cursor", ctx.impedance, ctx.settings.impedance_input_code);
    put_impedance_point(ctx, line, "cursor_", bin);
    platform::write_result(line);
    return;
  }
  const ComplexBlock& f = ctx.response;
  platform::ResultLine line = block_line(ctx, "freq_cursor", f, ctx.settings.frequency_input_code);
  line.text("curve", "response");  // the cursor reads the response, whatever curve is shown
  line.flag("spl", ctx.spl_scaling);
  put(line, "cursor_hz", bin_frequency(f, bin));
  put(line, "cursor_db", response_level(ctx, bin));
  put(line, "cursor_deg", response_phase(ctx, bin));
  platform::write_result(line);
}

// --- the dialog -------------------------------------------------------------------------------

int marker_entry(const DrawContext& ctx, std::string_view prompt, int value) {
  screen::pointer_hide();
  console::clear_status_box_top();
  screen::show_message_line(prompt);
  std::string typed, shown;
  int cursor = value;
  Finish finish = Finish::going;
  while (finish == Finish::going) {
    if (typed != shown) {
      screen::show_prompt_line(typed);
      shown = typed;
    }
    bool clicked = false;
    // The callback handles a click while the wait is still in progress, then returns a code that
    // is no real key to end the wait. The clicked flag keeps that code from entry_key, whose
    // result would overwrite the one from the click.
    const char key = console::wait_for_key_or_click([&](const screen::MouseFlags&) {
      clicked = true;
      finish = entry_click(ctx, cursor, typed);
      return std::optional<char>(console::kNoMouseKey);
    });
    if (!clicked) finish = entry_key(ctx, key, cursor, typed);
  }
  int result = value;
  if (finish == Finish::done) {
    // Without text the cursor decides; it starts at the old value, so plain Enter changes nothing.
    // Text that cannot be read beeps and keeps the old value, not the cursor's.
    if (typed.empty()) {
      result = cursor;
    } else if (const std::optional<int> typed_value = typed_marker(ctx, typed)) {
      result = *typed_value;
    } else {
      console::beep();
    }
  }
  screen::show_prompt_line("");
  screen::remove_cursor_flag();
  screen::pointer_shape(0);
  return result;
}

void marker_key(bool first_marker) {
  // Set before the dialog opens, since the cursor flag and the redrawn markers read it. It keeps
  // its value afterwards, so later redraws use the style of the last key pressed.
  flag_above = first_marker;
  screen::pointer_shape(first_marker ? 1 : 2);
  switch (kind_traits().marker_keys) {
    case MarkerSet::time:
      time_marker_key(first_marker);
      break;
    case MarkerSet::frequency:
      frequency_marker_key(first_marker);
      break;
    case MarkerSet::impedance:
      impedance_marker_key(first_marker);
      break;
    case MarkerSet::none:
      break;
  }
  // Also covers kinds without marker keys, where no dialog runs to put the pointer back.
  screen::pointer_shape(0);
}

// Looks up the marker's triangle position with the same functions that draw it, so the handle
// follows the triangle. A marker without a triangle gives -1 in place of kNoStripPosition.
int marker_handle_x(bool first_marker) {
  const DrawContext ctx = drawing_context();
  int position = kNoStripPosition;
  switch (marker_keys(ctx)) {
    case MarkerSet::time:
      position = time_strip_position(
          ctx, first_marker ? ctx.settings.marker1_sample : ctx.settings.marker2_sample);
      break;
    case MarkerSet::frequency:
      position = bin_strip_position(
          ctx, ctx.response,
          first_marker ? ctx.view.frequency_marker1 : ctx.view.frequency_marker2);
      break;
    case MarkerSet::impedance:
      position = bin_strip_position(
          ctx, ctx.impedance,
          first_marker ? ctx.view.impedance_marker1 : ctx.view.impedance_marker2);
      break;
    case MarkerSet::none:
      break;
  }
  return position >= kNoStripPosition ? -1 : position;
}

void clear_marker_strip() {
  // The same rectangle as in strip_triangle; the two must match, or parts of old triangles would
  // stay behind.
  platform::set_viewport(1, 323, 639, 330);
  platform::clear_viewport();
}

}  // namespace display
