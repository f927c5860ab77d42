// The four text rows at the top, the status box, the colours and the redraw
// of the current display kind.
#include <array>

#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "display/private/marker_entry.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display {

// Draws the text rows and the status box, keeps the palettes and display settings in view, and
// redraws the current kind through its traits. start_display records the palettes that
// draw_legend_row and reset_palette later take colours from, so it comes first. The status line is
// joined from fixed-width pieces chosen by kind, while the busy routines share one state that
// decides when the spinner moves on. Simple setters such as set_db_per_division store a value and
// do not redraw.
DisplaySettings view;
OverlayState overlay;

namespace {

constexpr std::string_view kLegendText =
    "2:SIZE 3:RATE 4:INPUT 5:MKR1 6:MKR2 7:WINDW 8:GAIN  DATA     KAV AUDIO ANALYZER ";
// One character for each of the 80 columns; a changed label must keep the total length or the
// build stops.
static_assert(kLegendText.size() == 80);

constexpr std::array<int, 5> kTraceSlots = {3, 5, 6, 4, 8};

constexpr std::array<std::string_view, 3> kInputNames = {"  MIC   ", "PROBE1  ", "PROBE2  "};
constexpr std::array<std::string_view, 7> kWindowNames = {
    " NONE  ", "BLACKMN", "HAMMING", "BINGHAM", ".BLACKM", ".HAMMIN", ".BINGHA"};

// The busy word: after "PLOTTING" (or a reset) the next word draws a spinner step.
struct BusyState {
  bool spin_next = true;
  int spinner_step = 0;  // 0 up, 1 right, 2 down, 3 left
};
BusyState busy;

struct ArrowGlyph {
  char glyph;
  int x, y;
};
// Indexed by spinner_step. Each arrow is shifted towards the side it points to: up at y 5, down at
// y 9, left at x 3, right at x 11.
constexpr std::array<ArrowGlyph, 4> kSpinnerArrows = {
    {{24, 7, 5}, {26, 11, 7}, {25, 7, 9}, {27, 3, 7}}};

void status_box_viewport() {
  platform::set_viewport(479, 11, 639, 39);
}

// The viewport of whoever called the busy routines is theirs to keep.
struct KeepViewport {
  // Read when the object is made, so declare it before the routine's first set_viewport.
  platform::ViewPort saved = platform::get_view_settings();
  ~KeepViewport() { platform::set_viewport(saved.x1, saved.y1, saved.x2, saved.y2, saved.clip); }
};

// Takes 4 + 3 + 4 + 2 = 13 columns while each number fits in four, the width of marker_piece's
// blank field.
std::string marker_pair(int m1, int m2) {
  return screen::format_int(m1, 4) + "   " + screen::format_int(m2, 4) + "  ";
}

std::string marker_piece() {
  switch (kind_traits().status_markers) {
    case MarkerSet::time:
      return marker_pair(settings.marker1, settings.marker2);
    case MarkerSet::frequency:
      return marker_pair(view.frequency_marker1, view.frequency_marker2);
    case MarkerSet::impedance:
      return marker_pair(view.impedance_marker1, view.impedance_marker2);
    case MarkerSet::none:
      break;
  }
  return std::string(13, ' ');
}

// Each case fills seven columns, blanks included, so the name after it does not move. When spl
// scaling applies, the word replaces the gain figure.
std::string level_piece() {
  switch (kind_traits().level) {
    case LevelShown::time_gain:
      return " " + screen::format_real(to_double(settings.time_gain), 6);
    case LevelShown::frequency_gain:
      if (spl_scaling_applies()) return " (spl) ";
      return " " + screen::format_real(to_double(settings.frequency_gain_db), 4) + "dB";
    case LevelShown::none:
      break;
  }
  return std::string(7, ' ');
}

// Keeps the end of a long name: ABCDEFGHI, nine letters, shows as a less-than sign and BCDEFGHI.
// With the leading space that is at most ten columns.
std::string name_piece() {
  const std::string& name = view.data_name;
  if (name == kAcquiredName) return " [INPUT]";
  if (name.size() > 8) return " <" + name.substr(name.size() - 8);
  return " " + name;
}

void apply_palette(const platform::Palette& palette) {
  platform::set_all_palette(palette.colours);
}

}  // namespace

// --- the rows at the top -----------------------------------------------------------------

void start_display() {
  // Must be read before draw_legend_row, which takes slots 3, 5, 6 and 8 from it in colour mode.
  view.initial_palette = platform::get_palette();
  view.reset_palette = view.initial_palette;
  draw_legend_row();
  // Read again now that the legend row has set its slots, so that a reset returns to these
  // colours.
  view.reset_palette = platform::get_palette();
  view.current_palette = view.reset_palette;
  view.background_slot = screen::colour_mode ? 1 : 0;
}

// Clears the whole screen, so everything else has to be drawn after it. In colour mode it also
// loads the default slot colours, undoing a palette applied earlier.
void draw_legend_row() {
  platform::set_viewport(0, 0, 639, 347);
  platform::clear_device();
  platform::move_to(0, 1);
  screen::set_draw_colour(kHotkeySlot);
  if (screen::colour_mode) {
    // The curve, grid and masking slots take their defaults from the palette the
    // graphics start-up made, so a later legend redraw gives the same colours.
    const auto& start = view.initial_palette.colours;
    platform::set_palette(kGridSlot, 0);
    platform::set_palette(kMaskFillSlot, 15);
    platform::set_palette(3, start[12]);
    platform::set_palette(5, start[15]);
    platform::set_palette(6, start[14]);
    platform::set_palette(8, start[10]);
  }
  platform::out_text(kLegendText);
  platform::rectangle(479, 0, 639, 9);
  screen::set_draw_colour(kTextSlot);
  platform::set_bk_color(screen::colour_mode ? 1 : 0);
  draw_data_flags();
}

void draw_data_flags() {
  platform::set_viewport(460, 0, 476, 10);
  platform::clear_viewport();
  screen::set_draw_colour(kHighlightSlot);
  // A missing flag leaves a space, so that c keeps the second place.
  std::string flags = settings.mic_table_loaded ? "m" : " ";
  flags += settings.cal_present ? "c" : " ";
  platform::out_text_xy(0, 1, flags);
  screen::set_draw_colour(kTextSlot);
}

// The fields take 7, 8, 8, 13, 7, 7 and up to 10 columns, 60 in all; a change to one width shifts
// the fields after it.
std::string status_line_text() {
  std::string text = " " + screen::format_int(settings.record_size, 4) + "  ";
  text += settings.rate_selection == 1 ? "1.92kHz " : "61.2kHz ";
  const int input = settings.input_selection;
  // Any input other than 0 or 1 reads as PROBE2, which keeps the index inside the table.
  text += kInputNames[input == 0 || input == 1 ? input : 2];
  text += marker_piece();
  text +=
      settings.window_type < kWindowNames.size() ? kWindowNames[settings.window_type] : "       ";
  text += level_piece();
  text += name_piece();
  return text;
}

void draw_status_line() {
  screen::cell_viewport(0, 1, 60, 1);
  platform::clear_viewport();
  screen::set_draw_colour(kHighlightSlot);
  platform::out_text(screen::short_text(status_line_text()));
  screen::set_draw_colour(kTextSlot);
}

// clear_busy gives back the caller's viewport, so the status box has to be selected again before
// the hint is written. The viewport is left changed on return.
void show_help_hint() {
  clear_busy();
  busy.spinner_step = 0;
  status_box_viewport();
  screen::set_draw_colour(kHighlightSlot);
  if (console::recording_slot != 0) {
    platform::out_text_xy(
        0, 5, "  User" + screen::format_int(console::recording_slot, 1) + ":[End] TO END");
  } else {
    platform::out_text_xy(0, 5, "  Shft-F1 for HELP");
  }
  screen::set_draw_colour(kTextSlot);
  if (view.title_shown) {
    show_title_line();
  } else {
    screen::cell_viewport(0, 3, 61, 3);
    screen::clear_region(0);
  }
}

void show_title_line() {
  screen::cell_viewport(0, 3, 77, 3);
  screen::clear_region(0);
  screen::set_draw_colour(kHighlightSlot);
  platform::out_text(screen::short_text(view.title));
  screen::set_draw_colour(kTextSlot);
}

// --- busy word and spinner ----------------------------------------------------------------

void show_busy(std::string_view word) {
  platform::log_event("busy", word);
  KeepViewport keep;
  status_box_viewport();
  platform::clear_viewport();
  screen::set_draw_colour(kTextSlot);
  platform::out_text_xy(76, 5, word);
  // The box was just cleared, so a second ordinary word in a row stands without a spinner.
  if (busy.spin_next) advance_busy_spinner();
  const bool plotting = word == "PLOTTING";
  // Wipes the spinner even if a step was just drawn, but the step still counts: from step 0 the up
  // arrow goes unseen and the next word shows the right arrow.
  if (plotting) {
    platform::set_viewport(486, 11, 518, 39);
    platform::clear_viewport();
  }
  busy.spin_next = plotting;
}

// Also lets the next busy word draw a spinner step. The arrow's position is kept; show_help_hint
// is what sets it back to 0.
void clear_busy() {
  KeepViewport keep;
  status_box_viewport();
  platform::clear_viewport();
  busy.spin_next = true;
}

void advance_busy_spinner() {
  KeepViewport keep;
  platform::set_viewport(486, 11, 518, 32);
  platform::clear_viewport();
  screen::set_draw_colour(kTextSlot);
  platform::circle(10, 10, 9);
  const ArrowGlyph& arrow = kSpinnerArrows[busy.spinner_step];
  platform::out_text_xy(arrow.x, arrow.y, std::string(1, arrow.glyph));
  busy.spinner_step = (busy.spinner_step + 1) % 4;
}

// --- colours ----------------------------------------------------------------------------------

int trace_colour(int trace) {
  // Traces count from 1: trace 4 reads index 3 and gets slot 4. A number outside 1 to 5 gets trace
  // 1's slot.
  return kTraceSlots[trace >= 1 && trace <= 5 ? trace - 1 : 0];
}

char ohm_glyph() {
  return screen::hercules_adapter ? 'R' : static_cast<char>(234);
}
char degree_glyph() {
  return screen::hercules_adapter ? static_cast<char>(7) : static_cast<char>(248);
}

// If the screen refuses the mode, the kind and the drawing stay as they were. Otherwise the legend
// comes first, because it clears the screen.
bool set_colour_mode(bool colour) {
  if (!screen::set_colour_mode(colour)) return false;
  // The status line already shows the impulse display's fields.
  show_kind(DisplayKind::impulse);
  draw_legend_row();
  // The legend row has just loaded the default colours; this brings back the kept palette and
  // background.
  if (screen::colour_mode) apply_current_palette();
  draw_status_line();
  draw_impulse_display(drawing_context());
  return true;
}

// Out-of-range values are ignored. In monochrome the colour is still stored, ready for
// apply_current_palette once colour mode returns.
void set_palette_slot(int slot, int ega_colour) {
  if (slot < 0 || slot > 15 || ega_colour < 0 || ega_colour > 63) return;
  view.current_palette.colours[slot] = static_cast<std::uint8_t>(ega_colour);
  if (screen::colour_mode) platform::set_palette(slot, ega_colour);
}

void set_background_slot(int slot) {
  if (slot < 0 || slot > 15) return;
  view.background_slot = slot;
  if (screen::colour_mode) platform::set_bk_color(slot);
}

void reset_palette() {
  view.current_palette = view.reset_palette;
  view.background_slot = 1;
  if (!screen::colour_mode) return;
  apply_palette(view.reset_palette);
  platform::set_bk_color(1);
}

void apply_current_palette() {
  if (!screen::colour_mode) return;
  apply_palette(view.current_palette);
  platform::set_bk_color(view.background_slot);
}

// --- redraw --------------------------------------------------------------------------------------

void redraw_display() {
  const DisplayKindTraits& kind = kind_traits();
  if (display_kind != DisplayKind::waterfall) screen::remove_marker_flags();
  // Has to precede drawing_context(), which asks for the frequency axis.
  if (kind.frequency_axis) normalise_freq_range();
  const DrawContext ctx = drawing_context();
  // Null for the waterfall and the overlays, which get no plot from here.
  if (kind.redraw != nullptr) kind.redraw(ctx);
  if (kind.freq_markers_after_redraw) draw_freq_markers(ctx);
}

void name_acquired_data() {
  view.data_name = std::string(kAcquiredName);
}

// --- the display settings ------------------------------------------------------------------

void set_db_per_division(std::int16_t db) {
  view.db_per_division = db;
}

void set_ohms_per_division(std::uint16_t ohms) {
  view.ohms_per_division = ohms;
}

void set_frequency_marker(bool first, std::uint16_t bin) {
  (first ? view.frequency_marker1 : view.frequency_marker2) = bin;
}

void set_impedance_marker(bool first, std::uint16_t bin) {
  (first ? view.impedance_marker1 : view.impedance_marker2) = bin;
}

void set_data_name(std::string name) {
  view.data_name = std::move(name);
}

void set_title(const std::string& title) {
  // Cuts at 77 characters; a shorter or empty title passes unchanged. It is shown at once,
  // whatever title_shown says.
  view.title = title.substr(0, 77);
  show_title_line();
}

void edit_title() {
  console::edit_title(view.title);
}

// The row itself changes when show_help_hint next runs.
void set_title_shown(bool shown) {
  view.title_shown = shown;
}

void set_plotted_bins(std::int16_t lowest, std::int16_t highest) {
  view.lowest_plotted_bin = lowest;
  view.highest_plotted_bin = highest;
}

// The reverse of apply_current_palette: takes the colours and background now in use into view.
void keep_current_palette() {
  view.current_palette = platform::get_palette();
  view.background_slot = platform::get_bk_color();
}

}  // namespace display
