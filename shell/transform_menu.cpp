// The Transform menu: FFT and IFFT, calibration, impedance, minimum phase, the
// transfer product, and the waterfall and merge submenus.
#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "shell/menus.h"

namespace shell {

using namespace console;

// Each Transform key runs one calculation in the dsp layer and then shows its result, or refuses
// with a notice and the help topic that explains it. Some refusals also reset the path, so the
// user starts from the top menu; the others leave it to the main loop. The waterfall settings live
// here and outlast a command, except use_cal, which is dropped after each Go. Auto-measure scripts
// pass through the same menu, with two extra keys that take a digit from the script and a rule
// that holds back displays soon to be replaced.
WaterfallSetup waterfall;

namespace {

constexpr int kTransformTopic = 25, kWaterfallTopic = 52;
constexpr std::uint16_t kFewestSteps = 2, kMostSteps = 179;
constexpr double kHighRateAboveHz = 10000;

// The waterfall's time length for the record's rate: one for each rate.
real& waterfall_length_ms() {
  // Returns a reference, so waterfall_length writes the field that belongs to the present rate. A
  // rate of exactly 10000 Hz still uses the low-rate length.
  return wide(settings.sample_rate_hz) > wide(kHighRateAboveHz) ? waterfall.high_rate_ms
                                                                : waterfall.low_rate_ms;
}

bool run_waterfall_plot() {
  return display::waterfall_run(waterfall.steps, to_double(waterfall_length_ms()),
                                waterfall.use_cal);
}

void refuse(int topic, std::string_view text) {
  // The topic is set before the notice, so help asked for from then on is about the refusal.
  set_help_topic(topic);
  show_notice(text);
}

// A refusal after which the user starts again from the top menu.
void refuse_to_top(int topic, std::string_view text) {
  refuse(topic, text);
  reset_path();
}

// --- the commands ----------------------------------------------------------------------

void set_cal_command() {
  if (!settings.frequency_data_present) return refuse(54, "Need to FFT, first! ");
  if (!ask_sure("make the  current response CAL?")) return;
  // A time gain other than 1 needs a second yes. A no to either question leaves the existing cal
  // untouched.
  if (wide(settings.time_gain) != wide(1) && !ask_sure("tgain is NOT 1.0 ..")) return;
  copy_response_to_cal();
  display::draw_data_flags();
}

void cal_menu_command() {
  // Only a completed calibration redraws. Missing response data leave the path alone, while an
  // incompatible cal sends the user back to the top menu.
  switch (cal_command()) {
    case CalResult::no_frequency_data:
      return refuse(87, "no frequency response data to cal!");
    case CalResult::incompatible:
      return refuse_to_top(55, "cal incompatible, gone, or not needed. ");
    case CalResult::done:
      show_response_display();
      return;
  }
}

// While a script cycles, a response that the script goes on to calibrate, or
// an impedance script's response (the impedance is drawn at its end), would
// only flash by.
bool fft_response_shown() {
  const bool more_follows = auto_measure.cal_source != 0 || auto_measure.impedance_script;
  // All three must hold to hide the response: a script is loaded, it cycles, and more follows. A
  // cycling script with cal source 0 and no impedance step still shows each response.
  return !(!auto_measure.script.empty() && auto_measure.cycling && more_follows);
}

void fft_command() {
  run_fft();
  // The transform has run either way; only the drawing is left out.
  if (fft_response_shown()) show_response_display();
}

void ifft_command() {
  if (!run_ifft()) return refuse(53, "Nothing to IFFT! ");
  show_impulse_display();
}

void impedance_command() {
  switch (calc_impedance()) {
    case ImpedanceResult::incompatible_cal:
      return refuse_to_top(51, "Incompatible or nonexistent cal! ");
    case ImpedanceResult::bad_reference:
      return refuse_to_top(51, "REFERENCE RESISTOR MUST BE ABOVE 0 ");
    case ImpedanceResult::done:
      // Markers are fitted only once there is a result, so a refusal leaves the previous markers
      // in place.
      display::fit_markers(display::DisplayKind::impedance);
      display::show_impedance();
      return;
  }
}

void transfer_command() {
  display::fit_markers(display::DisplayKind::transfer_product);
  display::show_transfer_product();
}

void minimum_phase_command() {
  if (!run_minimum_phase()) return refuse(88, "Frequency Response Block is empty!");
  show_response_display();
}

void script_window_code() {
  // Typed by hand, with no script loaded, this key does nothing.
  if (auto_measure.script.empty()) return;
  const int digit = take_script_digit();
  // Only 0 to 6 are passed on; a larger digit or a negative result leaves the window type as it
  // is.
  if (digit >= 0 && digit <= 6) set_window_type(static_cast<std::uint16_t>(digit));
}

void script_input_code() {
  if (auto_measure.script.empty()) return;
  const int digit = take_script_digit();
  // The same rule with a narrower range: 0 to 2 select an input, and other values change nothing.
  if (digit >= 0 && digit <= 2) set_input_selection(static_cast<std::int16_t>(digit));
}

// --- the waterfall submenu ----------------------------------------------------------------

void waterfall_length() {
  real& length = waterfall_length_ms();
  // The prompt works on a copy, so an answer that is refused or out of range leaves the stored
  // length alone.
  real value = length;
  const Answer answer = ask_real("Time length to display in milliseconds? ", value);
  // Compared as stored, so that 0.1 typed is 0.1 refused in either build.
  if (answer.accepted && wide(value) > wide(real(0.1)) && wide(value) <= wide(1000)) length = value;
}

void waterfall_steps() {
  std::uint16_t steps = waterfall.steps;
  if (!ask_word("How many steps in plot? ", steps, {entry_small, kFewestSteps, kMostSteps})
           .accepted)
    return;
  // The limits are tested again after the prompt, so a count outside 2 to 179 is never stored; the
  // user hears a beep.
  if (steps < kFewestSteps || steps > kMostSteps) return console::beep();
  waterfall.steps = steps;
}

bool cal_fits_waterfall() {
  // The cal must match the record's rate and have at least as many points as the record: a
  // 4096-point record needs a cal of 4096 or more.
  return settings.cal_present && rates_compatible(cal_block.rate_hz, settings.sample_rate_hz) &&
         cal_block.point_count >= settings.record_size;
}

void waterfall_use_cal() {
  // Ends silently when the record is already calibrated in time or the cal does not fit, so the
  // question appears only when the choice can be used.
  if (settings.time_calibrated != 0 || !cal_fits_waterfall()) return;
  set_menu(waterfall.use_cal ? "(waterfall usecal?=yes) Yes No" : "(waterfall usecal?=no) Yes No",
           kWaterfallTopic);
  const char key = read_command_key();
  if (key == 'Y') waterfall.use_cal = true;
  if (key == 'N') waterfall.use_cal = false;
  // The answer is one key deeper than a usual command. From T, W, U, Y this cut removes Y and the
  // main loop's own cut removes U, which leaves T, W to replay.
  if (key != kKeyEscape) cut_path(1);  // back to the waterfall menu
}

void waterfall_go() {
  const bool finished = run_waterfall_plot();
  // Cleared whether or not the plot finished, so a stopped plot does not carry the choice into the
  // next Go.
  waterfall.use_cal = false;
  if (finished) return;
  stop_playback();  // a stopped plot abandons the macro that ran it
  reset_path();
}

void waterfall_menu() {
  set_menu("(waterfall) Length Steps Usecal? Go", kWaterfallTopic);
  static constexpr MenuItem kItems[] = {{'L', waterfall_length},
                                        {'S', waterfall_steps},
                                        {'U', waterfall_use_cal},
                                        {'G', waterfall_go}};
  run_menu_item(kItems, read_command_key());
}

}  // namespace

void transform_menu() {
  set_menu("(transform) Set_cal Cal Fft Ifft Waterfal calcZ Merge Xfer H", kTransformTopic);
  // The last two keys are missing from the menu text because they act only while a script is
  // loaded.
  static constexpr MenuItem kItems[] = {
      {'S', set_cal_command},    {'C', cal_menu_command},  {'F', fft_command},
      {'I', ifft_command},       {'W', waterfall_menu},    {'Z', impedance_command},
      {'M', merge_commands},     {'X', transfer_command},  {'H', minimum_phase_command},
      {'#', script_window_code}, {'@', script_input_code},
  };
  run_menu_item(kItems, read_command_key());
}

}  // namespace shell
