// The command path, the order in which read_command_key takes its keys, and
// what next_input_key does while a macro is recorded.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "support/console_fixture.h"

namespace {

using test_support::type_on_keyboard;
// Checks where a menu key comes from and what reading it does to shared state. read_command_key
// replays command_path from its one-based position; past the end it takes a fresh key and appends
// it, except for Esc, * and backslash. next_input_key also copies keys into the recording buffer
// while recording_slot is not 0. End, Ctrl-End and an overflow set that slot back to 0.
const std::string& kEnd = test_support::kEndKey;
const std::string& kCtrlEnd = test_support::kCtrlEndKey;
const std::string& kF7 = test_support::kF7Key;

class MenuLine : public test_support::ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    console::set_menu("Display File Transform Acquire Setup auto_Measure Quit", 1);
  }
  // The position decides the source of the next key: with DF, 1 replays the D, while 3 is past the
  // end and fetches a new key.
  static void set_path(const std::string& keys, std::size_t position) {
    console::command_path.keys = keys;
    console::command_path.position = position;
  }
};

TEST_F(MenuLine, CutPathRemovesKeysAndLeavesThePositionAtTheNewLength) {
  struct Case {
    const char* keys;
    int n;
    const char* left;
  } cases[] = {{"DFD", 1, "DF"}, {"DOCAO", 2, "DOC"}, {"D", 1, ""}, {"DF", 2, ""}, {"", 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    set_path(c.keys, 1);
    // Keys go from the end, so DFD becomes DF with position 2. An empty path stays empty with
    // position 0, whereas reset_path leaves position 1.
    console::cut_path(c.n);
    EXPECT_EQ(console::command_path.keys, c.left);
    EXPECT_EQ(console::command_path.position, std::string(c.left).size());
  }
  set_path("DS", 3);
  console::reset_path();
  EXPECT_EQ(console::command_path.keys, "");
  EXPECT_EQ(console::command_path.position, 1u);
}

// The path is replayed first; then a running script, then a saved path, and
// only then the keys typed or played back.
TEST_F(MenuLine, ReadCommandKeyTakesItsKeysInOrder) {
  set_path("A", 3);
  // Has to come before DF is set, as it saves the path that is current.
  console::save_path();
  set_path("DF", 1);
  console::auto_measure.script = "t";
  console::playback_buffer = "q";

  EXPECT_EQ(console::read_command_key(), 'D');
  EXPECT_EQ(console::read_command_key(), 'F');
  EXPECT_EQ(console::read_command_key(), 'T') << "the script comes before the saved path";
  EXPECT_EQ(console::command_path.keys, "DFT");
  // The saved path is given back once, and the neutral code returned with it is appended like a
  // key.
  EXPECT_EQ(console::read_command_key(), console::kNeutralCode) << "the saved path comes back";
  EXPECT_EQ(console::command_path.keys, std::string("A") + console::kNeutralCode);
  EXPECT_FALSE(console::command_path.saved);
  EXPECT_EQ(console::read_command_key(), 'Q') << "played-back keys come back upper case";
  EXPECT_EQ(console::command_path.keys, std::string("A") + console::kNeutralCode + "Q");
}

// A key typed while a script runs is dropped whole: an extended key's scan
// code must not reach the menu as a key of its own; Esc ends the script.
TEST_F(MenuLine, AKeyTypedDuringAScriptIsDroppedWholeAndEscEndsIt) {
  console::auto_measure.script = "DF";
  // F7 is a zero and 0x41, and 0x41 is also the letter A, which would pass for a typed A if only
  // the zero were dropped.
  type_on_keyboard(kF7);
  EXPECT_EQ(console::read_command_key(), 'D');
  EXPECT_EQ(console::auto_measure.script, "F");
  type_on_keyboard("\x1b");
  console::reset_path();
  // Esc comes back as * and discards the F still in the script.
  EXPECT_EQ(console::read_command_key(), '*');
  EXPECT_EQ(console::auto_measure.script, "");
}

TEST_F(MenuLine, EscAndStarAreNotAppended) {
  set_path("DF", 3);
  console::playback_buffer = "\x1b";
  EXPECT_EQ(console::read_command_key(), 27);
  EXPECT_EQ(console::command_path.keys, "DF") << "the end-of-turn cut takes the menu one up";
  for (char abort : {'*', '\\'}) {
    set_path("DF", 3);
    console::playback_buffer = std::string(1, abort);
    EXPECT_EQ(console::read_command_key(), abort);
    EXPECT_EQ(console::command_path.keys, "") << "the next turn starts at the top";
  }
}

TEST_F(MenuLine, EndStoresTheRecordingAndNamesTheSlot) {
  struct Case {
    int slot;
    const char* name_before;
    const char* name_after;
  } cases[] = {{3, "", "Alt-F3 :"}, {2, "sweep", "sweep"}, {1, "", "Boot :"}, {1, "x", "Boot :"}};
  // An empty name gets the default for its slot and "sweep" is kept, but slot 1 is named "Boot :"
  // even over an existing name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    console::recording_slot = c.slot;
    console::user_macros.name[c.slot] = c.name_before;
    console::user_macros.recording_buffer = "*";
    type_on_keyboard("AC" + kF7 + kEnd + "\r");  // the last Enter leaves the name editor
    EXPECT_EQ(console::next_input_key(), 'A');
    EXPECT_EQ(console::next_input_key(), 'C');
    EXPECT_EQ(console::next_input_key(), 0) << "an extended key is recorded in two halves";
    EXPECT_EQ(console::next_input_key(), 0x41);
    // End itself is left out of the recording; this one call stores the text, runs the name editor
    // up to Enter and returns the neutral code.
    EXPECT_EQ(console::next_input_key(), console::kNeutralCode);
    EXPECT_EQ(console::user_macros.text[c.slot], "*AC" + kF7);
    EXPECT_EQ(console::user_macros.name[c.slot], c.name_after);
    EXPECT_EQ(console::recording_slot, 0);
  }
}

TEST_F(MenuLine, CtrlEndDropsTheRecordingAndReturnsTheNextKey) {
  console::recording_slot = 4;
  console::user_macros.recording_buffer = "*D";
  type_on_keyboard(kCtrlEnd + "x");
  // Ctrl-End is not returned: the same call goes on to x, which is not recorded.
  EXPECT_EQ(console::next_input_key(), 'x');
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(console::user_macros.recording_buffer, "");
  EXPECT_EQ(console::user_macros.text[4], "");
}

TEST_F(MenuLine, AFullRecordingBufferEndsTheRecordingAsTooLong) {
  console::recording_slot = 2;
  // The star and 76 letters make 77 characters, so B fills the buffer to 78 and C no longer fits.
  console::user_macros.recording_buffer = "*" + std::string(76, 'A');
  type_on_keyboard("BC");
  EXPECT_EQ(console::next_input_key(), 'B') << "the 78th character still fits";
  EXPECT_EQ(console::next_input_key(), '*') << "the key after it overflows";
  EXPECT_EQ(console::recording_slot, 0);
  EXPECT_EQ(console::user_macros.text[2], "");
  // These queued keys end in code 128, the mark that makes the title editor restore its text.
  EXPECT_EQ(console::playback_buffer, std::string("\x1b**M") + static_cast<char>(128));
}

}  // namespace
