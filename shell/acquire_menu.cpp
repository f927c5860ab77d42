// The Acquire and Setup menus: measuring, and the settings of the machine the
// analyzer runs on (speed, ports, averaging, colours, probe, mouse).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "hardcopy/hardcopy.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "shell/ports.h"

namespace shell {

using namespace console;

// Runs the keyboard menus for measuring and for machine settings: a menu puts up its line, reads
// one key and runs the matching handler, and a key that matches nothing changes nothing. Handlers
// let the user edit a local copy of a setting, check it, and hand it to a setter in another
// module. Acquisition results pass through one reporting function, which decides whether scripts
// are abandoned and the menu path is reset. Trigger changes end in a refresh of the impulse
// display, and MLS mode, read from the shared settings, bars them.
PrinterPort printer_port;

// The number is kept from 1 here but handed to hardcopy from 0, so LPT 2 is passed on as 1.
// Callers must not pass 0, which would become -1.
void set_printer_port(std::uint16_t lpt_number) {
  printer_port.lpt_number = lpt_number;
  hardcopy::set_printer_number(lpt_number - 1);
}

namespace {

constexpr int kNoResponseTopic = 56;
constexpr const char* kNoResponse = "KAV MODULE DOESN'T RESPOND! ";
constexpr const char* kInvalidLpt = "INVALID LPT PORT ";

// --- Acquire -----------------------------------------------------------------------

// A changed trigger shows in the gauge of the impulse display; any other
// display gives way to the impulse display.
void show_trigger_state() {
  if (display::display_kind == display::DisplayKind::impulse)
    display::draw_trigger_gauge();
  else
    show_impulse_display();
}

// A script measures between fixed markers: the whole record from a probe, the
// script's own pair from the microphone.
void set_script_markers() {
  // Without a script the markers stay where the user put them.
  if (auto_measure.script.empty()) return;
  if (settings.input_selection != input_mic) {
    set_time_markers(1, settings.record_size);
    return;
  }
  const std::uint16_t right = std::min(acquire::script_markers.right, settings.record_size);
  // A smaller record can leave the left marker at or past the right one; the
  // gate would then run backwards.
  const std::uint16_t left = acquire::script_markers.left;
  // The markers must be at least two apart, else the left one falls back to 1. With left 300 and a
  // right marker cut to 256, 301 < 256 fails and the gate is 1 to 256. The sum is an int, so a
  // left of 65535 does not wrap.
  set_time_markers(left + 1 < right ? left : std::uint16_t{1}, right);
}

// A finished collection returns early and keeps the menu path; both failures go on to reset_path.
// Only an abort also abandons the scripts here.
void report(acquire::CollectResult result) {
  switch (result) {
    case acquire::CollectResult::done:
      return;
    case acquire::CollectResult::no_response:
      set_help_topic(kNoResponseTopic);
      show_notice(kNoResponse);
      break;
    case acquire::CollectResult::aborted:
      abandon_scripts();
      break;
  }
  reset_path();
}

// The markers are set first, so that the collection starts with the script's gate already in
// place.
void collect_command() {
  set_script_markers();
  report(acquire::collect());
}

void mls_command() {
  acquire::toggle_mls();
  // The flag is read after the toggle, so the trigger display is refreshed only when MLS mode is
  // on afterwards.
  if (settings.mls_mode) show_trigger_state();
}

void refuse_trigger() {
  show_notice("MLS must be off for Triggered operation");
}

// A false from set_trigger is reported as the MLS conflict, the same refusal that trigger_command
// gives before its menu opens.
void choose_trigger(acquire::TriggerChoice choice) {
  if (acquire::set_trigger(choice))
    show_trigger_state();
  else
    refuse_trigger();
}

void ask_trigger_level() {
  real percent = real(acquire::trigger_level_percent());
  // The order of the test matters: an entry that was not accepted never reaches set_trigger_level.
  // If that function turns the level down, the display is left alone and no notice is shown here.
  if (ask_real("Trigger level, -50 to 50 ? ", percent).accepted &&
      acquire::set_trigger_level(wide(percent)))
    show_trigger_state();
}

void trigger_menu() {
  set_menu("(trigger) Off Rising Falling Level", 31);
  switch (read_command_key()) {
    case 'O':
      choose_trigger(acquire::TriggerChoice::off);
      break;
    case 'R':
      choose_trigger(acquire::TriggerChoice::rising);
      break;
    case 'F':
      choose_trigger(acquire::TriggerChoice::falling);
      break;
    case 'L':
      ask_trigger_level();
      break;
    default:
      break;
  }
}

void trigger_command() {
  // Tested before the menu opens, so that the user is not asked for a choice that would then be
  // refused.
  if (settings.mls_mode)
    refuse_trigger();
  else
    trigger_menu();
}

// --- Setup: speed ------------------------------------------------------------------------

constexpr std::uint16_t kLongestDelayUnit = 65535;

void ask_cpu_speed() {
  // The delay unit is an eighth of the speed in MHz, so a unit of 4 is shown as 32. Rounding loses
  // the rest: 33 typed gives 4.125, stored as 4 and shown as 32 next time.
  real mhz = real(wide(settings.delay_unit) * wide(8));
  ask_real("give CPU speed in MHZ ", mhz);
  // Taken even when nothing was typed: the shown value gives the old unit back.
  const double unit = std::round(to_double(wide(mhz) / wide(8)));
  // The unit scales busy waits: a speed too high for it is refused rather
  // than wrapped into some unrelated delay.
  if (unit > kLongestDelayUnit) return;
  // The lower limit of 1 also catches zero and negative entries: 3 MHz gives 0.375, rounds to 0
  // and becomes 1. With the upper limit tested above, the cast stays within 16 bits.
  set_delay_unit(unit < 1 ? std::uint16_t{1} : static_cast<std::uint16_t>(unit));
}

void ask_oscillator() {
  real mhz = real(wide(settings.oscillator_hz) / wide(1000000));
  if (!ask_real("KAV clock oscillator freq, MHz? ", mhz).accepted) return;
  // Compared as stored, so that 6.1 typed is 6.1 refused in either build.
  if (!(mhz > real(0.8) && mhz < real(6.1))) {
    set_help_topic(42);
    show_notice("out of range: check your KAV board!");
    return;
  }
  // Each rate is rounded to real before the next is derived from it. For 4 MHz the oscillator is
  // 4000000 Hz, the high rate 100000 and the last argument, a 32nd of that, 3125.
  const real oscillator_hz = real(wide(mhz) * wide(1000000));
  const real high_rate = real(wide(oscillator_hz) / wide(40));
  set_module_clock(oscillator_hz, high_rate, real(wide(high_rate) / wide(32)));
}

void speed_menu() {
  set_menu("Computer Kav", 13);
  static constexpr MenuItem kItems[] = {{'C', ask_cpu_speed}, {'K', ask_oscillator}};
  run_menu_item(kItems, read_command_key());
}

// --- Setup: ports -------------------------------------------------------------------------

// The LPT number to use after the prompt: 1 after a refusal. A port that the
// machine lacks sends the user back to the same prompt.
std::uint16_t ask_lpt_number(std::string_view question, int out_of_range_topic,
                             std::uint16_t number) {
  // Whether the entry was accepted is not looked at; the number itself is tested below. LPT 1 is
  // taken without asking the BIOS for its address.
  ask_word(question, number, {entry_small, 1, 3});
  if (number == 1) return 1;
  if (number == 2 || number == 3) {
    if (platform::bios_lpt_address(number) >= acquire::kLowestPresentLpt) return number;
    show_notice(kInvalidLpt);
    // Set only for a port number that is valid but absent here; a number outside 1 to 3 gets a
    // help topic instead. The caller still receives 1 and uses it in the meantime.
    run_again = true;
    return 1;
  }
  set_help_topic(out_of_range_topic);
  show_notice(kInvalidLpt);
  return 1;
}

// The answer goes to the setter whatever it was, so a refused number moves the printer to LPT 1
// rather than leaving it on its earlier port. The module's port below works the same way.
void ask_printer_port() {
  set_printer_port(
      ask_lpt_number("Which LPT# port is the Printer on?", 41, printer_port.lpt_number));
}

void ask_module_port() {
  const auto current = static_cast<std::uint16_t>(acquire::module.lpt_number);
  acquire::select_module_port(ask_lpt_number("Which LPT# port is KAV using? ", 40, current));
}

void ports_menu() {
  // Hands over the topic already in force, because this submenu has no help topic of its own.
  set_menu("(ports) Printer Kav", help_topic);
  static constexpr MenuItem kItems[] = {{'P', ask_printer_port}, {'K', ask_module_port}};
  run_menu_item(kItems, read_command_key());
}

// --- Setup: averaging ----------------------------------------------------------------------

// Input index of the menus' keys M, 1, 2; -1 for anything else.
int input_of_key(char key) {
  switch (key) {
    case 'M':
      return input_mic;
    case '1':
      return input_probe1;
    case '2':
      return input_probe2;
    default:
      return -1;
  }
}

// Indexed by the result of input_of_key, so the order must follow the input_mic, input_probe1 and
// input_probe2 values, as must the two arrays of averages in the settings.
constexpr const char* kInputNames[] = {"MIC", "PROBE1", "PROBE2"};
constexpr std::uint16_t kFewestAverages = 1, kMostAverages = 1000;

// The mls flag chooses both the array the present count is read from and the one set_averages
// writes, so the two cannot differ. The records text only words the question and must be chosen to
// match the flag.
void average_input_menu(std::string_view text, int topic, std::string_view records, bool mls) {
  set_menu(text, topic);
  const int input = input_of_key(read_command_key());
  if (input < 0) return;
  std::uint16_t count = (mls ? settings.mls_averages : settings.impulse_averages)[input];
  if (!ask_word("How many " + std::string(records) + " to average from " + kInputNames[input] + "?",
                count, {entry_small, kFewestAverages, kMostAverages})
           .accepted)
    return;
  // Stored as typed, but a count of 0 would make Collect take no record and
  // stamp the old data as new.
  if (count < kFewestAverages) {
    set_help_topic(topic);
    show_notice("AVERAGES OUT OF RANGE");
    return;
  }
  set_averages(mls, input, count);
}

void impulse_averages_menu() {
  average_input_menu("(average_num impulse_mode) Mic_input probe1 probe2", 11, "impulses", false);
}

void mls_averages_menu() {
  average_input_menu("(average_num mls_mode) Mic_input probe1 probe2", 12, "MLSes", true);
}

void averaging_menu() {
  set_menu("(average_num) Impulse_mode Mls_mode", 10);
  static constexpr MenuItem kItems[] = {{'I', impulse_averages_menu}, {'M', mls_averages_menu}};
  run_menu_item(kItems, read_command_key());
}

// --- Setup: colours ------------------------------------------------------------------------

constexpr int kBackground = 0;  // ask_colour's slot for the background
constexpr std::uint16_t kLastBackgroundSlot = 15;

void ask_palette_colour(int slot, std::string_view question) {
  // The background accepts 0 to 15. For any other slot the limit is read from entry 15 of the
  // reset palette at the time of asking.
  const std::uint16_t largest =
      slot == kBackground ? kLastBackgroundSlot : display::view.reset_palette.colours[15];
  ask_colour(slot, question, {entry_colour, 0, largest});
  // Runs whether or not a colour was entered, as the outcome of ask_colour is not looked at.
  display::keep_current_palette();
}

struct ColourChoice {
  char key;
  int slot;
  const char* question;
};

// The slots do not follow the keys: 3 changes slot 6 while 4 changes slot 4. Look a slot up here
// rather than working it out from the curve's number.
constexpr ColourChoice kCurveColours[] = {
    {'1', 3, "data curve color #1"}, {'2', 5, "data curve color #2"},
    {'3', 6, "data curve color #3"}, {'4', 4, "data curve color #4"},
    {'5', 8, "data curve color #5"},
};
constexpr ColourChoice kFillColours[] = {{'1', display::kPlotFillSlot, "fill color #1"},
                                         {'2', display::kMaskFillSlot, "fill color #2"}};
constexpr ColourChoice kLetteringColours[] = {{'1', display::kHighlightSlot, "lettering color #1"},
                                              {'2', display::kTextSlot, "lettering color #2"},
                                              {'3', display::kHotkeySlot, "lettering color #3"}};

// Takes a span so that tables of different lengths share one loop. The keys within a table must
// differ, since the first match ends the search.
void colour_choice_menu(std::string_view text, std::span<const ColourChoice> choices) {
  set_menu(text, help_topic);
  const char key = read_command_key();
  for (const ColourChoice& choice : choices) {
    if (choice.key == key) {
      ask_palette_colour(choice.slot, choice.question);
      return;
    }
  }
}

void palette_menu() {
  set_menu("(palette) Lettering Curves Grid Fill Backgrnd Reset", help_topic);
  switch (read_command_key()) {
    case 'L':
      colour_choice_menu("(lettering palette) l1 l2 l3", kLetteringColours);
      break;
    case 'C':
      colour_choice_menu("(curves palette) c1 c2 c3 c4 c5", kCurveColours);
      break;
    case 'G':
      ask_palette_colour(display::kGridSlot, "grid color");
      break;
    case 'F':
      colour_choice_menu("(fill palette) f1 f2", kFillColours);
      break;
    case 'B':
      ask_palette_colour(kBackground, "screen background color");
      break;
    case 'R':
      display::reset_palette();
      break;
    default:
      break;
  }
}

void colour_menu() {
  set_menu("(color) Color B&w Palette", 9);
  switch (read_command_key()) {
    case 'C':
      display::set_colour_mode(true);
      break;
    case 'B':
      display::set_colour_mode(false);
      break;
    case 'P':
      // Palette colours mean nothing on a monochrome screen.
      if (screen::colour_mode) palette_menu();
      break;
    default:
      break;
  }
}

// --- Setup: probe, mouse, configuration ------------------------------------------------------

void ask_probe_resistance() {
  real ohms = settings.probe_resistance_ohms;
  if (!ask_real("probe resistance? ", ohms).accepted) return;
  if (!probe_resistance_acceptable(wide(ohms))) {
    set_help_topic(43);
    show_notice("PROBE RESISTANCE OUT OF RANGE");
    return;
  }
  // Reached only with an accepted entry that passed the range check; the earlier returns leave the
  // stored resistance as it was.
  set_probe_resistance(ohms);
}

void mouse_on() {
  if (!screen::mouse.installed) {
    show_notice("Mouse incompatible or not installed");
    return;
  }
  // The page is chosen before the reset because pointer_reset passes mouse.page to the driver on
  // Hercules. The reset leaves the pointer hidden, and enabling it only permits a later
  // pointer_show.
  screen::pointer_page(0);
  screen::pointer_reset();
  screen::set_mouse_enabled(true);
  screen::pointer_shape(0);
}

void mouse_off() {
  if (!screen::mouse.installed) return;
  // Hidden first, because set_mouse_enabled changes only the flag and would leave a visible
  // pointer on the screen.
  screen::pointer_hide();
  screen::set_mouse_enabled(false);
}

void mouse_menu() {
  // Both words begin with O, so the keys are the capitals inside them, N and F.
  set_menu("(mouse) oN oFf", help_topic);
  static constexpr MenuItem kItems[] = {{'N', mouse_on}, {'F', mouse_off}};
  run_menu_item(kItems, read_command_key());
}

void config_file_menu() {
  set_menu("(config_file) Save Use", help_topic);
  switch (read_command_key()) {
    case 'S':
      save_configuration();
      break;
    case 'U':
      use_configuration();
      break;
    default:
      break;
  }
}

}  // namespace

void acquire_menu() {
  // With MLS on, trigger loses its capital because it is not available then. The T key is still
  // handled below, and trigger_command answers it with the refusal.
  set_menu(settings.mls_mode ? "(acquire) Collect Mls(=on) Repeat trigger"
                             : "(acquire) Collect Mls(=off) Repeat Trigger",
           30);
  switch (read_command_key()) {
    case 'C':
      collect_command();
      break;
    case 'M':
      mls_command();
      break;
    case 'R':
      // Goes through the same report as Collect, but does not place the script's markers first.
      report(acquire::repeat_live());
      break;
    case 'T':
      trigger_command();
      break;
    default:
      break;
  }
}

void setup_menu() {
  set_menu("(setup) Config_file Speed Ports Averaging coLor probeZ Mouse", 8);
  // The keys must match the capitals in the menu text. Colour uses L because C belongs to
  // Config_file, and the probe uses Z because P belongs to Ports.
  static constexpr MenuItem kItems[] = {
      {'C', config_file_menu}, {'S', speed_menu},  {'P', ports_menu},
      {'A', averaging_menu},   {'L', colour_menu}, {'Z', ask_probe_resistance},
      {'M', mouse_menu},
  };
  run_menu_item(kItems, read_command_key());
}

}  // namespace shell
