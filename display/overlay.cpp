// Overlays: up to five curves of one kind in one band, the data in memory and
// traces read from files, each in its own colour and symbol, with a legend.
//
// The command reads each trace file and hands the trace over (the files
// layer's show_overlay); the drawing draws what it is given and the data in
// memory, and touches neither them nor the settings.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "display/display.h"
#include "display/private/kind_draws.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

// Centre and height of the plot band, used as c and h: 194 and 306 span rows 41 to 347. With
// legends, 142 and 204 span rows 40 to 244, which keeps the plot clear of the legend box that
// starts at row 248.
constexpr int kFullCentre = 194, kFullHeight = 306;
constexpr int kLegendCentre = 142, kLegendHeight = 204;
constexpr int kLegendFrameSlot = kGridSlot;

// Each overlay type has its own flag, stored at type - 1. A type outside 1 to 3 reads the
// frequency flag, so the index stays inside the array.
bool memory_shown_for(const OverlayState& state, int type) {
  return state.memory_shown[(type >= 1 && type <= 3 ? type : kOverlayFrequency) - 1];
}

// Relative strokes of the five symbols, from the curve point; the pen ends
// where it started.
struct Stroke {
  bool draw;
  int dx, dy;
};
struct Symbol {
  // How many of the ten stroke slots are in use; the rest are zero and never drawn.
  int count;
  Stroke stroke[10];
};
constexpr std::array<Symbol, 5> kSymbols = {{
    {5, {{false, -3, 3}, {true, 6, 0}, {true, -3, -6}, {true, -3, 6}, {false, 3, -3}}},
    {6,
     {{false, -3, 0}, {true, 3, 3}, {true, 3, -3}, {true, -3, -3}, {true, -3, 3}, {false, 3, 0}}},
    {5, {{false, -3, -3}, {true, 6, 6}, {false, -6, 0}, {true, 6, -6}, {false, -3, 3}}},
    {10,
     {{false, -1, -3},
      {true, 2, 0},
      {true, 2, 2},
      {true, 0, 2},
      {true, -2, 2},
      {true, -2, 0},
      {true, -2, -2},
      {true, 0, -2},
      {true, 2, -2},
      {false, 1, 3}}},
    {5, {{false, -3, -3}, {true, 6, 0}, {true, -3, 6}, {true, -3, -6}, {false, 3, 3}}},
}};

// Draws at the current pen position. Because each symbol's strokes sum to zero, a curve can go on
// with line_to from its own point afterwards. A trace outside 1 to 5 gets the first symbol.
void draw_trace_symbol(int trace) {
  const Symbol& s = kSymbols[(trace >= 1 && trace <= 5 ? trace : 1) - 1];
  for (int i = 0; i < s.count; ++i) {
    const Stroke& k = s.stroke[i];
    if (k.draw) {
      platform::line_rel(k.dx, k.dy);
    } else {
      platform::move_rel(k.dx, k.dy);
    }
  }
}

// One symbol for a legend or list row. The 1000 is not a position: it only has to exceed the
// spacing threshold in draw_symbol, which draws wherever the pen stands.
void symbol_at(int trace, int x, int y) {
  platform::move_to(x, y);
  TraceSymbols symbols{trace};
  draw_symbol(symbols, 1000);
}

int known_type(int type) {
  return type >= kOverlayTime && type <= kOverlayImpedance ? type : kOverlayFrequency;
}

void legend_viewport() {
  platform::set_viewport(7, 248, 633, 347);
}

// With legends on, this also clears and frames the legend box, so it must run before legend_entry
// writes any row into it.
OverlayBand overlay_band(bool legends) {
  if (!legends) return {kFullCentre, kFullHeight};
  legend_viewport();
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kLegendFrameSlot);
  platform::set_line_style(platform::solid_line);
  platform::rectangle(0, 0, 626, 99);
  screen::set_draw_colour(kTextSlot);
  return {kLegendCentre, kLegendHeight};
}

// The display kind of each overlay: a time overlay has one, whichever part it shows.
struct KindOverlay {
  DisplayKind kind;
  int type;
  bool magnitude;
};
constexpr KindOverlay kOverlayKinds[] = {
    {DisplayKind::overlay_magnitude, kOverlayFrequency, true},
    {DisplayKind::overlay_phase, kOverlayFrequency, false},
    {DisplayKind::overlay_impedance, kOverlayImpedance, true},
    {DisplayKind::overlay_impedance_angle, kOverlayImpedance, false},
    {DisplayKind::overlay_time, kOverlayTime, true}};

// A time overlay matches on type alone, since its single kind serves both values of magnitude.
DisplayKind overlay_kind(int type, bool magnitude) {
  for (const KindOverlay& o : kOverlayKinds)
    if (o.type == type && (type == kOverlayTime || o.magnitude == magnitude)) return o.kind;
  return DisplayKind::overlay_magnitude;
}

}  // namespace

// The reverse of overlay_kind, for a redraw. On false, type and magnitude are left untouched.
bool overlay_of_kind(DisplayKind kind, int& type, bool& magnitude) {
  const auto* k = std::find_if(std::begin(kOverlayKinds), std::end(kOverlayKinds),
                               [&](const KindOverlay& o) { return o.kind == kind; });
  if (k == std::end(kOverlayKinds) || k->type != overlay.type)
    return false;  // its traces went with the type
  type = k->type;
  // The time kind does not encode the part shown, so that comes from the overlay state; for other
  // kinds the table settles it.
  magnitude = k->type == kOverlayTime ? overlay.magnitude : k->magnitude;
  return true;
}

DisplayKind show_overlay_kind(int type, bool magnitude) {
  const DisplayKind kind = overlay_kind(known_type(type), magnitude);
  show_kind(kind);
  return kind;
}

// The order matters: the trace count must be known before the first curve, because style() passes
// it on to divide the band, and the frame must be down before the memory trace. File traces follow
// through draw_trace.
OverlayPlot::OverlayPlot(const DrawContext& ctx, int type, bool magnitude)
    : ctx_(ctx), type_(known_type(type)), magnitude_(magnitude) {
  trace_count_ = memory_shown_for(ctx.overlay, type_) ? 1 : 0;
  // Counts file names that are set, so the share of the band is fixed before any file trace is
  // drawn.
  for (const auto& name : ctx.overlay.file_name) trace_count_ += name.empty() ? 0 : 1;
  // Flags come off before the viewport is cleared, while what they covered can still be put back.
  screen::remove_marker_flags();
  screen::forget_flags();
  platform::set_viewport(0, 40, 639, 347);
  platform::clear_viewport();
  band_ = overlay_band(ctx.overlay.legends);
  draw_frame();
  draw_memory();
}

ImpedanceParts OverlayPlot::parts() const {
  return magnitude_ ? ImpedanceParts::magnitude : ImpedanceParts::phase;
}

// The result keeps a pointer to symbols, so the caller's TraceSymbols must outlive the plot call;
// the draw methods hold it in a local for that reason.
CurveStyle OverlayPlot::style(int trace, TraceSymbols& symbols) const {
  CurveStyle s;
  s.trace = trace;
  s.overlay = true;
  s.frame = false;
  s.symbols = ctx_.overlay.symbols ? &symbols : nullptr;
  s.stack_count = trace_count_;
  // legend_count_ still excludes the trace being drawn, so it serves as a zero-based slot. With
  // three time traces in a height of 204, draw_time_trace offsets slots 0, 1 and 2 by -51, 0 and
  // 51 pixels and divides the gain by 3.
  s.stack_index = ctx_.overlay.legends ? legend_count_ : 0;
  return s;
}

TraceSymbols OverlayPlot::symbols(int trace) const {
  return {trace, ctx_.overlay.symbol_spacing > 0 ? ctx_.overlay.symbol_spacing : 125};
}

void OverlayPlot::legend_entry(int trace, const std::string& name, const std::string& title) {
  if (!ctx_.overlay.legends) return;
  // Each entry takes 20 rows: entry 1 has its source at y 1 and its title at y 11, and entry 5
  // ends with a title at y 91, inside the 99-row box.
  const int j = ++legend_count_;
  legend_viewport();
  screen::set_draw_colour(trace_colour(trace));
  if (type_ != kOverlayTime) symbol_at(trace, 250, 20 * j - 16);
  platform::out_text_xy(260, 20 * j - 19, trace == 1 ? "memory trace: " : "file " + name + ":");
  platform::out_text_xy(4, 20 * j - 9, title);
  screen::set_draw_colour(kTextSlot);
}

// The frequency and impedance frames come before any trace.
void OverlayPlot::draw_frame() const {
  // A time overlay gets nothing here; its frame is drawn with trace 1 in draw_time.
  if (type_ == kOverlayFrequency) {
    if (magnitude_) {
      // The curves are drawn without their frames: the top label says SPL now.
      draw_level_frame(ctx_, band_.c, band_.h,
                       ctx_.spl_scaling ? ctx_.settings.spl_reference_db : 0);
    } else {
      draw_phase_frame(ctx_, band_.c, band_.h);
    }
    draw_logo_box(band_.c - band_.h / 2, ctx_.response.calibrated != 0,
                  ctx_.settings.frequency_input_code == input_mic_corrected);
  } else if (type_ == kOverlayImpedance) {
    draw_impedance_frame(ctx_, band_.c, band_.h, parts());
    draw_logo_box(band_.c - band_.h / 2, true, false);
  }
}

// A time trace; the first one (the memory, shown or not) draws the frame.
void OverlayPlot::draw_time(const TimeTrace& t, int first, int last, double gain, int trace,
                            bool shown) {
  TraceSymbols marks = symbols(trace);
  CurveStyle s = style(trace, marks);
  s.frame = trace == 1;
  s.curve = shown;
  draw_time_trace(t, band_.c, band_.h, first, last, gain, s);
}

// A response; a magnitude curve reads the magnitudes cached with it.
void OverlayPlot::draw_response(const ComplexBlock& block, double gain_db, double delay_ms,
                                int gate_length, int trace) {
  TraceSymbols marks = symbols(trace);
  const ResponseTrace t{block, gain_db, delay_ms, gate_length, 0, false};
  if (magnitude_) {
    plot_magnitude(ctx_, t, band_.c, band_.h, CurveKind::measured, style(trace, marks));
  } else {
    plot_phase(ctx_, t, band_.c, band_.h, CurveKind::measured, style(trace, marks));
  }
}

void OverlayPlot::draw_impedance(const ComplexBlock& block, double reference_ohms, int trace) {
  TraceSymbols marks = symbols(trace);
  plot_impedance(ctx_, {block, reference_ohms}, band_.c, band_.h, parts(), style(trace, marks));
}

void OverlayPlot::draw_memory() {
  const bool memory = memory_shown_for(ctx_.overlay, type_);
  const MeasurementSettings& s = ctx_.settings;
  if (type_ == kOverlayTime) {
    // Trace 1 draws the frame even when the memory is hidden (no curve then).
    draw_time(memory_time_trace(ctx_), s.marker1_sample, s.marker2_sample, to_double(s.time_gain),
              1, memory);
    // A hidden memory trace takes no legend row, so the first file trace gets the first row and
    // the first slot.
    if (memory) legend_entry(1, "", ctx_.view.title);
    return;
  }
  if (!memory) return;
  if (type_ == kOverlayFrequency) {
    if (!s.frequency_data_present) return;
    // A copy of the response with its magnitudes cached afresh, as the
    // traces from files have theirs.
    static ComplexBlock copy;
    // Caching magnitudes writes to the block, so it is done on the copy and the context's response
    // stays as it was. The buffer is static and overwritten on each call.
    copy = ctx_.response;
    if (magnitude_) cache_magnitudes(copy);
    draw_response(copy, to_double(s.frequency_gain_db), to_double(s.phase_delay_ms),
                  s.gate_length_samples, 1);
  } else {
    if (!s.impedance_data_present) return;
    draw_impedance(ctx_.impedance, to_double(s.reference_resistor_ohms), 1);
  }
  legend_entry(1, "", ctx_.view.title);
}

// n must be 2 to 5, as trace 1 is the memory and file n is stored at n - 2; the index is not
// checked here.
void OverlayPlot::draw_trace(int n, const LoadedTrace& t) {
  switch (type_) {
    case kOverlayTime:
      // The two false flags feed only the logo box, which is drawn with the frame, and no file
      // trace draws one.
      draw_time({t.time, t.marker1_sample, t.marker2_sample, false, false}, t.marker1_sample,
                t.marker2_sample, to_double(t.time_gain), n, true);
      break;
    case kOverlayFrequency:
      draw_response(t.spectrum, to_double(t.frequency_gain_db), to_double(t.phase_delay_ms),
                    t.gate_length_samples, n);
      break;
    default:
      draw_impedance(t.spectrum, to_double(t.reference_ohms), n);
      break;
  }
  // Comes after the curve, because style() reads the legend count before this entry raises it.
  legend_entry(n, ctx_.overlay.file_name[n - 2], t.title);
}

// Setting the same type again keeps the file names; a change empties all of them, as they belong
// to the old type.
void set_overlay_type(int type) {
  if (overlay.type == type) return;
  overlay.type = type;
  for (auto& name : overlay.file_name) name.clear();
}

// Numbers outside 2 to 5 are ignored. An empty name frees the slot.
void set_trace_file(int n, std::string name) {
  if (n >= 2 && n <= 5) overlay.file_name[n - 2] = std::move(name);
}

// Changes the flag of the current type only, so hiding the memory in time overlays leaves it shown
// in frequency ones.
void set_memory_shown(bool shown) {
  overlay.memory_shown[known_type(overlay.type) - 1] = shown;
}

void set_overlay_magnitude(bool magnitude) {
  overlay.magnitude = magnitude;
}

void set_overlay_symbols(bool on, int spacing) {
  overlay.symbols = on;
  // Turning symbols off keeps the last spacing.
  if (on) overlay.symbol_spacing = spacing;
}

void set_overlay_legends(bool on) {
  overlay.legends = on;
}

// Called for each curve point, with the pen already there. Symbols sit about spacing pixels apart,
// and the start shifts by 10 pixels per trace so that the traces' symbols do not coincide.
void draw_symbol(TraceSymbols& symbols, int x) {
  if (x < 0) return;
  const int trace = symbols.trace;
  const int spacing = symbols.spacing > 0 ? symbols.spacing : 125;
  if (!(trace * 10 + symbols.placed * spacing < x)) return;
  draw_trace_symbol(trace);
  // Derived from x rather than incremented, so a long step does not leave a backlog of symbols.
  // For trace 2 at spacing 125, a symbol at x 21 gives 1 and the next is due past 145; one at x
  // 300 gives 3 and the next is due past 395.
  symbols.placed = static_cast<int>(std::lround(double(x - trace * 10) / spacing + 1));
}

// Draws the list box only; the display kind and the overlay state stay as they are.
void show_trace_list(int type) {
  static constexpr std::array<const char*, 3> kHeadings = {
      "Time Files to be Plotted:", "Frequency Response Files:", "Impedance Files to Plot: "};
  type = known_type(type);
  platform::set_viewport(164, 43, 435, 113);
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kGridSlot);
  platform::set_line_style(platform::solid_line);
  platform::rectangle(0, 0, 270, 70);
  platform::out_text_xy(27, 2, kHeadings[type - 1]);
  screen::set_draw_colour(trace_colour(1));
  platform::out_text_xy(
      12, 17, memory_shown_for(overlay, type) ? "MEMORY DISPLAYED " : "MEMORY NOT DISPLAYED");
  // Time traces carry no symbols, here as in the legend.
  const bool symbols = type != kOverlayTime;
  if (symbols) symbol_at(1, 5, 20);
  for (int n = 2; n <= 5; ++n) {
    const std::string& name = overlay.file_name[n - 2];
    screen::set_draw_colour(trace_colour(n));
    platform::out_text_xy(12, 10 * n + 7,
                          screen::format_int(n, 1) + "= " + (name.empty() ? "(not used)" : name));
    if (symbols) symbol_at(n, 5, 10 * n + 10);
  }
  screen::set_draw_colour(kTextSlot);
}

}  // namespace display
