// The Display menu end to end, in both builds: its menu texts, the function
// keys that jump into it and come back, its refusals, and a response plot of
// a measurement against the simulated module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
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

// Record r (from 1) of a configuration file: a 48-bit real (exponent byte
// biased by 129, then 39 bits of mantissa and the sign, low byte first).
double configuration_record(const std::filesystem::path& kcf, int r) {
  const auto bytes = e2e::file_bytes(kcf);
  if (bytes.size() < static_cast<std::size_t>(r) * 6) return NAN;
  const std::uint8_t* b = bytes.data() + (r - 1) * 6;
  if (b[0] == 0) return 0;
  std::uint64_t mantissa = 0;
  for (int i = 5; i >= 1; --i) mantissa = mantissa << 8 | b[i];
  const double sign = (mantissa >> 39) != 0 ? -1 : 1;
  mantissa &= (std::uint64_t{1} << 39) - 1;
  return sign * std::ldexp(1 + std::ldexp(static_cast<double>(mantissa), -39), b[0] - 129);
}

// The edges as the configuration stores them (records 167 and 168, n + 0.1
// in the build's number type).
void expect_stored_edges(const e2e::Run& r, const char* file, double lower, double upper) {
  const std::filesystem::path kcf = std::filesystem::path(r.dir) / file;
  EXPECT_NEAR(configuration_record(kcf, 167), lower, 0.01) << file;
  EXPECT_NEAR(configuration_record(kcf, 168), upper, 0.01) << file;
}

// The edges stay as typed until a frequency frame is drawn, which tidies
// them: a configuration saved over the impulse display keeps 35 and 18500;
// 35 over 25 plots 20 to 40 (swapped, the lower cut to its first digit, the
// upper rounded up), and the next save stores what the plot showed.
TEST_P(DisplayMenuE2e, FrequencyEdgesAreTidiedWhenAFrequencyFrameIsDrawn) {
  auto r = run("DFRL35{Enter}U18500{Enter}*SCSTYPED{Enter}*DFRU25{Enter}*AC*TF*SCSPLOTTED{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  ASSERT_TRUE(r.starting("notice ").empty()) << r.starting("notice ").front();
  expect_stored_edges(r, "TYPED.KCF", 35.1, 18500.1);
  expect_stored_edges(r, "PLOTTED.KCF", 20.1, 40.1);
  EXPECT_TRUE(r.has("text 12 313 20")) << "the 20 Hz label of the lower band";

  // An entry of 0 is 1 Hz and an upper edge of 1 is 3 Hz, as typed.
  auto low = run("DFRL0{Enter}L{Esc}U1{Enter}U{Esc}*SCSLOW{Enter}");
  EXPECT_EQ(low.exit_code, 3) << low.stderr_text;
  EXPECT_TRUE(low.has("text 0 20 Lower frequency edge? (=    1):"));
  EXPECT_TRUE(low.has("text 0 20 Upper frequency edge? (=    3):"));
  expect_stored_edges(low, "LOW.KCF", 1.1, 3.1);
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
