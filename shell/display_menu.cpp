// The Display menu and its submenus: how responses are scaled and shown, the
// title, the microphone correction and the overlay settings.
//
// Every menu here follows the menu-line rules: its text and help topic, one
// key, the action. After a command the main loop cuts the last path key, so
// the menu the command came from is shown again; a command that goes up cuts
// its own key as well, one that must run again at once sets run_again.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "hardcopy/hardcopy.h"
#include "screen/screen.h"
#include "shell/menus.h"

namespace shell {

using namespace console;

namespace {

// A menu entered without a help topic of its own keeps the one above.
void set_menu_text(std::string_view text) {
  set_menu(text, help_topic);
}

// The command went one menu up: its own key goes now, the turn's cut does the rest.
void go_up() {
  // From the Legends menu, for example, the path ends in O L N: this cut takes the N, the turn's
  // cut takes the L, and the Ovrlay menu is shown next.
  cut_path(1);
}

// The topic is set before the notice goes up, so help asked for at that moment is about the
// refusal and not about the menu. Callers return right after it without drawing a new display.
void refuse(std::string_view notice, int topic) {
  set_help_topic(topic);
  show_notice(notice);
}

// --- Format ------------------------------------------------------------------------------

struct SmoothingChoice {
  char key;
  int smoothing;
  const char* name;
};
// Each row ties a command key to the value given to set_smoothing and the name shown as the
// current setting. The keys must match the capitals in the text of smoothing_menu, such as W for
// tWelfth.
constexpr std::array<SmoothingChoice, 6> kSmoothingChoices = {{
    {'N', 0, "none"},
    {'O', 1, "octave"},
    {'H', 2, "half"},
    {'T', 3, "third"},
    {'S', 6, "sixth"},
    {'W', 12, "twelfth"},
}};

void smoothing_menu() {
  // Stays as it is when the setting matches no row of the table.
  std::string current = "none";
  for (const auto& c : kSmoothingChoices)
    if (c.smoothing == settings.smoothing) current = c.name;
  set_menu("(smooth=" + current + "): None Octave Half Third Sixth tWelfth", 22);
  const char key = read_command_key();
  for (const auto& c : kSmoothingChoices) {
    if (c.key != key) continue;
    // The setter stands first in the condition so that it runs even on a display that smoothing
    // does not redraw. A redraw needs both a true result from it and a display kind that asks for
    // one.
    if (set_smoothing(c.smoothing) && display::kind_traits().smoothing_redraws)
      files::redraw_display();
  }
}

// Asked again at once while the answer changes the delay.
void phase_delay_command() {
  real delay = settings.phase_delay_ms;
  // With 0 set, typing 0.5 changes the delay and asks again, now offering 0.5. Accepting that
  // unchanged, or cancelling, leaves here before run_again is set, which ends the repetition.
  if (!ask_real("time delay for phase, milliseconds: ", delay).accepted ||
      to_double(delay) == to_double(settings.phase_delay_ms))
    return;
  set_phase_delay(delay);
  if (display::kind_traits().is_overlay) {
    files::redraw_display();
  } else {
    // Whatever else was on the screen gives way to the frequency response, so a delay entered over
    // the impedance plot also switches the display.
    show_response_display();
  }
  run_again = true;
}

// A cancelled, refused or unchanged value makes the prompt return false, and the display is then
// left alone.
void db_scale_command() {
  if (ask_db_per_division()) files::redraw_display();
}

// Redraws after each accepted entry, even one equal to the old scale, because the prompt does not
// compare the two.
void ohm_scale_command() {
  if (ask_ohms_per_division()) files::redraw_display();
}

void reference_resistor_command() {
  real ohms = settings.reference_resistor_ohms;
  if (!ask_real("Resistor value?:", ohms).accepted) return;
  set_reference_resistor(ohms);
  files::redraw_display();
}

// Replaying the path through oN keeps SPL scaling on while this menu is used.
void spl_values_menu() {
  // Each value is set as soon as it is accepted, but the redraw waits for Ok, so several values
  // can be entered at the cost of one redraw.
  set_menu_text("(spl) Nominal Mic_attenuation Probe_attenuation Ok");
  switch (read_command_key()) {
    case 'N': {
      std::uint16_t level = settings.spl_reference_db;
      if (ask_word("Enter nominal value, dB SPL ", level, {entry_small, 30, 120}).accepted)
        set_spl_reference(level);
      break;
    }
    case 'M': {
      real db = settings.mic_attenuation_db;
      if (ask_real("Enter mic attenuation level, dB ", db).accepted) set_mic_attenuation(db);
      break;
    }
    case 'P': {
      real db = settings.probe_attenuation_db;
      if (ask_real("Enter probe attenuation level, dB ", db).accepted) set_probe_attenuation(db);
      break;
    }
    case 'O':
      files::redraw_display();
      // Takes the O off the path, and the turn's cut takes the N of oN. With that N left in place
      // the next turn would come straight back to this menu.
      go_up();
      break;
    default:
      break;
  }
}

void spl_menu() {
  set_menu("(use_spl?) oN ofF", 90);
  switch (read_command_key()) {
    case 'N':
      set_use_spl(true);
      spl_values_menu();
      break;
    case 'F': {
      // Read before the switch-off, which overwrites it. A display that was already drawn without
      // SPL scaling needs no redraw.
      const bool was_on = settings.use_spl;
      set_use_spl(false);
      if (was_on) files::redraw_display();
      go_up();
      break;
    }
    default:
      break;
  }
}

void scale_menu() {
  set_menu("(scale) dB/div Ohms/div Ref_resistor Spl", 23);
  switch (read_command_key()) {
    case 'B':
      db_scale_command();
      break;
    case 'O':
      ohm_scale_command();
      break;
    case 'R':
      reference_resistor_command();
      break;
    case 'S':
      spl_menu();
      break;
    default:
      break;
  }
}

// A frequency typed as "0.5K" or "500"; nullopt for anything else, and for
// values no frequency edge can hold.
std::optional<long> parse_edge_hz(std::string_view text) {
  double multiplier = 1;
  // The suffix is taken off and the rest must be a complete number: 0.5K gives 0.5 * 1000 = 500,
  // while 5KK leaves 5K and is refused.
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
    multiplier = 1000;
    text.remove_suffix(1);
  }
  const std::optional<double> value = parse_real(text);
  if (!value) return std::nullopt;
  const double hz = multiplier * *value;
  // The limits keep the rounded result within 0 to 65535: 65535.4 passes and becomes 65535, while
  // 65535.5 would round to 65536. The test is written as a negation so that a NaN is refused too.
  if (!(hz > -0.5 && hz < 65535.5)) return std::nullopt;
  return std::lround(hz);
}

// Changes one edge and passes the other back as it was. An answer below smallest is raised to it,
// not refused: 0 becomes 1 for the lower edge, and 2 becomes 3 for the upper one.
void frequency_edge_command(bool lower, std::string_view question, long smallest) {
  const display::DisplaySettings& v = display::view;
  std::string text = screen::format_int(lower ? v.lower_edge_hz : v.upper_edge_hz, 5);
  if (ask_text(question, text, entry_frequency).cancelled) return;
  const std::optional<long> hz = parse_edge_hz(text);
  if (!hz) {
    // Text that gives no usable frequency drops the whole path and sends the user back to the top,
    // whereas a cancelled entry leaves the path to the turn's normal cut.
    console::beep();
    reset_path();
    return;
  }
  const int edge = static_cast<int>(std::max(*hz, smallest));
  display::set_frequency_edges(lower ? edge : v.lower_edge_hz, lower ? v.upper_edge_hz : edge);
  // The markers still belong to the old range, so they are fitted to the new edges before the
  // redraw.
  display::fit_markers();
  files::redraw_display();
}

void freq_range_menu() {
  set_menu("(freq_range) Lower Upper", 24);
  switch (read_command_key()) {
    case 'L':
      frequency_edge_command(true, "Lower frequency edge? ", 1);
      break;
    case 'U':
      frequency_edge_command(false, "Upper frequency edge? ", 3);
      break;
    default:
      return;
  }
}

void format_menu() {
  set_menu("(format) freq_Range Scale Delay sMoothing", 21);
  switch (read_command_key()) {
    case 'M':
      smoothing_menu();
      break;
    case 'S':
      scale_menu();
      break;
    case 'D':
      phase_delay_command();
      break;
    case 'R':
      freq_range_menu();
      break;
    default:
      break;
  }
}

// --- Show ------------------------------------------------------------------------------------

void show_mic_curve() {
  // Both the More menu and the Mic_correction menu come here. The markers are fitted to this
  // display kind before it is drawn.
  display::fit_markers(display::DisplayKind::mic_curve);
  display::show_mic_curve();
}

// Driver data need an impedance and a calibrated response measured on the same grid. Equal point
// counts and rates make point n the same frequency in both blocks; 1024 points against 2048, or
// equal counts at different rates, fail.
bool driver_data_valid() {
  const ComplexBlock& z = impedance_block;
  const ComplexBlock& f = frequency_block;
  return settings.impedance_data_present && settings.frequency_data_present &&
         z.point_count == f.point_count && to_double(z.rate_hz) == to_double(f.rate_hz) &&
         f.calibrated != 0;
}

void more_menu() {
  set_menu_text("(show_more) dRiver_data Distance Overlay Mic_data");
  switch (read_command_key()) {
    case 'R':
      if (!driver_data_valid()) {
        refuse("NO VALID DRIVER DATA! ", 48);
        return;
      }
      display::fit_markers(display::DisplayKind::driver_data);
      display::show_driver_data();
      // One finished result set, normal or loaded, is enough for the box; with neither, the curves
      // are shown without it.
      if (driver::driver_results.normal_done || driver::driver_results.loaded_done)
        driver::draw_result_box();
      break;
    case 'D':
      // Without a frequency response the key does nothing, and no notice is given.
      if (settings.frequency_data_present) driver::acoustic_distance();
      break;
    case 'O':
      // Goes to the Ovrlay menu through its own path instead of calling ovrlay_menu from here;
      // run_again has the injected keys followed at once.
      inject_path("DO", false);
      run_again = true;
      break;
    case 'M':
      show_mic_curve();
      break;
    default:
      break;
  }
}

// Views that depend on measured data test their flag first. A refusal returns before markers are
// fitted or a display is chosen, so the current display kind stays, and each refusal has its own
// help topic.
void show_menu() {
  set_menu("(show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More", 20);
  switch (read_command_key()) {
    case 'I':
      show_impulse_display();
      break;
    case 'F':
      if (!settings.frequency_data_present) return refuse("Need to FFT first! ", 44);
      show_response_display();
      break;
    case 'P':
      if (!settings.frequency_data_present) return refuse("Need to FFT first! ", 46);
      display::fit_markers(display::DisplayKind::time_and_response);
      display::show_time_and_response();
      break;
    case 'Z':
      if (!settings.impedance_data_present) return refuse("Z data not calculated! ", 45);
      display::fit_markers(display::DisplayKind::impedance);
      display::show_impedance();
      break;
    case 'C':
      if (!settings.cal_present) return refuse("No valid cal! ", 47);
      display::choose_display(display::DisplayKind::calibration);
      files::redraw_display();
      break;
    case 'M':
      more_menu();
      break;
    default:
      break;
  }
}

// --- Title -----------------------------------------------------------------------------------

void title_menu() {
  set_menu("(title) View Edit Hide", 18);
  switch (read_command_key()) {
    case 'V':
      // Switched on before the line is drawn, and off again below when the text is empty, so that
      // a missing title does not stay marked as shown.
      display::set_title_shown(true);
      display::show_title_line();
      if (display::view.title.empty()) {
        show_notice("(no title exists)");
        display::set_title_shown(false);
      }
      break;
    case 'E':
      display::edit_title();
      break;
    case 'H':
      display::set_title_shown(false);
      display::show_help_hint();
      break;
    default:
      break;
  }
}

// --- Mic_correction ------------------------------------------------------------------------

std::string yes_no_text(std::string_view question, bool yes) {
  // For time data with the correction on, this gives "(use mic_correction with time data?)(=yes)
  // Yes No".
  return std::string("(use mic_correction with ") + std::string(question) +
         "?)(=" + (yes ? "yes" : "no") + ") Yes No";
}

void mic_time_data_menu() {
  // Yes or No would overwrite the code that records the finished correction, so corrected data are
  // turned away before the question.
  if (settings.time_input_code == input_mic_corrected) {
    show_notice("Time data already corrected for microphone");
    return;
  }
  set_menu_text(yes_no_text("time data", settings.time_input_code == input_mic));
  switch (read_command_key()) {
    case 'Y':
      set_time_input_code(input_mic);
      break;
    case 'N':
      set_time_input_code(input_mic_uncorrected);
      break;
    default:
      break;
  }
}

// Calibrated data are corrected at once; otherwise the next CAL applies it.
void mic_freq_data_menu() {
  // Leaves without a question or a notice, since a Yes below would apply the correction to
  // calibrated data a second time.
  if (settings.frequency_input_code == input_mic_corrected) return;
  set_menu_text(yes_no_text("freq data", settings.frequency_input_code == input_mic));
  switch (read_command_key()) {
    case 'Y':
      if (frequency_block.calibrated != 0) {
        apply_mic_correction(frequency_block);
        files::redraw_display();
      } else {
        set_frequency_input_code(input_mic);
      }
      break;
    case 'N':
      set_frequency_input_code(input_mic_uncorrected);
      break;
    default:
      break;
  }
}

// display_menu lets the user in here after finding a mic table loaded, so the submenus do not test
// for one.
void mic_correction_menu() {
  set_menu("(mic_correction) Time_data Freq_data Showmicdata", 92);
  switch (read_command_key()) {
    case 'T':
      mic_time_data_menu();
      break;
    case 'F':
      mic_freq_data_menu();
      break;
    case 'S':
      show_mic_curve();
      break;
    default:
      break;
  }
}

// --- Ovrlay ---------------------------------------------------------------------------------

using display::overlay;

std::string overlay_type_name() {
  constexpr std::array<const char*, 3> kNames = {"time", "freq", "impedance"};
  const int type = overlay.type;
  // Type 3 gives index 2, "impedance". A type outside 1 to 3 falls back to index 1, "freq", which
  // keeps the index inside the array.
  return kNames[type >= 1 && type <= 3 ? type - 1 : 1];
}

// Add: 2..5 ask for a file, Mem shows the data in memory. Remove: 2..5 drop
// the file, Mem hides the data in memory. Ok goes back to the Ovrlay menu.
void trace_menu(bool add) {
  set_menu_text(add ? "(add_trace) Mem 2 3 4 5 Ok" : "(remove_trace) Mem 2 3 4 5 Ok");
  const char key = read_command_key();
  if (key >= '2' && key <= '5') {
    // The digit on the key is the trace number itself: '3' - '0' is 3.
    const int n = key - '0';
    if (!add) {
      display::set_trace_file(n, "");
    } else {
      select_trace_file(n, overlay.type);
    }
  } else if (key == 'M') {
    display::set_memory_shown(add);
  } else if (key == 'O') {
    // From the Ovrlay menu the path is C A O. The two cuts take O and A, the turn's cut takes C; a
    // single cut would stop at the Curves menu.
    cut_path(2);
  }
}

void overlay_curves_menu() {
  // Drawn before the menu asks. The path is replayed through here after a trace is added or
  // removed, so the list shows the change.
  display::show_trace_list(overlay.type);
  set_menu_text("(ovrlay_curves) Add Remove Back");
  switch (read_command_key()) {
    case 'A':
      trace_menu(true);
      break;
    case 'R':
      trace_menu(false);
      break;
    case 'B':
      go_up();
      break;
    default:
      break;
  }
}

void overlay_legends_menu() {
  set_menu_text(overlay.legends ? "(overlay_legends=on) oN oFf" : "(overlay_legends=off) oN oFf");
  switch (read_command_key()) {
    case 'N':
      display::set_overlay_legends(true);
      break;
    case 'F':
      display::set_overlay_legends(false);
      break;
    default:
      // Leaves without the extra cut, so that just a real choice goes up to the Ovrlay menu.
      return;
  }
  go_up();
}

void overlay_symbols_menu() {
  std::string state = "off";
  // The limit lies between the two spacings set below: 60 reads back as dense, 125 as sparse. The
  // spacing does not count while symbols are off.
  if (overlay.symbols) state = overlay.symbol_spacing < 101 ? "dense" : "sparse";
  set_menu_text("(overlay_symbols=" + state + ") Sparse Dense oFf");
  switch (read_command_key()) {
    case 'S':
      display::set_overlay_symbols(true, 125);
      break;
    case 'D':
      display::set_overlay_symbols(true, 60);
      break;
    case 'F':
      display::set_overlay_symbols(false, 0);
      break;
    default:
      return;
  }
  go_up();
}

// Magnitude or angle of frequency and impedance overlays; back two menus.
void overlay_part_menu(std::string_view text) {
  set_menu_text(text);
  switch (read_command_key()) {
    case 'M':
      display::set_overlay_magnitude(true);
      break;
    case 'A':
      display::set_overlay_magnitude(false);
      break;
    default:
      return;
  }
  // After T F M the two cuts take M and F, and the turn's cut takes T, which leads back to the
  // Ovrlay menu.
  cut_path(2);
}

void overlay_type_menu() {
  set_menu_text("(overlay_type[=" + overlay_type_name() + "]) Time Freq_resp Impedance");
  switch (read_command_key()) {
    case 'T':
      display::set_overlay_type(display::kOverlayTime);
      // A time overlay has no part to choose, so its path is one key shorter than for the other
      // types and one cut is enough.
      go_up();
      break;
    case 'F':
      // The type is set before the part is asked for, so it stays changed even when neither
      // Magnitude nor Angle is chosen.
      display::set_overlay_type(display::kOverlayFrequency);
      overlay_part_menu("(freq_overlay) Magnitude Angle");
      break;
    case 'I':
      display::set_overlay_type(display::kOverlayImpedance);
      overlay_part_menu("(Impedance_overlay) Magnitude Angle");
      break;
    default:
      break;
  }
}

void ovrlay_menu() {
  set_menu("(overlay_[" + overlay_type_name() + "]) Type Curves Symbols Legends Go", 91);
  switch (read_command_key()) {
    case 'T':
      overlay_type_menu();
      break;
    case 'C':
      overlay_curves_menu();
      break;
    case 'S':
      overlay_symbols_menu();
      break;
    case 'L':
      overlay_legends_menu();
      break;
    case 'G':
      files::show_overlay(overlay.type, overlay.magnitude);
      break;
    default:
      break;
  }
}

}  // namespace

bool ask_db_per_division() {
  std::uint16_t db = static_cast<std::uint16_t>(display::view.db_per_division);
  // The range is tested again here because the bounds given to the prompt limit the up and down
  // steps, not typed numbers. An unchanged value also returns false, which spares the callers a
  // redraw.
  if (!ask_word("SCALE, dB/DIV? ", db, {entry_small, 1, 40}).accepted || db == 0 || db > 40 ||
      db == display::view.db_per_division)
    return false;
  display::set_db_per_division(static_cast<std::int16_t>(db));
  return true;
}

bool ask_ohms_per_division() {
  std::uint16_t ohms = display::view.ohms_per_division;
  if (!ask_word("What is the scale, ohms per division? ", ohms, {entry_small, 1, 30000}).accepted)
    return false;
  // An entry of 0 becomes 1 and still counts as accepted, so the scale cannot be set to 0 ohms per
  // division.
  display::set_ohms_per_division(ohms == 0 ? 1 : ohms);
  return true;
}

void display_menu() {
  set_menu("(display) Format Show Printplot Title Mic_correction Ovrlay", 14);
  switch (read_command_key()) {
    case 'F':
      format_menu();
      break;
    case 'S':
      show_menu();
      break;
    case 'P':
      set_help_topic(19);
      hardcopy::print_menu();
      break;
    case 'T':
      title_menu();
      break;
    case 'M':
      if (!settings.mic_table_loaded) return refuse("No mic correction file loaded", 39);
      mic_correction_menu();
      break;
    case 'O':
      ovrlay_menu();
      break;
    default:
      break;
  }
}

}  // namespace shell
