// Merge, waterfall and overlays end to end, headless against the simulated
// bench: a low-rate and a high-rate measurement joined into one response and
// saved; the waterfall's frame and slices on the screen; overlays of traces
// saved earlier in the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram87 = ANALYZER87_PATH;
const std::string kProgram48 = ANALYZER48_PATH;

e2e::Run run(const std::string& program, const std::string& keys, bool shot = false) {
  e2e::Options o;
  o.program = program;
  o.keys = keys;
  o.shot = shot;
  return e2e::run(o);
}

// An FRD file: frequency text -> the level and phase texts of its line.
std::map<std::string, std::pair<std::string, std::string>> read_frd(const fs::path& p) {
  std::map<std::string, std::pair<std::string, std::string>> lines;
  std::ifstream in(p, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string f, level, phase;
    if (fields >> f >> level >> phase) lines[f] = {level, phase};
  }
  return lines;
}

int count(const e2e::Run& r, const std::string& line) {
  int n = 0;
  for (const std::string& l : r.log) n += l == line;
  return n;
}

class Programs : public ::testing::TestWithParam<std::string> {};

// 4096-point MLS records. The low-rate response is pasted below marker 2 at
// bin 427 (200.2 Hz) and the high-rate one above marker 1 at bin 13 (195 Hz),
// which becomes the crossover: bins 0..13 of the result come from low bins
// 0, 32, ..., 416 and the rest from the high part.
TEST_P(Programs, MergedResponseIsTheLowBelowAndTheHighAbove) {
  const std::string keys =
      "{F2}{F2}{F2}AM*"
      "{F3}AC*TF{F6}200{Enter}{F6}{Esc}*FSFALOW{Enter}*"
      "TMCPB{Space}FY*"
      "{F3}AC*TF{F5}195{Enter}{F5}{Esc}*FSFAHIGH{Enter}*"
      "TMPA{Space}FY*"
      "TMTY*FSFAMERGED{Enter}QY";
  const e2e::Run r = run(GetParam(), keys);
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.starting("notice ")[0];
  EXPECT_TRUE(r.has("text 0 30 PASTE BELOW 200.2Hz..hit a key"));
  EXPECT_TRUE(r.has("text 0 30 PASTE FROM 195.0 TO 20000Hz..hit a key"));
  EXPECT_EQ(count(r, "ask MAKE THIS PERMANENT? ...are you SURE?"), 2);
  EXPECT_TRUE(r.has("ask copy merge into Response?  ...are you SURE?"));

  const auto low = read_frd(fs::path(r.dir) / "LOW.FRD");
  const auto high = read_frd(fs::path(r.dir) / "HIGH.FRD");
  const auto merged = read_frd(fs::path(r.dir) / "MERGED.FRD");
  ASSERT_EQ(merged.size(), 1332u);  // 30 .. 19995 Hz in 15 Hz steps
  int low_lines = 0, low_differs = 0;
  for (const auto& [f, value] : merged) {
    const bool below = std::stod(f) <= 195;
    const auto& source = below ? low : high;
    const auto found = source.find(f);
    ASSERT_NE(found, source.end()) << f;
    EXPECT_EQ(found->second, value)
        << f << (below ? " Hz from the low part" : " Hz from the high part");
    if (below) {
      ++low_lines;
      low_differs += high.at(f) != value;
    }
  }
  EXPECT_EQ(low_lines, 12);   // 30 .. 195 Hz
  EXPECT_GT(low_differs, 6);  // the two measurements tell apart
}

// Merge refusals send the user to the top menu with nothing changed.
TEST_P(Programs, MergeRefusals) {
  const e2e::Run r = run(GetParam(), "TMP TMS AC*TF*TMS TMCS ");
  const auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0], "notice NO RESPONSE TO PASTE!");
  EXPECT_EQ(notices[1], "notice NO RESPONSE TO PASTE!");
  EXPECT_EQ(notices[2], "notice PASTE IN SOMETHING, FIRST!");
  EXPECT_EQ(notices[3], "notice NO HIGH RESP. TO SUM TO!");
}

// An impedance in the merge buffer's storage must be cleared away first.
TEST_P(Programs, PasteOverAnImpedanceAsksToClearFirst) {
  const e2e::Run r = run(GetParam(), "{F4}AC*TFSY*{F4}AC*TZ*TMP TMC*TMP");
  const auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "notice NEED TO CLEAR,FIRST!");
  EXPECT_EQ(r.starting("menu ").back(),
            "menu (paste) Abovemkr1 Belowmkr2 previewGain previewDelay Fix");
}

// previewGain shows the preview before it asks, and asks again while the
// value changes; the gain stays for the next compose.
TEST_P(Programs, PreviewGainAsksAgainWhileTheValueChanges) {
  const e2e::Run r = run(GetParam(), "AC*TF*TMPG6{Enter}{Enter}");
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_EQ(count(r, "text 267 51 **preview**"), 2);
  EXPECT_EQ(count(r, "text 0 20 Gain (dB)? (=   0.00000):"), 1);
  EXPECT_EQ(count(r, "text 0 20 Gain (dB)? (=   6.00000):"), 2);
  EXPECT_EQ(r.starting("menu ").back(),
            "menu (paste) Abovemkr1 Belowmkr2 previewGain previewDelay Fix");
}

INSTANTIATE_TEST_SUITE_P(Both, Programs, ::testing::Values(kProgram87, kProgram48));

// --- waterfall ------------------------------------------------------------------------

// Steps 45, 3 ms at 61440 Hz: p = 3, k = 4, L' = 3.04 ms, 47 slices.
TEST_P(Programs, WaterfallFrameAndSlicesAtTheirPixels) {
  const e2e::Run r = run(GetParam(), "AC*TFWG", true);
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(count(r, "busy FFT-ING"), 1 + 47);  // the Fft, then one per slice
  // Time zero at the back, then 1, 2 and 3 ms towards the front.
  EXPECT_TRUE(r.has("text 622 177 0"));
  EXPECT_TRUE(r.has("text 604 223  1ms"));
  EXPECT_TRUE(r.has("text 585 269  2ms"));
  EXPECT_TRUE(r.has("text 567 315  3ms"));
  EXPECT_TRUE(r.has("text 11 202 0dB"));
  EXPECT_TRUE(r.has("text 11 225  -5"));
  EXPECT_TRUE(r.has("text 11 248 -10"));
  // The floor in colour 9 at its front left, where no slice reaches.
  const e2e::Png& shot = r.shot;
  ASSERT_EQ(shot.width, 640);
  EXPECT_EQ(shot.at(30, 323), e2e::ega(57));
  // The level axis at x 8 from y 188 down and the 20 Hz grid line below the
  // floor, both in the grid slot (black), the front edge of the floor at y 326.
  for (int y = 190; y <= 320; y += 10) EXPECT_EQ(shot.at(8, y), e2e::ega(0)) << y;
  EXPECT_EQ(shot.at(8, 330), e2e::ega(0));
  int front = 0;
  for (int x = 10; x <= 560; ++x) front += shot.at(x, 326) == e2e::ega(0);
  EXPECT_GT(front, 520);
  // The front slices' masking fill (slot 11) covers the floor and the slices behind.
  EXPECT_EQ(shot.at(400, 300), e2e::ega(15));
}

// A shot written after Go is taken when the plot is done: the waterfall's
// checks for a stop leave the script's shots and keys alone.
TEST(Waterfall, ScriptShotAfterGoSeesTheFinishedPlot) {
  const e2e::Run r = run(kProgram87, "AC*TFWG{shot W.png}*Q");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  e2e::Png shot;
  ASSERT_TRUE(e2e::read_png(r.dir + "/W.png", shot));
  EXPECT_EQ(shot.at(400, 300), e2e::ega(15));  // the front slices' masking fill
  EXPECT_EQ(count(r, "busy FFT-ING"), 1 + 47);
  EXPECT_TRUE(r.has("ask QUIT??? ...are you SURE?"));
}

// Steps 179 with the gate closing on marker 2 after 98 samples: 50 slices
// with a spectrum, the other 91 drawn empty but still stacked, the last one
// at the front.
TEST(Waterfall, SlicesPastMarker2AreEmptyButStacked) {
  const e2e::Run r = run(kProgram87, "AC*{F6}100{Enter}{F6}{Esc}TWS179{Enter}G", true);
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(count(r, "busy FFT-ING"), 50);
  // Slice 140 (h = 139, shift 54): its baseline from x 10 to 563 at y 40 + 285.
  int black = 0;
  for (int x = 10; x <= 563; ++x) black += r.shot.at(x, 325) == e2e::ega(0);
  EXPECT_GT(black, 540);
}

// Esc or "*" typed during the plot stops it at once and goes to the top menu;
// the response it used as its working buffer is there again.
TEST_P(Programs, StoppedWaterfallGoesToTheTopAndKeepsTheResponse) {
  for (const std::string stop : {"{ahead Esc}", "{ahead *}"}) {
    const e2e::Run r = run(GetParam(), "AC*TFWG" + stop + "DSF");
    ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
    EXPECT_LT(count(r, "busy FFT-ING"), 1 + 47) << stop;
    EXPECT_TRUE(r.starting("notice ").empty()) << stop;
    const auto menus = r.starting("menu ");
    const auto go =
        std::find(menus.begin(), menus.end(), "menu (waterfall) Length Steps Usecal? Go");
    ASSERT_NE(go, menus.end());
    ASSERT_NE(go + 1, menus.end());
    EXPECT_EQ(*(go + 1), "menu Display File Transform Acquire Setup auto_Measure Quit") << stop;
    EXPECT_EQ(menus.back(), "menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More");
  }
}

// A calibration from PROBE1, then Usecal? Yes: the first Go divides every
// slice by it and marks the logo box; the second Go is uncalibrated again.
TEST(Waterfall, UseCalHoldsForOneGo) {
  const e2e::Run r = run(kProgram87, "{F4}AC*TFSY*{F4}{F4}AC*TWUYGG");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.has("menu (waterfall usecal?=no) Yes No"));
  EXPECT_EQ(count(r, "busy CAL-ING"), 47);
  EXPECT_EQ(count(r, "text 621 51 c"), 1);
  EXPECT_EQ(count(r, "busy FFT-ING"), 1 + 2 * 47);  // the cal's Fft, then both runs
}

// 0.5 ms shown as L' = 0.76 ms (k = 1): no whole-millisecond tick, one at 0.5 ms.
TEST(Waterfall, ShortSpanGetsAFractionalTick) {
  const e2e::Run r = run(kProgram87, "AC*TWL0.5{Enter}G");
  EXPECT_TRUE(r.has("text 585 269 0.50ms"));
  EXPECT_TRUE(r.starting("text 604 ").empty());
  EXPECT_EQ(count(r, "busy FFT-ING"), 47);
}

// Steps whose pixel step divides 140 put the last slice exactly on L': it is
// drawn (4 steps: p = 35, k = 47, slices at 0, 47, ..., 188 samples).
TEST(Waterfall, TheSliceOnTheSpanIsDrawn) {
  for (const auto& [steps, slices] : {std::pair{4, 5}, {10, 11}, {25, 29}}) {
    const e2e::Run r = run(kProgram87, "AC*TFWS" + std::to_string(steps) + "{Enter}G");
    ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
    EXPECT_EQ(count(r, "busy FFT-ING"), 1 + slices) << steps << " steps";
  }
}

TEST(Waterfall, StepsOutsideTheRangeBeepAndAreRefused) {
  const e2e::Run r = run(kProgram87, "TWS1{Enter}S180{Enter}S9{Enter}S");
  EXPECT_EQ(count(r, "beep"), 2);
  EXPECT_TRUE(r.has("text 0 20 How many steps in plot? (=    9):"));
}

// --- overlays -------------------------------------------------------------------------

// Two time records saved, a third in memory: "A" at 1 m, "B" and the memory at 1.5 m.
const std::string kTwoTimeFiles =
    "AC*FST2A{Enter}{Enter}*{sim distance_m=1.5}AC*FST2B{Enter}{Enter}*";

// Rows of the shot where a colour fills most of the band's width.
std::vector<int> rows_of(const e2e::Png& shot, std::uint32_t rgb) {
  std::vector<int> rows;
  for (int y = 41; y < 244; ++y) {
    int n = 0;
    for (int x = 8; x < 633; ++x) n += shot.at(x, y) == rgb;
    if (n > 500) rows.push_back(y);
  }
  return rows;
}

// Largest distance of a colour's pixels from its row.
int peak_from(const e2e::Png& shot, std::uint32_t rgb, int row) {
  int peak = 0;
  for (int y = 41; y < 244; ++y)
    for (int x = 8; x < 633; ++x)
      if (shot.at(x, y) == rgb) peak = std::max(peak, std::abs(y - row));
  return peak;
}

// Three time traces with legends: band centre 142, height 204, offsets
// 51k - 102 for k = 1, 2, 3, and each curve at a third of the gain.
TEST_P(Programs, OverlayOfThreeTimeTracesStackedWithLegends) {
  const e2e::Run three = run(GetParam(), kTwoTimeFiles + "DOTTCA2A{Enter}3B{Enter}O*DOG", true);
  ASSERT_EQ(three.exit_code, 3) << three.stderr_text;
  EXPECT_TRUE(three.starting("notice ").empty());
  EXPECT_TRUE(three.has("text 267 249 memory trace: "));
  EXPECT_TRUE(three.has("text 267 269 file A:"));
  EXPECT_TRUE(three.has("text 267 289 file B:"));
  const std::uint32_t colour[3] = {e2e::ega(60), e2e::ega(63), e2e::ega(62)};
  const int row[3] = {91, 142, 193};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(rows_of(three.shot, colour[k]), std::vector<int>{row[k]}) << "trace " << k + 1;
  }
  // The memory alone: its own gain on the centre line.
  const e2e::Run one = run(GetParam(), kTwoTimeFiles + "DOTTG", true);
  ASSERT_EQ(rows_of(one.shot, colour[0]), std::vector<int>{142});
  const int full = peak_from(one.shot, colour[0], 142);
  const int third = peak_from(three.shot, colour[0], 91);
  EXPECT_GT(full, 15);
  EXPECT_NEAR(third, full / 3.0, 1.5);
  // The data in memory are back: the status line shows the memory's record.
  EXPECT_EQ(three.starting("text 0 10 ").back(), one.starting("text 0 10 ").back());
}

// A frequency overlay of the memory, two saved responses, a file that is not
// there and a damaged one: the missing trace is skipped without a word, the
// damaged one with the notice a retrieve of it gives, the others are drawn
// with their legends, and the response in memory is still there afterwards.
TEST_P(Programs, OverlayOfFrequencyTracesWithMissingAndDamagedFilesSkipped) {
  e2e::Options o;
  o.program = GetParam();
  o.dir = e2e::make_temp_dir();
  { std::ofstream(o.dir + "/JUNK.FR2", std::ios::binary) << std::string(600, '\x9a'); }
  o.keys =
      "AC*TF*FSF2F1{Enter}{Enter}*{sim distance_m=2}AC*TF*FSF2F2{Enter}{Enter}*"
      "DOCA2F1{Enter}3NOPE{Enter}4JUNK{Enter}5F2{Enter}O*DOG{Space}*DSF";
  const e2e::Run r = e2e::run(o);
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  const auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "notice invalid file format: point count not 4..4096");
  EXPECT_TRUE(r.has("text 267 249 memory trace: "));
  EXPECT_TRUE(r.has("text 267 269 file F1:"));
  EXPECT_TRUE(r.has("text 267 289 file F2:"));
  EXPECT_TRUE(r.starting("text 267 309 ").empty());
  EXPECT_TRUE(r.has("menu (show) Impuls_resp Freq_resp imP+freq Z_plot Cal >More"));
  EXPECT_FALSE(r.has("notice Need to FFT first! "));
}

// A redraw of an overlay (here after a new scale) reads its trace files
// again, in order, each as its curve is drawn, as Go did.
TEST(Overlay, ARedrawReadsTheTracesAgainAsGoDid) {
  const e2e::Run r = run(kProgram87,
                         "AC*TF*FSF2F1{Enter}{Enter}*{sim distance_m=2}AC*TF*FSF2F2{Enter}"
                         "{Enter}*DOCA2F1{Enter}3F2{Enter}O*DOG*DFSB10{Enter}");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(count(r, "open F1.FR2"), 2);
  EXPECT_EQ(count(r, "text 267 269 file F1:"), 2);
  EXPECT_EQ(count(r, "text 267 289 file F2:"), 2);
  // Each file is read just before its legend is written.
  std::vector<std::string> order;
  for (const std::string& l : r.log)
    if (l == "open F1.FR2" || l == "open F2.FR2" || l.rfind("text 267 ", 0) == 0)
      order.push_back(l);
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order[0], "text 267 249 memory trace: ");
  EXPECT_EQ(order[1], "open F1.FR2");
  EXPECT_EQ(order[2], "text 267 269 file F1:");
  EXPECT_EQ(order[3], "open F2.FR2");
  EXPECT_EQ(order[4], "text 267 289 file F2:");
}

TEST(Overlay, ChangingTheTypeEmptiesTheFileTraces) {
  const e2e::Run r = run(kProgram87, "DOCA2X{Enter}3Y{Enter}O*DOTI{Esc}*DOC");
  EXPECT_TRUE(r.has("text 176 70 2= X"));
  EXPECT_TRUE(r.has("text 191 45 Impedance Files to Plot: "));
  EXPECT_GE(count(r, "text 176 70 2= (not used)"), 1);
  EXPECT_GE(count(r, "text 176 80 3= (not used)"), 1);
}

}  // namespace
