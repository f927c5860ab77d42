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

constexpr int kLowerCentre = 253, kUpperCentre = 111, kBandHeight = 140;
constexpr int kLowerTop = 183, kUpperTop = 41;
constexpr double kDbPerNeper = 4.342945;
constexpr double kSoundSpeed = 344;  // m/s
constexpr char kDelta = 127;         // the screen font's delta sign
constexpr int kNoPoint = screen::kNoPatch;

// The flag style follows the last marker key: marker 1 above the curve, marker 2 below.
bool flag_above = true;

bool kind_in(DisplayKind kind, std::initializer_list<DisplayKind> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

MarkerSet marker_keys() {
  return kind_traits().marker_keys;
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
  return block.point_count > 0 && wide(block.rate_hz) > wide(0);
}

wide bin_step(const ComplexBlock& block) {
  return block_usable(block) ? wide(block.rate_hz) / wide(block.point_count) : wide(0);
}

wide bin_frequency(const ComplexBlock& block, int k) {
  return wide(k) * bin_step(block);
}

int last_plotted_bin(const ComplexBlock& block) {
  return highest_plotted_bin(block);
}

WideComplex bin_value(const ComplexBlock& block, int k) {
  return widen(block.bin[std::clamp(k, 0, kBins - 1)]);
}

// Phase in degrees; a response with the phase delay removed.
wide response_phase(const ComplexBlock& block, int k) {
  return phase_degrees(bin_value(block, k), bin_frequency(block, k), wide(settings.phase_delay_ms));
}
wide response_phase(int k) {
  return response_phase(frequency_block, k);
}
wide impedance_phase(int k) {
  return phase_degrees(bin_value(impedance_block, k), bin_frequency(impedance_block, k), wide(0));
}

// |Z| in ohms: the stored ratio times the reference resistor.
wide impedance_ohms(int k) {
  using std::sqrt;
  const WideComplex z = bin_value(impedance_block, k);
  const wide p = z.re * z.re + z.im * z.im;
  if (p == wide(0)) return wide(0);
  return sqrt(p) * wide(settings.reference_resistor_ohms);
}

wide response_level(int k) {
  return bin_level_db(frequency_block, k, spl_scaling_applies());
}

// --- strip and flags ----------------------------------------------------------------------

int phase_y(int top, int half_height, wide phase) {
  return top + round_pixel(to_double(wide(half_height) * (wide(1) - phase / wide(180))));
}

// Flag heights of a frequency or impedance marker at bin k, by display kind.
struct FlagPoints {
  int upper = kNoPoint;
  int lower = kNoPoint;
};

FlagPoints bin_flag_points(int k) {
  FlagPoints points;
  using enum DisplayKind;
  const DisplayKind kind = display_kind;
  if (kind_in(kind, {time_and_response, response, driver_data, merge_and_magnitude})) {
    using std::log;
    const bool spl = spl_scaling_applies();
    const wide p = smoothed_power(frequency_block, k);
    wide level = p < wide(1e-10) ? wide(-100) : wide(kDbPerNeper) * log(p);
    if (spl) level -= wide(settings.spl_reference_db);
    const wide with_gain = level_offset_db(spl) + level;
    points.lower =
        kLowerTop +
        round_pixel(to_double(wide(35) * (wide(1) - with_gain / wide(view.db_per_division))));
    if (kind == response) points.upper = phase_y(kUpperTop, 70, response_phase(k));
  } else if (kind == impedance) {
    const wide full_scale = wide(4) * wide(view.ohms_per_division);
    points.lower =
        40 + round_pixel(to_double(wide(281) * (wide(1) - impedance_ohms(k) / full_scale)));
    points.upper = phase_y(40, 140, impedance_phase(k));
  } else if (kind == merge_and_phase) {
    points.lower = phase_y(kLowerTop, 70, response_phase(k));
  }
  return points;
}

// Flags point at x + 6: the pixel column of the curve.
int time_flag_x(int sample) {
  const int size = std::max<int>(settings.record_size, 1);
  return round_pixel((sample - 1) * double(kAxisPixels) / size) + 1;
}

int time_flag_y(int sample) {
  const wide v = wide(time_block.sample[std::clamp(sample, 1, kMaxPoints)]);
  return kLowerTop + round_pixel(to_double((wide(1) - v) * wide(70)));
}

int bin_flag_x(const ComplexBlock& block, int bin) {
  if (!block_usable(block) || bin <= 0) return kNoPoint;
  return freq_x(to_double(bin_frequency(block, bin))) + 1;
}

void place_bin_flags(const ComplexBlock& block, int m1, int m2) {
  const FlagPoints p1 = bin_flag_points(m1), p2 = bin_flag_points(m2);
  screen::place_marker_flags(bin_flag_x(block, m1), p1.upper, p1.lower, bin_flag_x(block, m2),
                             p2.upper, p2.lower, flag_above, kind_traits().one_full_plot);
}

void draw_bin_markers(const ComplexBlock& block, int m1, int m2) {
  clear_marker_strip();
  place_bin_flags(block, m1, m2);
  draw_strip_triangle(bin_strip_position(block, m1));
  draw_strip_triangle(bin_strip_position(block, m2));
}

// --- readout line -----------------------------------------------------------------------

void show_readout(const std::string& text) {
  platform::set_viewport(7, 331, 639, 347);
  platform::clear_viewport();
  platform::set_viewport(7, 334, 639, 347);
  screen::set_draw_colour(kTextSlot);
  platform::out_text_xy(0, 0, screen::short_text(text));
}

wide time_ms(int sample) {
  return wide(sample - 1) / wide(settings.sample_rate_hz) * wide(1000);
}

wide sample_at(int sample) {
  return wide(time_block.sample[std::clamp(sample, 1, kMaxPoints)]);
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

const ComplexBlock& marker_block() {
  return marker_keys() == MarkerSet::impedance ? impedance_block : frequency_block;
}

// The cursor of the dialog, moved by keys and clicks; shown at once.
void show_cursor(int& cursor) {
  const MarkerSet keys = marker_keys();
  screen::remove_cursor_flag();
  if (keys == MarkerSet::time) {
    cursor = std::clamp(cursor, 1, std::max<int>(settings.record_size, 1));
    draw_time_markers();
    draw_cursor_triangle(time_strip_position(cursor));
    screen::place_cursor_flag(time_flag_x(cursor), time_flag_y(cursor), kNoPoint, flag_above,
                              false);
    screen::show_prompt_line(time_cursor_readout(cursor));
    report_time_cursor(cursor);
    return;
  }
  const bool impedance = keys == MarkerSet::impedance;
  if (keys == MarkerSet::none) return;
  const ComplexBlock& block = marker_block();
  const BinSpan span = impedance ? impedance_bin_span() : frequency_bin_span();
  cursor = std::clamp(cursor, std::max(span.first, 1), std::max(span.last, 1));
  screen::show_prompt_line(impedance ? impedance_cursor_readout(cursor)
                                     : freq_cursor_readout(cursor));
  report_bin_cursor(impedance, cursor);
  if (impedance)
    draw_impedance_markers();
  else
    draw_freq_markers();
  draw_cursor_triangle(bin_cursor_strip_position(block, cursor));
  const FlagPoints p = bin_flag_points(cursor);
  screen::place_cursor_flag(bin_flag_x(block, cursor), p.upper, p.lower, flag_above,
                            kind_traits().one_full_plot);
}

// A press inside the plot: the sample or bin under it, if this kind takes one.
std::optional<int> cursor_under(int x, int y) {
  if (x < 7 || x > 633 || y > 322) return std::nullopt;
  using enum DisplayKind;
  const DisplayKind kind = display_kind;
  if (kind == impulse) {
    if (y < kLowerTop) return std::nullopt;
    const double scale = double(kAxisPixels) / std::max<int>(settings.record_size, 1);
    return round_pixel((x - 7) / scale + 1);
  }
  const bool lower_only = kind == time_and_response;
  const bool takes_bins = kind_in(kind, {time_and_response, response, impedance, driver_data,
                                         merge_and_magnitude, merge_and_phase});
  if (!takes_bins || y < (lower_only ? kLowerTop : kUpperTop)) return std::nullopt;
  const ComplexBlock& block = marker_block();
  const double step = to_double(bin_step(block));
  if (!(step > 0)) return std::nullopt;
  const double f = view.lower_edge_hz * std::exp((x - 7) * view.log_span / kAxisPixels);
  return round_pixel(f / step + 1);
}

enum class Finish { going, done, cancelled };

Finish entry_click(int& cursor, std::string& typed) {
  const screen::MouseFlags& m = screen::mouse;
  using console::ButtonBox;
  if (m.buttons & console::kRightButton) return Finish::cancelled;
  if (m.buttons & console::kMiddleButton) return Finish::done;
  if (!(m.buttons & console::kLeftButton)) return Finish::going;
  const bool button_row = m.y >= ButtonBox::click_top && m.y <= ButtonBox::click_bottom;
  if (button_row && m.x >= 526 && m.x <= 546) return Finish::done;
  if (button_row && m.x >= 566 && m.x <= 586) {
    console::beep();
    return Finish::cancelled;
  }
  if (m.y >= 16 && m.y <= 22 && m.x >= 496 && m.x <= 622) {
    console::hooks.show_help();
    return Finish::going;
  }
  if (const std::optional<int> under = cursor_under(m.x, m.y)) {
    typed.clear();
    cursor = *under;
    show_cursor(cursor);
  }
  return Finish::going;
}

Finish entry_key(char key, int& cursor, std::string& typed) {
  if (key == 0) {
    const int step = cursor_step(static_cast<std::uint8_t>(console::next_input_key()));
    if (step == 0) return Finish::going;
    if (marker_keys() == MarkerSet::none) return Finish::going;
    typed.clear();
    cursor += step;
    show_cursor(cursor);
    return Finish::going;
  }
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
std::optional<int> typed_marker(const std::string& typed) {
  if (marker_keys() == MarkerSet::time) {
    const std::optional<std::int64_t> n = console::parse_integer(typed);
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
  const double step = to_double(bin_step(marker_block()));
  if (!f || !(step > 0)) return std::nullopt;
  const double bin = std::round(*f * multiplier / step);
  if (!std::isfinite(bin) || bin > 65535) return std::nullopt;
  return std::max(static_cast<int>(bin), 1);
}

// --- the marker keys by display kind -------------------------------------------------------

void redraw_time_view() {
  screen::forget_flags();  // both bands are drawn again under the flags
  const TimeTrace trace = memory_time_trace();
  draw_time_trace(trace, kLowerCentre, kBandHeight, 1, settings.record_size, 1.0);
  platform::set_viewport(0, 41, 639, 181);
  platform::clear_viewport();
  draw_time_trace(trace, kUpperCentre, kBandHeight, settings.marker1, settings.marker2,
                  to_double(settings.time_gain));
  draw_time_markers();
  time_readout();
}

void time_marker_key(bool first) {
  const int value = marker_entry(first ? "**Set LEFT Marker** " : "**Set RIGHT Marker** ",
                                 first ? settings.marker1 : settings.marker2);
  if (first) {
    if (value >= 1 && value < settings.marker2 - 1) {
      set_time_markers(static_cast<std::uint16_t>(value), settings.marker2);
      acquire::set_script_left_marker(settings.marker1);
    }
  } else if (value <= settings.record_size && value > settings.marker1 + 1) {
    set_time_markers(settings.marker1, static_cast<std::uint16_t>(value));
  }
  redraw_time_view();
}

void frequency_marker_key(bool first) {
  std::uint16_t& marker = first ? view.frequency_marker1 : view.frequency_marker2;
  screen::show_prompt_line(freq_cursor_readout(marker));
  report_bin_cursor(false, marker);
  const int value = marker_entry(first ? "Set Mkr #1 freq:" : "Set Mkr #2 freq:", marker);
  marker = static_cast<std::uint16_t>(std::clamp(value, 1, frequency_bin_span().last));
  draw_freq_markers();
  freq_readout(frequency_block, CurveKind::measured);
}

void impedance_marker_key(bool first) {
  std::uint16_t& marker = first ? view.impedance_marker1 : view.impedance_marker2;
  screen::show_prompt_line(impedance_cursor_readout(marker));
  report_bin_cursor(true, marker);
  const int value = marker_entry(first ? "Set Mkr #1 freq:" : "Set Mkr #2 freq", marker);
  const BinSpan span = impedance_bin_span();
  marker =
      static_cast<std::uint16_t>(std::clamp(value, span.first, std::max(span.first, span.last)));
  draw_impedance_markers();
  impedance_readout();
}

}  // namespace

// --- strip ---------------------------------------------------------------------------------

int time_strip_position(int sample) {
  const int size = std::max<int>(settings.record_size, 1);
  return round_pixel(double(sample) * kAxisPixels / size) - 1;
}

int bin_strip_position(const ComplexBlock& block, int bin) {
  if (!block_usable(block) || bin <= 0) return kNoStripPosition;
  const int a = freq_x(to_double(bin_frequency(block, bin))) + 1;
  return a > 0 ? a : kNoStripPosition;
}

int bin_cursor_strip_position(const ComplexBlock& block, int bin) {
  const int a = bin_strip_position(block, bin);
  return a < kNoStripPosition ? a - 1 : a;
}

namespace {

// The cursor has its own slot rather than a position offset: a marker at the
// first sample of a long record sits at -1, which an offset would not tell apart.
void strip_triangle(int a, int slot) {
  if (a >= kNoStripPosition) return;
  platform::set_viewport(1, 323, 639, 330);
  screen::set_draw_colour(slot);
  platform::set_line_style(platform::solid_line);
  platform::line(a + 3, 6, a + 6, 1);
  platform::line(a + 6, 1, a + 9, 6);
  platform::line(a + 9, 6, a + 3, 6);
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
void draw_time_markers() {
  if (kind_traits().is_overlay) return;
  if (impulse_redraw_pending()) {
    draw_impulse_display();  // draws the markers again itself
    return;
  }
  clear_marker_strip();
  const int m1 = settings.marker1, m2 = settings.marker2;
  screen::place_marker_flags(time_flag_x(m1), time_flag_y(m1), kNoPoint, time_flag_x(m2),
                             time_flag_y(m2), kNoPoint, flag_above, false);
  draw_strip_triangle(time_strip_position(m1));
  draw_strip_triangle(time_strip_position(m2));
}

void draw_freq_markers() {
  draw_bin_markers(frequency_block, view.frequency_marker1, view.frequency_marker2);
}

void draw_impedance_markers() {
  draw_bin_markers(impedance_block, view.impedance_marker1, view.impedance_marker2);
}

BinSpan frequency_bin_span() {
  const ComplexBlock& block = frequency_block;
  BinSpan span;
  span.last = last_plotted_bin(block);
  const int gate = settings.gate_length;
  if (gate > 0 && block.point_count > 0) span.first = std::max(block.point_count / gate, 1);
  return span;
}

BinSpan impedance_bin_span() {
  return {2, last_plotted_bin(impedance_block)};
}

// --- readouts -------------------------------------------------------------------------------

std::string time_readout_text() {
  const int m1 = settings.marker1, m2 = settings.marker2;
  const wide span_s = wide(m2 - m1) / wide(settings.sample_rate_hz);
  return "MKR1: " + fr(time_ms(m1), 5) + "msec: " + fr(sample_at(m1), 7) + "    " + kDelta + "= " +
         fr(span_s * wide(1000), 7) + "msec (" + fe(span_s * wide(kSoundSpeed), 5) + "m)   " +
         "MKR2: " + fr(time_ms(m2), 5) + "msec: " + fr(sample_at(m2), 7);
}

namespace {

FreqReadout freq_readout_values(const ComplexBlock& f, bool smoothed) {
  using std::log;
  const int m1 = view.frequency_marker1, m2 = view.frequency_marker2;
  // Each marker's power once: its level and the ratio between them.
  const wide p1 = smoothed_power(f, m1, smoothed);
  const wide p2 = smoothed_power(f, m2, smoothed);
  const bool spl = spl_scaling_applies();
  const wide offset = level_offset_db(spl);
  return {bin_frequency(f, m1),  level_db_of_power(p1) + offset,
          response_phase(f, m1), wide(kDbPerNeper) * log(p2 / p1),
          bin_frequency(f, m2),  level_db_of_power(p2) + offset,
          response_phase(f, m2), spl};
}

std::string freq_readout_line(const FreqReadout& r) {
  const std::string gap(11, ' ');
  return fr(r.hz1, 5) + "Hz: " + fr(r.db1, 5) + "dB " + " " + fr(r.deg1, 5) + degree() + gap +
         kDelta + "=" + fr(r.delta_db, 5) + "dB" + gap + fr(r.hz2, 5) + "Hz: " + fr(r.db2, 5) +
         "dB" + " " + fr(r.deg2, 5) + degree();
}

}  // namespace

std::string freq_readout_text(const ComplexBlock& f, bool smoothed) {
  return freq_readout_line(freq_readout_values(f, smoothed));
}

namespace {

// Reactances of opposite sign at the markers: the resonance lies between
// them, where the reactance crosses zero, interpolated in log frequency.
std::optional<wide> resonance_estimate() {
  using std::exp;
  using std::log;
  const int m1 = view.impedance_marker1, m2 = view.impedance_marker2;
  const ComplexBlock& z = impedance_block;
  const wide f1 = bin_frequency(z, m1), f2 = bin_frequency(z, m2);
  const wide x1 = bin_value(z, m1).im, x2 = bin_value(z, m2).im;
  const bool straddles = (x1 < wide(0) && x2 > wide(0)) || (x1 > wide(0) && x2 < wide(0));
  if (!straddles || !(f1 > wide(0)) || !(f2 > wide(0))) return std::nullopt;
  return exp(log(f1) - log(f1 / f2) * x1 / (x1 - x2));
}

}  // namespace

std::string impedance_readout_text() {
  const int m1 = view.impedance_marker1, m2 = view.impedance_marker2;
  const ComplexBlock& z = impedance_block;
  const wide f1 = bin_frequency(z, m1), f2 = bin_frequency(z, m2);
  std::string text = fr(f1, 5) + "Hz: Z=" + fr(impedance_ohms(m1), 4) + ", " +
                     fr(impedance_phase(m1), 4) + degree() + "   ";
  if (const std::optional<wide> f0 = resonance_estimate()) {
    text += "         f0= " + fr(*f0, 5) + std::string(12, ' ');
  } else {
    text += std::string(31, ' ');
  }
  return text + fr(f2, 5) + "Hz: Z=" + fr(impedance_ohms(m2), 4) + ", " +
         fr(impedance_phase(m2), 4) + degree();
}

void time_readout() {
  show_readout(time_readout_text());
  report_time_readout();
}

void freq_readout(const ComplexBlock& block, CurveKind kind) {
  if (kind == CurveKind::mic || !block_usable(block)) return;
  const FreqReadout r = freq_readout_values(block, kind == CurveKind::measured);
  show_readout(freq_readout_line(r));
  report_freq_readout(block, r);
}

void impedance_readout() {
  if (block_usable(impedance_block)) {
    show_readout(impedance_readout_text());
    report_impedance_readout();
  }
  draw_impedance_markers();
}

std::string time_cursor_readout(int sample) {
  return "#" + screen::format_int(sample, 4) + ", " + fr(time_ms(sample), 5) +
         "msec:  " + fr(sample_at(sample), 7);
}

std::string freq_cursor_readout(int bin) {
  return fr(bin_frequency(frequency_block, bin), 5) + "Hz: " + fr(response_level(bin), 6) + " dB" +
         " @  " + fr(response_phase(bin), 5) + degree();
}

namespace {

// The impedance at a bin as a series and as a parallel circuit: a resistance
// with a capacitance (when the phase is negative) or with an inductance.
struct EquivalentCircuit {
  bool capacitive = false;
  wide rs = 0, series = 0;    // ohms, and farads or henries
  wide rp = 0, parallel = 0;  // the same in parallel
};

EquivalentCircuit equivalent_circuit(int bin) {
  using std::abs;
  const wide r = wide(settings.reference_resistor_ohms);
  const WideComplex z = bin_value(impedance_block, bin);
  const wide omega = wide(2) * wide(3.14159265358979323846L) * bin_frequency(impedance_block, bin);
  const wide rs = r * z.re, x = r * z.im;
  const bool resistive_only = !(omega > wide(0));
  if (impedance_phase(bin) < wide(0)) {
    const wide cs = abs(x) == wide(0) || resistive_only ? wide(1e30) : wide(-1) / (x * omega);
    const wide rp =
        rs <= wide(1e-9) ? wide(1e12) : (rs * rs + wide(1) / (omega * omega * cs * cs)) / rs;
    const wide cw = cs * omega * rs;
    return {true, rs, cs, rp, cs / (cw * cw + wide(1))};
  }
  const wide ls = resistive_only ? wide(0) : x / omega;
  const wide rp = rs <= wide(1e-9) ? wide(1e12) : rs + ls * ls * omega * omega / rs;
  const wide lp = ls <= wide(1e-15) ? wide(1e13) : ls + rs * rs / (omega * omega * ls);
  return {false, rs, ls, rp, lp};
}

}  // namespace

// The impedance at the cursor as a series and as a parallel circuit.
std::string impedance_cursor_readout(int bin) {
  const EquivalentCircuit c = equivalent_circuit(bin);
  const std::string unit = c.capacitive ? "F)" : "H)";
  return fr(bin_frequency(impedance_block, bin), 5) + "Hz: Z=" + fe(impedance_ohms(bin), 4) + "," +
         fr(impedance_phase(bin), 4) + degree() + "(" + fe(c.rs, 6) + ohm() + " + " +
         fe(c.series, 6) + unit + "or(" + fe(c.rp, 6) + ohm() + " || " + fe(c.parallel, 6) + unit;
}

// --- the results stream -------------------------------------------------------------------
// Each readout shown is one line, with the values it shows, unrounded.

namespace {

void put(platform::ResultLine& line, const std::string& name, wide value) {
  line.number(name, to_double(value));
}

// Every field of both kinds of circuit: those of the other kind are null.
void put_circuit(platform::ResultLine& line, const std::string& prefix, int bin) {
  const EquivalentCircuit c = equivalent_circuit(bin);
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

void put_impedance_point(platform::ResultLine& line, const std::string& prefix, int bin) {
  put(line, prefix + "hz", bin_frequency(impedance_block, bin));
  put(line, prefix + "ohm", impedance_ohms(bin));
  put(line, prefix + "deg", impedance_phase(bin));
  put_circuit(line, prefix, bin);
}

platform::ResultLine time_line(std::string_view kind) {
  return result_line(kind, to_double(settings.sample_rate_hz), settings.record_size,
                     settings.time_input_code);
}
platform::ResultLine block_line(std::string_view kind, const ComplexBlock& block, int input) {
  return result_line(kind, to_double(block.rate_hz), block.point_count, input);
}

void put_time_point(platform::ResultLine& line, const std::string& prefix, int sample) {
  line.integer(prefix + "sample", sample);
  put(line, prefix + "ms", time_ms(sample));
  put(line, prefix + "value", sample_at(sample));
}

}  // namespace

void report_time_readout() {
  if (!platform::results_wanted()) return;
  const int m1 = settings.marker1, m2 = settings.marker2;
  const wide span_s = wide(m2 - m1) / wide(settings.sample_rate_hz);
  platform::ResultLine line = time_line("time_readout");
  put_time_point(line, "marker1_", m1);
  put(line, "delta_ms", span_s * wide(1000));
  put(line, "delta_m", span_s * wide(kSoundSpeed));
  put_time_point(line, "marker2_", m2);
  platform::write_result(line);
}

void report_freq_readout(const ComplexBlock& f, const FreqReadout& r) {
  if (!platform::results_wanted()) return;
  const bool calibration = &f == &cal_block;
  platform::ResultLine line =
      block_line("freq_readout", f, calibration ? -1 : settings.frequency_input_code);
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

void report_impedance_readout() {
  if (!platform::results_wanted()) return;
  platform::ResultLine line =
      block_line("impedance_readout", impedance_block, settings.impedance_input_code);
  put_impedance_point(line, "marker1_", view.impedance_marker1);
  if (const std::optional<wide> f0 = resonance_estimate())
    put(line, "f0_hz", *f0);
  else
    line.null("f0_hz");
  put_impedance_point(line, "marker2_", view.impedance_marker2);
  platform::write_result(line);
}

void report_time_cursor(int sample) {
  if (!platform::results_wanted()) return;
  platform::ResultLine line = time_line("time_cursor");
  put_time_point(line, "cursor_", sample);
  platform::write_result(line);
}

void report_bin_cursor(bool impedance, int bin) {
  if (!platform::results_wanted()) return;
  if (impedance) {
    platform::ResultLine line =
        block_line("impedance_cursor", impedance_block, settings.impedance_input_code);
    put_impedance_point(line, "cursor_", bin);
    platform::write_result(line);
    return;
  }
  const ComplexBlock& f = frequency_block;
  platform::ResultLine line = block_line("freq_cursor", f, settings.frequency_input_code);
  line.text("curve", "response");  // the cursor reads the response, whatever curve is shown
  line.flag("spl", spl_scaling_applies());
  put(line, "cursor_hz", bin_frequency(f, bin));
  put(line, "cursor_db", response_level(bin));
  put(line, "cursor_deg", response_phase(bin));
  platform::write_result(line);
}

// --- the dialog -------------------------------------------------------------------------------

int marker_entry(std::string_view prompt, int value) {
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
    const char key = console::wait_for_key_or_click([&](const screen::MouseFlags&) {
      clicked = true;
      finish = entry_click(cursor, typed);
      return std::optional<char>(console::kNoMouseKey);
    });
    if (!clicked) finish = entry_key(key, cursor, typed);
  }
  int result = value;
  if (finish == Finish::done) {
    if (typed.empty()) {
      result = cursor;
    } else if (const std::optional<int> typed_value = typed_marker(typed)) {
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
  flag_above = first_marker;
  screen::pointer_shape(first_marker ? 1 : 2);
  switch (marker_keys()) {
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
  screen::pointer_shape(0);
}

int marker_handle_x(bool first_marker) {
  int position = kNoStripPosition;
  switch (marker_keys()) {
    case MarkerSet::time:
      position = time_strip_position(first_marker ? settings.marker1 : settings.marker2);
      break;
    case MarkerSet::frequency:
      position = bin_strip_position(frequency_block,
                                    first_marker ? view.frequency_marker1 : view.frequency_marker2);
      break;
    case MarkerSet::impedance:
      position = bin_strip_position(impedance_block,
                                    first_marker ? view.impedance_marker1 : view.impedance_marker2);
      break;
    case MarkerSet::none:
      break;
  }
  return position >= kNoStripPosition ? -1 : position;
}

void clear_marker_strip() {
  platform::set_viewport(1, 323, 639, 330);
  platform::clear_viewport();
}

}  // namespace display
