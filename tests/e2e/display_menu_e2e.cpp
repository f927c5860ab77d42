// The Display menu end to end, in both builds: its menu texts, the function
// keys that jump into it and come back, its refusals, and a response plot of
// a measurement against the simulated module.
#include <gtest/gtest.h>

#include <string>

#include "support/run_analyzer.h"

namespace {

constexpr const char* kAcquireMenu = "menu (acquire) Collect Mls(=off) Repeat Trigger";
constexpr const char* kShowMenu = "menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More";
constexpr const char* kFormatMenu = "menu (format) freq_Range Scale Delay sMoothing";

class DisplayMenuE2e : public ::testing::TestWithParam<const char*> {
 protected:
  e2e::Run run(const std::string& keys) const {
    e2e::Options o;
    o.program = GetParam();
    o.keys = keys;
    return e2e::run(o);
  }
};

std::string last_menu(const e2e::Run& r) {
  const auto menus = r.starting("menu ");
  return menus.empty() ? "" : menus.back();
}

int count_containing(const e2e::Run& r, const std::string& part) {
  int n = 0;
  for (const auto& l : r.log) n += l.find(part) != std::string::npos;
  return n;
}

TEST_P(DisplayMenuE2e, MenuTextsDownToTheSplChoiceAndBackOut) {
  auto r = run("DFSS{Esc}{Esc}{Esc}{Esc}QY");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  for (const char* menu :
       {"menu (display) Format Show Printplot Title Mic_correction Ovrlay", kFormatMenu,
        "menu (scale) dB/div Ohms/div Ref_resistor Spl", "menu (use_spl?) oN ofF"}) {
    EXPECT_TRUE(r.has(menu)) << menu;
  }
}

TEST_P(DisplayMenuE2e, F9FromTheAcquireMenuComesBackAfterTheDelayPrompt) {
  auto r = run("A{F9}1{Enter}{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  // Asked again after the change, then left with an empty entry.
  EXPECT_GE(count_containing(r, "time delay for phase, milliseconds: "), 2);
  EXPECT_EQ(last_menu(r), kAcquireMenu);
}

TEST_P(DisplayMenuE2e, ShiftF5FromTheShowMenuSetsTheLowerEdgeAndComesBack) {
  auto r = run("DS{S-F5}0.5K{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_GE(count_containing(r, "Lower frequency edge? "), 1);
  EXPECT_EQ(last_menu(r), kShowMenu);
}

TEST_P(DisplayMenuE2e, RefusalsNameWhatIsMissing) {
  auto r = run("DSF{Enter}Z{Enter}C{Enter}MR{Enter}{Esc}{Esc}M{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  for (const char* notice :
       {"notice Need to FFT first! ", "notice Z data not calculated! ", "notice No valid cal! ",
        "notice NO VALID DRIVER DATA! ", "notice No mic correction file loaded"}) {
    EXPECT_TRUE(r.has(notice)) << notice;
  }
}

TEST_P(DisplayMenuE2e, ShowMoreOverlayOpensTheOvrlayMenu) {
  auto r = run("DSMO");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(last_menu(r), "menu (overlay_[freq]) Type Curves Symbols Legends Go");
}

// A measured response: Collect, Fft, then Display, Show, Freq_resp.
TEST_P(DisplayMenuE2e, MeasuredResponseIsPlottedInBothBands) {
  auto r = run("AC{Esc}TF{Esc}DSF");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  ASSERT_TRUE(r.starting("notice ").empty()) << r.starting("notice ").front();
  EXPECT_EQ(last_menu(r), kShowMenu);
  // Logo boxes of both bands and the level labels of the lower band.
  EXPECT_TRUE(r.has("text 594 187 Kav"));
  EXPECT_TRUE(r.has("text 594 45 Kav"));
  EXPECT_TRUE(r.has("text 9 219   0dB"));
  EXPECT_TRUE(r.has("text 9 254  -5"));
  // The curves in the colour of data curve 1 in both bands.
  int lower = 0, upper = 0;
  for (int x = 8; x < 633; ++x) {
    for (int y = 184; y < 323; ++y) lower += r.shot.at(x, y) == e2e::ega(60);
    for (int y = 42; y < 181; ++y) upper += r.shot.at(x, y) == e2e::ega(60);
  }
  EXPECT_GT(lower, 200);
  EXPECT_GT(upper, 200);
}

INSTANTIATE_TEST_SUITE_P(Builds, DisplayMenuE2e,
                         ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& param_info) {
                           return param_info.index == 0 ? "analyzer87" : "analyzer";
                         });

}  // namespace
