// Driver analysis and automation against the simulated bench, headless: the
// built-in scripts and the files saved after them, full_Auto Normal and Loaded
// with the Thiele/Small results read from the result box, the acoustic
// distance, and user macros. Script keys after a script's key arrive when the
// program next waits for a key: after the script has run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "support/run_analyzer.h"

namespace {

using e2e::number_after;

namespace fs = std::filesystem;

const std::string kProgram87 = ANALYZER87_PATH;
const std::string kProgram48 = ANALYZER48_PATH;
const std::string kEnd = "{End}";
const std::string kAutoMenu = "menu (auto) Setup Usr Acous Elec Impdance imPuls Drivr justCal T/s";
const std::string kFullAutoMenu = "menu (full_auto_t/s) Normal Loaded newDriver";

using e2e::run_keys;

// The bench's default driver (simulator/README.md).
constexpr double kFs = 45, kQes = 0.45, kQms = 3.0, kRe = 6.0, kMms = 0.020;
constexpr double kQts = 1 / (1 / kQes + 1 / kQms);
double true_vas_ft3() {
  const double sd = std::numbers::pi * std::pow(6.5 * 0.0254 / 2, 2);
  const double ws = 2 * std::numbers::pi * kFs;
  const double cms = 1 / (ws * ws * kMms);
  return 1.18 * 344 * 344 * sd * sd * cms / 0.0283168;
}

struct TsReading {
  double fs, qts, re, qes, qms, le, vas;
};
// The result box sits at screen (68, 43): its texts at (78, 6), (78, 26), (12, 16).
TsReading ts_reading(const e2e::Run& r) {
  return {number_after(r, "text 146 49 ", "f  = "),       number_after(r, "text 146 49 ", "Q  = "),
          number_after(r, "text 146 49 ", "R  = "),       number_after(r, "text 146 69 ", "Q  = "),
          number_after(r, "text 146 69 ", "      Q  = "), number_after(r, "text 146 69 ", "L  = "),
          number_after(r, "text 80 59 ", "V   = ")};
}

double rel(double measured, double truth) {
  return std::fabs(measured / truth - 1);
}

// Low rate (F3) or high rate, 4096 points, MLS on.
std::string bench_setup(bool low_rate) {
  return std::string(low_rate ? "{F3}" : "") + "{F2}{F2}{F2}AM*";
}

const std::string kHighRateFlag =
    "text 118 99   error! resonance below 6 bins: use the LOW rate (F3)";

class FullAuto : public ::testing::TestWithParam<std::tuple<std::string, bool>> {};

TEST_P(FullAuto, NormalGivesTheBenchDriver) {
  const auto& [program, low_rate] = GetParam();
  auto r = run_keys(program, bench_setup(low_rate) + "MTAN");
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_TRUE(r.has("busy FITTING"));
  ASSERT_FALSE(r.starting("menu ").empty());
  EXPECT_EQ(r.starting("menu ").back(), kFullAutoMenu);
  const TsReading t = ts_reading(r);
  EXPECT_LT(rel(t.fs, kFs), 0.02) << t.fs;
  EXPECT_LT(rel(t.qts, kQts), 0.05) << t.qts;
  EXPECT_LT(rel(t.re, kRe), 0.03) << t.re;
  EXPECT_LT(rel(t.qes, kQes), 0.05) << t.qes;
  EXPECT_LT(rel(t.qms, kQms), 0.05) << t.qms;
  EXPECT_LT(rel(t.le, 0.5), 0.1) << t.le;
  EXPECT_TRUE(r.has("text 118 59   STILL NEED TO RUN WITH MASS or BOX LOADING."));
  // 45 Hz is three of the high rate's 15 Hz bins: fitted near the truth, yet
  // too few bins to stand behind.
  const auto verdict = r.starting("text 118 99 ");
  if (low_rate)
    EXPECT_TRUE(verdict.empty());
  else
    EXPECT_EQ(verdict, std::vector<std::string>{kHighRateFlag});
}

// full_Auto Normal, then the loaded bench and full_Auto Loaded: V_as by added
// mass and by closed box.
TEST_P(FullAuto, LoadedGivesVas) {
  const auto& [program, low_rate] = GetParam();
  const std::string normal = bench_setup(low_rate) + "MTAN";
  const std::string litres20 = "*MTMBL{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}20{Enter}";
  struct Case {
    const char* name;
    std::string keys;
    double tolerance;
  } cases[] = {
      {"mass", normal + "{sim added_mass_g=28.59}*MTAL", 0.10},
      {"box", normal + litres20 + "{sim box_l=20}*MTAL", 0.10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_keys(program, c.keys);
    EXPECT_TRUE(r.starting("notice ").empty());
    const TsReading t = ts_reading(r);
    EXPECT_EQ(r.starting("text 80 59 ").size(), 1u) << "V_as shown once both runs are done";
    const auto verdict = r.starting("text 118 99 ");
    ASSERT_FALSE(verdict.empty()) << "the shift or mass ratio line";
    if (!low_rate) {
      EXPECT_EQ(verdict.back(), kHighRateFlag);
      continue;
    }
    EXPECT_EQ(verdict.size(), 1u);
    EXPECT_LT(rel(t.vas, true_vas_ft3()), c.tolerance) << t.vas << " of " << true_vas_ft3();
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, FullAuto,
                         ::testing::Combine(::testing::Values(kProgram87, kProgram48),
                                            ::testing::Bool()));

class DriverE2e : public ::testing::TestWithParam<std::string> {};

// justCal first: PROBE1 measured, transformed and made the calibration.
const std::string kJustCal = "MC";

// Every built-in script: the menus it passes, the FFTs and calcZ it runs, the
// window it sets (shown on the status line) and where it leaves the user.
TEST_P(DriverE2e, EveryBuiltInScriptRuns) {
  // What each run saves once its script has ended, and the file it makes.
  const std::string response = "*FSFAOUT{Enter}", impedance = "*FSZAOUT{Enter}";
  const std::string time = "*FSTAOUT{Enter}{Enter}";
  struct Case {
    const char* name;
    std::string keys;
    int ffts;
    bool impedance, cal;
    std::string save, file;
  } cases[] = {
      {"Acous, no cal, window 3", "MSWI{Esc}A", 1, false, false, response, "OUT.FRD"},
      {"Acous, get new cal", "MSC2{Enter}{Esc}A", 2, false, true, response, "OUT.FRD"},
      {"Acous, existing cal", kJustCal + "MSC1{Enter}{Esc}A", 1, false, true, response, "OUT.FRD"},
      {"Elec, no cal", "ME", 1, false, false, response, "OUT.FRD"},
      {"Elec, get new cal", "MSC2{Enter}{Esc}E", 2, false, true, response, "OUT.FRD"},
      {"Impdance, no cal", "MI", 1, true, true, impedance, "OUT.ZMA"},
      {"Impdance, existing cal", kJustCal + "MSC1{Enter}{Esc}I", 0, true, true, impedance,
       "OUT.ZMA"},
      {"imPuls", "MP", 0, false, false, time, "OUT.KAV"},
      {"Drivr", "MD", 3, true, true, impedance, "OUT.ZMA"},
      {"justCal", "MC", 1, false, true, "", ""},
  };
  e2e::Run acous;  // the first case's run, for its window below
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_keys(GetParam(), c.keys + c.save);
    if (&c == &cases[0]) acous = r;
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_TRUE(r.starting("notice ").empty());
    const auto menus = r.starting("menu ");
    ASSERT_FALSE(menus.empty());
    // The script ends in the auto_Measure menu; the save starts from there.
    const auto at_end = std::find(menus.rbegin(), menus.rend(), kAutoMenu);
    ASSERT_NE(at_end, menus.rend());
    if (!c.save.empty()) {
      EXPECT_EQ(*(at_end - 1), "menu Display File Transform Acquire Setup auto_Measure Quit");
      std::ifstream in(fs::path(r.dir) / c.file);
      int lines = 0;
      for (std::string line; std::getline(in, line);) ++lines;
      EXPECT_GT(lines, 100) << c.file;
    }
    int ffts = 0;
    for (const auto& line : r.log) ffts += line == "busy FFT-ING";
    // The justCal run before the existing-cal runs adds its own FFT.
    const int before = c.keys.size() > kJustCal.size() && c.keys.rfind(kJustCal, 0) == 0 ? 1 : 0;
    EXPECT_EQ(ffts, c.ffts + before);
    bool readout = false;
    for (const auto& s : r.starting("text 7 334 "))
      readout = readout || s.find("Hz: Z=") != std::string::npos;
    EXPECT_EQ(readout, c.impedance) << "impedance readout";
    EXPECT_EQ(r.has("text 460 1  c") || r.has("text 460 1 mc"), c.cal);
  }
  // The window of the Acous run shows while it transforms, and "#0" resets it.
  bool bingham = false;
  for (const auto& s : acous.starting("text 0 10 "))
    bingham = bingham || s.find("BINGHAM") != std::string::npos;
  EXPECT_TRUE(bingham);
  EXPECT_NE(acous.starting("text 0 10 ").back().find("  NONE  "), std::string::npos);
}

// The impedance the Impdance script measured, as its text file holds it:
// frequency, ohms and degrees against the bench's driver.
TEST_P(DriverE2e, ImpedanceScriptSavesTheBenchDriver) {
  auto r = run_keys(GetParam(), "MI*FSZAOUT{Enter}");
  std::ifstream in(fs::path(r.dir) / "OUT.ZMA");
  int checked = 0;
  for (double f, ohms, degrees; in >> f >> ohms >> degrees;) {
    if (f < 500 || f > 5000) continue;
    const double w = 2 * std::numbers::pi * f;
    const std::complex<double> motional =
        kRe * kQms / kQes / std::complex<double>(1, kQms * (f / kFs - kFs / f));
    const std::complex<double> z = std::complex<double>(kRe, w * 0.5e-3) + motional;
    EXPECT_NEAR(ohms, std::abs(z), 0.03 * std::abs(z)) << f;
    EXPECT_NEAR(degrees, std::arg(z) * 180 / std::numbers::pi, 3) << f;
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

// With cycling on, a notice ends the run but keeps its source: once the
// notice has its key, the run starts again (and meets the dead module again).
TEST_P(DriverE2e, CyclingRunStartsAgainAfterANotice) {
  const std::string dead = "notice KAV MODULE DOESN'T RESPOND! ";
  auto once = run_keys(GetParam(), "{sim dead=1}MPK");
  EXPECT_EQ(once.starting("notice ").size(), 1u);
  auto cycling = run_keys(GetParam(), "{sim dead=1}MSYN{Esc}{Esc}PK");
  const auto notices = cycling.starting("notice ");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], dead);
  EXPECT_EQ(notices[1], dead);
}

TEST_P(DriverE2e, CalSourceOneNeedsACal) {
  auto r = run_keys(GetParam(), "MSC1{Enter}{Enter}{Esc}I");
  ASSERT_EQ(r.starting("notice ").size(), 1u);
  EXPECT_EQ(r.starting("notice ")[0], "notice Need to establish cal! ");
  // The source fell back to none: Impdance measures its own cal first.
  int ffts = 0;
  for (const auto& line : r.log) ffts += line == "busy FFT-ING";
  EXPECT_EQ(ffts, 1);
}

TEST_P(DriverE2e, ExtractWithoutImpedanceData) {
  auto r = run_keys(GetParam(), "MTEN{Enter}{Esc}MTEL");
  const auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], "notice no valid Z data!");
  EXPECT_TRUE(r.starting("text 146 49 ").empty()) << "no result box";
}

TEST_P(DriverE2e, DriverDataShowsTheResultBoxAgain) {
  // By hand: impedance, the fit, then the microphone response calibrated by PROBE1.
  auto r = run_keys(GetParam(), "{F3}{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}AC*TZ*MTEN*{F4}AC*TFC*DSMR");
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_EQ(r.starting("text 146 49 ").size(), 2u)
      << "after the fit and again over the driver data";
}

// Uncalibrated, the bench reads a constant 1.5 cm long: its converter's
// anti-alias filter delays the record as a real module's would. The PROBE1
// calibration divides the module's own electronics out, and the distance then
// reads the bench's true one within 1 cm; differences of distance come out
// within 1 cm either way.
TEST_P(DriverE2e, DistanceOfTheBenchMicrophone) {
  auto cm_at = [&](double metres, bool calibrated) {
    const std::string measure = calibrated ? "{F4}AC*TFSY*{F4}{F4}AC*TFC" : "AC*TF";
    auto r = run_keys(GetParam(), "{sim distance_m=" + std::to_string(metres) +
                                      "}{sim reflection_m=20}{F2}" + measure +
                                      "{F5}1000{Enter}{F6}10000{Enter}*DSMD");
    return number_after(r, "text 147 63 ", "acoustic distance = ");
  };
  const double per_metre = 100 * 345.0 / 344;  // the analyzer's 345 m/s against the bench's 344
  const double half = cm_at(0.5, false), one = cm_at(1, false), two = cm_at(2, false);
  EXPECT_NEAR(one, per_metre, 2.0);
  EXPECT_NEAR(two - one, per_metre, 1.0);
  EXPECT_NEAR(one - half, per_metre / 2, 1.0);
  const double one_calibrated = cm_at(1, true), two_calibrated = cm_at(2, true);
  EXPECT_NEAR(one_calibrated, per_metre, 1.0);
  EXPECT_NEAR(two_calibrated, 2 * per_metre, 1.0);
  // The figures of the documentation's accuracy notes.
  std::printf(
      "distance: %.1f cm at 0.5 m, %.1f cm at 1 m, %.1f cm at 2 m; calibrated %.1f and "
      "%.1f cm\n",
      half, one, two, one_calibrated, two_calibrated);
}

// The settings prompts show and take the other unit; the stored value is in
// grams, inches and cubic feet.
TEST_P(DriverE2e, SettingsInBothUnitSystems) {
  auto r = run_keys(
      GetParam(),
      "MTMMO2{Enter}MMG{Esc}SEC25.4{Enter}EI{Esc}{Esc}MBL20{Enter}MBF{Esc}MMG0.001{Enter}MMG{Esc}");
  const auto prompts = r.starting("text 0 20 ");
  auto shown = [&](const std::string& prompt) {
    for (const auto& p : prompts)
      if (p == "text 0 20 " + prompt) return true;
    return false;
  };
  EXPECT_TRUE(shown("How many ounces of added mass for this data?(=   1.00065):"));
  EXPECT_TRUE(shown("How many grams of added mass for this data?(=  57.14286):"));
  EXPECT_TRUE(shown("Effective diameter in centimeters?(=  16.51000):"));
  EXPECT_TRUE(shown("Effective diameter in inches?(=  10.00000):"));
  EXPECT_TRUE(shown("What is the closed box volume in litres? (=  14.16431):"));
  EXPECT_TRUE(shown("What is the closed box volume in ft^3? (=   0.70600):"));
  EXPECT_TRUE(shown("How many grams of added mass for this data?(=   0.01000):"))
      << "0.001 g became 0.01 g";
  EXPECT_TRUE(r.has("menu (t/s vas_method=box) closed_Box added_Mass"));
}

// A box or a mass of nothing or less is refused in either unit; the setting
// stays and the prompt offers it again.
TEST_P(DriverE2e, ImpossibleBoxVolumesAndMassesAreRefused) {
  struct Case {
    std::string entry, notice, prompt_again, shown;
  } cases[] = {
      {"MBF0", "BOX VOLUME OUT OF RANGE", "MBF",
       "What is the closed box volume in ft^3? (=   0.50000):"},
      {"MBL-20", "BOX VOLUME OUT OF RANGE", "MBF",
       "What is the closed box volume in ft^3? (=   0.50000):"},
      {"MMG0", "ADDED MASS OUT OF RANGE", "MMG",
       "How many grams of added mass for this data?(=  28.59000):"},
      {"MMO-1", "ADDED MASS OUT OF RANGE", "MMG",
       "How many grams of added mass for this data?(=  28.59000):"},
  };
  for (const Case& c : cases) {
    auto r = run_keys(GetParam(), "MT" + c.entry + "{Enter} " + c.prompt_again + "{Esc}");
    EXPECT_EQ(r.starting("notice "), std::vector<std::string>{"notice " + c.notice}) << c.entry;
    const auto asked = r.starting("text 0 20 " + c.shown.substr(0, c.shown.find("(=")));
    ASSERT_FALSE(asked.empty()) << c.entry;
    EXPECT_EQ(asked.back(), "text 0 20 " + c.shown) << c.entry;
  }
}

// The result box frame at screen (68, 43) .. (570, 113) in the frame colour,
// filled with the plot colour, over the impedance display.
TEST_P(DriverE2e, ResultBoxOnTheScreen) {
  e2e::Options o;
  o.program = GetParam();
  o.keys = bench_setup(true) + "MTAN";
  auto r = e2e::run(o);
  ASSERT_EQ(r.shot.width, 640);
  const std::uint32_t frame = e2e::ega(0), fill = e2e::ega(7);
  for (int x : {68, 300, 570}) {
    EXPECT_EQ(r.shot.at(x, 43), frame) << x;
    EXPECT_EQ(r.shot.at(x, 113), frame) << x;
  }
  EXPECT_EQ(r.shot.at(68, 80), frame);
  EXPECT_EQ(r.shot.at(570, 80), frame);
  EXPECT_EQ(r.shot.at(72, 46), fill);
  EXPECT_EQ(r.shot.at(560, 110), fill);
}

// The fit draws its curve over the measured impedance: below the result box
// pixels turn to the curve colour that the measurement alone left alone (the
// two curves lie nearly on each other, so only a few dozen).
TEST_P(DriverE2e, FittedCurveIsDrawnOverTheImpedance) {
  auto r = run_keys(GetParam(),
                    bench_setup(true) + "{F4}AC*TFSY*{F4}AC*TZ{shot z.png}*MTEN{shot fit.png}");
  e2e::Png z, fit;
  ASSERT_TRUE(e2e::read_png(r.dir + "/z.png", z));
  ASSERT_TRUE(e2e::read_png(r.dir + "/fit.png", fit));
  int added = 0;
  for (int y = 114; y <= 322; ++y)
    for (int x = 7; x <= 633; ++x)
      added += fit.at(x, y) == e2e::ega(60) && z.at(x, y) != e2e::ega(60);
  EXPECT_GT(added, 20);
}

// --- user macros ---------------------------------------------------------------------------

TEST_P(DriverE2e, RecordedMacroReplaysWithAltF2) {
  auto r = run_keys(GetParam(), "MUR2DSI" + kEnd + "{Enter}{Esc}{Esc}{Esc}{A-F2}");
  EXPECT_TRUE(r.has("text 479 16   User2:[End] TO END"));
  EXPECT_TRUE(r.starting("notice ").empty());
  // Recorded: Display, Show, Impuls_resp; replayed after Alt-F2 from the top.
  const auto menus = r.starting("menu ");
  ASSERT_GE(menus.size(), 2u);
  EXPECT_EQ(menus.back(), "menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More");
  auto list = run_keys(GetParam(), "MUR2DSI" + kEnd + "{Enter}{Esc}{Esc}{Esc}MUL{Esc}");
  EXPECT_TRUE(list.has("text 200 45  USER AUTO-MEASURE MACROS"));
  EXPECT_TRUE(list.has("text 2 75 2=Alt-F2 :"));
  // List: 2 edits that name; any other key leaves them.
  auto renamed = run_keys(GetParam(), "MUR2DS" + kEnd + "{Enter}{Esc}{Esc}{Esc}MUL2" +
                                          "{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}" +
                                          "Sweep{Enter}MULQ");
  EXPECT_TRUE(renamed.has("text 2 75 2=Sweep"));
  EXPECT_EQ(renamed.starting("text 2 75 ").back(), "text 2 75 2=Sweep");
}

TEST_P(DriverE2e, NewDriverAsksFirst) {
  auto r = run_keys(GetParam(), "MTEDY");
  EXPECT_TRUE(r.has("ask clear old curvefits?  ...are you SURE?"));
  EXPECT_TRUE(r.has("answer Y"));
}

TEST_P(DriverE2e, TooLongRecordingShowsItsNotice) {
  // "K" names nothing in the top menu; 77 of them fit, the 78th overflows.
  auto fits = run_keys(GetParam(), "MURB" + std::string(77, 'K') + kEnd + "{Enter}");
  EXPECT_TRUE(fits.starting("notice ").empty());
  auto r = run_keys(GetParam(), "MURB" + std::string(78, 'K'));
  const auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "notice USER-DEFINED AUTO-MEASURE TOO LONG ");
  EXPECT_EQ(r.exit_code, 3);
}

TEST_P(DriverE2e, ANoticeWhileRecordingIsAnIllegalOperation) {
  auto r = run_keys(GetParam(), "MUR3TI");  // Ifft with nothing to transform
  const auto notices = r.starting("notice ");
  ASSERT_GE(notices.size(), 1u);
  EXPECT_EQ(notices.back(), "notice ILLEGAL OPERATION IN USER AUTO-MEAS ");
}

TEST_P(DriverE2e, BootMacroRunsAtStartUpBeforeTheFirstScriptKey) {
  auto saved = run_keys(GetParam(), "MURBDS" + kEnd + "{Enter}*SCSSTANDARD{Enter}");
  ASSERT_TRUE(fs::exists(fs::path(saved.dir) / "STANDARD.KCF")) << saved.stderr_text;
  auto r = run_keys(GetParam(), "{Esc}F", saved.dir);
  const auto menus = r.starting("menu ");
  ASSERT_GE(menus.size(), 3u);
  // The macro (Display, Show) runs before the script's keys: Esc backs out of
  // Show, and F is Format in the Display menu, not the File menu.
  std::size_t show = 0, format = 0;
  for (std::size_t i = 0; i < menus.size(); ++i) {
    if (show == 0 && menus[i].rfind("menu (show)", 0) == 0) show = i;
    if (menus[i].rfind("menu (format)", 0) == 0) format = i;
  }
  EXPECT_GT(show, 0u);
  EXPECT_GT(format, show);
}

// A STANDARD.KCF whose macro slots hold the given texts (slot, text).
std::string kcf_with_macros(const std::string& program,
                            const std::vector<std::pair<int, std::string>>& slots) {
  auto saved = run_keys(program, "SCSSTANDARD{Enter}");
  const fs::path kcf = fs::path(saved.dir) / "STANDARD.KCF";
  std::fstream file(kcf, std::ios::in | std::ios::out | std::ios::binary);
  for (const auto& [slot, text] : slots) {
    // Slot n's text is the text group at record 196 + 26 (n - 1).
    file.seekp((195 + 26 * (slot - 1)) * 6);
    file << (text + std::string(78 - text.size(), ' '));
  }
  return saved.dir;
}

TEST_P(DriverE2e, AMacroThatReplaysItselfIsStoppedByAKey) {
  const std::string alt_f2("\0\x69", 2), alt_f3("\0\x6A", 2);
  struct Case {
    std::vector<std::pair<int, std::string>> slots;
    std::string keys;
    std::string last_menu;
  } cases[] = {
      // The script's next key arrives in the loop: Esc ends it in the top menu.
      {{{2, "*" + alt_f2}},
       "{A-F2}{Esc}DS",
       "menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More"},
      {{{2, "*" + alt_f3}, {3, "*" + alt_f2}},
       "{A-F2}{Esc}F",
       "menu (file) Retrieve Save Change_dir Micdat"},
      // Another key is dropped; with the script used up the loop ends the run.
      {{{2, "*" + alt_f2}},
       "{A-F2}X",
       "menu Display File Transform Acquire Setup auto_Measure Quit"},
      // A macro that starts another is no loop: it plays to its end.
      {{{2, "*" + alt_f3}, {3, "*DS"}},
       "{A-F2}",
       "menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More"},
      // A key typed ahead stops a macro that does not loop, before its first key.
      {{{2, "*DS"}},
       "{A-F2}{ahead Esc}",
       "menu Display File Transform Acquire Setup auto_Measure Quit"},
  };
  for (const Case& c : cases) {
    e2e::Options o;
    o.program = GetParam();
    o.dir = kcf_with_macros(GetParam(), c.slots);
    o.keys = c.keys;
    o.shot = false;
    o.timeout_s = 60;
    const e2e::Run r = e2e::run(o);
    EXPECT_EQ(r.exit_code, 3) << c.keys << r.stderr_text;
    const auto menus = r.starting("menu ");
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.back(), c.last_menu) << c.keys;
    EXPECT_TRUE(r.starting("notice ").empty()) << c.keys;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, DriverE2e, ::testing::Values(kProgram87, kProgram48));

}  // namespace
