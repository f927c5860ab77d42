// The Display menu tree driven as the main loop drives it: one command per
// turn, the path replayed from the top menu and its last key cut at the end of
// the turn. Keys are fed through the playback buffer, as a macro would type them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "support/keyboard.h"
#include "support/temp_path.h"
#include "support/virtual_clock.h"

namespace {

// A function key travels as two characters, a zero and then its scan code. The zero is built with
// a count because a literal starting with it would convert to an empty string.
const std::string kF9 = std::string(1, '\0') + "\x43";
const std::string kShiftF5 = std::string(1, '\0') + "\x58";
const std::string kShiftF6 = std::string(1, '\0') + "\x59";
const std::string kEsc = "\x1b";

// Waiting with every key used up would wait for ever: the test fails instead.
struct KeysUsedUp {};
// The exception leaves through the key read and the menus below it, so the rest of that turn, its
// path cut included, does not run. play() catches it in ASSERT_NO_THROW and reports a turn that
// wanted more keys.
void keys_used_up() {
  throw KeysUsedUp{};
}

// SetUp and answer_notice both pass these hooks, so running out of keys is still caught while a
// notice's answer is being arranged.
platform::InputHooks test_hooks() {
  platform::InputHooks hooks;
  hooks.script_used_up = keys_used_up;
  return hooks;
}

// The key a notice waits for (a notice empties the playback buffer first).
void answer_notice() {
  test_support::type_when_waited_for(" ", test_hooks());
}

// The menus work on global settings, blocks, view and console state, so SetUp puts each of these
// back to a known start. Tests that loop over cases call SetUp themselves, since the framework
// runs it once per test. The clock is a member and lives through those extra calls.
class DisplayMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen::graphics_start(); }
  void SetUp() override {
    platform::input_configure({}, true, false, test_hooks());
    settings = MeasurementSettings{};
    // Only the counts and the calibration marks are reset; the bins keep what an earlier test
    // wrote. A test that needs data must therefore fill the block and set the matching flags in
    // settings.
    for (ComplexBlock* b : {&frequency_block, &impedance_block, &cal_block}) {
      b->point_count = -1;
      b->calibrated = 0;
    }
    display::view = display::DisplaySettings{};
    display::overlay = display::OverlayState{};
    display::display_kind = display::DisplayKind::impulse;
    screen::mouse.enabled = false;
    console::recording_slot = 0;
    console::auto_measure = console::AutoMeasure{};
    console::playback_buffer.clear();
    console::reset_path();
    // The saved path is separate from the current one. A copy left over from F9 or Shift-F5 would
    // come back in a later test's turn and change its path.
    console::command_path.saved = false;
    console::command_path.saved_keys.clear();
  }
  void TearDown() override {
    console::playback_buffer.clear();
    // Installs empty hooks again, so that the throwing one does not outlive the test.
    platform::input_configure({}, true, false, {});
  }

  // One turn of the main loop with only the Display menu behind "D".
  static void turn() {
    console::set_menu("Display File Transform Acquire Setup auto_Measure Quit", 1);
    // Cleared before the menu runs, so a true value afterwards comes from this turn's command. In
    // that case the path is kept whole and the same command comes round again; otherwise its last
    // key is cut, which takes "DFD" back to "DF".
    shell::run_again = false;
    if (console::read_command_key() == 'D') shell::display_menu();
    if (!shell::run_again) console::cut_path(1);
    // Back to the first key, so that the next turn walks the path down from the top menu before it
    // reads new keys.
    console::command_path.position = 1;
  }
  // Types the keys and runs turns until every key is used.
  static void play(const std::string& keys) {
    // Keys are appended and the path is left alone, so a second play() in a test goes on from the
    // menu where the first one ended.
    console::playback_buffer += keys;
    // The turn limit ends the loop if the commands stop taking keys from the buffer; the check
    // after the loop then fails. A fatal failure here leaves only play(), so the calling test
    // still runs its own expectations. With no keys typed, no turn is run at all.
    for (int guard = 0; !console::playback_buffer.empty() && guard < 50; ++guard) {
      ASSERT_NO_THROW(turn()) << "a turn waited for more keys than were typed";
    }
    ASSERT_TRUE(console::playback_buffer.empty());
  }
  static const std::string& path() { return console::command_path.keys; }

  // Builds a flat response: n/2 bins of 1+0i, which is 0 dB with no phase. The magnitude cache is
  // computed from the bins and so has to be refreshed after they are written. n also becomes the
  // gate length and must fit the block's 16-bit count.
  static void fill_response(int n, double rate) {
    frequency_block.point_count = static_cast<std::int16_t>(n);
    frequency_block.rate_hz = rate;
    for (int k = 0; k < n / 2; ++k) frequency_block.bin[k] = {1, 0};
    update_magnitude_cache(frequency_block);
    settings.gate_length = static_cast<std::uint16_t>(n);
    settings.frequency_data_present = true;
  }

 private:
  test_support::VirtualClock clock_;
};

TEST_F(DisplayMenu, DelayAsksAgainWhileTheValueChanges) {
  fill_response(512, 61440);
  // 1 and then 2 each change the delay, so the question comes back after both. The empty entry
  // changes nothing and ends the command, and cutting its D leaves "DF".
  play("DFD1\r2\r\r");
  EXPECT_FLOAT_EQ(to_double(settings.phase_delay_ms), 2.0f);
  EXPECT_EQ(path(), "DF") << "an unchanged value leaves the Format menu on screen";
  EXPECT_EQ(display::display_kind, display::DisplayKind::response)
      << "the response is shown with the new delay";
}

TEST_F(DisplayMenu, F9ReturnsToTheMenuWhereItWasPressed) {
  // F9 is pressed in the Title menu and leads to the delay question. 5 is a change, so the
  // question is asked once more, and Esc answers that second one.
  play("DT" + kF9 + "5\r" + kEsc);
  EXPECT_FLOAT_EQ(to_double(settings.phase_delay_ms), 5.0f);
  EXPECT_EQ(path(), "DF");
  // play() would run no turn on an empty buffer, so this turn is called directly. It needs no
  // typed key, because the saved path supplies it, and using that path clears the saved mark.
  turn();  // the Format menu's next key is the saved path coming back
  EXPECT_EQ(path(), "DT");
  EXPECT_FALSE(console::command_path.saved);
}

// The edges are kept as typed (0 becomes 1, an upper edge below 3 becomes
// 3): over the impulse display no frequency frame is drawn to tidy them.
TEST_F(DisplayMenu, FrequencyEdgesFromTheRangeMenuAndShiftF5F6) {
  // Each case names both edges, so the one that was not typed is checked to keep its starting
  // value, 20 or 20000. The K suffix multiplies by 1000 in either case: 0.5K gives 500 and 15k
  // gives 15000.
  struct Case {
    std::string keys;
    int lower, upper;
    std::string path_after;
  } cases[] = {
      {"DS" + kShiftF5 + "0.5K\r", 500, 20000, "DFR"},  // then back to Show
      {"DS" + kShiftF6 + "1\r", 20, 3, "DFR"},          // 3 Hz at least, below the lower edge
      {"DFRL0\r", 1, 20000, "DFR"},
      {"DFRU15k\r", 20, 15000, "DFR"},
      {"DFRLX\r", 20, 20000, ""},  // not a number: beep and the top menu
      {"DFRL" + kEsc, 20, 20000, "DFR"},
  };
  for (const Case& c : cases) {
    // Starts every case from the top menu with the default edges; otherwise a path such as "DFR"
    // left by one case would be replayed in front of the next one's keys.
    SetUp();
    SCOPED_TRACE(c.keys);
    play(c.keys);
    EXPECT_EQ(display::view.lower_edge_hz, c.lower);
    EXPECT_EQ(display::view.upper_edge_hz, c.upper);
    EXPECT_EQ(path(), c.path_after);
  }
  SetUp();
  play("DS" + kShiftF5 + "100\r");
  // The keys end with the entry itself, at "DFR". One more turn is needed for the saved path to
  // bring the Show menu back.
  turn();
  EXPECT_EQ(path(), "DS") << "Shift-F5 comes back to the Show menu";
}

TEST_F(DisplayMenu, ScaleEntriesAndTheirBounds) {
  // The two entries treat a value outside their range differently. 41 and 0 dB are refused and the
  // 5 stays, while 0 ohms is raised to 1.
  struct Case {
    std::string keys;
    int db, ohms;
  } cases[] = {
      {"DFSB12\r", 12, 10}, {"DFSB41\r", 5, 10},   {"DFSB0\r", 5, 10},
      {"DFSO0\r", 5, 1},    {"DFSO400\r", 5, 400},
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(c.keys);
    play(c.keys);
    EXPECT_EQ(display::view.db_per_division, c.db);
    EXPECT_EQ(display::view.ohms_per_division, c.ohms);
    EXPECT_EQ(path(), "DFS");
  }
  // No SetUp here: the last case left the path at "DFS", so R alone reaches the resistor entry of
  // the Scale menu.
  play("R8.2\r");
  EXPECT_FLOAT_EQ(to_double(settings.reference_resistor_ohms), 8.2f);
}

TEST_F(DisplayMenu, SplOnStaysThroughItsMenuAndOffGoesUp) {
  // The second N opens the nominal level and M the microphone attenuation. Each entry's own key is
  // cut after it, so the path rests at "DFSSN" and the next key is read in the same menu.
  play("DFSSNN90\rM3\r");
  EXPECT_TRUE(settings.use_spl);
  EXPECT_EQ(settings.spl_reference_db, 90);
  EXPECT_FLOAT_EQ(to_double(settings.mic_attenuation_db), 3.0f);
  EXPECT_EQ(path(), "DFSSN");
  EXPECT_EQ(console::menu_text, "(spl) Nominal Mic_attenuation Probe_attenuation Ok");
  // Ok has to take off two keys, its own and the N that opened this menu: "DFSSNO" becomes "DFSS".
  play("O");
  EXPECT_EQ(path(), "DFSS") << "Ok: up to the SPL choice";
  play("F");
  EXPECT_FALSE(settings.use_spl);
  EXPECT_EQ(path(), "DFS") << "oFf: up to the Scale menu";
  EXPECT_EQ(console::help_topic, 90);
}

TEST_F(DisplayMenu, SmoothingChoiceStaysAndShowsTheChoice) {
  // After T the menu is shown again with the new choice in its text, and Esc then leaves it for
  // "DF". The buffer is empty at that point, so no further turn replaces menu_text before it is
  // checked.
  play("DFMT" + kEsc);
  EXPECT_EQ(settings.smoothing, 3);
  EXPECT_EQ(console::menu_text, "(smooth=third): None Octave Half Third Sixth tWelfth");
  EXPECT_EQ(console::help_topic, 22);
  EXPECT_EQ(path(), "DF");
}

TEST_F(DisplayMenu, ShowRefusesWithoutItsData) {
  struct Case {
    std::string keys;
    int topic;
  } cases[] = {
      {"DSF", 44}, {"DSP", 46}, {"DSZ", 45}, {"DSC", 47}, {"DSMR", 48}, {"DM", 39},
  };
  for (const Case& c : cases) {
    SetUp();
    SCOPED_TRACE(c.keys);
    // Has to come after SetUp, which configures the input anew, and before play(), which runs into
    // the notice. A space added to the typed keys would be lost when the notice empties the
    // buffer.
    answer_notice();
    play(c.keys);
    EXPECT_EQ(console::help_topic, c.topic);
    EXPECT_EQ(display::display_kind, display::DisplayKind::impulse);
  }
}

// The texts the plots of a command drew, as the event log has them ("X Y S").
std::vector<std::string> texts_drawn(const std::function<void()>& command) {
  // The name is particular to the process, so test programs running side by side do not write to
  // the same log.
  const std::string path = test_support::process_temp_path("display_menu_texts.log");
  std::string error;
  EXPECT_TRUE(platform::log_open(path, error)) << error;
  command();
  // Closed before it is read back, so that the file holds all the lines of the command.
  platform::log_close();
  std::vector<std::string> texts;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("text ", 0) == 0) texts.push_back(line.substr(5));
  std::filesystem::remove(path);
  return texts;
}

// Each kind is known by the axes and captions of its plots: a magnitude axis
// in dB, a phase axis in degrees, an impedance axis in ohms, the frequency
// axis under a frame, the gate of a response, the caption of a curve.
TEST_F(DisplayMenu, ShowDrawsEachDisplayKind) {
  fill_response(512, 61440);
  // Copied before the calibrated mark is set, so the impedance block stays unmarked, while
  // cal_block below is copied after it and carries the mark.
  impedance_block = frequency_block;
  frequency_block.calibrated = 1;
  settings.impedance_data_present = true;
  cal_block = frequency_block;
  settings.cal_present = true;
  settings.mic_table_loaded = true;
  const std::string deg = "\xC2\xB0", ohm = "\xCE\xA9";
  const std::string upper_phase = "7 77  90" + deg, upper_ohms = "7 77    30" + ohm;
  // The gate caption follows from fill_response: 512 samples at 61440 per second last 8.33 ms. The
  // 0 dB label belongs to the magnitude axis of the lower plot.
  const std::string lower_db = "9 219   0dB", gate = "14 197 T=8.33ms";
  const std::string upper_frequencies = "12 171 20", lower_frequencies = "12 313 20";
  struct Case {
    const char* keys;
    display::DisplayKind kind;
    const char* path_after;
    std::vector<std::string> drawn, not_drawn;
  } cases[] = {
      {"DSF",
       display::DisplayKind::response,
       "DS",
       {upper_phase, upper_frequencies, lower_db, gate},
       {}},
      // The time plot above has no frequency axis.
      {"DSP",
       display::DisplayKind::time_and_response,
       "DS",
       {"594 45 Kav", lower_db, gate, lower_frequencies},
       {upper_frequencies, upper_phase}},
      // One frame: ohms on the left, the phase on the right.
      {"DSZ",
       display::DisplayKind::impedance,
       "DS",
       {"7 111    30" + ohm, "591 111  90" + deg, "12 311 20"},
       {lower_db}},
      {"DSC",
       display::DisplayKind::calibration,
       "DS",
       {"151 60            current CAL curve", upper_phase, lower_db},
       {gate}},
      {"DSMR",
       display::DisplayKind::driver_data,
       "DSM",
       {upper_ohms, "591 77  90" + deg, lower_db, gate},
       {}},
      {"DSMM",
       display::DisplayKind::mic_curve,
       "DSM",
       {"151 50        current mic response curve", upper_phase, lower_db},
       {gate}},
      {"DSI",
       display::DisplayKind::impulse,
       "DS",
       {"594 45 Kav", "594 187 Kav"},
       {upper_frequencies, lower_frequencies}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The cases share the data filled above, so SetUp is not called between them; only the path is
    // reset at the end of each pass.
    const std::vector<std::string> texts = texts_drawn([&] { play(c.keys); });
    auto drawn = [&](const std::string& t) {
      return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    for (const std::string& t : c.drawn) EXPECT_TRUE(drawn(t)) << "[" << t << "] not drawn";
    for (const std::string& t : c.not_drawn) EXPECT_FALSE(drawn(t)) << "[" << t << "] drawn";
    EXPECT_EQ(display::display_kind, c.kind);
    EXPECT_EQ(path(), c.path_after);
    console::reset_path();
  }
}

// Whether the command drew a prompt beginning with this text on the message line.
bool asked(const std::vector<std::string>& texts, const std::string& prompt) {
  // Compares the beginning only, so "GAIN" stands for every form of the gain question, and
  // whatever follows the prompt on the line does not matter.
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.rfind("0 20 " + prompt, 0) == 0; });
}

// 8:GAIN and Shift-F8 ask for what the display kind on the screen shows.
TEST_F(DisplayMenu, GainAndScaleKeysAskWhatTheKindShows) {
  using enum display::DisplayKind;
  struct GainCase {
    std::vector<display::DisplayKind> kinds;
    const char* prompt;  // none: nothing is asked
    bool time_gain, replot;
  } gain_cases[] = {
      {{impulse}, "GAIN? ", true, false},
      {{waterfall}, "GAIN(dB) [must do plot over!]?", false, false},
      {{transfer_product}, "GAIN(dB)? ", false, false},  // redrawn at once
      {{time_and_response, response, driver_data, calibration, merge_previews, merge_and_magnitude,
        merge_and_phase},
       "GAIN(dB)? ",
       false,
       true},
      {{impedance, mic_curve, overlay_magnitude, overlay_phase, overlay_impedance,
        overlay_impedance_angle, overlay_time},
       nullptr,
       false,
       false},
  };
  for (const GainCase& c : gain_cases) {
    for (const display::DisplayKind kind : c.kinds) {
      SetUp();
      SCOPED_TRACE(static_cast<int>(kind));
      display::show_kind(kind);
      // Cleared after the kind is shown, so that a request found below comes from the key press
      // alone.
      shell::replot_request = false;
      // Typed ahead as the answer. If the kind asks nothing, the three characters must still be in
      // the buffer afterwards.
      console::playback_buffer = "12\r";
      const auto texts = texts_drawn([] { shell::function_key(console::scan_f8); });
      if (c.prompt == nullptr) {
        EXPECT_EQ(console::playback_buffer, "12\r") << "nothing is asked";
        EXPECT_FALSE(asked(texts, "GAIN"));
      } else {
        EXPECT_TRUE(asked(texts, c.prompt));
        EXPECT_TRUE(console::playback_buffer.empty());
      }
      // A question that is not about the time gain sets the frequency gain. The gain that was not
      // asked for is expected at its default, a factor of 1 or 0 dB.
      const bool frequency_gain = c.prompt != nullptr && !c.time_gain;
      EXPECT_FLOAT_EQ(to_double(settings.time_gain), c.time_gain ? 12.0f : 1.0f);
      EXPECT_FLOAT_EQ(to_double(settings.frequency_gain_db), frequency_gain ? 12.0f : 0.0f);
      EXPECT_EQ(shell::replot_request, c.replot);
    }
  }

  const std::vector<display::DisplayKind> in_ohms = {impedance, overlay_impedance,
                                                     overlay_impedance_angle};
  // Walks the kinds by number up to overlay_time, so a kind numbered after it would not be
  // covered.
  for (int k = 1; k <= static_cast<int>(overlay_time); ++k) {
    const auto kind = static_cast<display::DisplayKind>(k);
    const bool ohms = std::find(in_ohms.begin(), in_ohms.end(), kind) != in_ohms.end();
    SetUp();
    SCOPED_TRACE(k);
    display::show_kind(kind);
    shell::replot_request = false;
    console::playback_buffer = "7\r";
    const auto texts = texts_drawn([] { shell::function_key(console::scan_shift_f8); });
    EXPECT_TRUE(asked(texts, ohms ? "What is the scale, ohms per division? " : "SCALE, dB/DIV? "));
    // The 7 must land in one scale only; the other keeps its default, 10 ohms or 5 dB per
    // division.
    EXPECT_EQ(display::view.ohms_per_division, ohms ? 7 : 10);
    EXPECT_EQ(display::view.db_per_division, ohms ? 5 : 7);
    EXPECT_EQ(shell::replot_request, !ohms);
  }
  console::playback_buffer.clear();
}

// A new smoothing choice redraws the responses it smooths (kinds 2, 3 and
// the transfer product) and nothing else.
TEST_F(DisplayMenu, SmoothingRedrawsOnlyTheResponsesItSmooths) {
  using enum display::DisplayKind;
  for (int k = 1; k <= static_cast<int>(overlay_time); ++k) {
    const auto kind = static_cast<display::DisplayKind>(k);
    SetUp();
    SCOPED_TRACE(k);
    fill_response(512, 61440);
    cal_block = frequency_block;  // so that the transfer product has something to draw
    settings.cal_present = true;
    display::show_kind(kind);
    const auto texts = texts_drawn([this] { play("DFMO" + kEsc); });
    // A log entry starts with x and y, so the number after the first space is the height. "7 77
    // 90" gives 77 and counts as plot, while a prompt at "0 20" gives 20 and does not.
    const bool plot_drawn = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
      return std::stoi(t.substr(t.find(' ') + 1)) >= 40;  // below the four text rows
    });
    EXPECT_EQ(plot_drawn,
              kind == time_and_response || kind == response || kind == transfer_product);
  }
}

TEST_F(DisplayMenu, MoreOverlayOpensTheOvrlayMenu) {
  // Esc leads to "D" and not back to "DSM", so the overlay menu opened from here is left as if it
  // had been reached from the Display menu.
  play("DSMO" + kEsc);
  EXPECT_EQ(console::menu_text, "(overlay_[freq]) Type Curves Symbols Legends Go");
  EXPECT_EQ(console::help_topic, 91);
  EXPECT_EQ(path(), "D");
}

TEST_F(DisplayMenu, OvrlaySettings) {
  display::overlay.file_name[0] = "A.FR2";
  display::overlay.file_name[2] = "C.FR2";
  // The type is frequency from the start, so choosing it again changes only the magnitude setting.
  // The two names set above show whether the traces survive.
  play("DOTFA");
  EXPECT_FALSE(display::overlay.magnitude);
  EXPECT_EQ(display::overlay.file_name[0], "A.FR2") << "the same type keeps its files";
  EXPECT_EQ(path(), "DO");
  play("TIM");
  EXPECT_EQ(display::overlay.type, display::kOverlayImpedance);
  EXPECT_TRUE(display::overlay.magnitude);
  EXPECT_TRUE(display::overlay.file_name[0].empty()) << "another type empties the traces";
  EXPECT_EQ(path(), "DO");
  play("TT");
  EXPECT_EQ(display::overlay.type, display::kOverlayTime);
  EXPECT_EQ(path(), "DO");

  play("SD");
  EXPECT_TRUE(display::overlay.symbols);
  EXPECT_EQ(display::overlay.symbol_spacing, 60);
  // A choice goes straight up to "DO", so S opens the Symbols menu again and Esc stops there with
  // its text still in place, showing the current choice.
  play("S" + kEsc);
  EXPECT_EQ(console::menu_text, "(overlay_symbols=dense) Sparse Dense oFf");
  play("SFS" + kEsc);
  EXPECT_EQ(console::menu_text, "(overlay_symbols=off) Sparse Dense oFf");
  play("SS");
  EXPECT_EQ(display::overlay.symbol_spacing, 125);

  play("LF");
  EXPECT_FALSE(display::overlay.legends);
  play("L" + kEsc);
  EXPECT_EQ(console::menu_text, "(overlay_legends=off) oN oFf");
  EXPECT_EQ(path(), "DO");
  play(kEsc);
  EXPECT_EQ(path(), "D");
}

int pixel(int x, int y) {
  // Sets the viewport to the whole 640 by 350 screen, so that x and y count from its corner
  // whatever area the last plot used. The viewport stays that way after the call.
  platform::set_viewport(0, 0, 639, 349);
  return platform::get_pixel(x, y);
}

TEST_F(DisplayMenu, OvrlayCurvesAddAndRemoveTraces) {
  screen::colour_mode = true;
  display::start_display();
  display::overlay.file_name[1] = "B.FR2";
  // Trace 3 is kept at index 1 of file_name, so the new name replaces "B.FR2".
  play("DOCA3SECOND\r");
  EXPECT_EQ(display::overlay.file_name[1], "SECOND") << "the file of trace 3";
  EXPECT_EQ(path(), "DOCA") << "stays in the add menu";
  play("O");
  EXPECT_EQ(path(), "DO") << "Ok: up two menus";
  // One visit removes two traces, M and 3, because the menu stays open after each. memory_shown is
  // indexed by overlay type less one, file_name by trace number less two.
  play("CRM3");
  // The trace list over the plot: its panel in the plot background, framed in
  // the grid colour.
  EXPECT_EQ(pixel(164, 43), display::kGridSlot);
  EXPECT_EQ(pixel(166, 45), display::kPlotFillSlot);
  EXPECT_FALSE(display::overlay.memory_shown[display::kOverlayFrequency - 1]);
  EXPECT_TRUE(display::overlay.file_name[1].empty());
  EXPECT_EQ(path(), "DOCR");
  play("O");
  play("CB");
  EXPECT_EQ(path(), "DO");
  play("G");
  EXPECT_EQ(display::display_kind, display::DisplayKind::overlay_magnitude);
  EXPECT_EQ(pixel(7, 40 + 40), display::kGridSlot) << "the overlay's frame";
  EXPECT_EQ(path(), "DO");
}

TEST_F(DisplayMenu, TitleViewEditHide) {
  answer_notice();
  play("DTV");  // no title: a notice, and the display off again
  EXPECT_FALSE(display::view.title_shown);
  display::view.title = "BOX 3";
  // The path is still "DT" after the notice, so V alone tries again, now with a title to show.
  play("V");
  EXPECT_TRUE(display::view.title_shown);
  play("H");
  EXPECT_FALSE(display::view.title_shown);
  EXPECT_EQ(path(), "DT");
  EXPECT_EQ(console::help_topic, 18);
}

TEST_F(DisplayMenu, MicCorrectionChoices) {
  // Without a microphone table the M entry answers with a notice, as in ShowRefusesWithoutItsData,
  // and the choices below could not be reached.
  settings.mic_table_loaded = true;
  settings.time_input_code = input_mic_uncorrected;
  play("DMT" + kEsc);
  EXPECT_EQ(console::menu_text, "(use mic_correction with time data?)(=no) Yes No");
  EXPECT_EQ(console::help_topic, 92);
  play("TY");
  EXPECT_EQ(settings.time_input_code, input_mic);
  EXPECT_EQ(path(), "DMT");
  // Y left the path at "DMT", so Esc goes up to "DM" before F chooses the frequency data.
  play(kEsc + "FY");
  EXPECT_EQ(settings.frequency_input_code, input_mic) << "uncalibrated: corrected at the next CAL";
  play(kEsc + "FN");
  EXPECT_EQ(settings.frequency_input_code, input_mic_uncorrected);
  settings.time_input_code = input_mic_corrected;
  answer_notice();
  play(kEsc + "T");  // "Time data already corrected for microphone"
  EXPECT_EQ(settings.time_input_code, input_mic_corrected);
}

TEST_F(DisplayMenu, MicCorrectionOfCalibratedDataAppliesAtOnce) {
  fill_response(512, 61440);
  frequency_block.calibrated = 1;
  settings.mic_table_loaded = true;
  settings.frequency_input_code = input_mic;
  settings.mic_attenuation_db = 6;
  // Every entry is 2+0i and every filled bin 1+0i, so the correction divides to 0.5. Bin 10 stands
  // for the rest.
  for (auto& e : mic_table.entry) e = {2, 0};
  play("DMFY");
  EXPECT_EQ(settings.frequency_input_code, input_mic_corrected);
  EXPECT_NEAR(to_double(frequency_block.bin[10].re), 0.5, 1e-6);
  EXPECT_NEAR(to_double(settings.spl_offset_db), 6 - 0.07, 1e-5);
}

TEST_F(DisplayMenu, PrintplotCallsThePrintMenu) {
  // Esc leaves the menu before Go is chosen, so nothing is printed and the path returns to "D".
  play("DP\x1b");
  EXPECT_EQ(console::menu_text, "(printplot) Configure Go");
  EXPECT_EQ(console::help_topic, 19);
  EXPECT_EQ(path(), "D");
}

}  // namespace
