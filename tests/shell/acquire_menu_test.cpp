// The Acquire and Setup menus driven by typed keys, one main-loop turn at a
// time, so that where a menu lands after a command (the command path) is
// checked along with what the command changed and which notice it showed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "hardcopy/hardcopy.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "shell/ports.h"
#include "support/keyboard.h"
#include "support/temp_path.h"
#include "support/virtual_clock.h"

namespace {

// Extended keys arrive as a zero byte followed by a scan code. The zero is built with a count,
// since a literal starting with \0 would convert to an empty string.
const std::string kShiftF1 = std::string(1, '\0') + "\x54";
const std::string kUp = std::string(1, '\0') + "\x48";
const std::string kDown = std::string(1, '\0') + "\x50";

// The path is made per process, so test runs side by side do not write into each other's log.
const std::string kLogPath = test_support::process_temp_path("acquire_menu_test.log");

// The topic the help viewer would open at, asked for from a notice.
int help_opened_at = -1;

// A module whose status register always reads the same: busy for ever
// (FFh, a silent module) or never (80h).
class FixedStatus : public platform::PortDevice {
 public:
  explicit FixedStatus(std::uint8_t status) : status_(status) {}
  void write_data(std::uint8_t) override {}
  std::uint8_t read_status() override { return status_; }

 private:
  std::uint8_t status_;
};

// Tests type keys first and then call turn, which runs one menu command to its end. Settings, path
// and log carry over from turn to turn within a test, and SetUp puts the globals back between
// tests. Keys must match exactly: one too few throws from the input hook, one too many fails in
// TearDown.
class Menus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    screen::graphics_start();
    display::start_display();  // the reset palette the colour bounds come from
  }

  void SetUp() override {
    platform::InputHooks hooks;
    // Waiting for a key that the test never typed would hang: fail instead.
    hooks.script_used_up = [] {
      throw std::runtime_error("the menu waited for a key nobody typed");
    };
    platform::input_configure({}, true, false, hooks);
    // The machine of the simulated module: LPT1 and LPT2, no LPT3.
    platform::lpt_configure(platform::ModuleKind::simulated, nullptr);
    std::string error;
    ASSERT_TRUE(platform::log_open(kLogPath, error)) << error;

    settings = MeasurementSettings{};
    display::display_kind = display::DisplayKind::impulse;
    // Palette tests change the current palette, so each test starts from the reset one.
    display::view.current_palette = display::view.reset_palette;
    screen::colour_mode = true;
    screen::hercules_adapter = false;
    screen::mouse = screen::MouseFlags{};
    console::reset_path();
    // Queued playback keys left by another test would be mixed with the typed ones.
    console::playback_buffer.clear();
    console::auto_measure = console::AutoMeasure{};
    console::recording_slot = 0;
    shell::printer_port = shell::PrinterPort{};
    acquire::script_markers = acquire::ScriptMarkers{};
    console::hooks.show_help = [] { help_opened_at = console::help_topic; };
    help_opened_at = -1;
    acquire::select_module_port(1);
    saved_show_help_ = console::hooks.show_help;
  }

  void TearDown() override {
    console::hooks.show_help = saved_show_help_;
    platform::log_close();
    std::remove(kLogPath.c_str());
    // Checked before the input is configured anew, while the keys of this test can still be seen.
    EXPECT_FALSE(platform::key_waiting()) << "keys left over: a menu ended early";
    // Drops the throwing hook, so it cannot fire in tests outside this fixture.
    platform::input_configure({}, true, false, {});
  }

  static void type(const std::string& keys) { test_support::type_on_keyboard(keys); }

  // One turn of the main loop on the top-menu keys A and S.
  static void turn() {
    // A menu that wants to be shown again sets run_again. Without it the path is cut to nothing
    // and the next turn begins at the top menu.
    shell::run_again = false;
    const char key = console::read_command_key();
    if (key == 'A') shell::acquire_menu();
    if (key == 'S') shell::setup_menu();
    if (!shell::run_again) console::cut_path(1);
    // Rewinds the path so that the next turn replays it. After "ATR" the path is "AT"; typing only
    // "F" then makes the turn read A and T from the path and F from the keyboard.
    console::command_path.position = 1;
  }

  // Returns the rest of each log line that starts with the kind and a space, in the order logged.
  // The log covers the whole test, so counts include the notices of earlier turns. Trailing spaces
  // are kept, as in "INVALID LPT PORT ".
  static std::vector<std::string> logged(const std::string& kind) {
    std::vector<std::string> lines;
    std::ifstream in(kLogPath);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(kind + " ", 0) == 0) lines.push_back(line.substr(kind.size() + 1));
    return lines;
  }
  static std::vector<std::string> notices() { return logged("notice"); }
  // Text records carry the position before the words, so only the end of the line is compared. The
  // length is tested first because the subtraction is unsigned and would wrap for a shorter line.
  static bool drawn_ending(const std::string& tail) {
    for (const std::string& line : logged("text"))
      if (line.size() >= tail.size() &&
          line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    return false;
  }
  static const std::string& path() { return console::command_path.keys; }

 private:
  void (*saved_show_help_)() = nullptr;
  test_support::VirtualClock clock_;
};

using Notices = std::vector<std::string>;

// --- Acquire ------------------------------------------------------------------------------------

TEST_F(Menus, TriggerIsRefusedAndShownLowerCaseWhileMlsIsOn) {
  settings.mls_mode = true;
  // T picks the trigger and the Enter answers the notice that refuses it.
  type("AT\r");
  turn();
  // A lower-case letter is not drawn as a hotkey, so the menu text itself shows that the trigger
  // cannot be chosen.
  EXPECT_EQ(console::menu_text, "(acquire) Collect Mls(=on) Repeat trigger");
  EXPECT_EQ(notices(), Notices{"MLS must be off for Triggered operation"});
  EXPECT_EQ(path(), "A");

  settings.mls_mode = false;
  // The path is still "A", so this turn opens the Acquire menu again and the Esc goes to it.
  type("\x1b");
  turn();
  EXPECT_EQ(console::menu_text, "(acquire) Collect Mls(=off) Repeat Trigger");
  EXPECT_EQ(path(), "") << "Esc leaves the Acquire menu";
}

// The level is a percentage-like number from -50 to 50 scaled to counts of up to 2047: -50 gives
// -2047, and 25 gives 25 * 2047 / 50 = 1023.5, stored as 1023. Each later turn types only the last
// key, as the path "AT" is replayed.
TEST_F(Menus, TriggerMenuSetsTheTriggerAndStays) {
  type("ATR");
  turn();
  EXPECT_EQ(console::menu_text, "(trigger) Off Rising Falling Level");
  EXPECT_EQ(console::help_topic, 31);
  EXPECT_TRUE(settings.trigger_on);
  EXPECT_TRUE(settings.trigger_rising);
  EXPECT_EQ(path(), "AT");

  type("F");
  turn();
  EXPECT_FALSE(settings.trigger_rising);
  type("L-50\r");
  turn();
  EXPECT_EQ(settings.trigger_level_counts, -2047);
  EXPECT_TRUE(drawn_ending("Trigger level, -50 to 50 ? (= -50.00000):"));
  type("L25\r");
  turn();
  EXPECT_EQ(settings.trigger_level_counts, 1023) << "truncated toward zero";
  type("O");
  turn();
  EXPECT_FALSE(settings.trigger_on);
  EXPECT_EQ(path(), "AT");
}

// M is a toggle. Switching MLS on clears the trigger, and the trigger menu is refused while MLS is
// on, so the two menus together keep both from being on at once.
TEST_F(Menus, MlsOnSwitchesTheTriggerOffAndShowsTheImpulseDisplay) {
  settings.trigger_on = true;
  display::display_kind = display::DisplayKind::response;
  type("AM");
  turn();
  EXPECT_TRUE(settings.mls_mode);
  EXPECT_FALSE(settings.trigger_on);
  EXPECT_EQ(display::display_kind, display::DisplayKind::impulse);
  EXPECT_EQ(path(), "A");
  type("M");
  turn();
  EXPECT_FALSE(settings.mls_mode);
}

TEST_F(Menus, SilentModuleGivesTheNoticeWithItsHelpAndGoesToTheTop) {
  FixedStatus silent(0xFF);
  acquire_test::PortSeam seam(silent);
  // Shift-F1 at the notice opens the help and also answers it, so no further key is typed.
  type("AC" + kShiftF1);
  turn();
  EXPECT_EQ(notices(), Notices{"KAV MODULE DOESN'T RESPOND! "});
  EXPECT_EQ(help_opened_at, 56);
  EXPECT_EQ(path(), "") << "back to the top menu";

  // The notice emptied the path, so A has to be typed again.
  type("AR\r");
  turn();
  EXPECT_EQ(notices().size(), 2u) << "Repeat reports the silent module too";
  EXPECT_EQ(path(), "");
}

// The silent module ends Collect with a notice, and the markers set before that can be checked
// without a real measurement. With the microphone, 100 and 4095 in a record of 512 become 100 and
// 512. A left marker of 600 would lie beyond that end, so the whole record from 1 to 512 is used
// instead.
TEST_F(Menus, ScriptCollectsBetweenItsOwnMarkers) {
  FixedStatus silent(0xFF);
  acquire_test::PortSeam seam(silent);
  struct Case {
    int input;
    std::uint16_t left, right, size;
    std::uint16_t marker1, marker2;
  } cases[] = {
      {input_probe1, 100, 300, 1024, 1, 1024},  // probes: the whole record
      {input_probe2, 100, 300, 2048, 1, 2048},
      {input_mic, 100, 300, 1024, 100, 300},  // the script's pair
      {input_mic, 100, 4095, 512, 100, 512},  // the right one limited to the record
      {input_mic, 600, 4095, 512, 1, 512},    // never a gate that runs backwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    SCOPED_TRACE(c.left);
    settings.input_selection = static_cast<std::int16_t>(c.input);
    settings.record_size = c.size;
    acquire::script_markers = {c.left, c.right};
    // A and C steer the two menus. The notice empties the script, so the final "*M" is not run.
    console::auto_measure.script = "AC*M";  // the notice ends it
    // While a script runs each menu drops a typed key that is not Esc; the
    // third key answers the notice.
    type("xx\r");
    turn();
    EXPECT_EQ(settings.marker1_sample, c.marker1);
    EXPECT_EQ(settings.marker2_sample, c.marker2);
    EXPECT_TRUE(console::auto_measure.script.empty());
  }
}

// The status never reads busy, so Collect does not give up with the silent-module notice and lives
// to see the Esc. Esc has to clear the script source as well as the script: with cycling on, a
// source left in place would start the run again.
TEST_F(Menus, EscDuringCollectAbortsToTheTopAndStopsCycling) {
  FixedStatus never_busy(0x80);
  acquire_test::PortSeam seam(never_busy);
  settings.impulse_averages[input_mic] = 50;
  console::auto_measure.cycling = true;
  console::auto_measure.script_source = "*AC*M";
  console::auto_measure.script = "AC*M";
  // The two menus of the script each drop a typed key; Collect sees the Esc.
  type("xx\x1b");
  turn();
  EXPECT_EQ(path(), "");
  EXPECT_TRUE(console::auto_measure.script.empty());
  EXPECT_TRUE(console::auto_measure.script_source.empty()) << "the run does not start again";
  EXPECT_TRUE(notices().empty());
}

// --- Setup: speed ---------------------------------------------------------------------------

TEST_F(Menus, KavOscillatorWithinItsRangeSetsBothRates) {
  struct Case {
    std::string answer;
    bool taken;
  } cases[] = {{"6.1", false}, {"0.8", false}, {"6.0", true}, {"-3", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The accepted 6.0 would otherwise still be stored when the -3 case expects the default
    // oscillator.
    settings = MeasurementSettings{};
    console::reset_path();
    // The log keeps the notices of the earlier cases, so an accepted answer is recognised by an
    // unchanged count.
    const std::uint16_t shown_notices = static_cast<std::uint16_t>(notices().size());
    // Only a refused answer raises a notice and needs a key to dismiss it; after an accepted one
    // the key would be left over.
    type("SSK" + c.answer + "\r" + (c.taken ? "" : kShiftF1));
    turn();
    EXPECT_EQ(path(), "SS");
    if (c.taken) {
      EXPECT_EQ(to_double(settings.oscillator_hz), 6000000.0);
      EXPECT_EQ(to_double(settings.high_rate_hz), 150000.0);
      EXPECT_EQ(to_double(settings.low_rate_hz), 4687.5);
      EXPECT_EQ(notices().size(), shown_notices);
    } else {
      EXPECT_EQ(to_double(settings.oscillator_hz), 2457600.0);
      EXPECT_EQ(to_double(settings.high_rate_hz), 61440.0);
      EXPECT_EQ(notices().back(), "out of range: check your KAV board!");
      EXPECT_EQ(help_opened_at, 42);
    }
  }
  EXPECT_TRUE(drawn_ending("KAV clock oscillator freq, MHz? (=   2.45760):"));
}

// The unit is the speed divided by 8 and rounded, and at least 1: 24 gives 3, and 3 gives 0.375,
// which rounds to 0 and is raised to 1. The answer -40 ends at 1 too, while 1E9 leaves the 2 set
// before the case.
TEST_F(Menus, CpuSpeedGivesTheDelayUnit) {
  struct Case {
    std::string answer;
    std::uint16_t unit;
  } cases[] = {
      {"24", 3},  {"3", 1},    // a unit of 0 is raised to 1
      {"20", 3},               // 2.5 rounds up
      {"", 2},                 // no entry: the shown 16 gives the old unit back
      {"-40", 1}, {"1E9", 2},  // no such delay: the unit is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    settings.delay_unit = 2;
    console::reset_path();
    type("SSC" + c.answer + "\r");
    turn();
    EXPECT_EQ(settings.delay_unit, c.unit);
  }
  EXPECT_TRUE(drawn_ending("give CPU speed in MHZ (=  16.00000):"));
  EXPECT_EQ(console::help_topic, 13);
}

// --- Setup: ports -----------------------------------------------------------------------------

TEST_F(Menus, PrinterOnAMissingPortIsRefusedAndAskedAgain) {
  // The test needs LPT3 to be absent and LPT2 to be present; with other ports the answers below
  // would mean something else.
  ASSERT_EQ(platform::bios_lpt_address(3), 0);
  ASSERT_GE(platform::bios_lpt_address(2), acquire::kLowestPresentLpt);
  // The first Enter ends the number and the second answers the notice.
  type("SPP3\r\r");
  turn();
  EXPECT_EQ(notices(), Notices{"INVALID LPT PORT "});
  EXPECT_EQ(shell::printer_port.lpt_number, 1);
  EXPECT_EQ(path(), "SPP") << "the prompt runs again";
  EXPECT_TRUE(drawn_ending("Which LPT# port is the Printer on?(=    1):"));

  // The path "SPP" leads straight back to the prompt, so the number is all that is typed.
  type("2\r");
  turn();
  EXPECT_EQ(shell::printer_port.lpt_number, 2);
  // LPT numbers count from 1 but the print settings count from 0, so LPT2 is stored as 1.
  EXPECT_EQ(hardcopy::print_settings.printer_number, 1);
  EXPECT_EQ(path(), "SP");
}

TEST_F(Menus, LptNumbersOutsideOneToThreeFallBackToOne) {
  // Starting from port 2 shows that a bad number really sets port 1 and does not just keep the old
  // choice.
  shell::set_printer_port(2);
  type("SPP4\r" + kShiftF1);
  turn();
  EXPECT_EQ(help_opened_at, 41);
  EXPECT_EQ(shell::printer_port.lpt_number, 1);
  EXPECT_EQ(hardcopy::print_settings.printer_number, 0);
  EXPECT_EQ(path(), "SP") << "no second try for a number that names no port";

  // The module port is moved off 1 for the same reason. Its notice has the same words as the
  // printer's but opens help topic 40 where the printer's opens 41.
  acquire::select_module_port(2);
  type("K0\r" + kShiftF1);
  turn();
  EXPECT_EQ(help_opened_at, 40);
  EXPECT_EQ(acquire::module.lpt_number, 1);
  EXPECT_EQ(settings.module_port, platform::bios_lpt_address(1));
  EXPECT_EQ(notices(), (Notices{"INVALID LPT PORT ", "INVALID LPT PORT "}));
}

// Moving the module must update both the LPT number and the port address in the settings, which
// the test compares with the BIOS table.
TEST_F(Menus, ModulePortMovesToAPresentLpt) {
  type("SPK2\r");
  turn();
  EXPECT_EQ(acquire::module.lpt_number, 2);
  EXPECT_EQ(settings.module_port, platform::bios_lpt_address(2));
  EXPECT_TRUE(drawn_ending("Which LPT# port is KAV using? (=    1):"));
  EXPECT_TRUE(notices().empty());
}

// --- Setup: averaging ----------------------------------------------------------------------------

TEST_F(Menus, AveragesAreStoredAsTypedAndTheSubmenuStays) {
  // The first digit picks the input and the rest is the answer: 1 is probe1, then 250. In "22000"
  // below, 2 is probe2 and the count is 2000.
  type("SAI1250\r");
  turn();
  EXPECT_EQ(settings.impulse_averages[input_probe1], 250);
  EXPECT_EQ(console::menu_text, "(average_num impulse_mode) Mic_input probe1 probe2");
  EXPECT_EQ(console::help_topic, 11);
  EXPECT_EQ(path(), "SAI");
  EXPECT_TRUE(drawn_ending("How many impulses to average from PROBE1?(=  250):"));

  // The path is still "SAI", and the keys for the MLS averages start from the top menu.
  console::reset_path();
  settings.mls_averages[input_mic] = 1000;
  // The first M picks the MLS mode and the second the microphone. The up key steps from the shown
  // 1000, which is the upper bound, round to 1.
  type("SAMM" + kUp + "\r");
  turn();
  EXPECT_EQ(settings.mls_averages[input_mic], 1) << "the up key wraps at the bound";
  EXPECT_EQ(console::help_topic, 12);
  type("22000\r");
  turn();
  EXPECT_EQ(settings.mls_averages[input_probe2], 2000) << "a typed value is not bounded";
  EXPECT_TRUE(drawn_ending("How many MLSes to average from PROBE2?(= 2000):"));
}

// --- Setup: colours
// --------------------------------------------------------------------------------

TEST_F(Menus, PaletteMenuIsOutOfReachInMonochrome) {
  screen::colour_mode = false;
  type("SLP");
  turn();
  EXPECT_EQ(console::menu_text, "(color) Color B&w Palette");
  EXPECT_EQ(path(), "SL");

  screen::hercules_adapter = true;
  type("C");
  turn();
  EXPECT_FALSE(screen::colour_mode) << "no colours on a monochrome adapter";
}

TEST_F(Menus, PalettePromptsSetTheirSlotsWithinTheirBounds) {
  struct Case {
    std::string choice, typed;
    int slot;  // 0: the background
    int colour;
    std::uint16_t largest;
    std::string menu;
  } cases[] = {
      {"G", "12", 10, 12, 63, "(palette) Lettering Curves Grid Fill Backgrnd Reset"},
      {"B", "3", 0, 3, 15, "(palette) Lettering Curves Grid Fill Backgrnd Reset"},
      {"C5", "40", 8, 40, 63, "(curves palette) c1 c2 c3 c4 c5"},
      {"C2", "9", 5, 9, 63, "(curves palette) c1 c2 c3 c4 c5"},
      {"F2", "11", 11, 11, 63, "(fill palette) f1 f2"},
      {"L3", "21", 14, 21, 63, "(lettering palette) l1 l2 l3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    console::reset_path();
    type("SLP" + c.choice + c.typed + "\r");
    turn();
    EXPECT_EQ(console::menu_text, c.menu) << "the menu stays";
    if (c.slot == 0) {
      EXPECT_EQ(platform::get_bk_color(), c.colour);
      EXPECT_EQ(display::view.background_slot, c.colour);
    } else {
      // The slot is checked twice: in the platform's palette, which is in force now, and in the
      // view's copy, from which the user's choice can be set again.
      EXPECT_EQ(platform::get_palette().colours[c.slot], c.colour);
      EXPECT_EQ(display::view.current_palette.colours[c.slot], c.colour)
          << "kept as the user's palette";
    }
  }
  EXPECT_TRUE(drawn_ending("screen background color(=    1):"));
  // The down key from 0 wraps to the largest colour of the slot.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    console::reset_path();
    type("SLP" + c.choice + "0" + kDown + "\r");
    turn();
    const int colour =
        c.slot == 0 ? platform::get_bk_color() : platform::get_palette().colours[c.slot];
    EXPECT_EQ(colour, c.largest);
  }

  console::reset_path();
  // Reset has real work to do here, as the passes above left 63 in slots 8 and 10 and 15 in the
  // background.
  type("SLPR");
  turn();
  EXPECT_EQ(platform::get_palette().colours[8], display::view.reset_palette.colours[8]);
  EXPECT_EQ(display::view.current_palette.colours[10], display::view.reset_palette.colours[10]);
  EXPECT_EQ(platform::get_bk_color(), 1);
  EXPECT_EQ(path(), "SLP");
}

// --- Setup: probe and mouse
// ------------------------------------------------------------------------

TEST_F(Menus, ProbeResistanceMustLieStrictlyInsideItsRange) {
  struct Case {
    std::string answer;
    double stored;
  } cases[] = {{"2200", 47500}, {"2201", 2201}, {"1010000", 47500}, {"1009999", 1009999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    settings.probe_resistance_ohms = 47500;
    // The start value doubles as the mark of a refusal, so no accepted case may use 47500 as its
    // answer.
    const bool refused = c.stored == 47500;
    // Cleared for each case, so that -1 afterwards proves no help was opened.
    help_opened_at = -1;
    console::reset_path();
    type("SZ" + c.answer + "\r" + (refused ? kShiftF1 : ""));
    turn();
    EXPECT_EQ(to_double(settings.probe_resistance_ohms), c.stored);
    EXPECT_EQ(help_opened_at, refused ? 43 : -1);
    EXPECT_EQ(path(), "S");
  }
  EXPECT_EQ(notices(), (Notices{"PROBE RESISTANCE OUT OF RANGE", "PROBE RESISTANCE OUT OF RANGE"}));
}

TEST_F(Menus, MouseNeedsADriver) {
  // The Enter answers the notice. The mouse menu stays on the path, so one key is enough for each
  // later turn.
  type("SMN\r");
  turn();
  EXPECT_EQ(notices(), Notices{"Mouse incompatible or not installed"});
  EXPECT_FALSE(screen::mouse.enabled);

  screen::mouse.installed = true;
  type("N");
  turn();
  EXPECT_TRUE(screen::mouse.enabled);
  EXPECT_EQ(screen::mouse.page, 0);
  type("F");
  turn();
  EXPECT_FALSE(screen::mouse.enabled);
  EXPECT_EQ(path(), "SM");
}

// Save asks for the name to save under, Use for the file to get; Esc at
// either leaves the settings. Save goes back to the top menu.
TEST_F(Menus, ConfigFileMenuCallsItsCommands) {
  // Esc here returns to the top menu, which is why the next turn types the whole way "SCU" again.
  type("SCS\x1b");
  turn();
  EXPECT_EQ(console::menu_text, "(config_file) Save Use");
  EXPECT_EQ(console::command_path.keys, "");
  type("SCU\x1b");
  turn();
  // Read once after both turns, since the log holds the prompts of both commands.
  const std::vector<std::string> texts = logged("text");
  auto shown = [&](const std::string& start) {
    for (const std::string& t : texts)
      if (t.find(start) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shown("SAVE KAV_CONFIG FILE: name?"));
  EXPECT_TRUE(shown("What kav_config file to get?"));
  EXPECT_TRUE(logged("notice").empty());
}

}  // namespace
