// Start-up and the way out, end to end in both builds: the text-mode greeting
// with the build's version, the status rows, Quit and its question, the exit
// codes for a script used up and for refused options, and the Hercules screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

// Each test feeds a key script to one analyzer build through the fixture's run() and checks what
// comes back: exit code, stderr, logged events or the screenshot. The suite is instantiated once
// per build, and Program carries what differs between them, the path and the greeting's version
// line. Every test starts its own runs, so their order does not matter.
struct Program {
  const char* path;
  const char* version_line;
};

// GoogleTest finds this by argument-dependent lookup and prints the path for a parameter instead
// of its raw bytes.
void PrintTo(const Program& p, std::ostream* os) {
  *os << p.path;
}

class StartUpAndExit : public ::testing::TestWithParam<Program> {
 protected:
  e2e::Run run(const std::string& keys, std::vector<std::string> args = {}) {
    e2e::Options o;
    o.program = GetParam().path;
    o.keys = keys;
    o.extra_args = std::move(args);
    return e2e::run(o);
  }
};

// Drops the five characters of "menu ", so "menu Display File" gives "Display File". With no menu
// event it gives an empty string, which cannot equal kTop.
std::string last_menu(const e2e::Run& r) {
  auto menus = r.starting("menu ");
  return menus.empty() ? "" : menus.back().substr(5);
}

constexpr const char* kTop = "Display File Transform Acquire Setup auto_Measure Quit";

TEST_P(StartUpAndExit, GreetsInTextModeWithTheVersionOfTheBuild) {
  auto r = run("QY");
  EXPECT_TRUE(r.has("textmode KAV loading... please stand by"));
  EXPECT_TRUE(r.has(std::string("textmode ") + GetParam().version_line));
}

TEST_P(StartUpAndExit, DrawsTheStatusLineAndTheLegendRow) {
  auto r = run("");
  EXPECT_TRUE(
      r.has("text 0 1 2:SIZE 3:RATE 4:INPUT 5:MKR1 6:MKR2 7:WINDW 8:GAIN  DATA     KAV AUDIO "
            "ANALYZER "));
  EXPECT_TRUE(r.has("text 0 10   512  61.2kHz   MIC      1    512   NONE   1.0000 noname"));
  EXPECT_TRUE(r.has("text 479 16   Shft-F1 for HELP"));
}

TEST_P(StartUpAndExit, QuitConfirmedEndsWithCodeZero) {
  auto r = run("QY");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("ask QUIT??? ...are you SURE?"));
  EXPECT_TRUE(r.has("answer Y"));
  // The last event, not just a present one: anything logged after the exit fails here.
  EXPECT_EQ(r.log.back(), "exit 0");
}

TEST_P(StartUpAndExit, QuitAnsweredOtherwiseKeepsRunningUntilTheScriptIsUsedUp) {
  auto r = run("QN");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_TRUE(r.has("answer N"));
  EXPECT_EQ(last_menu(r), kTop);
  ASSERT_EQ(r.shot.width, 640);
  EXPECT_EQ(r.shot.height, 350);
}

TEST_P(StartUpAndExit, BadOptionsAndMalformedScriptsAreRefusedWithCodeTwo) {
  auto bad_option = run("QY", {"--frobnicate"});
  EXPECT_EQ(bad_option.exit_code, 2);
  EXPECT_NE(bad_option.stderr_text.find("--frobnicate"), std::string::npos);
  // Skipping the unknown key would leave "QY" and exit 0, so code 2 shows the whole script was
  // refused.
  auto bad_script = run("Q{Nope}Y");
  EXPECT_EQ(bad_script.exit_code, 2);
  EXPECT_NE(bad_script.stderr_text.find("position"), std::string::npos);
  EXPECT_EQ(run("QY", {"--adapter", "cga"}).exit_code, 2);
}

TEST_P(StartUpAndExit, HerculesScreenshotIsBlackAndWhite) {
  auto r = run("", {"--adapter", "hercules"});
  // Fatal, because an empty picture would pass the pixel loop below without checking anything.
  ASSERT_EQ(r.shot.width, 720);
  EXPECT_EQ(r.shot.height, 348);
  // Stops at the first wrong pixel; 720 by 348 is 250560 possible failures.
  for (auto px : r.shot.rgb) ASSERT_TRUE(px == 0 || px == 0xFFFFFF) << std::hex << px;
}

// The picture key belongs to the host, so the analyzer's own menus never name
// it: the help index and --help do.
TEST_P(StartUpAndExit, ThePictureKeyIsNamedInTheHelpIndexAndInHelp) {
  auto r = run("{S-F1}?{Esc}QY");
  // Searched as a substring because a position precedes the words in each text event.
  bool named = false;
  for (const std::string& line : r.starting("text "))
    named = named || line.find("F12: a picture of the screen") != std::string::npos;
  EXPECT_TRUE(named) << "the index's first page; exit " << r.exit_code << ": " << r.stderr_text;
  const e2e::Command help = e2e::run_command({GetParam().path, "--help"}, e2e::make_temp_dir());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.stdout_text.find("F12 saves a picture of the screen"), std::string::npos)
      << help.stdout_text;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, StartUpAndExit,
    ::testing::Values(Program{ANALYZER87_PATH, "                             Ver 2/87.05  1/98"},
                      Program{ANALYZER48_PATH, "                              Ver 2.05   1/98"}),
    [](const auto& param_info) {
      // Follows the order of Values above: reordering the programs there would swap these labels.
      return param_info.index == 0 ? std::string("analyzer87") : std::string("analyzer");
    });

}  // namespace
