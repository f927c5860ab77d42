// The built-in scripts as the auto_Measure menu builds them, and the recording
// of user macros as next_input_key and the menus drive it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "shell/menus.h"
#include "support/console_fixture.h"

namespace {

using test_support::type_on_keyboard;
const std::string& kEnd = test_support::kEndKey;
const std::string& kCtrlEnd = test_support::kCtrlEndKey;
const std::string& kAltF2 = test_support::kAltF2Key;
const std::string& kF7 = test_support::kF7Key;
// Codes found at the end of the playback buffer after a recording is broken off: the first when it
// overflows, the second when a notice or another Record stops it. The casts matter because both
// values exceed the range of a signed char.
const char kTooLong = static_cast<char>(128), kIllegal = static_cast<char>(129);

class AutoMenu : public test_support::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    allocate_blocks();
  }
  // The auto_Measure menu answering one key, as replayed from the path.
  static void choose(const std::string& keys) {
    // The menu reads its keys from the path as if they had been typed earlier, so nothing has to
    // be put on the keyboard. Position 1 points at the first of them.
    console::command_path.keys = keys;
    console::command_path.position = 1;
    shell::auto_measure_menu();
  }
  // Starts recording slot `slot` through Usr, Record.
  static void start_recording(char slot_key) { choose(std::string("UR") + slot_key); }
};

TEST_F(AutoMenu, ScriptTextsByKeyCalSourceAndWindow) {
  struct Case {
    char key;
    int cal_source, window;
    const char* script;
  } cases[] = {
      {'A', 0, 2, "*T@0*AC*T#2F#0*M"},
      {'A', 1, 3, "*T@0*AC*T#3FC#0*M"},
      {'A', 2, 5, "*T@1*AC*T#0FS@0*AC*T#5FC#0*M"},
      {'E', 0, 1, "*T#0@2*AC*T#1F#0*M"},
      {'E', 1, 6, "*T#0@2*AC*T#6FC#0*M"},
      {'E', 2, 4, "*T#0@1*AC*TFS@2*AC*T#4FC#0*M"},
      {'I', 0, 3, "*T#0@1*AC*TFS@2*AC*TZ*M"},
      {'I', 1, 3, "*T@2*AC*TZ*M"},
      {'I', 2, 3, "*T#0@1*AC*TFS@2*AC*TZ*M"},  // a fresh PROBE1 cal, as with none
      {'P', 1, 3, "*AC*M"},
      {'D', 0, 3, "*T#0@1*AC*TFS@2*AC*TZFS@0#3*AC*TFC*DSD*M"},
      {'C', 2, 3, "*T#0@1*AC*TFS*M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " cal " << c.cal_source << " window " << c.window);
    EXPECT_EQ(shell::auto_script(c.key, c.cal_source, c.window), c.script);
  }
  EXPECT_EQ(shell::full_auto_script(true, 0), "*T#0@1*AC*TFS@2*AC*TZ*M*MTEN*MTA");
  EXPECT_EQ(shell::full_auto_script(true, 2), "*T#0@1*AC*TFS@2*AC*TZ*M*MTEN*MTA");
  EXPECT_EQ(shell::full_auto_script(false, 1), "*T@2*AC*TZ*M*MTEL*MTA");
}

// What choosing a script does to the script source (only while cycling, only
// for the measurements that repeat) and to the impedance mark.
TEST_F(AutoMenu, ChoosingAScriptSetsSourceAndImpedanceMark) {
  struct Case {
    char key;
    bool cycling, mark_before;
    bool source_copied, mark_after;
  } cases[] = {
      {'A', true, true, true, false},   {'E', true, true, true, false},
      {'I', true, false, true, true},   {'P', true, true, true, false},
      {'D', true, true, false, true},   {'C', true, false, false, false},
      {'I', false, false, false, true}, {'A', false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " cycling " << c.cycling);
    console::auto_measure = {};
    console::auto_measure.cycling = c.cycling;
    console::auto_measure.impedance_script = c.mark_before;
    console::auto_measure.window_type = 3;
    choose(std::string(1, c.key));
    EXPECT_EQ(console::auto_measure.script, shell::auto_script(c.key, 0, 3));
    EXPECT_EQ(console::auto_measure.script_source,
              c.source_copied ? console::auto_measure.script : "");
    EXPECT_EQ(console::auto_measure.impedance_script, c.mark_after);
  }
}

TEST_F(AutoMenu, SetupWindowsAndCycling) {
  choose("SWI");
  EXPECT_EQ(console::auto_measure.window_type, 3);
  EXPECT_EQ(console::command_path.keys, "SW") << "the Setup submenu is shown again";
  // Q names no window, so the earlier choice of 3 stays.
  choose("SWQ");
  EXPECT_EQ(console::auto_measure.window_type, 3);
  choose("SYN");
  EXPECT_TRUE(console::auto_measure.cycling);
  choose("SYF");
  EXPECT_FALSE(console::auto_measure.cycling);
}

// A notice ends the run but the source stays: the next key gathered starts it
// again. Esc is what stops cycling (the switch itself stays on).
TEST_F(AutoMenu, CyclingRestartsAfterANoticeAndStopsAtEsc) {
  console::auto_measure.cycling = true;
  choose("P");
  EXPECT_EQ(console::auto_measure.script_source, "*AC*M");
  console::auto_measure.script = "AC*M";  // part way through the run
  type_on_keyboard("K");                  // the key the notice waits for
  console::show_notice("KAV MODULE DOESN'T RESPOND! ");
  EXPECT_TRUE(console::auto_measure.script.empty());
  EXPECT_EQ(console::auto_measure.script_source, "*AC*M");
  console::set_menu("Display File Transform Acquire Setup auto_Measure Quit", 1);
  console::reset_path();
  // The source is copied into the empty script and its first character is handed out, which leaves
  // "AC*M" to come.
  EXPECT_EQ(console::read_command_key(), '*') << "the run starts again";
  EXPECT_EQ(console::auto_measure.script, "AC*M");

  type_on_keyboard("\x1b");
  // The Esc itself is not delivered. The caller gets '*', and both script and source are emptied
  // so that the next read cannot start the run again.
  EXPECT_EQ(console::read_command_key(), '*');
  EXPECT_TRUE(console::auto_measure.script.empty());
  EXPECT_TRUE(console::auto_measure.script_source.empty());
  EXPECT_TRUE(console::auto_measure.cycling);
}

// The shortcut is pressed two menus deep. The old path "DS" is replaced by the neutral code alone,
// and nothing is queued for playback.
TEST_F(AutoMenu, AltF3WithAnEmptySlotOnlyEmptiesThePath) {
  console::command_path.keys = "DS";
  console::command_path.position = 3;
  type_on_keyboard(std::string(1, '\0') + "\x6A");
  console::set_menu("(show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More", 20);
  EXPECT_EQ(console::read_command_key(), console::kNeutralCode);
  EXPECT_TRUE(console::playback_buffer.empty());
  EXPECT_EQ(console::command_path.keys, std::string(1, console::kNeutralCode));
}

// The macro list covers the plot area: the kinds that can be drawn again are,
// the others give way to the impulse display.
TEST_F(AutoMenu, TheListRedrawsTheKindsThatCanBeDrawnAgain) {
  using enum display::DisplayKind;
  const display::DisplayKind given_way[] = {impulse,           waterfall,
                                            overlay_magnitude, overlay_phase,
                                            overlay_impedance, overlay_impedance_angle,
                                            overlay_time};
  // Walks the kinds by number from 1 to overlay_time. Impulse is in the list of those that give
  // way, where both outcomes are the same.
  for (int k = 1; k <= static_cast<int>(overlay_time); ++k) {
    const auto kind = static_cast<display::DisplayKind>(k);
    SCOPED_TRACE(k);
    display::show_kind(kind);
    // The list waits for a key, so one has to be there before the menu opens.
    type_on_keyboard("x");  // a key that edits no name
    choose("UL");
    const bool redrawn =
        std::find(std::begin(given_way), std::end(given_way), kind) == std::end(given_way);
    EXPECT_EQ(display::display_kind, redrawn ? kind : impulse);
  }
}

// --- recording ------------------------------------------------------------------------

TEST_F(AutoMenu, EndStoresTheRecordingAndNamesTheSlot) {
  // The stored text gets a leading '*' before the recorded keys. F7 is delivered and stored as two
  // characters, zero and 0x41, so the expected strings are given with their lengths; otherwise
  // they would stop at the zero.
  start_recording('2');
  EXPECT_EQ(console::recording_slot, 2);
  EXPECT_EQ(screen::recording_macro, 2);  // hotkeys drawn in the recording colour
  EXPECT_TRUE(console::command_path.keys.empty());
  type_on_keyboard("AC" + kF7 + kEnd + "\r");
  for (char k : std::string("AC\0\x41", 4)) EXPECT_EQ(console::next_input_key(), k);
  // End is not passed on. This one call stores the text, runs the name editor, which takes the
  // Enter, and returns the neutral code.
  EXPECT_EQ(console::next_input_key(), console::kNeutralCode);  // End, then the name editor's Enter
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(screen::recording_macro, 0);
  EXPECT_EQ(console::user_macros.text[2], std::string("*AC\0\x41", 5));
  EXPECT_EQ(console::user_macros.name[2], "Alt-F2 :");
}

// Key B stands for slot 1. Its name is written anew on each recording, whatever it was before.
TEST_F(AutoMenu, SlotOneIsAlwaysNamedBoot) {
  console::user_macros.name[1] = "my start";
  start_recording('B');
  EXPECT_EQ(console::recording_slot, 1);
  type_on_keyboard("P" + kEnd + "\r");
  EXPECT_EQ(console::next_input_key(), 'P');
  console::next_input_key();
  EXPECT_EQ(console::user_macros.name[1], "Boot :");
  EXPECT_EQ(console::user_macros.text[1], "*P");
}

TEST_F(AutoMenu, CtrlEndAbandonsAndTheSlotKeepsItsText) {
  console::user_macros.text[3] = "*AC";
  start_recording('3');
  // Ctrl-End is swallowed and the same call goes on to fetch the X.
  type_on_keyboard("DS" + kCtrlEnd + "X");
  EXPECT_EQ(console::next_input_key(), 'D');
  EXPECT_EQ(console::next_input_key(), 'S');
  EXPECT_EQ(console::next_input_key(), 'X') << "the key after Ctrl-End is delivered";
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(console::user_macros.text[3], "*AC");
  EXPECT_TRUE(console::playback_buffer.empty()) << "abandoning is no illegal operation";
}

// The leading '*' and 77 keys make 78 characters. The next key is replaced by '*', the slot stays
// empty and an Esc and a way back to the menu are queued with the code for an overflow.
TEST_F(AutoMenu, SeventySevenKeysFitAndTheSeventyEighthOverflows) {
  start_recording('4');
  type_on_keyboard(std::string(77, 'A') + kEnd + "\r");
  for (int i = 0; i < 77; ++i) console::next_input_key();
  EXPECT_EQ(console::next_input_key(), console::kNeutralCode);
  EXPECT_EQ(console::user_macros.text[4], "*" + std::string(77, 'A'));

  start_recording('5');
  type_on_keyboard(std::string(78, 'B'));
  for (int i = 0; i < 77; ++i) console::next_input_key();
  EXPECT_EQ(console::next_input_key(), '*');
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(console::user_macros.text[5], "");
  EXPECT_EQ(console::playback_buffer, std::string("\x1b**M") + kTooLong);

  // An extended key takes two places: with one left its second half overflows.
  console::playback_buffer.clear();
  start_recording('5');
  // After 76 keys the zero of F7 takes the last place, and its scan code is the one that
  // overflows.
  type_on_keyboard(std::string(76, 'C') + kF7);
  for (int i = 0; i < 76; ++i) console::next_input_key();
  EXPECT_EQ(console::next_input_key(), '\0');
  EXPECT_EQ(console::next_input_key(), '*');
  EXPECT_EQ(console::playback_buffer, std::string("\x1b**M") + kTooLong);
}

TEST_F(AutoMenu, ANoticeEndsTheRecordingAsIllegal) {
  start_recording('2');
  type_on_keyboard("A");
  console::next_input_key();
  console::show_notice("Need to FFT, first! ");  // its key is the Esc the stop queued
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(console::user_macros.text[2], "");
  // Shorter by the Esc than after the other stops, because the notice has already taken it as its
  // answer.
  EXPECT_EQ(console::playback_buffer, std::string("**M") + kIllegal);
}

// A replay key also ends the recording and slot 3 stays empty, but only the text of slot 2 is
// queued, without the code for an illegal operation.
TEST_F(AutoMenu, AltF2WhileRecordingReplaysSlotTwoWithoutTheNotice) {
  console::user_macros.text[2] = "*AC";
  start_recording('3');
  type_on_keyboard(kAltF2);
  console::set_menu("Display File Transform Acquire Setup auto_Measure Quit", 1);
  EXPECT_EQ(console::read_command_key(), console::kNeutralCode);
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(console::user_macros.text[3], "");
  EXPECT_EQ(console::playback_buffer, "*AC");
}

TEST_F(AutoMenu, RecordWhileRecordingStopsIt) {
  start_recording('2');
  // No slot key follows: while a recording runs, Record stops it and does not ask for a slot.
  choose("UR");
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(console::playback_buffer, std::string("\x1b**M") + kIllegal);
}

// X names no slot, so the menu drops the choice and empties the path.
TEST_F(AutoMenu, RecordWithoutASlotRecordsNothing) {
  choose("URX");
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_TRUE(console::command_path.keys.empty());
}

}  // namespace
