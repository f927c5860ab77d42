// What a new user meets first, end to end: key scripts that type like a
// person watching the screen, screenshots, the overwrite question for long
// names, a compact time file that does not fit, and the gain key's limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

class FirstRun : public ::testing::TestWithParam<std::string> {
 protected:
  e2e::Run run(const std::string& keys, const std::string& dir = "", bool shot = true) {
    e2e::Options o;
    o.program = GetParam();
    o.keys = keys;
    o.dir = dir;
    o.shot = shot;
    return e2e::run(o);
  }
};

// The record counter of the busy word, one per record taken.
int records_taken(const e2e::Run& r) {
  int n = 0;
  for (const std::string& line : r.starting("busy  SAMPLING")) n += line.empty() ? 0 : 1;
  return n;
}

// "*" typed after Collect waits for the menu: all 15 averages (MIC, impulse),
// then the transform. Only a key written {ahead ...} reaches the abort check.
TEST_P(FirstRun, ScriptKeysWaitForTheCollectToFinishUnlessTypedAhead) {
  const e2e::Run whole = run("AC*TF");
  EXPECT_EQ(whole.exit_code, 3) << whole.stderr_text;
  EXPECT_EQ(records_taken(whole), 15);
  EXPECT_TRUE(whole.has("busy  SAMPLING  15"));
  EXPECT_TRUE(whole.has("menu (transform) Set_cal Cal Fft Ifft Waterfal calcZ Merge Xfer H"));

  for (const char* abort : {"AC{ahead Esc}", "AC{ahead *}", "AC{ahead \\}"}) {
    const e2e::Run aborted = run(abort);
    EXPECT_EQ(records_taken(aborted), 1) << abort;
  }
}

// A shot after a command shows that command's finished screen: the same
// pixels as the picture at exit when the script ends right there.
TEST_P(FirstRun, ShotAfterACommandShowsItsFinishedScreen) {
  const e2e::Run ended = run("AC");
  const e2e::Run mid = run("AC{shot mid.png}{Esc}");
  e2e::Png picture;
  ASSERT_TRUE(e2e::read_png(mid.dir + "/mid.png", picture)) << mid.stderr_text;
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 350);
  EXPECT_EQ(picture.rgb, ended.shot.rgb);
  const e2e::Run start = run("{Esc}");
  EXPECT_NE(picture.rgb, start.shot.rgb) << "the start-up screen";
}

// A shot while the title screen shows is the text screen, 640 by 400, as the
// window shows it, not a black picture.
TEST_P(FirstRun, TextModeShotShowsTheTextScreen) {
  const e2e::Run r = run("{shot title.png}QY");
  EXPECT_EQ(r.exit_code, 0);
  e2e::Png title;
  ASSERT_TRUE(e2e::read_png(r.dir + "/title.png", title)) << r.stderr_text;
  ASSERT_EQ(title.width, 640);
  ASSERT_EQ(title.height, 400);
  int lit = 0;
  for (std::uint32_t px : title.rgb) lit += px != 0;
  EXPECT_GT(lit, 1000);
}

// Repeat never reads the mouse: its click is dropped, and the run ends when
// the script is used up instead of waiting for ever.
TEST_P(FirstRun, ClickNobodyReadsDoesNotHoldUpTheScript) {
  for (const char* keys : {"AR{rclick 10 10}", "{S-F3}{rclick 10 10}"}) {
    const e2e::Run r = run(keys, "", false);
    EXPECT_EQ(r.exit_code, 3) << keys;
    EXPECT_NE(r.stderr_text.find("click ignored"), std::string::npos) << keys;
  }
}

// A name longer than eight characters is the file of its first eight, for the
// question, the write and the read; a long host name is left alone.
TEST_P(FirstRun, LongSaveNameAsksAboutTheFileItReplaces) {
  const std::string dir = e2e::make_temp_dir();
  { std::ofstream(dir + "/longname12.fr2") << "keep me"; }
  const std::string measure = "AC{ahead Esc}TF{Esc}";
  const e2e::Run first = run(measure + "FSFFLONGNAME12{Enter}{Enter}", dir, false);
  EXPECT_TRUE(first.starting("ask ").empty()) << first.starting("ask ")[0];
  const auto written = e2e::file_bytes(fs::path(dir) / "LONGNAME.FR2");
  ASSERT_EQ(written.size(), 3342u) << first.stderr_text;

  const e2e::Run second = run(measure + "FSFFLONGNAME12{Enter}N", dir, false);
  EXPECT_TRUE(second.has("ask LONGNAME.FR2 exists: OVERWRITE?  ...are you SURE?"));
  EXPECT_TRUE(second.has("answer N"));
  EXPECT_EQ(e2e::file_bytes(fs::path(dir) / "longname12.fr2").size(), 7u);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "LONGNAME12.FR2"));

  const e2e::Run read = run("FRFLONGNAME12{Enter}", dir, false);
  EXPECT_TRUE(read.starting("notice ").empty()) << read.starting("notice ")[0];
  EXPECT_TRUE(read.has("open LONGNAME.FR2"));
}

// Compact time files that do not fit give a notice and change nothing.
TEST_P(FirstRun, CompactTimeFileThatDoesNotFitChangesNothing) {
  const std::string dir = e2e::make_temp_dir();
  const e2e::Run saved = run("AC{ahead Esc}FSTCGOOD{Enter}{Enter}", dir, false);
  std::vector<std::uint8_t> good = e2e::file_bytes(fs::path(dir) / "GOOD.KA2");
  ASSERT_EQ(good.size(), 6u * (4 + 512 + 27 + 3)) << saved.stderr_text;
  // 256 samples announced in a file of 512 (256.0 as a 48-bit real).
  std::vector<std::uint8_t> short_count = good;
  const std::uint8_t count_256[6] = {0x89, 0, 0, 0, 0, 0};
  std::copy(std::begin(count_256), std::end(count_256), short_count.begin());
  {
    std::ofstream(dir + "/SHORT.KA2", std::ios::binary)
        .write(reinterpret_cast<const char*>(short_count.data()), short_count.size());
  }
  // Marker 2 (512.1) moved below marker 1 by swapping the two records.
  std::vector<std::uint8_t> swapped = good;
  const std::size_t marker1 = good.size() - 3 * 6, marker2 = good.size() - 2 * 6;
  std::swap_ranges(swapped.begin() + marker1, swapped.begin() + marker1 + 6,
                   swapped.begin() + marker2);
  {
    std::ofstream(dir + "/SWAPPED.KA2", std::ios::binary)
        .write(reinterpret_cast<const char*>(swapped.data()), swapped.size());
  }

  const e2e::Run r = run("FRTCSHORT{Enter} FRTCSWAPPED{Enter} ", dir, false);
  const auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 2u) << r.stderr_text;
  EXPECT_EQ(notices[0], "notice invalid file format: sample count disagrees with the file length");
  EXPECT_EQ(notices[1],
            "notice invalid file format: markers not 1 <= marker 1 < marker 2 <= sample count");
  const std::string defaults = "text 0 10   512  61.2kHz   MIC      1    512   NONE   1.0000 ";
  EXPECT_EQ(e2e::last_status(r).substr(0, defaults.size()), defaults);
}

// The time gain must be above 0.001 as both builds store it.
TEST_P(FirstRun, GainOfExactlyAThousandthIsRefusedByBothBuilds) {
  const std::string gain_field = "   1.0000 noname";
  EXPECT_NE(e2e::last_status(run("{F8}0.001{Enter}", "", false)).find(gain_field),
            std::string::npos);
  EXPECT_NE(e2e::last_status(run("{F8}0.0011{Enter}", "", false)).find("   0.0011 noname"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Builds, FirstRun, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH));

}  // namespace
