// The Acquire and Setup menus end to end: measuring against the simulated
// module and against an empty port, and the port prompt on the machine the
// host offers (LPT1 and LPT2, no LPT3), in both builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

constexpr const char* kTopMenu = "menu Display File Transform Acquire Setup auto_Measure Quit";
constexpr const char* kAcquireMenu = "menu (acquire) Collect Mls(=off) Repeat Trigger";

class AcquireMenuE2e : public ::testing::TestWithParam<const char*> {
 protected:
  e2e::Run run(const std::string& keys, const std::string& module = "sim") const {
    e2e::Options o;
    o.program = GetParam();
    o.keys = keys;
    o.extra_args = {"--module", module};
    return e2e::run(o);
  }
};

// Index of the first log line equal to `line` at or after `from`; -1 if none.
int find(const e2e::Run& r, const std::string& line, int from = 0) {
  for (int i = from; i < static_cast<int>(r.log.size()); ++i)
    if (r.log[i] == line) return i;
  return -1;
}

int last_busy_sampling(const e2e::Run& r) {
  int last = -1;
  for (int i = 0; i < static_cast<int>(r.log.size()); ++i)
    if (r.log[i].rfind("busy  SAMP", 0) == 0) last = i;
  return last;
}

// Pixels of the lower band drawn in the colour of data curve 1.
int curve_pixels_in_lower_band(const e2e::Png& shot) {
  int n = 0;
  for (int y = 184; y < 323; ++y)
    for (int x = 8; x < 633; ++x) n += shot.at(x, y) == e2e::ega(60);
  return n;
}

TEST_P(AcquireMenuE2e, CollectShowsTheImpulseDisplayAndStaysInTheMenu) {
  auto r = run("AC");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;  // the script is used up in the Acquire menu
  EXPECT_EQ(r.starting("busy  SAMPLING ").size(), 15u) << "the microphone's 15 averages";
  const int done = last_busy_sampling(r);
  ASSERT_GE(done, 0);
  // Both bands of the impulse display, then the status line of the new data.
  EXPECT_GT(find(r, "text 594 187 Kav", done), done);
  EXPECT_GT(find(r, "text 594 45 Kav", done), done);
  EXPECT_GT(find(r, "text 0 10   512  61.2kHz   MIC      1    512   NONE   1.0000 [INPUT]", done),
            done);
  EXPECT_EQ(r.log[r.log.size() - 2], kAcquireMenu);
  EXPECT_TRUE(r.starting("notice ").empty());
  ASSERT_EQ(r.shot.width, 640);
  EXPECT_GT(curve_pixels_in_lower_band(r.shot), 100) << "a record is drawn";
}

// With the trigger on, the impulse display drawn after a Collect keeps the
// level bar left of the lower band (2..6 x 183..323): its outline in the grid
// colour, filled with slot 7 and its tick at level 0 in the middle. The
// bottom row lies in the marker strip, which the markers clear after it, and
// marker 1's flag at the first sample covers a few of its pixels.
TEST_P(AcquireMenuE2e, TriggeredCollectKeepsTheLevelBar) {
  auto r = run("ATR{Esc}C*");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  int outline = 0, fill = 0;
  for (int y = 183; y < 323; ++y) {
    outline += (r.shot.at(2, y) == e2e::ega(0)) + (r.shot.at(6, y) == e2e::ega(0));
    for (int x = 3; x <= 5; ++x) fill += r.shot.at(x, y) == e2e::ega(7);
  }
  for (int x = 3; x <= 5; ++x) outline += r.shot.at(x, 183) == e2e::ega(0);
  EXPECT_GE(outline, 2 * 140 + 3 - 6);
  EXPECT_GE(fill, 3 * 139 - 3 - 6);
  for (int x = 3; x <= 5; ++x) EXPECT_EQ(r.shot.at(x, 253), e2e::ega(62)) << x;
}

TEST_P(AcquireMenuE2e, MlsCollectDeconvolvesAndTheMenuShowsTriggerUnavailable) {
  auto r = run("AMC");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(r.starting("busy  SAMP:MLS").size(), 1u);
  EXPECT_FALSE(r.starting("busy  FHT-ING:MLS").empty());
  EXPECT_EQ(r.log[r.log.size() - 2], "menu (acquire) Collect Mls(=on) Repeat trigger");
  EXPECT_GT(curve_pixels_in_lower_band(r.shot), 100);
}

TEST_P(AcquireMenuE2e, SilentModuleGivesTheNoticeAndTheTopMenu) {
  auto r = run("AC ", "none");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  const int notice = find(r, "notice KAV MODULE DOESN'T RESPOND! ");
  ASSERT_GE(notice, 0);
  EXPECT_EQ(r.starting("busy  SAMPLING ").size(), 1u) << "the first record ends the Collect";
  EXPECT_GT(find(r, kTopMenu, notice), notice);
  EXPECT_EQ(find(r, kAcquireMenu, notice), -1);
}

TEST_P(AcquireMenuE2e, PrinterOnTheMissingLpt3IsAskedAgain) {
  auto r = run("SPP3{Enter} 2{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  const int notice = find(r, "notice INVALID LPT PORT ");
  ASSERT_GE(notice, 0);
  // The prompt comes back at once, showing the fallback to LPT1.
  EXPECT_GT(find(r, "text 0 20 Which LPT# port is the Printer on?(=    1):", notice), notice);
  EXPECT_TRUE(r.has("text 0 20 Which LPT# port is the Printer on?(=    2):"));
  EXPECT_EQ(r.starting("notice ").size(), 1u);
  EXPECT_EQ(r.log[r.log.size() - 2], "menu (ports) Printer Kav");
}

// An averages entry of 0 is refused and the count stays: it used to make
// Collect take no record and stamp the old data as new.
TEST_P(AcquireMenuE2e, AnAveragesEntryOfNoneIsRefused) {
  struct Case {
    const char* typed;
    bool refused;
    std::size_t records;
  } cases[] = {{"0", true, 15}, {"1", false, 1}, {"16", false, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto r = run(std::string("SAIM") + c.typed + "{Enter}" + (c.refused ? " " : "") + "*AC");
    const auto notices = r.starting("notice ");
    if (c.refused)
      EXPECT_EQ(notices, std::vector<std::string>{"notice AVERAGES OUT OF RANGE"});
    else
      EXPECT_TRUE(notices.empty());
    EXPECT_EQ(r.starting("busy  SAMPLING ").size(), c.records);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, AcquireMenuE2e,
                         ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& param_info) {
                           return param_info.index == 0 ? "analyzer87" : "analyzer";
                         });

}  // namespace
