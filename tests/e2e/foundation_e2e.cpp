// The programs end to end: start-up, the top menu, the command path, notices,
// questions and the host's exit codes, headless against the simulated module.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/run_analyzer.h"

namespace {

// Runs a whole build with a typed key script, then judges it by what it leaves behind: the exit
// code, the log lines, the error text and the final picture. Each test is repeated for both
// builds, and Program carries what differs between them, the path to start and the version line to
// expect. The fixture keeps no state, so a test that needs two scripts makes two runs.
struct Program {
  const char* path;
  const char* version_line;
};

// googletest finds this by argument lookup and names the build in a failure; without it the raw
// bytes of the struct would be printed.
void PrintTo(const Program& p, std::ostream* os) {
  *os << p.path;
}

class Foundation : public ::testing::TestWithParam<Program> {
 protected:
  e2e::Run run(const std::string& keys, std::vector<std::string> args = {}) {
    e2e::Options o;
    o.program = GetParam().path;
    o.keys = keys;
    o.extra_args = std::move(args);
    return e2e::run(o);
  }
};

// The menu showing when the run ended, without its five-character "menu " tag; empty if no menu
// was logged.
std::string last_menu(const e2e::Run& r) {
  auto menus = r.starting("menu ");
  return menus.empty() ? "" : menus.back().substr(5);
}

constexpr const char* kTop = "Display File Transform Acquire Setup auto_Measure Quit";

TEST_P(Foundation, QuitConfirmedEndsWithCodeZero) {
  auto r = run("QY");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("ask QUIT??? ...are you SURE?"));
  EXPECT_TRUE(r.has("answer Y"));
  EXPECT_EQ(r.log.back(), "exit 0");
}

TEST_P(Foundation, StartUpGreetsInTextModeWithTheVersionOfTheBuild) {
  auto r = run("QY");
  EXPECT_TRUE(r.has("textmode KAV loading... please stand by"));
  EXPECT_TRUE(r.has(std::string("textmode ") + GetParam().version_line));
}

TEST_P(Foundation, QuitAnsweredOtherwiseKeepsRunningUntilTheScriptIsUsedUp) {
  auto r = run("QN");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_TRUE(r.has("answer N"));
  EXPECT_EQ(last_menu(r), kTop);
  ASSERT_EQ(r.shot.width, 640);
  EXPECT_EQ(r.shot.height, 350);
}

TEST_P(Foundation, EscGoesOneLevelUpAndAnUnknownKeyLeavesTheMenu) {
  const std::string display_menu = "(display) Format Show Printplot Title Mic_correction Ovrlay";
  // Z matches no entry, so the last menu logged is still the one D opened.
  EXPECT_EQ(last_menu(run("DZ")), display_menu);
  EXPECT_EQ(last_menu(run("D{Esc}")), kTop);
  EXPECT_EQ(last_menu(run("D*")), kTop);
  EXPECT_EQ(last_menu(run("{Esc}")), kTop);
}

TEST_P(Foundation, HiddenMemoryCommandsShowTheirNotices) {
  auto r = run("#{Enter}X{Enter}");
  auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 2u);
  // A real figure of free bytes, right-aligned in its field: never the
  // overflow mark, never the largest 32-bit number standing for "more".
  EXPECT_TRUE(std::regex_match(notices[0], std::regex("notice HEAP MEMORY AVAILABLE:  *[0-9]+")))
      << notices[0];
  // The pattern accepts any number of blanks, so the length pins the field to 10 columns: 655360
  // would need four blanks before it.
  EXPECT_EQ(notices[0].size(), std::string("notice HEAP MEMORY AVAILABLE: ").size() + 10);
  // This number has exactly 10 digits and would pass both checks above.
  EXPECT_EQ(notices[0].find("2147483647"), std::string::npos);
  EXPECT_TRUE(std::regex_match(notices[1], std::regex("notice mem= *[0-9]+"))) << notices[1];
  EXPECT_EQ(notices[1].size(), std::string("notice mem=").size() + 9);
  EXPECT_EQ(r.starting("beep").size(), 2u);
}

TEST_P(Foundation, TopMenuHotkeysAreDrawnInSlot14AndTheRestInSlot15) {
  auto r = run("");
  ASSERT_EQ(r.shot.width, 640);
  // These are EGA colour codes, not the slot numbers 14 and 15.
  const std::uint32_t hotkey = e2e::ega(62), text = e2e::ega(63);
  // Cell c of the menu line covers x 8c..8c+7, y 20..27.
  auto count = [&](int cell, std::uint32_t rgb) {
    int n = 0;
    for (int y = 20; y < 28; ++y)
      for (int x = 8 * cell; x < 8 * cell + 8; ++x) n += r.shot.at(x, y) == rgb;
    return n;
  };
  const std::string menu = kTop;
  // The menu starts in column 0, so a string index is also a cell: the F of File is index 8, x 64
  // to 71.
  for (int c = 0; c < static_cast<int>(menu.size()); ++c) {
    char ch = menu[c];
    if (ch == ' ' || ch == '_') continue;
    bool capital = ch >= 'A' && ch <= 'Z';
    // Together the two checks demand one colour and forbid the other, so a letter drawn in both
    // fails.
    EXPECT_EQ(count(c, hotkey) > 0, capital) << "cell " << c << " '" << ch << "'";
    EXPECT_EQ(count(c, text) > 0, !capital) << "cell " << c << " '" << ch << "'";
  }
}

TEST_P(Foundation, StatusLineAndLegendRowAfterStartUp) {
  auto r = run("");
  EXPECT_TRUE(
      r.has("text 0 1 2:SIZE 3:RATE 4:INPUT 5:MKR1 6:MKR2 7:WINDW 8:GAIN  DATA     KAV AUDIO "
            "ANALYZER "));
  EXPECT_TRUE(r.has("text 0 10   512  61.2kHz   MIC      1    512   NONE   1.0000 noname"));
  EXPECT_TRUE(r.has("text 479 16   Shft-F1 for HELP"));
}

TEST_P(Foundation, BadOptionsAndMalformedScriptsAreRefusedWithCodeTwo) {
  // QY alone would end with code 0, so code 2 shows that the option stopped the run.
  auto bad_option = run("QY", {"--frobnicate"});
  EXPECT_EQ(bad_option.exit_code, 2);
  EXPECT_NE(bad_option.stderr_text.find("--frobnicate"), std::string::npos);
  auto bad_script = run("Q{Nope}Y");
  EXPECT_EQ(bad_script.exit_code, 2);
  EXPECT_NE(bad_script.stderr_text.find("position"), std::string::npos);
  EXPECT_EQ(run("QY", {"--adapter", "cga"}).exit_code, 2);
}

TEST_P(Foundation, HerculesScreenshotIsBlackAndWhite) {
  auto r = run("", {"--adapter", "hercules"});
  ASSERT_EQ(r.shot.width, 720);
  EXPECT_EQ(r.shot.height, 348);
  // ASSERT stops at the first bad pixel; EXPECT could report up to 250560 of them.
  for (auto px : r.shot.rgb) ASSERT_TRUE(px == 0 || px == 0xFFFFFF) << std::hex << px;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, Foundation,
    ::testing::Values(Program{ANALYZER87_PATH, "                             Ver 2/87.05  1/98"},
                      Program{ANALYZER48_PATH, "                              Ver 2.05   1/98"}),
    [](const auto& param_info) {
      // The index follows the order of the values above, so reordering them swaps the names. Paths
      // cannot serve, as test names allow no slashes.
      return param_info.index == 0 ? std::string("analyzer87") : std::string("analyzer");
    });

}  // namespace
