// The Transform menu driven by keys typed on the host keyboard:
// refusals with their help topics, where the menu lands, the script codes, and
// the waterfall submenu's prompts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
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

const std::string kLogPath = test_support::process_temp_path("transform_menu_test.log");

// Every test gets a fresh fixture, but the menu works on globals, so SetUp puts the console, mouse
// and waterfall state back by hand. Tests that depend on particular measurement settings assign
// those themselves.
class TransformMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen::graphics_start(); }
  void SetUp() override {
    // Too few keys end in the exception below; too many are caught by the key_waiting check in
    // TearDown. Together they pin the exact number of keys a command reads.
    platform::InputHooks hooks;
    // Waiting for a key that the test never typed would hang: fail instead.
    hooks.script_used_up = [] {
      throw std::runtime_error("the menu waited for a key nobody typed");
    };
    platform::input_configure({}, true, false, hooks);
    std::string error;
    ASSERT_TRUE(platform::log_open(kLogPath, error)) << error;
    allocate_blocks();
    screen::mouse.enabled = false;
    console::recording_slot = 0;
    console::auto_measure = {};
    // The waterfall prompt test counts on these defaults: it expects high_rate_ms to be 3 still
    // after only the low-rate length was entered.
    shell::waterfall = {};
    console::reset_path();
    console::help_topic = 1;
  }
  void TearDown() override {
    platform::log_close();
    std::remove(kLogPath.c_str());
    EXPECT_FALSE(platform::key_waiting()) << "keys left over: a menu ended early";
    // Empty hooks replace the throwing one, so it does not outlast the test.
    platform::input_configure({}, true, false, {});
  }
  // Tests call this while the log is still open, so it sees the lines that have reached the file
  // by then. The log runs for a whole test, so notices from earlier turns are included, in order.
  static std::vector<std::string> notices() {
    std::vector<std::string> lines;
    std::ifstream in(kLogPath);
    // The prefix "notice " is 7 characters long; what follows is kept exactly, trailing spaces
    // too, so "notice Nothing to IFFT! " gives "Nothing to IFFT! ".
    for (std::string line; std::getline(in, line);)
      if (line.rfind("notice ", 0) == 0) lines.push_back(line.substr(7));
    return lines;
  }
  // One turn in the Transform menu: the keys after "T" as typed. Returns
  // the path left behind ("" when the command sent the user to the top).
  static std::string run(const std::string& keys) {
    // Only the path is cleared between turns. Settings, blocks and waterfall values carry over,
    // which lets a test build on its earlier calls.
    console::reset_path();
    test_support::type_on_keyboard(keys);
    shell::transform_menu();
    return console::command_path.keys;
  }
  // Fills in only the header of a response, 512 points at 61440 Hz and not yet calibrated; the
  // samples are left as they are.
  static void response_present() {
    settings.frequency_data_present = true;
    frequency_block.rate_hz = 61440;
    frequency_block.point_count = 512;
    frequency_block.calibrated = 0;
  }

 private:
  // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
  // whole test.
  test_support::VirtualClock clock_;
};

TEST_F(TransformMenu, RefusalsShowTheirTopicAndLand) {
  struct Case {
    const char* keys;
    int topic;
    const char* path;  // "" is the top menu
    const char* notice;
  } cases[] = {
      {"S\r", 54, "S", "Need to FFT, first! "},
      {"C\r", 87, "C", "no frequency response data to cal!"},  // stays
      {"I\r", 53, "I", "Nothing to IFFT! "},
      {"H\r", 88, "H", "Frequency Response Block is empty!"},
      {"Z\r", 51, "", "Incompatible or nonexistent cal! "},  // to the top
  };
  std::vector<std::string> shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Without this, a topic left by the previous case could hide a refusal that sets none.
    console::help_topic = 1;
    EXPECT_EQ(run(c.keys), c.path);
    EXPECT_EQ(console::help_topic, c.topic);
    shown.push_back(c.notice);
  }
  EXPECT_EQ(notices(), shown);
  EXPECT_EQ(console::menu_text, "(transform) Set_cal Cal Fft Ifft Waterfal calcZ Merge Xfer H");
}

// With a response present, Cal gets past the refusal with topic 87 that stays at "C", and reaches
// this one, which returns to the top.
TEST_F(TransformMenu, CalWithAnUnsuitableCalibrationGoesToTheTop) {
  response_present();
  EXPECT_EQ(run("C\r"), "");
  EXPECT_EQ(console::help_topic, 55);
  EXPECT_EQ(notices(), std::vector<std::string>{"cal incompatible, gone, or not needed. "});
  EXPECT_EQ(frequency_block.calibrated, 0);
}

TEST_F(TransformMenu, SetCalAsksAgainWhenTheTimeGainIsNotOne) {
  response_present();
  settings.time_gain = 2.0;
  // Y accepts the first question and N declines the second, which is asked because the gain is
  // 2.0.
  EXPECT_EQ(run("SYN"), "S");
  EXPECT_FALSE(settings.cal_present) << "declined: nothing copied";
  run("SN");
  EXPECT_FALSE(settings.cal_present);
  run("SYY");
  EXPECT_TRUE(settings.cal_present);
  EXPECT_EQ(cal_block.point_count, 512);

  // Cleared so that the flag checked below can only come from the next run. At gain 1.0 a second
  // question would find no key and throw.
  settings.cal_present = false;
  settings.time_gain = 1.0;
  run("SY");  // one question only
  EXPECT_TRUE(settings.cal_present);
}

TEST_F(TransformMenu, ScriptCodesTakeTheNextScriptCharacter) {
  settings.window_type = 1;
  settings.input_selection = 0;
  run("#");  // typed, not from a script: nothing
  EXPECT_EQ(settings.window_type, 1);

  // Nothing is typed here. The first turn takes "#" and its argument "3" and leaves "@2" for the
  // second.
  console::auto_measure.script = "#3@2";
  shell::transform_menu();
  EXPECT_EQ(settings.window_type, 3);
  EXPECT_EQ(console::auto_measure.script, "@2");
  shell::transform_menu();
  EXPECT_EQ(settings.input_selection, 2);
  EXPECT_TRUE(console::auto_measure.script.empty());
}

// A cycling script that goes on to calibrate the response, or an impedance
// script, does not stop to show the response of its Fft.
TEST_F(TransformMenu, FftShowsItsResponseUnlessACyclingScriptGoesOn) {
  // The response stays hidden only when cycling is combined with a nonzero cal_source or an
  // impedance script. The first row has both of these without cycling, and is shown.
  struct Case {
    bool cycling;
    std::uint16_t cal_source;
    bool impedance_script;
    bool shown;
  } cases[] = {
      {false, 1, true, true},  {true, 0, false, true}, {true, 1, false, false},
      {true, 2, false, false}, {true, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cycling " << c.cycling << ", cal source " << c.cal_source
                                    << ", impedance script " << c.impedance_script);
    // A fresh start for each case, so that neither the data flag nor the display kind can be left
    // over from the one before.
    settings = MeasurementSettings{};
    display::display_kind = display::DisplayKind::impulse;
    console::auto_measure = {};
    console::auto_measure.cycling = c.cycling;
    console::auto_measure.cal_source = c.cal_source;
    console::auto_measure.impedance_script = c.impedance_script;
    console::auto_measure.script = "FC";  // the script goes on after its Fft
    shell::transform_menu();
    EXPECT_TRUE(settings.frequency_data_present);
    EXPECT_EQ(display::display_kind == display::DisplayKind::response, c.shown);
  }
  console::auto_measure = {};
}

TEST_F(TransformMenu, WaterfallPromptsKeepTheirBounds) {
  // Accepted steps run from 2 to 179. The rows with 1 and 180 expect 45, the value set before each
  // run, because a refused entry changes nothing.
  struct Case {
    const char* keys;
    int steps;
  } cases[] = {{"WS1\r", 45}, {"WS180\r", 45}, {"WS2\r", 2}, {"WS179\r", 179}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    shell::waterfall.steps = 45;
    run(c.keys);
    EXPECT_EQ(shell::waterfall.steps, c.steps);
    EXPECT_EQ(console::menu_text, "(waterfall) Length Steps Usecal? Go");
  }

  // The sample rate decides which length the prompt sets: low_rate_ms at 1920 Hz, high_rate_ms at
  // 61440 Hz. One sample at 1920 Hz lasts about 0.52 ms, so 0.1 ms is less than a single sample.
  settings.sample_rate_hz = 1920;
  run("WL50\r");
  EXPECT_EQ(wide(shell::waterfall.low_rate_ms), wide(50));
  EXPECT_EQ(wide(shell::waterfall.high_rate_ms), wide(3));
  run("WL0.1\r");
  EXPECT_EQ(wide(shell::waterfall.low_rate_ms), wide(50)) << "0.1 ms is too short";
  settings.sample_rate_hz = 61440;
  run("WL1000\r");
  EXPECT_EQ(wide(shell::waterfall.high_rate_ms), wide(1000));
}

TEST_F(TransformMenu, UseCalHoldsForOneGo) {
  // No answer is typed, so a Yes/No question here would throw.
  run("WU");
  EXPECT_FALSE(shell::waterfall.use_cal) << "no calibration: nothing happens";

  settings.cal_present = true;
  cal_block.rate_hz = 61440;
  cal_block.point_count = 4096;
  settings.sample_rate_hz = 61440;
  EXPECT_EQ(run("WUY"), "WU") << "up: the end-of-turn cut leaves the waterfall menu";
  EXPECT_TRUE(shell::waterfall.use_cal);
  EXPECT_EQ(console::menu_text, "(waterfall usecal?=no) Yes No");
  run("WG");
  EXPECT_FALSE(shell::waterfall.use_cal);
}

TEST_F(TransformMenu, StoppedWaterfallGoesToTheTop) {
  EXPECT_EQ(run("WG"), "WG") << "a finished plot stays in the waterfall menu";
  EXPECT_EQ(display::display_kind, display::DisplayKind::waterfall);
  shell::waterfall.use_cal = true;
  // The escape is already queued when Go starts, so the plot is stopped. Stopping clears use_cal
  // just as a finished plot does.
  EXPECT_EQ(run("WG\x1b"), "");
  EXPECT_FALSE(shell::waterfall.use_cal);
}

}  // namespace
