// The configuration commands: the settings of every subsystem gathered into
// the configuration records and given back to their owners, around the
// file's read and write.
#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>

#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "hardcopy/hardcopy.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "shell/ports.h"

namespace shell {

using namespace console;

namespace {

using files::ConfigRecords;

// Moves the program's settings to and from the configuration records by one table of capture and
// commit pairs, walked from top to bottom in both directions. Saving fills new records from the
// live settings and writes them; loading reads the file into records and then hands each value
// back, mostly through the command of the subsystem that owns it. Nothing is committed until the
// read has succeeded. The order of the table matters for commits, and use_configuration loads the
// microphone file after the commit. This range test includes both ends and guards a value that is
// stored without a command.
bool in_range(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

// One stored setting: how the records take it from its owner, and how it goes
// back. Commits run in table order: a value that depends on another comes
// after it, the palette and the mouse last.
struct ConfigField {
  void (*capture)(ConfigRecords& c);
  void (*commit)(const ConfigRecords& c);
};

// A setting of the shell's own, stored as it is (converted to the type of the other side).
template <auto Record, auto& Owner, auto Member>
constexpr ConfigField copied() {
  // The record field, the owner and the member are template arguments, so the lambdas capture
  // nothing and convert to the plain function pointers that ConfigField holds. The commit writes
  // straight into the owner, with no range check on the way.
  return {[](ConfigRecords& c) {
            c.*Record = static_cast<std::remove_reference_t<decltype(c.*Record)>>(Owner.*Member);
          },
          [](const ConfigRecords& c) {
            Owner.*Member =
                static_cast<std::remove_reference_t<decltype(Owner.*Member)>>(c.*Record);
          }};
}

// A measurement setting stored as it is, given back through its command.
template <auto Record, auto Member, auto Take>
constexpr ConfigField setting() {
  return {[](ConfigRecords& c) {
            c.*Record = static_cast<std::remove_reference_t<decltype(c.*Record)>>(settings.*Member);
          },
          [](const ConfigRecords& c) {
            // The cast goes to the argument type that SettingArgument gives for the command, so
            // the record field may have a different type from the command's parameter.
            Take(static_cast<typename SettingArgument<decltype(Take)>::type>(c.*Record));
          }};
}

// A setting the spectrum files store too: taken as their one description says.
template <auto Record, const auto& Stored>
constexpr ConfigField shared() {
  return {[](ConfigRecords& c) {
            c.*Record = static_cast<std::remove_reference_t<decltype(c.*Record)>>(Stored.current());
          },
          [](const ConfigRecords& c) {
            // The call to current() inside decltype is not run; it just supplies the type that
            // take() is given. A change to the stored description therefore reaches this file and
            // the spectrum files together.
            Stored.take(static_cast<decltype(Stored.current())>(c.*Record));
          }};
}

void commit_palette(const ConfigRecords& c) {
  // Records without a palette leave the present colours and background untouched.
  if (!c.has_palette) return;
  for (int i = 0; i < 16; ++i) display::set_palette_slot(i, c.palette[i]);
  display::set_background_slot(c.background);
  // Comes after the sixteen slots and the background are set, so that the finished palette is
  // applied once.
  display::apply_current_palette();
}

void commit_mouse(const ConfigRecords& c) {
  screen::set_mouse_enabled(c.mouse_enabled);
  // The branch follows the state that set_mouse_enabled has left, not the value in the records, so
  // the pointer is handled by what is really in force.
  if (screen::mouse.enabled) {
    screen::pointer_reset();
  } else {
    screen::pointer_hide();
  }
}

using R = ConfigRecords;
using M = MeasurementSettings;
namespace stored = files::stored;

// A new setting needs one row here, and both directions follow from it. The time_gain row, for
// example, copies settings.time_gain into c.time_gain on capture and calls set_time_gain with it
// on commit. A row is placed after the rows its value depends on.
const ConfigField kConfigFields[] = {
    // The measurement settings.
    {[](R& c) {
       // The three frequencies share a row because set_module_clock takes them in one call.
       c.high_rate_hz = settings.high_rate_hz;
       c.low_rate_hz = settings.low_rate_hz;
       c.oscillator_hz = settings.oscillator_hz;
     },
     [](const R& c) { set_module_clock(c.oscillator_hz, c.high_rate_hz, c.low_rate_hz); }},
    setting<&R::time_gain, &M::time_gain, set_time_gain>(),
    shared<&R::frequency_gain_db, stored::frequency_gain_db>(),
    shared<&R::phase_delay_ms, stored::phase_delay_ms>(),
    shared<&R::reference_resistor_ohms, stored::reference_resistor_ohms>(),
    setting<&R::probe_resistance_ohms, &M::probe_resistance_ohms, set_probe_resistance>(),
    setting<&R::mic_attenuation_db, &M::mic_attenuation_db, set_mic_attenuation>(),
    setting<&R::probe_attenuation_db, &M::probe_attenuation_db, set_probe_attenuation>(),
    setting<&R::mls_mode, &M::mls_mode, set_mls_mode>(),
    setting<&R::trigger_on, &M::trigger_on, set_trigger_on>(),
    setting<&R::trigger_rising, &M::trigger_rising, set_trigger_rising>(),
    shared<&R::use_spl, stored::use_spl>(),
    // The code and its ratio as the file holds them (a spectrum file holds only the code).
    {[](R& c) {
       c.smoothing = settings.smoothing;
       c.smoothing_ratio = settings.smoothing_ratio;
     },
     [](const R& c) { restore_smoothing(c.smoothing, c.smoothing_ratio); }},
    setting<&R::input_selection, &M::input_selection, set_input_selection>(),
    setting<&R::rate_selection, &M::rate_selection, set_rate_selection>(),
    setting<&R::delay_unit, &M::delay_unit, set_delay_unit>(),
    {[](R& c) {
       // The record holds the port as a signed 16-bit number. A port above 32767 turns negative
       // there and the cast to unsigned on commit brings it back: 40000 is held as -25536 and
       // returns as 40000. The status port is derived as base plus one and is not read on commit.
       c.module_port = static_cast<std::int16_t>(settings.module_port);
       c.status_port = static_cast<std::int16_t>(settings.module_port + 1);
     },
     [](const R& c) { set_module_port(static_cast<std::uint16_t>(c.module_port)); }},
    setting<&R::record_size, &M::record_size, set_record_size>(),
    shared<&R::window_type, stored::window_type>(),
    {[](R& c) {
       std::copy(std::begin(settings.impulse_averages), std::end(settings.impulse_averages),
                 std::begin(c.impulse_averages));
       std::copy(std::begin(settings.mls_averages), std::end(settings.mls_averages),
                 std::begin(c.mls_averages));
     },
     [](const R& c) {
       // The first argument picks the kind of average, false for impulse and true for MLS, and
       // each of the three inputs gets both.
       for (int input = 0; input < 3; ++input) {
         set_averages(false, input, c.impulse_averages[input]);
         set_averages(true, input, c.mls_averages[input]);
       }
     }},
    {[](R& c) {
       // Both markers go back in one call, so the pair is never half old and half new between two
       // commands.
       c.marker1 = settings.marker1;
       c.marker2 = settings.marker2;
     },
     [](const R& c) { set_time_markers(c.marker1, c.marker2); }},
    setting<&R::nominal_spl, &M::spl_reference_db, set_spl_reference>(),
    // The waterfall, the plots, the auto-measure scripts, the printer.
    copied<&R::waterfall_high_ms, waterfall, &WaterfallSetup::high_rate_ms>(),
    copied<&R::waterfall_low_ms, waterfall, &WaterfallSetup::low_rate_ms>(),
    {[](R& c) { c.waterfall_steps = static_cast<std::uint8_t>(waterfall.steps); },
     [](const R& c) {
       // Steps are written directly, so the check stands here: a count outside 2 to 179, such as 1
       // or 180, is dropped and the present one stays. The upper limit also fits the 8-bit field
       // used on capture.
       if (in_range(c.waterfall_steps, 2, 179)) waterfall.steps = c.waterfall_steps;
     }},
    {[](R& c) {
       c.lowest_plotted_bin = display::view.lowest_plotted_bin;
       c.highest_plotted_bin = display::view.highest_plotted_bin;
     },
     [](const R& c) { display::set_plotted_bins(c.lowest_plotted_bin, c.highest_plotted_bin); }},
    {[](R& c) { c.auto_window_type = auto_measure.window_type; },
     [](const R& c) { set_auto_window(c.auto_window_type); }},
    {[](R& c) { c.auto_cal_source = auto_measure.cal_source; },
     [](const R& c) { set_cal_source(c.auto_cal_source); }},
    {[](R& c) { c.print_config = hardcopy::print_settings.print_mode; },
     [](const R& c) { hardcopy::set_print_mode(c.print_config); }},
    // What a file may bring only where the program can use it.
    shared<&R::driver, stored::driver_setup>(),
    {[](R& c) {
       // The three names travel together, and their order in set_stored_names is entered name,
       // calibration file, name in use. use_configuration depends on this row having run before it
       // loads the microphone file.
       c.mic_name_entered = files::names.mic_entered;
       c.cal_file_name = files::names.calibration;
       c.mic_name_in_use = files::names.mic_in_use;
     },
     [](const R& c) {
       files::set_stored_names(c.mic_name_entered, c.cal_file_name, c.mic_name_in_use);
     }},
    {[](R& c) {
       // The edges are one pair in the stored description but two fields in the records, so the
       // shared template cannot serve and the row splits and joins them by hand.
       const files::FrequencyEdges edges = stored::frequency_edges.current();
       c.lower_edge_hz = static_cast<std::uint16_t>(edges.lower_hz);
       c.upper_edge_hz = static_cast<std::uint16_t>(edges.upper_hz);
     },
     [](const R& c) {
       stored::frequency_edges.take({c.lower_edge_hz, c.upper_edge_hz});
     }},
    shared<&R::frequency_marker1, stored::frequency_marker1_bins>(),
    shared<&R::frequency_marker2, stored::frequency_marker2_bins>(),
    shared<&R::impedance_marker1, stored::impedance_marker1_bins>(),
    shared<&R::impedance_marker2, stored::impedance_marker2_bins>(),
    shared<&R::db_per_division, stored::db_per_division>(),
    shared<&R::ohms_per_division, stored::ohms_per_division>(),
    // The ports: the module's status port follows its base address.
    {[](R& c) { c.module_lpt = static_cast<std::uint16_t>(acquire::module.lpt_number); },
     [](const R& c) { acquire::restore_module_lpt(c.module_lpt); }},
    {[](R& c) { c.printer_lpt = printer_port.lpt_number; },
     [](const R& c) { set_printer_port(c.printer_lpt); }},
    {[](R& c) {
       // Macro slots count from 1 and the records from 0, so slot 1, the boot macro, is held in
       // macros[0] and slot 5 in macros[4]. The commit below shifts the index back in the same
       // way.
       for (int i = 0; i < 5; ++i) c.macros[i] = {user_macros.text[i + 1], user_macros.name[i + 1]};
     },
     [](const R& c) {
       for (int i = 0; i < 5; ++i) set_user_macro(i + 1, c.macros[i].text, c.macros[i].name);
     }},
    {[](R& c) {
       const display::DisplaySettings& v = display::view;
       // The whole colour array is copied, so c.palette must have room for as many entries as
       // current_palette holds.
       std::copy(std::begin(v.current_palette.colours), std::end(v.current_palette.colours),
                 c.palette.begin());
       c.background = static_cast<std::uint16_t>(v.background_slot);
     },
     commit_palette},
    {[](R& c) { c.mouse_enabled = screen::mouse.enabled; }, commit_mouse},
};

}  // namespace

// Each row fills its own fields and reads no others from the records, so capture does not depend
// on the table order as commit does. A field that no row captures keeps the value a new
// ConfigRecords starts with.
files::ConfigRecords capture_configuration() {
  ConfigRecords c;
  for (const ConfigField& field : kConfigFields) field.capture(c);
  return c;
}

// Rows report nothing back, so one that refuses its value, as the waterfall steps may, does not
// stop the rows after it.
void commit_configuration(const files::ConfigRecords& c) {
  for (const ConfigField& field : kConfigFields) field.commit(c);
}

files::LoadResult load_configuration(bool at_start_up) {
  // The present settings are captured before the read and passed along with it; what comes back in
  // load.records is then committed as a whole.
  const files::ConfigLoad load = files::read_configuration(at_start_up, capture_configuration());
  // Leaving here means that no row has been committed, so the running settings are as they were
  // before the call.
  if (load.result != files::LoadResult::done) return load.result;
  commit_configuration(load.records);
  display::clear_busy();
  // At start-up the settings are committed without a notice or a change of display. Later loads
  // show the text in load.kept, if there is one, before the path is reset and the impulse display
  // is drawn.
  if (!at_start_up) {
    if (!load.kept.empty()) console::show_notice(load.kept);
    reset_path();
    show_impulse_display();
  }
  return files::LoadResult::done;
}

// Captures at the moment of saving, so the file gets the settings in force now, including changes
// made since the last load.
void save_configuration() {
  files::write_configuration(capture_configuration());
  reset_path();
}

// The microphone file comes second because the commit has just set the names it may go by. The
// result of the load is not looked at, so the microphone file is loaded also when no configuration
// was read, with the earlier settings still in place.
void use_configuration() {
  load_configuration(false);
  files::load_mic_file(files::MicLoad::configured);
}

}  // namespace shell
