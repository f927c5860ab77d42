// The auto_Measure menu: the built-in measurement scripts, their settings, the
// user macros (recording and listing) and the Thiele/Small menus.
//
// A script is a text of menu keys that read_command_key takes ahead of the
// keyboard; "#" and "@" followed by a digit set the window and the input in
// the Transform menu, where no menu key reaches them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"

namespace shell {

using namespace console;

namespace {

// Runs the auto-measure part of the menus as a tree: auto_measure_menu reads one key and either
// starts the built-in script of that letter or opens a submenu, which reads its own key in the
// same way. Scripts come from one table, picked by letter and calibration source, with the window
// digit filled in just before start_script gets the text. The Setup and T/s entries change shared
// settings through their set_ commands, and later scripts read auto_measure from there. Because
// scripts are menu keys themselves, changing a key letter in a menu here also means changing the
// scripts that walk through it.
constexpr int kAutoTopic = 2, kAutoSetupTopic = 3, kTsTopic = 4, kVasMethodTopic = 5;
constexpr int kExtractTopic = 6, kFullAutoTopic = 7, kNeedCalTopic = 37;
constexpr int kUserMacrosTopic = 71, kMacroNoticeTopic = 72;
// These two codes arrive as keys in auto_measure_menu, where they bring up a notice. Their values
// lie above the ASCII range, so no menu letter can be mistaken for them.
constexpr char kMacroTooLong = static_cast<char>(128);
constexpr char kMacroIllegal = static_cast<char>(129);

// --- the built-in scripts -------------------------------------------------------------

// "w" stands for the auto window, written as one digit.
struct ScriptRow {
  char key;
  std::array<const char*, 3> by_cal_source;  // none, existing, get new
  bool cycles;                               // copied into the script source while cycling
  int impedance_mark;                        // 0 false, 1 true, -1 unchanged
};
// The column is the calibration source. In the get-new column of A and E the keys AC come twice:
// first with input 1, then with the input being measured, 0 for A and 2 for E. The closing #0 of
// those rows sets window 0 again after the auto window was used. Each script ends in *M, and
// full_auto_script appends its own keys after that.
constexpr ScriptRow kScripts[] = {
    {'A', {"*T@0*AC*T#wF#0*M", "*T@0*AC*T#wFC#0*M", "*T@1*AC*T#0FS@0*AC*T#wFC#0*M"}, true, 0},
    {'E', {"*T#0@2*AC*T#wF#0*M", "*T#0@2*AC*T#wFC#0*M", "*T#0@1*AC*TFS@2*AC*T#wFC#0*M"}, true, 0},
    {'I', {"*T#0@1*AC*TFS@2*AC*TZ*M", "*T@2*AC*TZ*M", "*T#0@1*AC*TFS@2*AC*TZ*M"}, true, 1},
    {'P', {"*AC*M", "*AC*M", "*AC*M"}, true, 0},
    {'D',
     {"*T#0@1*AC*TFS@2*AC*TZFS@0#w*AC*TFC*DSD*M", "*T#0@1*AC*TFS@2*AC*TZFS@0#w*AC*TFC*DSD*M",
      "*T#0@1*AC*TFS@2*AC*TZFS@0#w*AC*TFC*DSD*M"},
     false,
     -1},
    {'C', {"*T#0@1*AC*TFS*M", "*T#0@1*AC*TFS*M", "*T#0@1*AC*TFS*M"}, false, -1},
};

// Gives null for a letter without a script, which auto_measure_menu uses to tell script keys from
// submenu keys. The pointer leads into the constant table, so it stays valid.
const ScriptRow* script_row(char key) {
  for (const ScriptRow& row : kScripts)
    if (row.key == key) return &row;
  return nullptr;
}

// Holds for windows 0 to 9, since the digit is made by adding to '0'. The script keys are
// capitals, so the small w cannot clash with one. Window 3 turns "*T#wFC#0*M" into "*T#3FC#0*M".
std::string with_window(std::string_view text, int window) {
  std::string s;
  for (char c : text) s.push_back(c == 'w' ? static_cast<char>('0' + window) : c);
  return s;
}

// The result indexes the three script columns, so a source outside 0 to 2, such as 3 or -1, falls
// back to the column for no calibration.
int clamp_cal_source(int cal_source) {
  return cal_source >= 0 && cal_source <= 2 ? cal_source : 0;
}

// The key must have a row, as the pointer is used without a test; auto_measure_menu checks this
// before the call. Rows marked -1 (D and C) leave the impedance mark as it was.
void run_script_key(char key) {
  const ScriptRow* row = script_row(key);
  start_script(auto_script(key, auto_measure.cal_source, auto_measure.window_type), row->cycles);
  if (row->impedance_mark >= 0) set_impedance_script(row->impedance_mark == 1);
}

// --- Setup ----------------------------------------------------------------------------------

void auto_window_menu() {
  set_menu("None Blackman Hamming bIngham .bLackman .hAmming .binGham", kAutoSetupTopic);
  static constexpr char kKeys[] = "NBHILAG";
  const char key = read_command_key();
  for (int i = 0; i < 7; ++i)
    if (key == kKeys[i]) set_auto_window(static_cast<std::uint16_t>(i));
  cut_path(1);  // back to the Setup submenu, whatever the key
}

// Entry works on a local copy, so a prompt that is not accepted leaves the stored source alone.
void cal_source_entry() {
  std::uint16_t source = auto_measure.cal_source;
  if (!ask_word("cal: 0=none,1=existing,2=get_new ", source, {entry_small, 0, 2}).accepted) return;
  if (source > 2) source = 0;
  set_cal_source(source);
  // Source 1 needs a calibration that is already there. Without one the source goes back to 0
  // before the notice, so the scripts run without calibration instead of asking for a missing one.
  if (source == 1 && !settings.cal_present) {
    set_cal_source(0);
    set_help_topic(kNeedCalTopic);
    show_notice("Need to establish cal! ");
  }
}

void cycling_menu() {
  set_menu(auto_measure.cycling ? "(cycling=on) oN oFf" : "(cycling=off) oN oFf", kAutoSetupTopic);
  // The keys are the capitals of oN and oFf; another key leaves cycling as it is.
  const char key = read_command_key();
  if (key == 'N') set_cycling(true);
  if (key == 'F') set_cycling(false);
}

// Serves both the auto Setup menu and, through ts_reference_entry, the T/s Setup menu, which also
// redraws the impedance plot afterwards.
void reference_resistor_entry() {
  real ohms = settings.reference_resistor_ohms;
  if (ask_real("Reference resistor value?:", ohms).accepted) set_reference_resistor(ohms);
}

void auto_setup_menu() {
  set_menu("(auto/setup) Windows Cal_source cYcling Ref_resistor", kAutoSetupTopic);
  static constexpr MenuItem kItems[] = {{'W', auto_window_menu},
                                        {'C', cal_source_entry},
                                        {'Y', cycling_menu},
                                        {'R', reference_resistor_entry}};
  run_menu_item(kItems, read_command_key());
}

// --- Usr: user macros ----------------------------------------------------------------------

void record_macro() {
  if (recording_slot != 0) {
    stop_recording();  // the illegal-operation notice follows
    return;
  }
  screen::pointer_hide();
  drop_pending_scan();
  set_menu("(macro record) Boot alt-f2 alt-f3 alt-f4 alt-f5", kUserMacrosTopic);
  const char key = read_command_key();
  // Slots count from 1: B is slot 1 and the digits 2 to 5 are their own slots, so '3' records into
  // slot 3. Zero means no slot, and then nothing is recorded although the path is still reset.
  const int slot = key == 'B' ? 1 : key >= '2' && key <= '5' ? key - '0' : 0;
  if (slot != 0) start_recording(slot);
  reset_path();  // the recording starts in the top menu
}

void list_macros() {
  // This viewport is 71 rows high, so the frame from 0 to 70 just fits it, and the five names
  // stand at rows 22 to 62. Coordinates count from the viewport's corner until the full one is set
  // again below, before the message line is used.
  platform::set_viewport(0, 43, 639, 113);
  screen::clear_region(display::kMaskFillSlot);
  screen::set_draw_colour(display::kGridSlot);
  platform::rectangle(0, 0, 639, 70);
  platform::out_text_xy(200, 2, " USER AUTO-MEASURE MACROS");
  for (int k = 1; k <= 5; ++k)
    platform::out_text_xy(2, 10 * k + 12, std::to_string(k) + "=" + user_macros.name[k]);
  screen::set_draw_colour(display::kTextSlot);
  platform::set_viewport(0, 0, 639, 347);
  screen::show_message_line("to edit names: press 1 for boot, 2-5 for alt# (or [esc])");
  // Straight from the keyboard: a macro must not rename its own slots.
  const int key = platform::read_key();
  // A zero is the first half of a two-part key. The second read takes the other half, which would
  // otherwise wait and be taken for the next command; key itself stays 0, so no name is edited.
  if (key == 0) platform::read_key();
  if (key >= '1' && key <= '5') edit_macro_name(key - '0');
  screen::show_message_line("");
  // The list covered the plot area; the kinds that are not redrawn after it
  // (the impulse display, the waterfall, the overlays) give way to the
  // impulse display.
  if (display::kind_traits().redrawn_after_list)
    files::redraw_display();
  else
    show_impulse_display();
}

void user_macros_menu() {
  set_menu("(user macros) Record List", kUserMacrosTopic);
  static constexpr MenuItem kItems[] = {{'R', record_macro}, {'L', list_macros}};
  run_menu_item(kItems, read_command_key());
}

// --- T/s: the Thiele/Small menus -------------------------------------------------------------

// A box or an added mass of nothing, or less, gives no equivalent volume:
// such an entry is refused and the setting stays.
void take_positive(real value, void (*take)(real), const char* refusal) {
  // The test is on the stored unit, after any conversion, and one routine serves both the box
  // volume and the added mass through the take pointer.
  if (wide(value) > 0) {
    take(value);
    return;
  }
  set_help_topic(kVasMethodTopic);
  show_notice(refusal);
}

void box_volume_menu() {
  const driver::DriverSettings& d = driver::driver_settings;
  // The method is switched before the key is read, so opening this menu selects the closed box
  // even when no volume is entered.
  set_vas_by_added_mass(false);
  set_menu("(closed_box) cubicFt Litres", kVasMethodTopic);
  const char key = read_command_key();
  real volume = d.box_volume_ft3;
  Answer answer{false, false};
  if (key == 'F') answer = ask_real("What is the closed box volume in ft^3? ", volume);
  if (key == 'L') {
    // Cubic feet are the stored unit, so the prompt starts from the converted value and the answer
    // is converted back: 50 litres become about 1.77 cubic feet. The value converted back is
    // stored only if the answer was accepted.
    real litres = real(wide(volume) / wide(driver::kCubicFeetPerLitre));
    answer = ask_real("What is the closed box volume in litres? ", litres);
    volume = real(wide(litres) * wide(driver::kCubicFeetPerLitre));
  }
  if (answer.accepted) take_positive(volume, set_box_volume, files::kBoxVolumeOutOfRange);
  cut_path(2);
}

// The counterpart of box_volume_menu: the method changes on entry, grams are the stored unit, and
// ounces are converted on the way in and out, so that 2 ounces become about 56.7 grams.
void added_mass_menu() {
  const driver::DriverSettings& d = driver::driver_settings;
  set_vas_by_added_mass(true);
  set_menu("(added_mass) Grams Ounces", kVasMethodTopic);
  const char key = read_command_key();
  real mass = d.added_mass_g;
  Answer answer{false, false};
  if (key == 'G') answer = ask_real("How many grams of added mass for this data?", mass);
  if (key == 'O') {
    real ounces = real(wide(mass) * wide(driver::kOuncesPerGram));
    answer = ask_real("How many ounces of added mass for this data?", ounces);
    mass = real(wide(ounces) / wide(driver::kOuncesPerGram));
  }
  if (answer.accepted) take_positive(mass, set_added_mass, "ADDED MASS OUT OF RANGE");
  // Since d refers to the live settings, this looks at the mass after the entry, accepted or not.
  // take_positive asks just for more than zero, so a stored 0.004 g would pass there and is raised
  // to 0.01 g here. The negated comparison also catches a value that is not a number.
  if (!(wide(d.added_mass_g) >= wide(0.01))) set_added_mass(real(0.01));
  cut_path(2);
}

void vas_method_menu() {
  // The title names the method in force at the time the menu is drawn, which the two submenus
  // change as soon as they are entered.
  set_menu(driver::driver_settings.vas_added_mass ? "(t/s vas_method=mass) closed_Box added_Mass"
                                                  : "(t/s vas_method=box) closed_Box added_Mass",
           kVasMethodTopic);
  static constexpr MenuItem kItems[] = {{'B', box_volume_menu}, {'M', added_mass_menu}};
  run_menu_item(kItems, read_command_key());
}

// Reached from the Extract menu and, by way of the keys that full_auto_script appends, at the end
// of a full automatic run. Normal and Loaded differ just in the flag passed on to the fit.
void extract_run(bool normal) {
  display::show_busy("FITTING");
  // With no impedance data there is no fit to show, so the return comes before the curve and the
  // result box are drawn.
  if (driver::extract_ts(normal) == driver::ExtractResult::no_impedance_data) {
    set_help_topic(kExtractTopic);
    show_notice("no valid Z data!");
    return;
  }
  driver::show_fitted_curve();
  driver::draw_result_box();
}

void new_driver_command() {
  if (ask_sure("clear old curvefits? ")) driver::new_driver();
}

void extract_menu() {
  set_menu("(extract_t/s) Normal Loaded newDriver", kExtractTopic);
  static constexpr MenuItem kItems[] = {{'N', [] { extract_run(true); }},
                                        {'L', [] { extract_run(false); }},
                                        {'D', new_driver_command}};
  run_menu_item(kItems, read_command_key());
  cut_path(1);
}

// The T/s entries that may change how impedance is shown call this whether or not the answer was
// accepted; without impedance data the screen is left as it is.
void redraw_impedance() {
  if (settings.impedance_data_present) display::show_impedance();
}

void ohms_per_division_entry() {
  ask_ohms_per_division();
  redraw_impedance();
}

void ts_reference_entry() {
  reference_resistor_entry();
  redraw_impedance();
}

void diameter_menu() {
  // Inches are the stored unit. An entry in centimetres is divided back before it is stored, so 20
  // cm becomes about 7.87 inches.
  real diameter = driver::driver_settings.diameter_in;
  set_menu("(effective_diameter) Inches Cm", kTsTopic);
  const char key = read_command_key();
  if (key == 'I' && ask_real("Effective diameter in inches?", diameter).accepted)
    set_effective_diameter(diameter);
  if (key == 'C') {
    real cm = real(wide(diameter) * wide(driver::kCmPerInch));
    if (ask_real("Effective diameter in centimeters?", cm).accepted)
      set_effective_diameter(real(wide(cm) / wide(driver::kCmPerInch)));
  }
  cut_path(1);
}

void dc_resistance_menu() {
  real dc = driver::driver_settings.dc_resistance_ohms;
  set_menu("(dc_resistance) Define Extract", kTsTopic);
  const char key = read_command_key();
  if (key == 'D' && ask_real("Enter DC resistance of voice coil: ", dc).accepted)
    set_dc_resistance(dc);
  // Extract is stored as a resistance of 0, so entering 0 under Define sets the same thing.
  if (key == 'E') set_dc_resistance(0);
  cut_path(1);
}

void ts_setup_menu() {
  set_menu("(setup) Dc_resistance Effect_dia Ref_resistor Ohms/div", kTsTopic);
  static constexpr MenuItem kItems[] = {{'D', dc_resistance_menu},
                                        {'E', diameter_menu},
                                        {'R', ts_reference_entry},
                                        {'O', ohms_per_division_entry}};
  run_menu_item(kItems, read_command_key());
}

void full_auto_menu() {
  // Normal and Loaded do not call extract_run directly: they queue a script that measures
  // impedance first and reaches the fit through the menus. The false keeps these scripts out of
  // cycling.
  set_menu("(full_auto_t/s) Normal Loaded newDriver", kFullAutoTopic);
  static constexpr MenuItem kItems[] = {
      {'N', [] { start_script(full_auto_script(true, auto_measure.cal_source), false); }},
      {'L', [] { start_script(full_auto_script(false, auto_measure.cal_source), false); }},
      {'D', new_driver_command}};
  run_menu_item(kItems, read_command_key());
}

void ts_menu() {
  set_menu("(thiel/small): vas_Method Extract full_Auto Setup", kTsTopic);
  static constexpr MenuItem kItems[] = {
      {'M', vas_method_menu}, {'E', extract_menu}, {'A', full_auto_menu}, {'S', ts_setup_menu}};
  run_menu_item(kItems, read_command_key());
}

// --- the notices the playback buffer asks for -------------------------------------------------

void macro_notice(std::string_view text) {
  set_help_topic(kMacroNoticeTopic);
  show_notice(text);
}

}  // namespace

// A letter without a row gives an empty script here, where run_script_key relies on its caller
// instead.
std::string auto_script(char key, int cal_source, int window) {
  const ScriptRow* row = script_row(key);
  if (row == nullptr) return "";
  return with_window(row->by_cal_source[clamp_cal_source(cal_source)], window);
}

// The impedance script of the cal source, then the run and its result box.
std::string full_auto_script(bool normal, int cal_source) {
  return auto_script('I', cal_source, 0) + (normal ? "*MTEN" : "*MTEL") + "*MTA";
}

void auto_measure_menu() {
  set_menu("(auto) Setup Usr Acous Elec Impdance imPuls Drivr justCal T/s", kAutoTopic);
  const char key = read_command_key();
  static constexpr MenuItem kItems[] = {
      {'S', auto_setup_menu},
      {'U', user_macros_menu},
      {'T', ts_menu},
      {kMacroTooLong, [] { macro_notice("USER-DEFINED AUTO-MEASURE TOO LONG "); }},
      {kMacroIllegal, [] { macro_notice("ILLEGAL OPERATION IN USER AUTO-MEAS "); }},
  };
  // Script letters are looked up first, so a new row in kScripts must not use S, U or T, or it
  // would hide that submenu.
  if (script_row(key) != nullptr)
    run_script_key(key);
  else
    run_menu_item(kItems, key);
}

}  // namespace shell
