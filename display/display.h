// The display: screen layout, status line, colours, plot frames, plots,
// markers and readouts.
//
// Screen map (pixels, inclusive): legend row 0..639 x 0..9, data flags
// 460..476 x 0..10, status line 0..487 x 10..19, menu line row 2, prompt or
// title line row 3, status box 479..639 x 11..39, plot area 0..639 x 40..347.
// Bands: upper centre 111, lower centre 253, both 140 high; full centre 182,
// height 282. Gauge strip 2..6 x 183..323, marker strip 1..639 x 323..330,
// readout line 7..639 x 331..347.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "dsp/blocks.h"
#include "platform/graphics.h"
#include "platform/host.h"

namespace display {

// What the plot area shows now. The kinds keep their numbers: tables index by them.
enum class DisplayKind : int {
  impulse = 1,            // whole record lower, zoom between the markers upper
  time_and_response = 2,  // time zoom upper, magnitude lower
  response = 3,           // magnitude lower, phase upper
  waterfall = 4,
  impedance = 5,            // impedance, one full plot
  driver_data = 6,          // impedance upper, magnitude lower
  calibration = 7,          // the calibration curve: magnitude lower, phase upper
  merge_previews = 8,       // both merge previews
  merge_and_magnitude = 9,  // merge preview upper, magnitude lower
  merge_and_phase = 10,     // merge preview upper, phase lower
  transfer_product = 11,
  mic_curve = 12,
  overlay_magnitude = 13,  // overlays of memory traces
  overlay_phase = 14,
  overlay_impedance = 15,
  overlay_impedance_angle = 16,
  overlay_time = 17,
};
extern DisplayKind display_kind;

using DrawHook = void (*)();
struct DrawContext;
using KindDraw = void (*)(const DrawContext& ctx);

// Which markers a display kind works with.
enum class MarkerSet { none, time, frequency, impedance };
// Which level the status line shows.
enum class LevelShown { none, time_gain, frequency_gain };
// What 8:GAIN asks for, and what it draws once the value is taken.
enum class GainKey {
  none,       // nothing to ask
  time_gain,  // "GAIN? ", then the upper impulse plot
  replot,     // "GAIN(dB)? ", then the replot request
  redraw,     // "GAIN(dB)? ", then the display at once
  plot_over,  // "GAIN(dB) [must do plot over!]?", nothing drawn
};
// The scale Shift-F8 asks for.
enum class ScaleKey { db_per_division, ohms_per_division };

// What each display kind shows and how the rest of the program treats it.
// Adding a kind adds its line to the table (display/kinds.cpp) and its drawing.
struct DisplayKindTraits {
  MarkerSet status_markers = MarkerSet::none;  // the marker pair of the status line
  LevelShown level = LevelShown::none;         // the level of the status line
  MarkerSet marker_keys = MarkerSet::none;     // what F5, F6 and the cursor keys move
  console::PlotClicks clicks{};  // the status-line marker zones, the strip, the plot area
  GainKey gain_key = GainKey::none;
  ScaleKey scale_key = ScaleKey::db_per_division;
  bool smoothing_redraws = false;   // a new smoothing choice redraws the display
  bool redrawn_after_list = false;  // after the macro list: redrawn, else the impulse display
  bool freq_markers_after_redraw = false;  // redraw_display ends with the frequency markers
  bool one_full_plot = false;              // lower marker flags may sit anywhere
  bool is_overlay = false;                 // memory traces of one kind (13 to 17)
  bool frequency_axis = false;  // its frames have the frequency axis (their edges are tidied)
  KindDraw redraw = nullptr;    // what redraw_display draws (nothing when empty)
  DrawHook fit = nullptr;       // pulls the markers into what its plots span (see fit_markers)
};
const DisplayKindTraits& traits_of(DisplayKind kind);
// The traits of the kind on the screen.
const DisplayKindTraits& kind_traits();

// Drawing and readouts only read the markers. The commands that set them,
// choose a display or change what its plots span (the record size, the gate,
// the blocks, the frequency edges) pull them in here, as the display will
// draw them: marker 2 within the record and marker 1 below it; the frequency
// and impedance markers within the bins its curves cover, a gate longer than
// the frequency block cut to it. The overlays fit nothing.
void fit_markers(DisplayKind kind);
void fit_markers();  // for the kind on the screen
// A command's choice of what the plot area shows next: the kind, its markers fitted.
void choose_display(DisplayKind kind);
// A show command's kind, set just before it draws. Every change of the kind
// goes through these two: the menu line's clicks (console::hooks.plot_clicks)
// follow it, and a kind with a frequency axis tidies the edges first
// (normalise_freq_range).
void show_kind(DisplayKind kind);
// The time markers into the record (the impulse display's fit).
void fit_time_markers();

// Palette slots by role.
inline constexpr int kPlotFillSlot = 7;
inline constexpr int kMaskFillSlot = 11;
inline constexpr int kGridSlot = 10;
inline constexpr int kHighlightSlot = 12;
inline constexpr int kTextSlot = 15;
inline constexpr int kHotkeySlot = 14;  // legend, hotkeys, points outside the markers

// The display settings: how the plots are scaled and labelled, and the colours.
struct DisplaySettings {
  std::uint16_t frequency_marker1 = 5;  // bin numbers
  std::uint16_t frequency_marker2 = 120;
  std::uint16_t impedance_marker1 = 5;
  std::uint16_t impedance_marker2 = 120;
  std::uint16_t lower_edge_hz = 20;  // frequency axis
  std::uint16_t upper_edge_hz = 20000;
  double log_span = 6.907755278982137;  // ln(upper / lower), set with the edges
  std::int16_t db_per_division = 5;
  std::uint16_t ohms_per_division = 10;
  std::string title;  // up to 77 characters
  bool title_shown = false;
  // The bins of the response the display last fitted its markers to (stored
  // in the configuration).
  std::int16_t lowest_plotted_bin = 1;
  std::int16_t highest_plotted_bin = 255;
  std::string data_name = "noname";     // "-----" after an acquisition
  platform::Palette initial_palette{};  // as the graphics start-up left it
  platform::Palette reset_palette{};    // the defaults, applied by the colour menu's Reset
  platform::Palette current_palette{};  // the user's colours (stored in the configuration)
  int background_slot = 1;
  bool operator==(const DisplaySettings&) const = default;
};
extern DisplaySettings view;

// The display settings as the menus, the files and the configuration change
// them (each caller checks the range it takes).
void set_db_per_division(std::int16_t db);
void set_ohms_per_division(std::uint16_t ohms);
void set_frequency_marker(bool first, std::uint16_t bin);
void set_impedance_marker(bool first, std::uint16_t bin);
void set_data_name(std::string name);
// The title a file brings (cut to 77 characters), shown on the title line.
void set_title(const std::string& title);
void edit_title();  // the title editor (Tab, Display Title Edit, a save)
void set_title_shown(bool shown);
// The colour prompts changed the screen's palette: the user's colours are what it now shows.
void keep_current_palette();
// The configuration's record of the bins last plotted.
void set_plotted_bins(std::int16_t lowest, std::int16_t highest);

// The name every acquisition gives its data.
inline constexpr std::string_view kAcquiredName = "-----";

// Overlay state (drawing of memory traces); the time plot stacks by it.
inline constexpr int kOverlayTime = 1, kOverlayFrequency = 2, kOverlayImpedance = 3;
struct OverlayState {
  int type = kOverlayFrequency;
  bool memory_shown[3] = {true, true, true};  // by type - 1
  std::string file_name[4];                   // traces 2..5; empty: not used
  bool magnitude = true;                      // false: angle
  bool symbols = true;
  int symbol_spacing = 125;
  bool legends = true;
  bool operator==(const OverlayState&) const = default;
};
extern OverlayState overlay;

// The Ovrlay menu's settings. Another type of data empties traces 2..5.
void set_overlay_type(int type);
void set_trace_file(int n, std::string name);  // trace 2..5; empty: not used
void set_memory_shown(bool shown);             // for the current type
void set_overlay_magnitude(bool magnitude);
void set_overlay_symbols(bool on, int spacing);
void set_overlay_legends(bool on);

// --- the screen layout ------------------------------------------------------------
// Start-up, right after the graphics screen opened: keeps the palette as the
// graphics start-up left it, draws the legend row, keeps the reset and current palettes.
void start_display();
void draw_legend_row();
void draw_data_flags();
std::string status_line_text();
void draw_status_line();
void show_help_hint();
void show_title_line();

// The busy word in the status box at the top right, and the spinner beside it.
void show_busy(std::string_view word);
void clear_busy();  // status box cleared, busy state reset
void advance_busy_spinner();

// --- colours --------------------------------------------------------------------------
int trace_colour(int trace);  // slot of curve 1..5
char ohm_glyph();
char degree_glyph();
// The colour menu: B&w (false) or Color (true, refused on a monochrome adapter).
// On a change redraws the legend, status line and impulse display; true when changed.
bool set_colour_mode(bool colour);
void set_palette_slot(int slot, int ega_colour);  // 0..63, into the current palette
void set_background_slot(int slot);               // 0..15
void reset_palette();          // Reset: the default colours and background slot 1
void apply_current_palette();  // after the configuration file set the colours

// --- redraw of the current display kind ---------------------------------------------
// The kind's traits say what is drawn; the waterfall is never redrawn. Drawing
// only reads: the commands that choose a display set the kind first, and this
// tidies the edges of a kind with a frequency axis and builds the context. The
// overlays' traces come from files: files::redraw_display redraws those kinds
// (and the others through this).
void redraw_display();

// Every acquired record: the data in memory has the acquired name.
void name_acquired_data();

// What 5:MKR1 (first) and 6:MKR2 do in the current display kind.
void marker_key(bool first_marker);
// The strip position of a marker handle of the current display kind, -1 when
// the kind has no markers (the strip clicks of the menu line use it).
int marker_handle_x(bool first_marker);

// --- what a drawing reads -------------------------------------------------------------
// The frequency axis of a drawing: the edges as the command tidied them and
// the log span between them.
struct FrequencyAxis {
  int lower_hz = 20;
  int upper_hz = 20000;
  double log_span = 6.907755278982137;
};
// The axis of the edges in effect (a command tidies them first).
FrequencyAxis frequency_axis();

// Everything the drawing of one show or redraw command reads, gathered by the
// command once, after it has tidied the edges and fitted the markers: the
// data, the settings they were measured and are shown with, the display
// settings (axis, scales, markers, title), the overlay's. The plots, frames
// and readouts read this and no global; the data are read where they lie.
struct DrawContext {
  DisplayKind kind;
  const TimeBlock& time;
  const ComplexBlock& response;  // the frequency block, or the waterfall's slice
  const ComplexBlock& impedance;
  const ComplexBlock& cal;
  const MicTable& mic;
  MeasurementSettings settings;
  DisplaySettings view;
  OverlayState overlay;
  FrequencyAxis axis;
  bool spl_scaling;  // frequency input code 4 with the use-SPL switch on
};
// The data in memory and the settings now, for the kind on the screen.
DrawContext drawing_context();
// A waterfall's: its own slice spectrum and the settings of its run.
DrawContext drawing_context(const ComplexBlock& response, const MeasurementSettings& s);

// --- what a plot draws ------------------------------------------------------------------
// A time record and its markers: the data in memory, or an overlay trace.
struct TimeTrace {
  const TimeBlock& block;
  int marker1_sample, marker2_sample;  // the stretch drawn in the trace colour
  bool calibrated;                     // the logo box's mark
  bool mic_corrected;
};
// A response and the settings it was made with.
struct ResponseTrace {
  const ComplexBlock& block;
  double gain_db;           // the frequency gain added to its levels
  double delay_ms;          // the phase delay taken out of its phase
  int gate_length_samples;  // its curves start at bin N div gate length
  double gate_start_s;      // where its gate started (the offset box)
  bool mic_corrected;       // the logo box says "m" rather than "c"
};
// An impedance (the ratio to the reference resistor) and that resistor.
struct ImpedanceTrace {
  const ComplexBlock& block;
  double reference_ohms;
};
// The data of a drawing, with the settings they were measured with.
TimeTrace memory_time_trace(const DrawContext& ctx);
ResponseTrace memory_response(const DrawContext& ctx);
// Another block with the same settings.
ResponseTrace response_of(const DrawContext& ctx, const ComplexBlock& block);
ImpedanceTrace memory_impedance(const DrawContext& ctx);

// Which curve a frequency display shows. The calibration and microphone
// curves are drawn and read unsmoothed, with no boxes, no delay and no
// markers; the microphone curve also without SPL scaling and readout.
enum class CurveKind { measured, calibration, mic };

// An overlay's symbols along one trace's curve (see draw_symbol).
struct TraceSymbols {
  int trace = 1;
  int spacing = 125;  // pixels between two symbols of the trace
  int placed = 0;     // symbols since the trace or legend entry began
};

// How one curve is drawn: alone in a display, or as a trace of an overlay
// (its own colour throughout, symbols, no readouts; the band's frame comes
// with the first trace only, and time traces are stacked).
struct CurveStyle {
  int trace = 1;  // 1 the data in memory, 2..5 traces from files: colour and symbol
  bool overlay = false;
  bool frame = true;                // the band's frame, logo and boxes first
  bool curve = true;                // false: the frame alone (a hidden memory trace)
  TraceSymbols* symbols = nullptr;  // symbols along the curve
  int stack_count = 0;              // time overlays: the traces shown,
  int stack_index = 0;              // and this one's place, from 0
};
// What an impedance band shows: both, or in overlays one of them.
enum class ImpedanceParts { both, magnitude, phase };

// --- the results stream ----------------------------------------------------------------
// A line of the results stream for a result of this kind, with what it came
// from: the rate and points of its data, its input ("MIC", "PROBE1", "PROBE2",
// "MIC uncorrected", "MIC corrected"; null for a code that names none), the
// data title and name. Its numbers are written as the build's reals hold them.
platform::ResultLine result_line(std::string_view result, double rate_hz, int points,
                                 int input_code);
// The same for a readout of a drawing, with the title and name it was drawn with.
platform::ResultLine result_line(const DrawContext& ctx, std::string_view result, double rate_hz,
                                 int points, int input_code);

// --- plot frames and axes ------------------------------------------------------------
inline constexpr int kAxisPixels = 627;
// Far enough outside every viewport to be clipped, small enough for any line.
inline constexpr int kFarPixel = 30000;
// The nearest integer (halves away from zero); values far off the screen,
// infinities and NaN become a clipped coordinate instead of overflowing.
inline int round_pixel(double v) {
  if (std::isnan(v) || v > kFarPixel) return kFarPixel;
  if (v < -kFarPixel) return -kFarPixel;
  return static_cast<int>(std::lround(v));
}
// The frequency axis. The edges are kept as typed or loaded; every command
// that draws a frequency frame tidies them just before it draws (edges in
// order, the upper at most 30000, the lower at least 2 and cut to its first
// digit, the upper a step above it at least and rounded up to its first
// digit) and sets the log span from them. The frames and curves only read them.
void set_frequency_edges(int lower_hz, int upper_hz);
void normalise_freq_range();
// The edges as that makes them, without taking them (what an export after a
// load will span).
FrequencyAxis normalised_edges(int lower_hz, int upper_hz);
int lower_edge_step(const FrequencyAxis& axis);  // the decade step of the lower edge
int freq_x(const FrequencyAxis& axis, double f_hz);
void set_band_viewport(int c, int h);
void draw_freq_grid(const FrequencyAxis& axis, int h, int step, bool waterfall);
// The top line is labelled reference_db: the SPL reference under SPL scaling, else 0.
void draw_level_frame(const DrawContext& ctx, int c, int h, int reference_db = 0);
void draw_phase_frame(const DrawContext& ctx, int c, int h);
void draw_impedance_frame(const DrawContext& ctx, int c, int h,
                          ImpedanceParts parts = ImpedanceParts::both);
void draw_time_frame(int c, int h, bool fill = true);
void draw_logo_box(int top, bool calibrated, bool mic_corrected);

// --- the time-response plot ------------------------------------------------------------
// Samples first..last of the trace's record in the band (c, h), gain linear.
void draw_time_trace(const TimeTrace& trace, int c, int h, int first, int last, double gain,
                     const CurveStyle& style = {});
void draw_impulse_display(const DrawContext& ctx);  // display kind 1
// 2:SIZE changed the record size: the next drawing of the time markers redraws
// the impulse display first.
void impulse_display_outdated();
bool impulse_redraw_pending();
// The marker strip under the plots (1..639 x 323..330), emptied.
void clear_marker_strip();
// The screen of an acquisition: before the first record, and the time view.
void prepare_collect_screen();
void show_time_view();  // display kind 1
void draw_trigger_gauge(const DrawContext& ctx);
void draw_trigger_gauge();  // with the settings now (the trigger menu)

// --- frequency-response and impedance plots ----------------------------------------
// Curves run over the bins from the first one the gate length supports (N div
// gate length) to the last one below both the upper edge and rate / 2.92
// (fit_markers pulls the markers of a kind into that span).
inline constexpr double kUsableTopDivisor = 2.92;
// Level curve in the band (c, h); under SPL scaling the top grid line stands
// for the SPL reference. Alone in a display it ends with the readouts and markers.
void plot_magnitude(const DrawContext& ctx, const ResponseTrace& trace, int c, int h,
                    CurveKind kind = CurveKind::measured, const CurveStyle& style = {});
// The last bin a curve of this block reaches: the bin nearest the upper edge
// or rate / 2.92, whichever is lower (1 for a block that cannot be drawn).
int highest_plotted_bin(const FrequencyAxis& axis, const ComplexBlock& block);
// Phase curve with the trace's delay taken out (none for the cal and mic curves).
void plot_phase(const DrawContext& ctx, const ResponseTrace& trace, int c, int h,
                CurveKind kind = CurveKind::measured, const CurveStyle& style = {});
// Level curve of a block with the measured gate, in a fixed palette slot: no
// SPL, no frame, no symbols; it ends with the block's readouts.
void plot_magnitude_in(const DrawContext& ctx, const ComplexBlock& block, int c, int h,
                       double gain_db, int slot);
// Impedance magnitude (0 at the bottom, 4 ohm divisions at the top) and phase in one band.
void plot_impedance(const DrawContext& ctx, const ImpedanceTrace& trace, int c, int h,
                    ImpedanceParts parts = ImpedanceParts::both, const CurveStyle& style = {});
// Magnitude lower and phase upper of a block with the response's settings:
// display kind 3.
void show_response(const ComplexBlock& block);
// The response in memory drawn with other settings (the delay the acoustic
// distance shows it without): display kind 3.
void show_response(const ResponseTrace& trace);
void show_cal_curve();          // display kind 7
void show_time_and_response();  // display kind 2: time zoom upper, magnitude lower
void show_driver_data();        // display kind 6: impedance upper, magnitude lower
void show_transfer_product();   // display kind 11, when transfer_allowed()
void show_mic_curve();          // display kind 12, when a mic table is loaded
void show_impedance();          // display kind 5

// --- merge plots ---------------------------------------------------------------------
// View: the merge buffer alone, full height, in two bands, or above the response.
enum class MergeView { magnitude, angle, both, magnitude_and_response, angle_and_response };
void show_merge_view(MergeView view);  // display kinds 8, 9, 10
// previewGain (magnitude) and previewDelay (angle): full height, kind 8.
void show_merge_preview(bool paste, bool magnitude);
// Fix after the user agreed: the fixed magnitude upper, the crossover moved
// for a paste, the merged phase lower; kind 8.
void show_merge_fix(bool paste);

// --- overlays of memory traces -------------------------------------------------------
// An overlay trace read from its file: the record or spectrum of the
// overlay's type, the settings it is drawn with, and its title for the legend.
struct LoadedTrace {
  TimeBlock time;
  int marker1_sample = 1, marker2_sample = 512;
  real time_gain = 1;
  ComplexBlock spectrum;  // a response's magnitude cache is rebuilt by the overlay command
  real frequency_gain_db = 0;
  real phase_delay_ms = 0;
  int gate_length_samples = 0;
  real reference_ohms = 10;
  std::string title;
};
// Go: the traces of one kind (1 time, 2 frequency, 3 impedance) in one band,
// display kinds 13..17. The files' overlay command sets the kind
// (show_overlay_kind), builds the context, and reads each trace file in turn
// and hands it to the plot, which draws what it is given: the frame and the
// data in memory first, then each trace that was read.
DisplayKind show_overlay_kind(int type, bool magnitude);
// The overlay a kind 13..17 shows again: false when the overlay's type has
// changed since (its traces went with it).
bool overlay_of_kind(DisplayKind kind, int& type, bool& magnitude);
struct OverlayBand {
  int c, h;
};
class OverlayPlot {
 public:
  OverlayPlot(const DrawContext& ctx, int type, bool magnitude);
  // Trace n (2..5) as read from its file; a response's magnitudes cached.
  void draw_trace(int n, const LoadedTrace& trace);

 private:
  ImpedanceParts parts() const;
  CurveStyle style(int trace, TraceSymbols& symbols) const;
  TraceSymbols symbols(int trace) const;
  void legend_entry(int trace, const std::string& name, const std::string& title);
  void draw_frame() const;
  void draw_time(const TimeTrace& t, int first, int last, double gain, int trace, bool shown);
  void draw_response(const ComplexBlock& block, double gain_db, double delay_ms, int gate_length,
                     int trace);
  void draw_impedance(const ComplexBlock& block, double reference_ohms, int trace);
  void draw_memory();

  const DrawContext& ctx_;
  int type_;
  bool magnitude_;
  OverlayBand band_{};
  int trace_count_ = 0;
  int legend_count_ = 0;  // a time trace is stacked by it
};
void show_trace_list(int type);
// The trace's symbol at the current point when it is due at x; a trace and a
// legend entry each start with a fresh TraceSymbols.
void draw_symbol(TraceSymbols& symbols, int x);
// --- waterfall ---------------------------------------------------------------------------
// The waterfall of Transform, Waterfal, Go (display kind 4): false when Esc,
// "*", "" or a click stopped it, in which case the frequency block and the
// settings are as they were before the run.
bool waterfall_run(int steps, double length_ms, bool use_cal);

}  // namespace display
