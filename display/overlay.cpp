// Overlays: up to five curves of one kind in one band, the data in memory and
// traces read from files, each in its own colour and symbol, with a legend.
//
// Each trace is drawn from a copy of its own: the memory trace from the data
// in memory, a file's trace from what the loader read into a trace of the
// overlay's own. The data in memory and the settings are never touched.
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

OverlayHooks overlay_hooks;

namespace {

constexpr int kFullCentre = 194, kFullHeight = 306;
constexpr int kLegendCentre = 142, kLegendHeight = 204;
constexpr int kLegendFrameSlot = kGridSlot;

bool memory_shown_for(int type) {
  return overlay.memory_shown[(type >= 1 && type <= 3 ? type : kOverlayFrequency) - 1];
}

// Relative strokes of the five symbols, from the curve point; the pen ends
// where it started.
struct Stroke {
  bool draw;
  int dx, dy;
};
struct Symbol {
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

void symbol_at(int trace, int x, int y) {
  platform::move_to(x, y);
  TraceSymbols symbols{trace};
  draw_symbol(symbols, 1000);
}

void legend_viewport() {
  platform::set_viewport(7, 248, 633, 347);
}

struct Band {
  int c, h;
};

Band overlay_band() {
  if (!overlay.legends) return {kFullCentre, kFullHeight};
  legend_viewport();
  screen::clear_region(kPlotFillSlot);
  screen::set_draw_colour(kLegendFrameSlot);
  platform::set_line_style(platform::solid_line);
  platform::rectangle(0, 0, 626, 99);
  screen::set_draw_colour(kTextSlot);
  return {kLegendCentre, kLegendHeight};
}

// One overlay while it is drawn: its traces in one band, the legend entries
// counted (a time trace is stacked by that count).
struct OverlayDraw {
  int type;
  bool magnitude;
  Band band;
  int trace_count;
  int legend_count = 0;

  ImpedanceParts parts() const {
    return magnitude ? ImpedanceParts::magnitude : ImpedanceParts::phase;
  }

  CurveStyle style(int trace, TraceSymbols& symbols) const {
    CurveStyle s;
    s.trace = trace;
    s.overlay = true;
    s.frame = false;
    s.symbols = overlay.symbols ? &symbols : nullptr;
    s.stack_count = trace_count;
    s.stack_index = overlay.legends ? legend_count : 0;
    return s;
  }

  void legend_entry(int trace, const std::string& name, const std::string& title) {
    if (!overlay.legends) return;
    const int j = ++legend_count;
    legend_viewport();
    screen::set_draw_colour(trace_colour(trace));
    if (type != kOverlayTime) symbol_at(trace, 250, 20 * j - 16);
    platform::out_text_xy(260, 20 * j - 19, trace == 1 ? "memory trace: " : "file " + name + ":");
    platform::out_text_xy(4, 20 * j - 9, title);
    screen::set_draw_colour(kTextSlot);
  }

  // The frequency and impedance frames come before any trace.
  void draw_frame() const {
    if (type == kOverlayFrequency) {
      if (magnitude) {
        // The curves are drawn without their frames: the top label says SPL now.
        draw_level_frame(band.c, band.h, spl_scaling_applies() ? settings.spl_reference_db : 0);
      } else {
        draw_phase_frame(band.c, band.h);
      }
      draw_logo_box(band.c - band.h / 2, frequency_block.calibrated != 0,
                    settings.frequency_input_code == input_mic_corrected);
    } else if (type == kOverlayImpedance) {
      draw_impedance_frame(band.c, band.h, parts());
      draw_logo_box(band.c - band.h / 2, true, false);
    }
  }

  // A time trace; the first one (the memory, shown or not) draws the frame.
  void draw_time(const TimeTrace& t, int first, int last, double gain, int trace, bool shown) {
    TraceSymbols symbols{trace};
    CurveStyle s = style(trace, symbols);
    s.frame = trace == 1;
    s.curve = shown;
    draw_time_trace(t, band.c, band.h, first, last, gain, s);
  }

  // A response: its magnitudes are cached afresh for a magnitude curve.
  void draw_response(ComplexBlock& block, double gain_db, double delay_ms, int gate_length,
                     int trace) {
    TraceSymbols symbols{trace};
    const ResponseTrace t{block, gain_db, delay_ms, gate_length, 0, false};
    if (magnitude) {
      cache_magnitudes(block);
      plot_magnitude(t, band.c, band.h, CurveKind::measured, style(trace, symbols));
    } else {
      plot_phase(t, band.c, band.h, CurveKind::measured, style(trace, symbols));
    }
  }

  void draw_impedance(const ComplexBlock& block, double reference_ohms, int trace) {
    TraceSymbols symbols{trace};
    plot_impedance({block, reference_ohms}, band.c, band.h, parts(), style(trace, symbols));
  }

  void draw_memory(LoadedTrace& copy) {
    const bool memory = memory_shown_for(type);
    if (type == kOverlayTime) {
      // Trace 1 draws the frame even when the memory is hidden (no curve then).
      draw_time(memory_time_trace(), settings.marker1, settings.marker2,
                to_double(settings.time_gain), 1, memory);
      if (memory) legend_entry(1, "", view.title);
      return;
    }
    if (!memory) return;
    if (type == kOverlayFrequency) {
      if (!settings.frequency_data_present) return;
      copy.spectrum = frequency_block;
      draw_response(copy.spectrum, to_double(settings.frequency_gain_db),
                    to_double(settings.phase_delay_ms), settings.gate_length, 1);
    } else {
      if (!settings.impedance_data_present) return;
      draw_impedance(impedance_block, to_double(settings.reference_resistor_ohms), 1);
    }
    legend_entry(1, "", view.title);
  }

  void draw_loaded(LoadedTrace& t, int n) {
    switch (type) {
      case kOverlayTime:
        draw_time({t.time, t.marker1, t.marker2, false, false}, t.marker1, t.marker2,
                  to_double(t.time_gain), n, true);
        break;
      case kOverlayFrequency:
        draw_response(t.spectrum, to_double(t.frequency_gain_db), to_double(t.phase_delay_ms),
                      t.gate_length, n);
        break;
      default:
        draw_impedance(t.spectrum, to_double(t.reference_ohms), n);
        break;
    }
    legend_entry(n, overlay.file_name[n - 2], t.title);
  }
};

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

DisplayKind overlay_kind(int type, bool magnitude) {
  for (const KindOverlay& o : kOverlayKinds)
    if (o.type == type && (type == kOverlayTime || o.magnitude == magnitude)) return o.kind;
  return DisplayKind::overlay_magnitude;
}

int known_type(int type) {
  return type >= kOverlayTime && type <= kOverlayImpedance ? type : kOverlayFrequency;
}

}  // namespace

// Each overlay kind redraws the overlay it names, whatever the menu chose since.
void redraw_overlay() {
  const auto* k = std::find_if(std::begin(kOverlayKinds), std::end(kOverlayKinds),
                               [](const KindOverlay& o) { return o.kind == display_kind; });
  if (k == std::end(kOverlayKinds) || k->type != overlay.type)
    return;  // its traces went with the type
  draw_overlay(k->type, k->type == kOverlayTime ? overlay.magnitude : k->magnitude);
}

void show_overlay(int type, bool magnitude) {
  type = known_type(type);
  show_kind(overlay_kind(type, magnitude));
  draw_overlay(type, magnitude);
}

void draw_overlay(int type, bool magnitude) {
  type = known_type(type);
  int count = memory_shown_for(type) ? 1 : 0;
  for (const auto& name : overlay.file_name) count += name.empty() ? 0 : 1;
  screen::remove_marker_flags();
  screen::forget_flags();
  platform::set_viewport(0, 40, 639, 347);
  platform::clear_viewport();

  OverlayDraw draw{type, magnitude, overlay_band(), count};
  draw.draw_frame();
  // Where the traces are read and drawn from; kept between overlays, as the
  // blocks are, so that an overlay allocates nothing.
  static LoadedTrace trace;
  draw.draw_memory(trace);
  for (int n = 2; n <= 5; ++n) {
    if (overlay.file_name[n - 2].empty()) continue;
    if (overlay_hooks.load_trace == nullptr || !overlay_hooks.load_trace(n, type, trace)) continue;
    draw.draw_loaded(trace, n);
  }
}

void set_overlay_type(int type) {
  if (overlay.type == type) return;
  overlay.type = type;
  for (auto& name : overlay.file_name) name.clear();
}

void set_trace_file(int n, std::string name) {
  if (n >= 2 && n <= 5) overlay.file_name[n - 2] = std::move(name);
}

void set_memory_shown(bool shown) {
  overlay.memory_shown[known_type(overlay.type) - 1] = shown;
}

void set_overlay_magnitude(bool magnitude) {
  overlay.magnitude = magnitude;
}

void set_overlay_symbols(bool on, int spacing) {
  overlay.symbols = on;
  if (on) overlay.symbol_spacing = spacing;
}

void set_overlay_legends(bool on) {
  overlay.legends = on;
}

void draw_symbol(TraceSymbols& symbols, int x) {
  if (x < 0) return;
  const int trace = symbols.trace;
  const int spacing = overlay.symbol_spacing > 0 ? overlay.symbol_spacing : 125;
  if (!(trace * 10 + symbols.placed * spacing < x)) return;
  draw_trace_symbol(trace);
  symbols.placed = static_cast<int>(std::lround(double(x - trace * 10) / spacing + 1));
}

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
  platform::out_text_xy(12, 17,
                        memory_shown_for(type) ? "MEMORY DISPLAYED " : "MEMORY NOT DISPLAYED");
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
