// The function keys that change settings, blocks or the screen, and the
// title keys of the menu line. The console hands them here; the path keys,
// markers, help and macros it handles itself.
#include <cmath>

#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"

namespace shell {

using namespace console;

// Set by a command that must run again at once, such as the phase delay prompt while its value
// changes.
bool run_again = false;
// Asks for a replot later instead of drawing on the spot; the gain and scale keys set it after
// taking a new value.
bool replot_request = false;

void show_impulse_display() {
  display::fit_time_markers();
  display::show_time_view();
}

void show_response_display() {
  display::fit_markers(display::DisplayKind::response);
  display::show_response(frequency_block);
}

void redraw_impulse_display() {
  display::fit_time_markers();
  display::draw_impulse_display(display::drawing_context());
}

namespace {

void size_key() {
  const std::uint16_t old_size = settings.record_size;
  // The size doubles and wraps at the top: 2048 gives 4096, and 4096 gives 256.
  set_record_size(old_size >= 4096 ? 256 : static_cast<std::uint16_t>(old_size * 2));
  // A second marker standing at the very end moves with the end: from 1024 to 2048 when the size
  // doubles from 1024. This is why the old size was kept.
  if (settings.marker2_sample == old_size)
    set_time_markers(settings.marker1_sample, settings.record_size);
  display::fit_time_markers();
  display::impulse_display_outdated();
}

void time_gain_key() {
  using std::fabs;
  real gain = settings.time_gain;
  // A gain within 0.001 of zero is ignored; the sign is free, so -1 is taken.
  if (ask_real("GAIN? ", gain).accepted && fabs(wide(gain)) > wide(real(0.001))) {
    set_time_gain(gain);
    display::draw_impulse_display(display::drawing_context());
  }
}

// The level in dB, and what is drawn once it is taken.
void frequency_gain_key(display::GainKey key) {
  using enum display::GainKey;
  using std::fabs;
  real gain = settings.frequency_gain_db;
  // Levels must lie between -80 and 80, both excluded, and the negated test also refuses a NaN.
  // For plot_over nothing is drawn afterwards, as the question warns.
  if (!ask_real(key == plot_over ? "GAIN(dB) [must do plot over!]?" : "GAIN(dB)? ", gain)
           .accepted ||
      !(fabs(wide(gain)) < 80))
    return;
  set_frequency_gain(gain);
  if (key == redraw)
    files::redraw_display();
  else if (key == replot)
    replot_request = true;
}

void gain_key() {
  using enum display::GainKey;
  const display::GainKey key = display::kind_traits().gain_key;
  if (key == time_gain)
    time_gain_key();
  else if (key != none)
    frequency_gain_key(key);
}

void scale_key() {
  save_path();
  if (display::kind_traits().scale_key == display::ScaleKey::ohms_per_division) {
    // The new ohm scale is kept even without impedance data; just the redraw depends on them.
    if (ask_ohms_per_division() && settings.impedance_data_present) files::redraw_display();
    return;
  }
  if (ask_db_per_division()) replot_request = true;
}

void invert_polarity_key() {
  if (!settings.frequency_data_present) return;
  invert_polarity();
  // The keys S and F pick Show and Freq_resp. The test above makes sure that show_menu will not
  // refuse them.
  inject_path("DSF", true);
}

}  // namespace

void function_key(std::uint8_t scan) {
  switch (scan) {
    case scan_f1:
      show_impulse_display();
      return;
    case scan_f2:
      size_key();
      return;
    case scan_f3:
      set_rate_selection(settings.rate_selection == 0 ? 1 : 0);
      return;
    case scan_f4:
      select_next_input();
      return;
    case scan_f7:
      // Steps through types 0 to 6; after 6 comes 0.
      set_window_type(static_cast<std::uint16_t>((settings.window_type + 1) % 7));
      return;
    case scan_f8: {
      // A copy taken before the prompt, so that the path from before the key can be restored
      // afterwards.
      const CommandPath kept = command_path;
      gain_key();
      put_back_path(kept);
      return;
    }
    case scan_shift_f8:
      scale_key();
      return;
    case scan_shift_f9:
      invert_polarity_key();
      return;
    default:
      return;  // a scan code with no entry is ignored
  }
}

namespace {

void toggle_title_key() {
  // A reference to the live settings, so the test after the toggle sees the new state.
  const display::DisplaySettings& view = display::view;
  display::set_title_shown(!view.title_shown);
  if (!view.title_shown) return;  // the next turn's help hint clears the line
  if (!view.title.empty()) {
    display::show_title_line();
    return;
  }
  screen::cell_viewport(0, 3, 61, 3);
  screen::clear_region(0);
  screen::set_draw_colour(12);
  platform::out_text("(no title exists)");
  screen::set_draw_colour(15);
  // Switched off again because there is no text to show; the pause then keeps the message up for a
  // second.
  display::set_title_shown(false);
  beep();
  platform::delay_ms(1000);
}

}  // namespace

void title_key(char key) {
  if (key == '\t')
    display::edit_title();
  else
    toggle_title_key();
}

// Picks the display that fits the script's measurement. When those data are not present, the
// current display kind stays.
void script_interrupted() {
  using enum display::DisplayKind;
  if (auto_measure.impedance_script && settings.impedance_data_present)
    display::choose_display(impedance);
  else if (!auto_measure.impedance_script && settings.frequency_data_present)
    display::choose_display(time_and_response);
}

}  // namespace shell
