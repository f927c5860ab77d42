// Overlays: up to five curves of one kind in one band, the data in memory and
// traces read from files, each in its own colour and symbol, with a legend.
//
// The traces are read into the working blocks, so the data in memory are
// parked before and put back after, whatever the files held or failed to hold.
#include <array>
#include <cmath>
#include <string>

#include "display/display.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

namespace {

constexpr int kFullCentre = 194, kFullHeight = 306;
constexpr int kLegendCentre = 142, kLegendHeight = 204;
constexpr int kLegendFrameSlot = kGridSlot;

// The data in memory while the traces use the blocks.
struct Parked {
  TimeBlock time;
  ComplexBlock frequency;
  ComplexBlock impedance;
  MeasurementSettings settings;
};
Parked parked;

struct OverlayRun {
  int legend_count = 0;
  int symbol_count = 0;
};
OverlayRun run;

void park() {
  parked.time = time_block;
  parked.frequency = frequency_block;
  parked.impedance = impedance_block;
  parked.settings = settings;
}

void put_back() {
  time_block = parked.time;
  frequency_block = parked.frequency;
  impedance_block = parked.impedance;
  settings = parked.settings;
}

bool& memory_shown_for(int type) {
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

void symbol_at(int x, int y) {
  platform::move_to(x, y);
  start_trace_symbols();
  draw_symbol(1000);
}

void legend_viewport() {
  platform::set_viewport(7, 248, 633, 347);
}

void legend_entry(int type, int trace, const std::string& name, const std::string& title) {
  if (!overlay.legends) return;
  const int j = ++run.legend_count;
  legend_viewport();
  screen::set_draw_colour(trace_colour(trace));
  if (type != kOverlayTime) symbol_at(250, 20 * j - 16);
  platform::out_text_xy(260, 20 * j - 19, trace == 1 ? "memory trace: " : "file " + name + ":");
  platform::out_text_xy(4, 20 * j - 9, title);
  screen::set_draw_colour(kTextSlot);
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

// One trace of the overlay's kind from the blocks as they are now.
void draw_trace(int type, bool magnitude, Band band) {
  overlay.trace_index = overlay.legends ? run.legend_count : 0;
  start_trace_symbols();
  switch (type) {
    case kOverlayTime:
      draw_time_trace(band.c, band.h, settings.marker1, settings.marker2,
                      to_double(settings.time_gain));
      view.redraw_frame = false;
      break;
    case kOverlayFrequency:
      if (magnitude) {
        update_magnitude_cache(frequency_block);
        plot_magnitude(frequency_block, band.c, band.h, to_double(settings.frequency_gain));
      } else {
        plot_phase(frequency_block, band.c, band.h, to_double(settings.phase_delay));
      }
      break;
    default:
      plot_impedance(impedance_block, band.c, band.h);
      break;
  }
}

void draw_frame_once(int type, bool magnitude, Band band) {
  if (type == kOverlayTime) return;  // the first time trace draws it
  if (type == kOverlayFrequency) {
    if (magnitude) {
      // The curves are drawn without their frames: the top label says SPL now.
      if (spl_scaling_active()) view.reference_label = settings.spl_reference;
      draw_level_frame(band.c, band.h);
    } else {
      draw_phase_frame(band.c, band.h);
    }
    draw_logo_box(band.c - band.h / 2, frequency_block.calibrated != 0,
                  settings.frequency_input_code == input_mic_corrected);
  } else {
    draw_impedance_frame(band.c, band.h);
    draw_logo_box(band.c - band.h / 2, true, false);
  }
  view.redraw_frame = false;
}

bool memory_data_present(int type) {
  if (type == kOverlayFrequency) return settings.frequency_data_present;
  if (type == kOverlayImpedance) return settings.impedance_data_present;
  return true;
}

DisplayKind overlay_kind(int type, bool magnitude) {
  using enum DisplayKind;
  if (type == kOverlayTime) return overlay_time;
  if (type == kOverlayFrequency) return magnitude ? overlay_magnitude : overlay_phase;
  return magnitude ? overlay_impedance : overlay_impedance_angle;
}

}  // namespace

// Each overlay kind redraws the overlay it names, whatever the menu chose since.
void redraw_overlay() {
  struct KindOverlay {
    int type;
    bool magnitude;
  };
  static constexpr KindOverlay kByKind[] = {{kOverlayFrequency, true},
                                            {kOverlayFrequency, false},
                                            {kOverlayImpedance, true},
                                            {kOverlayImpedance, false},
                                            {kOverlayTime, true}};
  if (display_kind < DisplayKind::overlay_magnitude || display_kind > DisplayKind::overlay_time ||
      overlay_hooks.draw_overlay == nullptr)
    return;
  const KindOverlay k = kByKind[static_cast<int>(display_kind) - 13];
  if (k.type != overlay.type) return;  // its traces are gone with the type
  overlay_hooks.draw_overlay(k.type, k.type == kOverlayTime ? overlay.magnitude : k.magnitude);
}

void draw_overlay(int type, bool magnitude, TraceLoader load) {
  if (type < kOverlayTime || type > kOverlayImpedance) type = kOverlayFrequency;
  overlay.active = true;
  overlay.magnitude = magnitude;
  const bool memory = memory_shown_for(type);
  int count = memory ? 1 : 0;
  for (const auto& name : overlay.file_name) count += name.empty() ? 0 : 1;
  overlay.trace_count = count;
  run = OverlayRun{};
  screen::remove_marker_flags();
  screen::forget_flags();
  platform::set_viewport(0, 40, 639, 347);
  platform::clear_viewport();
  overlay.trace_number = 1;
  park();

  const Band band = overlay_band();
  draw_frame_once(type, magnitude, band);
  if (type == kOverlayTime) {
    // Trace 1 draws the frame even when the memory is hidden (no curve then).
    draw_trace(type, magnitude, band);
    if (memory) legend_entry(type, 1, "", view.title);
  } else if (memory && memory_data_present(type)) {
    draw_trace(type, magnitude, band);
    legend_entry(type, 1, "", view.title);
  }
  for (int n = 2; n <= 5; ++n) {
    const std::string& name = overlay.file_name[n - 2];
    if (name.empty()) continue;
    overlay.trace_number = n;
    std::string title;
    if (load == nullptr || !load(n, title)) continue;
    draw_trace(type, magnitude, band);
    legend_entry(type, n, name, title);
  }

  put_back();
  view.redraw_frame = true;
  overlay.trace_number = 1;
  overlay.trace_index = 0;
  overlay.active = false;
  view.reference_label = 0;
  display_kind = overlay_kind(type, magnitude);
}

void start_trace_symbols() {
  run.symbol_count = 0;
}

void draw_symbol(int x) {
  if (x < 0) return;
  const int trace = overlay.trace_number;
  const int spacing = overlay.symbol_spacing > 0 ? overlay.symbol_spacing : 125;
  if (!(trace * 10 + run.symbol_count * spacing < x)) return;
  draw_trace_symbol(trace);
  run.symbol_count = static_cast<int>(std::lround(double(x - trace * 10) / spacing + 1));
}

void show_trace_list(int type) {
  static constexpr std::array<const char*, 3> kHeadings = {
      "Time Files to be Plotted:", "Frequency Response Files:", "Impedance Files to Plot: "};
  if (type < kOverlayTime || type > kOverlayImpedance) type = kOverlayFrequency;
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
  const int kept_trace = overlay.trace_number;
  if (symbols) {
    overlay.trace_number = 1;
    symbol_at(5, 20);
  }
  for (int n = 2; n <= 5; ++n) {
    const std::string& name = overlay.file_name[n - 2];
    screen::set_draw_colour(trace_colour(n));
    platform::out_text_xy(12, 10 * n + 7,
                          screen::format_int(n, 1) + "= " + (name.empty() ? "(not used)" : name));
    if (symbols) {
      overlay.trace_number = n;
      symbol_at(5, 10 * n + 10);
    }
  }
  overlay.trace_number = kept_trace;
  start_trace_symbols();
  screen::set_draw_colour(kTextSlot);
}

void install_overlay_hooks() {
  overlay_hooks.draw_symbol = draw_symbol;
  overlay_hooks.show_trace_list = show_trace_list;
}

}  // namespace display
