// The File menu end to end, headless: saving and retrieving through the
// dialogs, files written by one program read by the other, bad files that
// change nothing, the overwrite question, and the silent loads of start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

const std::string kProgram87 = ANALYZER87_PATH;
const std::string kProgram48 = ANALYZER48_PATH;
const std::string kData = std::string(TEST_DATA_DIR) + "/files/";

// Acquire, Collect and Transform, Fft from the top menu: a 512-point response.
const std::string kMeasure = "AC{Esc}TF{Esc}";
const std::string kStatusDefaults = "text 0 10   512  61.2kHz   MIC      1    512   NONE   1.0000 ";

using e2e::run_keys;

class FilesBothWays : public ::testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(FilesBothWays, FrequencyFileSavedByOneIsRetrievedByTheOther) {
  const auto& [writer, reader] = GetParam();
  auto saved = run_keys(writer, kMeasure + "FSFFTEST{Enter}{Enter}");
  ASSERT_EQ(saved.exit_code, 3) << saved.stderr_text;
  EXPECT_TRUE(saved.has("busy WRITING"));
  const auto fr2 = e2e::file_bytes(fs::path(saved.dir) / "TEST.FR2");
  ASSERT_EQ(fr2.size(), 3342u);  // 557 records: 14 header, 257 bins, title, code, stamp, SPL
  // Record 1: 5 dB per division as 5.1; record 12: 512 points as 512.1.
  EXPECT_EQ(fr2[0], 0x83);
  EXPECT_EQ(fr2[11 * 6], 0x8A);
  EXPECT_EQ(fr2[11 * 6 + 4], 0x06);

  auto read = run_keys(reader, "FRFTEST{Enter}", saved.dir);
  ASSERT_EQ(read.exit_code, 3) << read.stderr_text;
  EXPECT_TRUE(read.has("text 31 42      DIRECTORY OF:   *.FR2     ** type name without suffix **"));
  EXPECT_TRUE(read.has("text 27 62  TEST"));
  EXPECT_TRUE(read.has("busy READING"));
  EXPECT_TRUE(read.starting("notice ").empty());
  // The frequency markers of the file and the frequency gain in the status line.
  EXPECT_EQ(e2e::last_status(read),
            "text 0 10   512  61.2kHz   MIC      5    120   NONE   0.00dB TEST");
}

INSTANTIATE_TEST_SUITE_P(Programs, FilesBothWays,
                         ::testing::Values(std::make_pair(kProgram87, kProgram48),
                                           std::make_pair(kProgram48, kProgram87)));

class Files : public ::testing::TestWithParam<std::string> {};

TEST_P(Files, OverwriteQuestionAnsweredNoKeepsTheFile) {
  auto first = run_keys(GetParam(), kMeasure + "FSFATEST{Enter}");
  const fs::path frd = fs::path(first.dir) / "TEST.FRD";
  ASSERT_TRUE(fs::exists(frd)) << first.stderr_text;
  const auto size = fs::file_size(frd);
  EXPECT_GT(size, 0u);
  { std::ofstream(frd, std::ios::trunc) << "keep"; }
  auto second = run_keys(GetParam(), kMeasure + "FSFATEST{Enter}N", first.dir);
  EXPECT_TRUE(second.has("beep"));
  EXPECT_TRUE(second.has("ask TEST.FRD exists: OVERWRITE?  ...are you SURE?"));
  EXPECT_TRUE(second.has("answer N"));
  EXPECT_EQ(e2e::file_bytes(frd).size(), 4u);
  auto third = run_keys(GetParam(), kMeasure + "FSFATEST{Enter}Y", first.dir);
  EXPECT_TRUE(third.has("answer Y"));
  EXPECT_EQ(fs::file_size(frd), size);
}

TEST_P(Files, BadOrMissingFilesChangeNothing) {
  const std::string dir = e2e::make_temp_dir();
  { std::ofstream(dir + "/JUNK.FR2", std::ios::binary) << std::string(600, '\x9a'); }
  { std::ofstream(dir + "/HALF.KA2", std::ios::binary) << std::string(40, '\x81'); }
  auto r = run_keys(GetParam(), "FRFJUNK{Enter} FRZGONE{Enter} {Esc}{Esc}FRTCHALF{Enter} ", dir);
  auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0], "notice invalid file format: point count not 4..4096");
  EXPECT_EQ(notices[1], "notice can't find GONE.ZF2");
  EXPECT_EQ(notices[2].rfind("notice invalid file format: ", 0), 0u);
  // Size, markers, window and gain as they were.
  EXPECT_EQ(e2e::last_status(r).substr(0, kStatusDefaults.size()), kStatusDefaults);
}

TEST_P(Files, StartUpReadsConfigurationCalibrationAndMicrophone) {
  auto saved = run_keys(GetParam(), kMeasure + "FSFFTEST{Enter}{Enter}");
  const fs::path dir = saved.dir;
  fs::rename(dir / "TEST.FR2", dir / "STANDARD.CAL");  // the calibration layout is the same
  fs::copy_file(kData + "boot.kcf", dir / "STANDARD.KCF");
  fs::copy_file(kData + "mic.dat", dir / "MIC.DAT");
  auto r = run_keys(GetParam(), "", dir.string());
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_TRUE(r.has("text 460 1 mc"));
  EXPECT_EQ(e2e::last_status(r),
            "text 0 10  1024  61.2kHz   MIC      5    700  HAMMING 2.0000 noname");
  // The boot macro's key opened the Display menu before any key was typed.
  auto menus = r.starting("menu ");
  ASSERT_FALSE(menus.empty());
  EXPECT_EQ(menus.back(), "menu (display) Format Show Printplot Title Mic_correction Ovrlay");
}

TEST_P(Files, StartUpWithBadFilesIsSilentAndKeepsTheDefaults) {
  const std::string dir = e2e::make_temp_dir();
  { std::ofstream(dir + "/STANDARD.KCF", std::ios::binary) << std::string(100, '\x81'); }
  { std::ofstream(dir + "/STANDARD.CAL", std::ios::binary) << "garbage"; }
  auto r = run_keys(GetParam(), "", dir);
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_TRUE(r.has("text 460 1   "));
  EXPECT_EQ(e2e::last_status(r), kStatusDefaults + "noname");
}

TEST_P(Files, ConfigurationSavedAndUsedThroughTheSetupMenu) {
  auto r = run_keys(GetParam(), "SCSMINE{Enter}");
  const fs::path kcf = fs::path(r.dir) / "MINE.KCF";
  ASSERT_TRUE(fs::exists(kcf)) << r.stderr_text;
  EXPECT_EQ(fs::file_size(kcf), 2052u);
  fs::copy_file(kData + "boot.kcf", fs::path(r.dir) / "OTHER.KCF");
  auto use = run_keys(GetParam(), "SCUOTHER{Enter}", r.dir);
  EXPECT_TRUE(use.starting("notice ").empty());
  EXPECT_EQ(e2e::last_status(use),
            "text 0 10  1024  61.2kHz   MIC      5    700  HAMMING 2.0000 noname");
}

// A start-up configuration whose input and rate selections no program wrote:
// both programs keep their own selections (the status line shows MIC).
TEST_P(Files, StartUpOutOfRangeSelectionsInTheConfigurationKeepTheDefaults) {
  std::ifstream in(kData + "boot.kcf", std::ios::binary);
  std::vector<char> kcf{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(kcf.size(), 2052u);
  // Record 162 (input) := 3.1, record 163 (rate selection) := 2.1.
  const unsigned char input[6] = {0x82, 0x66, 0x66, 0x66, 0x66, 0x46};
  const unsigned char rate[6] = {0x82, 0x66, 0x66, 0x66, 0x66, 0x06};
  std::copy(std::begin(input), std::end(input), kcf.begin() + 161 * 6);
  std::copy(std::begin(rate), std::end(rate), kcf.begin() + 162 * 6);
  const std::string dir = e2e::make_temp_dir();
  std::ofstream(fs::path(dir) / "STANDARD.KCF", std::ios::binary).write(kcf.data(), 2052);

  e2e::Options o;
  o.program = GetParam();
  o.keys = "{Esc}";  // past the boot macro's menu
  o.dir = dir;
  o.shot = false;
  auto r = e2e::run(o);
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  const auto notices = r.starting("notice ");
  EXPECT_TRUE(notices.empty()) << notices.front();
  // The rest of the file was taken: size 1024, markers 5 and 700.
  auto status = r.starting("text 0 10 ");
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().substr(0, 50), "text 0 10  1024  61.2kHz   MIC      5    700  HAMM");
}

// The calibration name a configuration stores: records 43 to 55.
std::string stored_calibration_name(const fs::path& kcf) {
  const auto bytes = e2e::file_bytes(kcf);
  if (bytes.size() < 55 * 6) return "(short file)";
  std::string name(bytes.begin() + 42 * 6, bytes.begin() + 55 * 6);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

TEST_P(Files, OnlyALoadedCalibrationRenamesTheCalibration) {
  auto saved = run_keys(GetParam(), kMeasure + "FSFFTEST{Enter}{Enter}");
  const fs::path dir = saved.dir;
  fs::rename(dir / "TEST.FR2", dir / "GOOD.CAL");  // the calibration layout is the same
  { std::ofstream(dir / "BAD.CAL", std::ios::binary) << std::string(600, '\x9a'); }
  struct Case {
    std::string name, notice, stored;
  } cases[] = {
      {"BAD", "notice invalid file format: point count not 4..4096", "STANDARD"},
      {"GONE", "notice can't find GONE.CAL", "STANDARD"},
      {"GOOD", "", "GOOD"},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "OUT.KCF");
    auto r = run_keys(GetParam(), "FRC" + c.name + "{Enter} {Esc}*SCSOUT{Enter}", dir.string());
    const auto notices = r.starting("notice ");
    EXPECT_EQ(notices,
              c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice})
        << c.name;
    EXPECT_EQ(stored_calibration_name(dir / "OUT.KCF"), c.stored) << c.name;
  }
}

TEST_P(Files, AReadOnlyFileIsNeverReplaced) {
  struct Case {
    std::string keys, file;
  } cases[] = {
      {"FSTCOLD{Enter}Y", "OLD.KA2"},
      {kMeasure + "FSFAOLD{Enter}Y", "OLD.FRD"},
      {"SCSOLD{Enter}Y", "OLD.KCF"},
  };
  for (const Case& c : cases) {
    const fs::path dir = e2e::make_temp_dir();
    { std::ofstream(dir / c.file) << "kept"; }
    fs::permissions(dir / c.file, fs::perms::owner_read | fs::perms::group_read);
    auto r = run_keys(GetParam(), c.keys + " ", dir.string());
    EXPECT_TRUE(r.has("ask " + c.file + " exists: OVERWRITE?  ...are you SURE?")) << c.keys;
    EXPECT_EQ(r.starting("notice "),
              std::vector<std::string>{"notice write operation FAILED (it's not my fault!).."})
        << c.keys;
    EXPECT_EQ(e2e::file_bytes(dir / c.file), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    EXPECT_EQ(fs::status(dir / c.file).permissions(),
              fs::perms::owner_read | fs::perms::group_read);
  }
}

TEST_P(Files, ANameOfOnlyADriveOrABackslashIsRefused) {
  for (const std::string name : {"C:", "C:\\", "\\"}) {
    const fs::path dir = e2e::make_temp_dir();
    auto r = run_keys(GetParam(), "FSTC" + name + "{Enter} ", dir.string());
    EXPECT_EQ(r.starting("notice "),
              std::vector<std::string>{"notice write operation FAILED (it's not my fault!).."})
        << name;
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_NE(entry.path().extension(), ".KA2") << name << ": " << entry.path();
    EXPECT_FALSE(fs::exists(dir / ".KA2")) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Files, ::testing::Values(kProgram87, kProgram48));

}  // namespace
