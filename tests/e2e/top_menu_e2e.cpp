// The top menu end to end in both builds: Esc and unknown keys, the hotkey
// capitals in their own colour, and the hidden memory commands' notices.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/run_analyzer.h"

namespace {

class TopMenu : public ::testing::TestWithParam<const char*> {
 protected:
  e2e::Run run(const std::string& keys) {
    e2e::Options o;
    o.program = GetParam();
    o.keys = keys;
    return e2e::run(o);
  }
};

std::string last_menu(const e2e::Run& r) {
  auto menus = r.starting("menu ");
  return menus.empty() ? "" : menus.back().substr(5);
}

constexpr const char* kTop = "Display File Transform Acquire Setup auto_Measure Quit";

TEST_P(TopMenu, EscGoesOneLevelUpAndAnUnknownKeyLeavesTheMenu) {
  const std::string display_menu = "(display) Format Show Printplot Title Mic_correction Ovrlay";
  EXPECT_EQ(last_menu(run("DZ")), display_menu);
  EXPECT_EQ(last_menu(run("D{Esc}")), kTop);
  EXPECT_EQ(last_menu(run("D*")), kTop);
  EXPECT_EQ(last_menu(run("{Esc}")), kTop);
}

TEST_P(TopMenu, HotkeysAreDrawnInSlot14AndTheRestInSlot15) {
  auto r = run("");
  ASSERT_EQ(r.shot.width, 640);
  const std::uint32_t hotkey = e2e::ega(62), text = e2e::ega(63);
  // Cell c of the menu line covers x 8c..8c+7, y 20..27.
  auto count = [&](int cell, std::uint32_t rgb) {
    int n = 0;
    for (int y = 20; y < 28; ++y)
      for (int x = 8 * cell; x < 8 * cell + 8; ++x) n += r.shot.at(x, y) == rgb;
    return n;
  };
  const std::string menu = kTop;
  for (int c = 0; c < static_cast<int>(menu.size()); ++c) {
    char ch = menu[c];
    if (ch == ' ' || ch == '_') continue;
    bool capital = ch >= 'A' && ch <= 'Z';
    EXPECT_EQ(count(c, hotkey) > 0, capital) << "cell " << c << " '" << ch << "'";
    EXPECT_EQ(count(c, text) > 0, !capital) << "cell " << c << " '" << ch << "'";
  }
}

TEST_P(TopMenu, HiddenMemoryCommandsShowTheirNotices) {
  auto r = run("#{Enter}X{Enter}");
  auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 2u);
  // A real figure of free bytes, right-aligned in its field: never the
  // overflow mark, never the largest 32-bit number standing for "more".
  EXPECT_TRUE(std::regex_match(notices[0], std::regex("notice HEAP MEMORY AVAILABLE:  *[0-9]+")))
      << notices[0];
  EXPECT_EQ(notices[0].size(), std::string("notice HEAP MEMORY AVAILABLE: ").size() + 10);
  EXPECT_EQ(notices[0].find("2147483647"), std::string::npos);
  EXPECT_TRUE(std::regex_match(notices[1], std::regex("notice mem= *[0-9]+"))) << notices[1];
  EXPECT_EQ(notices[1].size(), std::string("notice mem=").size() + 9);
  EXPECT_EQ(r.starting("beep").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Builds, TopMenu, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& param_info) {
                           return param_info.index == 0 ? std::string("analyzer87")
                                                        : std::string("analyzer");
                         });

}  // namespace
