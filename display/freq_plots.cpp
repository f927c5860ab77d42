// Everything with frequency on its horizontal axis: magnitude and phase of a
// complex block, impedance, the calibration curve, the transfer product and
// the microphone curve, with the small boxes that say how a curve was made.
// The curves draw the traces they are given and change nothing; the show
// commands choose the display kind before they draw.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "display/display.h"
#include "display/private/annotations.h"
#include "display/private/kind_draws.h"
#include "display/private/marker_entry.h"
#include "display/private/marker_fit.h"
#include "display/private/plot_area.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

constexpr int kLowerCentre = 253, kUpperCentre = 111, kBandHeight = 140;
constexpr int kFullCentre = 180, kFullHeight = 281;
constexpr double kPowerFloor = 1e-10;  // below it a bin is drawn at -100 dB
constexpr double kDbPerNeper = 4.342945;

// The bins a curve of this block covers.
struct PlotSpan {
  int n = 0;
  wide bin_step_hz = 0;
  int first = 1;  // N div gate length: the lowest bin the gate supports
  int last = 0;   // nearest bin to min(upper edge, rate / 2.92)
};

// False when the block holds no spectrum that can be drawn (never filled, no rate).
bool plot_span(const FrequencyAxis& axis, int point_count, real rate, int first, PlotSpan& span) {
  if (point_count <= 0 || !(wide(rate) > wide(0))) return false;
  span.n = point_count;
  span.bin_step_hz = wide(rate) / wide(span.n);
  const wide usable_top = wide(rate) / wide(kUsableTopDivisor);
  const wide upper = wide(axis.upper_hz);
  const wide top = upper > usable_top ? usable_top : upper;
  span.last = static_cast<int>(std::lround(to_double(top / span.bin_step_hz)));
  span.last = std::min(span.last, span.n / 2 - 1);
  // A gate of a sample or two supports no bin below the top of the band: the
  // curve is then its last bin alone, and the markers stay on the spectrum.
  span.first = std::min(first, std::max(span.last, 1));
  return true;
}

bool plot_span(const FrequencyAxis& axis, const ComplexBlock& block, int first, PlotSpan& span) {
  return plot_span(axis, block.point_count, block.rate_hz, first, span);
}

}  // namespace

int highest_plotted_bin(const FrequencyAxis& axis, const ComplexBlock& block) {
  PlotSpan span;
  return plot_span(axis, block, 1, span) ? std::max(span.last, 1) : 1;
}

TimeTrace memory_time_trace(const DrawContext& ctx) {
  const MeasurementSettings& s = ctx.settings;
  return {ctx.time, s.marker1_sample, s.marker2_sample, s.time_calibrated != 0,
          s.time_input_code == input_mic_corrected};
}

ResponseTrace response_of(const DrawContext& ctx, const ComplexBlock& block) {
  const MeasurementSettings& s = ctx.settings;
  return {.block = block,
          .gain_db = to_double(s.frequency_gain_db),
          .delay_ms = to_double(s.phase_delay_ms),
          .gate_length_samples = s.gate_length_samples,
          .gate_start_s = to_double(s.gate_start_s),
          .mic_corrected = s.frequency_input_code == input_mic_corrected};
}

ResponseTrace memory_response(const DrawContext& ctx) {
  return response_of(ctx, ctx.response);
}

ImpedanceTrace memory_impedance(const DrawContext& ctx) {
  return {ctx.impedance, to_double(ctx.settings.reference_resistor_ohms)};
}

namespace {

// How a curve is drawn. A measured curve follows its gate (one longer than
// the block is cut to it when the markers are fitted) and the smoothing; the
// calibration and microphone curves bring a gate of their own and are drawn
// unsmoothed.
struct CurveOptions {
  int gate_length = 0;
  bool measured = true;
};

// The lowest bin a gate of this length supports. Bin 0 has no place on the
// logarithmic axis, so a gate longer than the block (or none at all) starts at 1.
int first_gated_bin(int n, const CurveOptions& curve) {
  if (curve.gate_length <= 0) return 1;
  return std::max(n / curve.gate_length, 1);
}

CurveOptions measured_curve(const MeasurementSettings& s) {
  return {s.gate_length_samples, true};
}

// The calibration curve is the whole cal block; the microphone curve is the
// table drawn as a high-rate response of 4096 points. Both are unsmoothed.
CurveOptions cal_curve_options(const ComplexBlock& cal) {
  return {std::max(cal.point_count - 1, 1), false};
}
constexpr CurveOptions kMicCurveOptions{kMaxPoints, false};

CurveOptions curve_options(const ResponseTrace& trace, CurveKind kind) {
  switch (kind) {
    case CurveKind::calibration:
      return cal_curve_options(trace.block);
    case CurveKind::mic:
      return kMicCurveOptions;
    case CurveKind::measured:
      break;
  }
  return {trace.gate_length_samples, true};
}

// A command's fit: a measured curve's gate longer than the block is cut to it.
void limit_gate_length(int n, const CurveOptions& curve) {
  if (curve.measured && settings.gate_length_samples > n)
    set_gate_length(static_cast<std::uint16_t>(n));
}

void clamp_marker(std::uint16_t& marker, int lowest, int highest) {
  int m = std::min<int>(marker, highest);
  m = std::max(m, lowest);
  marker = static_cast<std::uint16_t>(std::clamp(m, 0, 65535));
}

// A command's fit: the frequency markers into the span.
void clamp_frequency_markers(const PlotSpan& span) {
  clamp_marker(view.frequency_marker1, span.first, span.last);
  clamp_marker(view.frequency_marker2, span.first, span.last);
}

wide bin_frequency(const PlotSpan& span, int k) {
  return wide(k) * span.bin_step_hz;
}

wide plotted_level_db(wide p) {
  using std::log;
  if (p < wide(kPowerFloor)) return wide(-100);
  return wide(kDbPerNeper) * log(p);
}

// Text in the grid colour inside a small box filled with the plot background.
void annotation_box(int x1, int y1, int x2, int y2) {
  platform::set_viewport(x1, y1, x2, y2);
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
}

// Where the gate starts and which delay the phase is shown without.
void draw_offset_box(int t, const ResponseTrace& trace) {
  using std::fabs;
  if (!(fabs(trace.gate_start_s) > 1e-6) && !(fabs(trace.delay_ms) > 0.001)) return;
  annotation_box(12, t + 2, 112, t + 20);
  platform::out_text_xy(2, 2, "OFFS=" + screen::format_real(trace.gate_start_s * 1000, 5) + "ms");
  platform::out_text_xy(2, 11, "COMP=" + screen::format_real(trace.delay_ms, 5) + "ms");
  screen::set_draw_colour(kTextSlot);
}

// Smoothing and gate time, drawn with a magnitude frame at band top t. Curves
// shown unsmoothed (calibration, microphone) carry neither: the boxes would
// describe processing those curves did not get.
void draw_curve_boxes(const DrawContext& ctx, int t, const ComplexBlock& block,
                      const CurveOptions& curve) {
  const int smoothing = ctx.settings.smoothing;
  if (smoothing != 0 && curve.measured) {
    annotation_box(12, t + 2, 54, t + 11);
    platform::out_text_xy(
        2, 2, smoothing < 10 ? "sm/" + screen::format_int(smoothing, 1) : std::string("sm/12"));
  }
  if (curve.measured && wide(block.rate_hz) > wide(0)) {
    annotation_box(12, t + 12, 78, t + 21);
    const wide gate_ms = wide(curve.gate_length) / wide(block.rate_hz) * wide(1000);
    platform::out_text_xy(2, 2, "T=" + screen::format_real(to_double(gate_ms), 4) + "ms");
  }
  screen::set_draw_colour(kTextSlot);
}

}  // namespace

// The boxes of a measured curve (the transfer product, the waterfall).
void draw_annotation_boxes(const DrawContext& ctx, int t, const ComplexBlock& block) {
  draw_curve_boxes(ctx, t, block, measured_curve(ctx.settings));
}

namespace {

void clear_gauge_strip() {
  platform::set_viewport(2, 183, 6, 323);
  platform::clear_viewport();
}

void plot_area_text(int x, int y, std::string_view text) {
  plot_area_viewport();
  screen::set_draw_colour(kTextSlot);
  platform::out_text_xy(x, y, text);
}

// The level curve itself: bins first..last of the span in the band's viewport.
void draw_level_curve(const DrawContext& ctx, const ComplexBlock& block, const PlotSpan& span,
                      int h, wide gain, bool spl, TraceSymbols* symbols, bool smoothed) {
  const MeasurementSettings& s = ctx.settings;
  CurvePen pen{symbols};
  const wide spl_shift = wide(kSplBaseDb) + wide(s.spl_offset_db) - gain - wide(s.spl_reference_db);
  static wide power[kBins];
  smoothed_powers(s, block, span.first, span.last, power, smoothed);
  for (int k = span.first; k <= span.last; ++k) {
    wide level = plotted_level_db(power[k - span.first]);
    if (spl) level = level + spl_shift;
    pen.to(freq_x(ctx.axis, to_double(bin_frequency(span, k))),
           level_y(ctx.view.db_per_division, h, level + gain));
  }
}

}  // namespace

void plot_area_viewport() {
  platform::set_viewport(0, 40, 639, 347);
}

void clear_plot_area() {
  screen::remove_marker_flags();
  plot_area_viewport();
  platform::clear_viewport();
}

int level_y(int db_per_division, int h, wide level_with_gain) {
  const wide y = wide(h) / wide(4) * (wide(1) - level_with_gain / wide(db_per_division));
  return round_pixel(to_double(y));
}

int phase_y(int h, wide phase_deg) {
  return round_pixel(to_double(wide(h / 2) * (wide(1) - phase_deg / wide(180))));
}

// --- the curves ---------------------------------------------------------------------------

namespace {

// The bins a magnitude or phase curve covers; the pen is set for the curve.
bool begin_frequency_curve(const DrawContext& ctx, const ComplexBlock& block, int c, int h,
                           const CurveOptions& curve, const CurveStyle& style, PlotSpan& span) {
  if (!plot_span(ctx.axis, block, first_gated_bin(block.point_count, curve), span)) return false;
  set_band_viewport(c, h);
  screen::set_draw_colour(trace_colour(style.trace));
  return true;
}

void draw_frame_logo(int c, int h, const ResponseTrace& trace) {
  draw_logo_box(c - h / 2, trace.block.calibrated != 0, trace.mic_corrected);
}

}  // namespace

void plot_magnitude(const DrawContext& ctx, const ResponseTrace& trace, int c, int h,
                    CurveKind kind, const CurveStyle& style) {
  show_busy("PLOTTING");
  const bool spl = kind != CurveKind::mic && ctx.spl_scaling;
  const CurveOptions curve = curve_options(trace, kind);
  if (style.frame) {
    draw_level_frame(ctx, c, h, spl ? ctx.settings.spl_reference_db : 0);
    draw_frame_logo(c, h, trace);
    draw_curve_boxes(ctx, c - h / 2, trace.block, curve);
  }
  PlotSpan span;
  if (begin_frequency_curve(ctx, trace.block, c, h, curve, style, span)) {
    draw_level_curve(ctx, trace.block, span, h, wide(trace.gain_db), spl, style.symbols,
                     curve.measured);
  }
  screen::set_draw_colour(kTextSlot);
  if (style.overlay) return;
  // The readout line tells the response in memory at its markers, whichever
  // curve of it is shown.
  freq_readout(ctx, ctx.response, kind);
  if (kind == CurveKind::measured) draw_freq_markers(ctx);
}

void plot_phase(const DrawContext& ctx, const ResponseTrace& trace, int c, int h, CurveKind kind,
                const CurveStyle& style) {
  show_busy("PLOTTING");
  if (style.frame) {
    draw_phase_frame(ctx, c, h);
    draw_frame_logo(c, h, trace);
  }
  const bool measured = kind == CurveKind::measured;
  if (measured && !style.overlay) draw_offset_box(c - h / 2, trace);
  const CurveOptions curve = curve_options(trace, kind);
  PlotSpan span;
  if (begin_frequency_curve(ctx, trace.block, c, h, curve, style, span)) {
    CurvePen pen{style.symbols};
    const wide delay = measured ? wide(trace.delay_ms) : wide(0);
    for (int k = span.first + 1; k <= span.last; ++k) {
      const wide f = bin_frequency(span, k);
      const wide phi = phase_degrees(widen(trace.block.bin[k]), f, delay);
      pen.to(freq_x(ctx.axis, to_double(f)), phase_y(h, phi));
    }
  }
  screen::set_draw_colour(kTextSlot);
}

void plot_magnitude_in(const DrawContext& ctx, const ComplexBlock& block, int c, int h,
                       double gain_db, int slot) {
  show_busy("PLOTTING");
  PlotSpan span;
  const CurveOptions curve = measured_curve(ctx.settings);
  if (plot_span(ctx.axis, block, first_gated_bin(block.point_count, curve), span)) {
    set_band_viewport(c, h);
    screen::set_draw_colour(slot);
    draw_level_curve(ctx, block, span, h, wide(gain_db), false, nullptr, curve.measured);
  }
  screen::set_draw_colour(kTextSlot);
  freq_readout(ctx, block, CurveKind::measured);
}

void plot_impedance(const DrawContext& ctx, const ImpedanceTrace& trace, int c, int h,
                    ImpedanceParts parts, const CurveStyle& style) {
  using std::sqrt;
  show_busy("PLOTTING");
  if (style.frame) {
    draw_impedance_frame(ctx, c, h, parts);
    draw_logo_box(c - h / 2, true, false);
  }
  PlotSpan span;
  const ComplexBlock& block = trace.block;
  if (plot_span(ctx.axis, block, 2, span)) {
    set_band_viewport(c, h);
    screen::set_draw_colour(trace_colour(style.trace));
    const wide lower_edge_hz = wide(ctx.axis.lower_hz);
    const wide full_scale_ohms = wide(4) * wide(ctx.view.ohms_per_division);
    if (parts != ImpedanceParts::phase) {
      CurvePen pen{style.symbols};
      for (int bin = 2; bin <= span.last; ++bin) {
        const wide f_hz = bin_frequency(span, bin);
        if (!(f_hz > lower_edge_hz)) continue;
        const WideComplex ratio = widen(block.bin[bin]);
        const wide power = ratio.re * ratio.re + ratio.im * ratio.im;
        const wide ohms = power == wide(0) ? wide(0) : sqrt(power) * wide(trace.reference_ohms);
        pen.to(freq_x(ctx.axis, to_double(f_hz)),
               round_pixel(to_double(wide(h) * (wide(1) - ohms / full_scale_ohms))));
      }
    }
    if (parts != ImpedanceParts::magnitude) {
      // Solid one bin in eight: a dashed look that tells the phase from the magnitude.
      CurvePen pen{style.symbols};
      for (int bin = 2; bin <= span.last; ++bin) {
        const wide f_hz = bin_frequency(span, bin);
        if (!style.overlay && f_hz > lower_edge_hz) {
          platform::set_line_style(bin % 8 == 1 ? platform::solid_line : platform::dotted_line);
        }
        const wide phase_deg = phase_degrees(widen(block.bin[bin]), f_hz, wide(0));
        pen.to(freq_x(ctx.axis, to_double(f_hz)), phase_y(h, phase_deg));
      }
    }
  }
  platform::set_line_style(platform::solid_line);
  screen::set_draw_colour(kTextSlot);
}

// --- the displays -------------------------------------------------------------------------

namespace {

void draw_response(const DrawContext& ctx, const ResponseTrace& trace, CurveKind kind) {
  const bool cal_curve = kind == CurveKind::calibration;
  if (cal_curve ? !ctx.settings.cal_present : !ctx.settings.frequency_data_present) return;
  clear_plot_area();
  plot_magnitude(ctx, trace, kLowerCentre, kBandHeight, kind);
  plot_phase(ctx, trace, kUpperCentre, kBandHeight, kind);
  if (cal_curve) {
    plot_area_text(151, 20, "           current CAL curve");
  } else {
    draw_freq_markers(ctx);
  }
  clear_gauge_strip();
}

}  // namespace

void draw_frequency_response(const DrawContext& ctx) {
  draw_response(ctx, memory_response(ctx), CurveKind::measured);
}

void show_response(const ComplexBlock& block) {
  if (!settings.frequency_data_present) return;
  show_kind(DisplayKind::response);
  const DrawContext ctx = drawing_context();
  draw_response(ctx, response_of(ctx, block), CurveKind::measured);
}

void show_response(const ResponseTrace& trace) {
  if (!settings.frequency_data_present) return;
  show_kind(DisplayKind::response);
  draw_response(drawing_context(), trace, CurveKind::measured);
}

void draw_cal_curve(const DrawContext& ctx) {
  draw_response(ctx, response_of(ctx, ctx.cal), CurveKind::calibration);
  clear_marker_strip();
}

void show_cal_curve() {
  if (!settings.cal_present) return;
  show_kind(DisplayKind::calibration);
  draw_cal_curve(drawing_context());
}

void draw_time_and_response(const DrawContext& ctx) {
  const MeasurementSettings& s = ctx.settings;
  clear_plot_area();
  draw_time_trace(memory_time_trace(ctx), kUpperCentre, kBandHeight, s.marker1_sample,
                  s.marker2_sample, to_double(s.time_gain));
  plot_magnitude(ctx, memory_response(ctx), kLowerCentre, kBandHeight);
  clear_gauge_strip();
}

void show_time_and_response() {
  show_kind(DisplayKind::time_and_response);
  draw_time_and_response(drawing_context());
}

void draw_driver_data(const DrawContext& ctx) {
  clear_plot_area();
  plot_impedance(ctx, memory_impedance(ctx), kUpperCentre, kBandHeight);
  plot_magnitude(ctx, memory_response(ctx), kLowerCentre, kBandHeight);
  clear_gauge_strip();
}

void show_driver_data() {
  show_kind(DisplayKind::driver_data);
  draw_driver_data(drawing_context());
}

void draw_transfer_product(const DrawContext& ctx) {
  if (!transfer_allowed(ctx.settings, ctx.response, ctx.cal)) return;
  // The cal curve with its magnitudes fresh, and the product, in copies: the
  // blocks stay as they are.
  static ComplexBlock cal, product;
  cal = ctx.cal;
  cache_magnitudes(cal);
  clear_plot_area();
  const double gain = to_double(ctx.settings.frequency_gain_db);
  ResponseTrace response = memory_response(ctx);
  response.gain_db = 0;
  plot_magnitude(ctx, response, kLowerCentre, kBandHeight);
  plot_magnitude_in(ctx, cal, kLowerCentre, kBandHeight, gain, 5);
  transfer_magnitudes(ctx.response, ctx.cal, product);
  const int top = kUpperCentre - kBandHeight / 2;
  draw_level_frame(ctx, kUpperCentre, kBandHeight);
  draw_frame_logo(kUpperCentre, kBandHeight, response);
  draw_annotation_boxes(ctx, top, ctx.response);
  plot_magnitude_in(ctx, product, kUpperCentre, kBandHeight, gain, 6);
  plot_area_text(151, 20, "Transfer product: Frequency Response * Cal");
}

void show_transfer_product() {
  if (!transfer_allowed()) return;
  show_kind(DisplayKind::transfer_product);
  draw_transfer_product(drawing_context());
}

void draw_mic_curve(const DrawContext& ctx) {
  if (!ctx.settings.mic_table_loaded) return;
  clear_plot_area();
  // The table is drawn as if it were a high-rate response of 4096 points,
  // from a block of its own: the measured data stay as they are. Its entries
  // are the bins (the phase), their magnitudes the cache (the level).
  static ComplexBlock table;
  table = ComplexBlock{};
  table.point_count = kMaxPoints;
  table.rate_hz = ctx.settings.high_rate_hz;
  for (int q = 1; q <= 2047; ++q) {
    using std::sqrt;
    table.bin[q] = ctx.mic.entry[q];
    const WideComplex m = widen(ctx.mic.entry[q]);
    table.cached_magnitude(q) = real(sqrt(m.re * m.re + m.im * m.im));
  }
  const ResponseTrace curve{table, 0, 0, kMaxPoints, 0, false};
  plot_magnitude(ctx, curve, kLowerCentre, kBandHeight, CurveKind::mic);
  plot_phase(ctx, curve, kUpperCentre, kBandHeight, CurveKind::mic);
  clear_marker_strip();
  plot_area_text(151, 10, "       current mic response curve");
  plot_area_text(
      151, 20,
      " mic sensitivity = " + screen::format_real(to_double(ctx.settings.mic_sensitivity_db), 5) +
          "dB above 6.3mV/Pa");
}

void show_mic_curve() {
  if (!settings.mic_table_loaded) return;
  show_kind(DisplayKind::mic_curve);
  draw_mic_curve(drawing_context());
}

void draw_impedance_display(const DrawContext& ctx) {
  screen::remove_marker_flags();
  platform::set_viewport(0, 40, 639, 348);
  platform::clear_viewport();
  plot_impedance(ctx, memory_impedance(ctx), kFullCentre, kFullHeight);
  impedance_readout(ctx);
  clear_gauge_strip();
}

void show_impedance() {
  show_kind(DisplayKind::impedance);
  draw_impedance_display(drawing_context());
}

// --- the markers fitted to the curves -----------------------------------------------------

namespace {

// The frequency markers into the bins a curve of this block covers; a measured
// curve's gate longer than the block is cut to it.
// The span is kept for the configuration too.
void fit_frequency_markers(int point_count, real rate, const CurveOptions& curve) {
  PlotSpan span;
  if (!plot_span(frequency_axis(), point_count, rate, first_gated_bin(point_count, curve), span))
    return;
  clamp_frequency_markers(span);
  limit_gate_length(span.n, curve);
  view.lowest_plotted_bin = static_cast<std::int16_t>(span.first);
  view.highest_plotted_bin = static_cast<std::int16_t>(span.last);
}

void fit_frequency_markers(const ComplexBlock& block) {
  fit_frequency_markers(block.point_count, block.rate_hz, measured_curve(settings));
}

void fit_response_markers() {
  fit_frequency_markers(frequency_block);
}

}  // namespace

void fit_present_response_markers() {
  if (settings.frequency_data_present) fit_response_markers();
}

void fit_impedance_markers() {
  PlotSpan span;
  if (!plot_span(frequency_axis(), impedance_block, 2, span)) return;
  clamp_marker(view.impedance_marker1, 2, span.last);
  clamp_marker(view.impedance_marker2, 2, span.last);
}

void fit_time_and_response_markers() {
  if (settings.marker2_sample > settings.record_size)
    set_time_markers(settings.marker1_sample, settings.record_size);
  fit_response_markers();
}

void fit_driver_data_markers() {
  fit_impedance_markers();
  fit_response_markers();
}

void fit_cal_curve_markers() {
  if (!settings.cal_present) return;
  fit_frequency_markers(cal_block.point_count, cal_block.rate_hz, cal_curve_options(cal_block));
}

// The lower band holds the response and the cal curve, the upper band the product.
void fit_transfer_product_markers() {
  if (!transfer_allowed()) return;
  fit_frequency_markers(frequency_block);
  fit_frequency_markers(cal_block);
  fit_frequency_markers(frequency_block);
}

void fit_mic_curve_markers() {
  if (settings.mic_table_loaded)
    fit_frequency_markers(kMaxPoints, settings.high_rate_hz, kMicCurveOptions);
}

}  // namespace display
