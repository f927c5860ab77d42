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

TEST_P(Files, ANameOfOnlyADriveOrABackslashOrOneDosRefusesIsRefused) {
  for (const std::string name : {"C:", "C:\\", "\\", " ", "A?B", "A|B", "A>B", "A\"B", " AB"}) {
    const fs::path dir = e2e::make_temp_dir();
    // A name that has a file part is asked for a title before the write.
    const bool titled = name.find_first_not_of("C:\\") != std::string::npos;
    auto r = run_keys(GetParam(), "FSTC" + name + (titled ? "{Enter}{Enter} " : "{Enter} "),
                      dir.string());
    EXPECT_EQ(r.starting("notice "),
              std::vector<std::string>{"notice write operation FAILED (it's not my fault!).."})
        << name;
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_NE(entry.path().extension(), ".KA2") << name << ": " << entry.path();
    EXPECT_FALSE(fs::exists(dir / ".KA2")) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Files, ::testing::Values(kProgram87, kProgram48));

// --- the values a file may carry ----------------------------------------------------

// A text time file of 512 samples with the given rate and first sample.
std::string time_text(const std::string& rate, const std::string& first_sample) {
  std::string t = "512\r\n512\r\n" + rate + "\r\n0\r\n" + first_sample + "\r\n";
  for (int k = 2; k <= 512; ++k) t += (k == 20 ? "0.8" : "0.0") + std::string("\r\n");
  return t + "edge\r\n3\r\nstamp\r\n1\r\n512\r\n1.0\r\n";
}

class FileValues : public ::testing::TestWithParam<std::string> {
 protected:
  e2e::Run run_in(const std::string& dir, const std::string& keys, bool shot = false) {
    e2e::Options o;
    o.program = GetParam();
    o.dir = dir;
    o.keys = keys;
    o.shot = shot;
    o.timeout_s = 60;
    return e2e::run(o);
  }
  static void write(const std::string& dir, const std::string& name, const std::string& bytes) {
    std::ofstream(fs::path(dir) / name, std::ios::binary) << bytes;
  }
};

// Rates no measurement has, and samples beyond what a file can hold, are
// refused when the file is read, and the data and settings stay as they were.
TEST_P(FileValues, RatesAndValuesNoFileCanHoldAreRefusedAtLoad) {
  const std::string dir = e2e::make_temp_dir();
  write(dir, "INF.KAV", time_text("1e999", "0.5"));
  write(dir, "ZERO.KAV", time_text("0", "0.5"));
  write(dir, "BIG.KAV", time_text("61440", "3.4e38"));
  const e2e::Run r = run_in(dir, "FRTAINF{Enter} FRTAZERO{Enter} FRTABIG{Enter} ");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(r.starting("notice "),
            (std::vector<std::string>{"notice invalid file format: sample rate out of range",
                                      "notice invalid file format: sample rate out of range",
                                      "notice value too large for the file: load abandoned"}));
  // Size, rate, markers, window and gain as they were.
  EXPECT_EQ(e2e::last_status(r).substr(0, kStatusDefaults.size()), kStatusDefaults);
}

// A rate of 1e20 Hz is finite and above 0, so the file loads; the waterfall
// then steps past the record after its first slice, its span is the 3 ms
// asked for, and it ends at once with its ticks in place.
TEST_P(FileValues, AWaterfallAtAFarOffRateEndsWithItsTicksInPlace) {
  const std::string dir = e2e::make_temp_dir();
  write(dir, "HUGE.KAV", time_text("99999999999999999999", "0.0"));
  const e2e::Run r = run_in(dir, "FRTAHUGE{Enter}TWG");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty());
  int ffts = 0;
  for (const std::string& l : r.log) ffts += l == "busy FFT-ING";
  EXPECT_EQ(ffts, 1);  // only the first slice's gate lies in the record
  EXPECT_TRUE(r.has("text 603 224  1ms"));
  EXPECT_TRUE(r.has("text 566 317  3ms"));
}

// analyzer87 holds a 48-bit real that rounds to a float of 2^127 but could
// never write it back: such a file is refused. analyzer holds every 48-bit
// real, so it loads the file and saves it again.
TEST_P(FileValues, ASpectrumFileTheBuildCouldNotSaveAgainIsRefused) {
  const e2e::Run saved = run_in("", kMeasure + "FSFFSPL{Enter}{Enter}");
  ASSERT_EQ(saved.exit_code, 3) << saved.stderr_text;
  const fs::path fr2 = fs::path(saved.dir) / "SPL.FR2";
  auto bytes = e2e::file_bytes(fr2);
  ASSERT_EQ(bytes.size(), 3342u);
  const std::uint8_t largest[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  std::copy(std::begin(largest), std::end(largest), bytes.end() - 12);  // the SPL offset
  std::ofstream(fr2, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const bool analyzer87 = GetParam() == kProgram87;
  const e2e::Run r =
      run_in(saved.dir, analyzer87 ? "FRFSPL{Enter} " : "FRFSPL{Enter}FSFFAGAIN{Enter}{Enter}");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  if (analyzer87) {
    EXPECT_EQ(r.starting("notice "),
              std::vector<std::string>{"notice value too large for the file: load abandoned"});
  } else {
    EXPECT_TRUE(r.starting("notice ").empty());
    EXPECT_EQ(e2e::file_bytes(fs::path(saved.dir) / "AGAIN.FR2").size(), 3342u);
  }
}

// A file of 256 MB named as a compact time file is refused by its length,
// without being read.
TEST_P(FileValues, AHugeFileIsRefusedByItsLength) {
  const std::string dir = e2e::make_temp_dir();
  std::ofstream(fs::path(dir) / "HUGE.KA2");
  fs::resize_file(fs::path(dir) / "HUGE.KA2", std::uintmax_t{256} << 20);
  const e2e::Run r = run_in(dir, "FRTCHUGE{Enter} ");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(r.starting("notice "),
            std::vector<std::string>{"notice invalid file format: file too long"});
}

INSTANTIATE_TEST_SUITE_P(Programs, FileValues, ::testing::Values(kProgram87, kProgram48));

}  // namespace
