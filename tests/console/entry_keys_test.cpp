// The prompts driven by typed keys: the keys are fed through the playback
// buffer, which the key input takes before the keyboard, as a macro would.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "support/virtual_clock.h"

namespace {

// Runs the console's prompt functions from start to end. A test puts a key sequence into the
// global playback buffer with type(), calls a prompt, and checks the value, the Answer or the
// palette it leaves. A sequence has to finish with a key that ends the entry, and TearDown fails a
// test whose prompt stopped before using up its keys. The mapping of mouse clicks to keys is
// checked by direct calls, without the buffer.
const std::string kUp = std::string(1, '\0') + "\x48";
// An extended key is a zero followed by a scan code. The zero is made with the count constructor
// because a literal starting with it would become an empty string.
const std::string kDown = std::string(1, '\0') + "\x50";
const std::string kRight = std::string(1, '\0') + "\x4D";
const std::string kHome = std::string(1, '\0') + "\x47";

class Entry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen::graphics_start(); }
  void SetUp() override {
    screen::mouse.enabled = false;
    console::recording_slot = 0;
    // Drops the move callback that the directory test installs, which would otherwise answer arrow
    // keys in later tests.
    console::directory_highlight = {};
  }
  void TearDown() override {
    EXPECT_TRUE(console::playback_buffer.empty()) << "keys left over: the entry ended early";
    // Runs even after the check above fails, so leftover keys cannot reach the next test.
    console::playback_buffer.clear();
  }
  static void type(const std::string& keys) { console::playback_buffer = keys; }

  // Takes the value as a copy, which ask_word changes through a reference; 1 and 40 are the bounds
  // at which the steps wrap.
  static std::uint16_t ask_scale(std::uint16_t value, const std::string& keys) {
    type(keys);
    console::ask_word("SCALE, dB/DIV? ", value, {console::entry_small, 1, 40});
    return value;
  }

 private:
  test_support::VirtualClock clock_;
};

TEST_F(Entry, ScaleStepsWrapAtTheSpinBounds) {
  EXPECT_EQ(ask_scale(5, kUp + "\r"), 6);
  EXPECT_EQ(ask_scale(40, kUp + "\r"), 1);
  EXPECT_EQ(ask_scale(1, kDown + "\r"), 40);
  // The up and down buttons arrive as codes 24 and 25.
  EXPECT_EQ(ask_scale(5, "\x18\x18\r"), 7);
  EXPECT_EQ(ask_scale(5, "\x19\r"), 4);
  std::uint16_t number = 5;
  type(kUp + "\r");
  console::ask_word("How many steps in plot? ", number);
  EXPECT_EQ(number, 5) << "a number prompt does not step";
}

// A step starts from the default until something is typed, then from the typed text: 2K counts as
// 2000 and steps to 3000. Four steps down from 300 pass 200, 100 and 90 to reach 80, since the
// step shrinks to 10 below 100.
TEST_F(Entry, FrequencyEdgeStepsFromTheDefaultOrTheTypedText) {
  struct Case {
    const char* start;
    std::string keys;
    const char* result;
  } cases[] = {
      {"20000", kUp + "\r", "30000"},
      {"30000", kUp + "\r", "30000"},
      {"   20", kUp + kUp + "\r", "40"},
      {"   20", "2K" + kUp + "\r", "3000"},
      {"  300", kDown + kDown + kDown + kDown + "\r", "80"},
      {"   20", "2K\r", "2K"},  // the menu multiplies; the entry keeps the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::string edge = c.start;
    type(c.keys);
    console::ask_text("Lower frequency edge? ", edge, console::entry_frequency);
    EXPECT_EQ(edge, c.result);
  }
}

TEST_F(Entry, RealPromptTakesOnlyCompleteNumbers) {
  struct Case {
    std::string keys;
    double result;
    bool accepted;
  } cases[] = {
      {"12A\r", 5, false},       // beeps, keeps the value
      {"\r", 5, false},          // empty: no change
      {"  -2.5\r", -2.5, true},  // leading blanks are skipped
      {"1E3\r", 1000, true},
      {"12\x1b", 5, false},   // Esc keeps the value though digits were typed
      {"12\b3\r", 13, true},  // backspace
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Starts at 5 in every case, so a refused entry shows as 5 with accepted false. In the last
    // case backspace turns 12 into 1, and the 3 then makes 13.
    real value = 5;
    type(c.keys);
    EXPECT_EQ(console::ask_real("GAIN? ", value).accepted, c.accepted);
    EXPECT_EQ(to_double(value), c.result);
  }
}

// -1 becomes 65535 and 65537 becomes 1; 4.5 is no integer, so it is refused and the 1 from the
// entry before stays.
TEST_F(Entry, WordPromptStoresModulo65536) {
  std::uint16_t value = 10;
  type("-1\r");
  console::ask_word("How many steps in plot? ", value);
  EXPECT_EQ(value, 65535);
  type("65537\r");
  console::ask_word("How many steps in plot? ", value);
  EXPECT_EQ(value, 1);
  type("4.5\r");
  EXPECT_FALSE(console::ask_word("How many steps in plot? ", value).accepted);
  EXPECT_EQ(value, 1);
}

TEST_F(Entry, StarResetsThePathAndCancels) {
  console::command_path.keys = "DF";
  console::command_path.position = 3;
  real value = 5;
  // No Enter follows: the star ends the entry by itself and discards the 12 already typed.
  type("12*");
  const console::Answer answer = console::ask_real("GAIN? ", value);
  EXPECT_EQ(to_double(value), 5);
  EXPECT_TRUE(answer.cancelled);
  EXPECT_FALSE(answer.accepted);
  EXPECT_TRUE(console::command_path.keys.empty());
  EXPECT_EQ(console::command_path.position, 1u);
}

TEST_F(Entry, BackslashAbortsNumbersButIsTypedInTexts) {
  real value = 5;
  type("1\\");
  EXPECT_TRUE(console::ask_real("GAIN? ", value).cancelled);

  std::string path;
  type("c:\\meas\\\r");
  console::ask_text("Enter DOS path for data files ", path, console::entry_text);
  EXPECT_EQ(path, "C:\\MEAS\\") << "typed entries come back upper case";
  type("1\\");
  EXPECT_TRUE(console::ask_real("GAIN? ", value).cancelled) << "and numbers again after the text";
}

// Enter alone counts as accepted here, whereas ask_real reports an empty entry as not accepted.
TEST_F(Entry, TextPromptKeepsTheValueOnEscOrEmptyEntry) {
  std::string name = "NONAME";
  type("\r");
  EXPECT_TRUE(console::ask_text("What timefile to get? (?.KA2 assumed): ", name).accepted)
      << "an empty text entry keeps the default and counts as accepted";
  EXPECT_EQ(name, "NONAME");
  type("abc\x1b");
  EXPECT_FALSE(console::ask_text("What timefile to get? (?.KA2 assumed): ", name).accepted);
  EXPECT_EQ(name, "NONAME");
}

TEST_F(Entry, EntryIsCutAt78Characters) {
  std::string text;
  type(std::string(80, 'a') + "\r");
  console::ask_text("? ", text, console::entry_text);
  EXPECT_EQ(text, std::string(78, 'A'));
}

TEST_F(Entry, ArrowKeysWalkTheDirectoryList) {
  // Static, so that the lambda can use them without a capture; they outlive the test and are
  // therefore set back to 0 before use.
  static int column = 0, row = 0;
  column = row = 0;
  console::directory_highlight.move = [](int dx, int dy) -> std::string {
    const int c = column + dx, r = row + dy;
    if (c < 0 || r < 0 || c > 1 || r > 0) return "";  // two names, one row
    column = c;
    row = r;
    return c == 0 ? "first" : "second";
  };
  std::string name = "NONAME";
  // Right moves to (1, 0) and enters "second"; down would need row 1, so the callback returns an
  // empty string and leaves column and row alone.
  type(kRight + kDown + "\r");  // down finds no name: the entry stays
  console::ask_text("What freqfile to get? ", name);
  EXPECT_EQ(name, "SECOND");
}

TEST_F(Entry, ColourPromptPreviewsAndEscTakesThePreviewBack) {
  const console::Prompt colours{console::entry_colour, 0, 63};
  platform::set_palette(3, 20);
  // Two steps take slot 3 from 20 to 22; Esc puts 20 back, while Enter in the next entry keeps 22.
  type(kUp + kUp + "\x1b");
  console::ask_colour(3, "data curve color #1", colours);
  EXPECT_EQ(platform::get_palette().colours[3], 20);

  type(kUp + kUp + "\r");
  console::ask_colour(3, "data curve color #1", colours);
  EXPECT_EQ(platform::get_palette().colours[3], 22);

  // Called outside a prompt: the slot number passed last makes the step itself write 41 to the
  // palette, with no Enter.
  console::step_small("   40", true, colours, 3);
  EXPECT_EQ(platform::get_palette().colours[3], 41) << "the step shows at once";

  type("64\r");  // no EGA colour: refused
  EXPECT_FALSE(console::ask_colour(3, "data curve color #1", colours).accepted);
  EXPECT_EQ(platform::get_palette().colours[3], 41);
}

TEST_F(Entry, TitleEditorKeepsCaseAndEscRestoresButStays) {
  std::string title = "Old title   ";
  // Trailing blanks are cut from the old title, so the blank before "new" is the typed one. Esc
  // undoes xyz without leaving the editor.
  type("xyz\x1b new\r");
  console::edit_title(title);
  EXPECT_EQ(title, "Old title new");

  type(kHome + "Fresh\r");
  console::edit_title(title);
  EXPECT_EQ(title, "Fresh");
}

TEST_F(Entry, TitleHoldsAtMost77Characters) {
  std::string title;
  type(std::string(80, 'x') + "\r");
  console::edit_title(title);
  EXPECT_EQ(title, std::string(77, 'x'));
}

TEST_F(Entry, OverflowedRecordingRestoresTheTitle) {
  std::string title = "kept";
  // The editor gives up after taking the a, while code 128 still waits behind the b, so the mark
  // is noticed ahead of its turn.
  type(std::string("ab") + "\x80");
  console::edit_title(title);
  EXPECT_EQ(title, "kept");
  EXPECT_EQ(console::playback_buffer, "b\x80") << "the rest is for the notice that follows";
  console::playback_buffer.clear();
}

// The same spot means different keys by mode: (530, 30) gives Enter for a number, Y for a question
// and 25, a step down, for a small number. In number mode, right and middle clicks at (100, 200)
// give Esc and Enter.
TEST_F(Entry, ClicksFollowTheButtonsOfTheMode) {
  constexpr int left = 1, right = 2, middle = 4;
  struct Case {
    console::EntryMode mode;
    int x, y, buttons;
    char key;
  } cases[] = {
      {console::entry_number, 530, 30, left, 13},    {console::entry_number, 570, 30, left, 27},
      {console::entry_question, 530, 30, left, 'Y'}, {console::entry_notice, 530, 30, left, 3},
      {console::entry_notice, 500, 20, left, 4},     {console::entry_small, 530, 30, left, 25},
      {console::entry_small, 570, 30, left, 24},     {console::entry_small, 610, 30, left, 13},
      {console::entry_directory, 523, 30, left, 2},  {console::entry_directory, 592, 30, left, 27},
      {console::entry_number, 100, 200, right, 27},  {console::entry_number, 100, 200, middle, 13},
      {console::entry_number, 530, 40, left, 2},     {console::entry_number, 610, 30, left, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
    EXPECT_EQ(console::entry_click_key(c.mode, c.x, c.y, c.buttons), c.key);
  }
}

}  // namespace
