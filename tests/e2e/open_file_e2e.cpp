// `analyzer87 FILE`: the file is retrieved at start as File, Retrieve of its
// kind retrieves it, under the short name its folder's listing gives a long
// host name; an FRD or ZMA is converted beside it first and never over a file
// that is there; a file that cannot be opened gets a notice and the program
// goes on; a key script runs after the retrieve.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

// Impulse, text and frequency files of one measurement, M.KA2, M.KAV and
// M.FR2, made by the program itself; once for the whole suite.
const fs::path& measurement_folder() {
  static const fs::path folder = [] {
    const fs::path dir = e2e::make_temp_dir();
    e2e::run_keys(ANALYZER87_PATH,
                  "AC{Esc}TF{Esc}FSTCM{Enter}{Enter}FSTAM{Enter}{Enter}FSFFM{Enter}{Enter}QY",
                  dir.string());
    return dir;
  }();
  return folder;
}

e2e::Run open_with(const std::string& program, const fs::path& file, const std::string& keys,
                   const fs::path& dir, std::vector<std::string> more = {}) {
  e2e::Options o;
  o.program = program;
  o.keys = keys;
  o.dir = dir.string();
  o.extra_args = std::move(more);
  o.extra_args.push_back(file.string());
  o.shot = false;
  return e2e::run(o);
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const std::string kFrd = "* a crossover tool's export\n100 80 0\n1000 90 10\n10000 85 -20\n";

struct Kind {
  const char* extension;
  const char* retrieve;  // the same file through the File menu
  const char* save;      // the data saved again, as COPY
};

class OpenFile : public ::testing::TestWithParam<const char*> {};

// Opened from the command line under its long name, the data are what the
// File menu's retrieve of the same file gives: saved again they are the same
// bytes. The script ran after the retrieve.
TEST_P(OpenFile, EveryKindIsRetrievedAsTheFileMenuRetrievesIt) {
  ASSERT_TRUE(fs::exists(measurement_folder() / "M.FR2"));
  const Kind kinds[] = {{"KA2", "FRTCM{Enter}", "FSTCCOPY{Enter}{Enter}"},
                        {"KAV", "FRTAM{Enter}", "FSTACOPY{Enter}{Enter}"},
                        {"FR2", "FRFM{Enter}{Esc}", "FSFFCOPY{Enter}{Enter}"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.extension);
    const fs::path by_menu = e2e::make_temp_dir(), by_name = e2e::make_temp_dir();
    const fs::path folder = e2e::make_temp_dir();
    const std::string ext = k.extension;
    fs::copy_file(measurement_folder() / ("M." + ext), by_menu / ("M." + ext));
    std::string lower = ext;
    for (char& c : lower) c = static_cast<char>(std::tolower(c));
    const fs::path file = folder / ("long name measurement." + lower);
    fs::copy_file(measurement_folder() / ("M." + ext), file);

    const e2e::Run menu =
        e2e::run_keys(GetParam(), std::string(k.retrieve) + k.save + "QY", by_menu.string());
    ASSERT_EQ(menu.exit_code, 0) << menu.stderr_text;
    const e2e::Run r = open_with(GetParam(), file, std::string(k.save) + "QY", by_name);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_TRUE(r.has("open " + file.string()));
    EXPECT_TRUE(r.starting("notice ").empty()) << r.starting("notice ").front();
    EXPECT_EQ(e2e::file_bytes(by_name / ("COPY." + ext)),
              e2e::file_bytes(by_menu / ("COPY." + ext)));
  }
}

// The name the file is taken under is the listing's: drive C is its folder,
// or the folder --drive names, with the steps below it.
TEST_P(OpenFile, TheFileIsTakenUnderTheNameTheListingShows) {
  const fs::path drive = e2e::make_temp_dir();
  fs::create_directories(drive / "Speakers");
  const fs::path file = drive / "Speakers" / "Woofer in the big box.fr2";
  fs::copy_file(measurement_folder() / "M.FR2", file);
  const e2e::Run r = open_with(GetParam(), file, "FRF{Esc}{Esc}{Esc}QY", e2e::make_temp_dir(),
                               {"--drive", "C=" + drive.string()});
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("open " + file.string()));
  bool offered = false;  // the retrieve prompt offers the name the file was taken under
  for (const std::string& line : r.starting("text "))
    offered = offered || line.find("(=C:SPEAKERS\\WOOFER~1):") != std::string::npos;
  EXPECT_TRUE(offered);
}

TEST_P(OpenFile, AnFrdBecomesTheFullFileBesideItAsTheConverterMakesIt) {
  const fs::path folder = e2e::make_temp_dir();
  write_text(folder / "Tweeter.frd", kFrd);
  const e2e::Run r = open_with(GetParam(), folder / "Tweeter.frd", "QY", e2e::make_temp_dir());
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("open " + (folder / "Tweeter.fr2").string()));
  EXPECT_TRUE(r.starting("notice ").empty()) << r.starting("notice ").front();

  const fs::path own = e2e::make_temp_dir();
  write_text(own / "Tweeter.frd", kFrd);
  const e2e::Command convert =
      e2e::run_command({ANALYZER_CONVERT_PATH, "Tweeter.frd", "Tweeter.fr2"}, own.string());
  ASSERT_EQ(convert.exit_code, 0) << convert.stderr_text;
  // The converter computes in analyzer87's number type; analyzer converts in
  // its own 48-bit reals, so only analyzer87's file is the same bytes.
  if (std::string(GetParam()) == ANALYZER87_PATH)
    EXPECT_EQ(e2e::file_bytes(folder / "Tweeter.fr2"), e2e::file_bytes(own / "Tweeter.fr2"));
  else
    EXPECT_EQ(e2e::file_bytes(folder / "Tweeter.fr2").size(),
              e2e::file_bytes(own / "Tweeter.fr2").size());
}

// The converter writes only names the analyzer takes whole: beside a long
// name the file takes the short name the listing shows.
TEST_P(OpenFile, ALongNamedFrdBecomesTheFileOfItsShortName) {
  const fs::path folder = e2e::make_temp_dir();
  write_text(folder / "My Long Speaker.frd", kFrd);
  const e2e::Run r =
      open_with(GetParam(), folder / "My Long Speaker.frd", "QY", e2e::make_temp_dir());
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("open " + (folder / "MYLONG~1.fr2").string()));
  EXPECT_TRUE(r.starting("notice ").empty()) << r.starting("notice ").front();
}

// Nothing is lost and the program goes on: each case a notice, nothing
// written, and the script's keys after it (Esc dismisses the notice).
TEST_P(OpenFile, AFileThatCannotBeOpenedIsANotice) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no such file
    const char* notice;
  };
  const Case cases[] = {
      {"nothing.fr2", nullptr, "notice can't find C:NOTHING.FR2"},
      {"nothing.frd", nullptr, "notice can't find C:NOTHING.FRD"},
      {"notes.txt", "x",
       "notice can't open C:NOTES.TXT: not a KA2, KAV, FR2, ZF2, CAL, FRD or ZMA file"},
      {"broken.zma", "nothing but words\n", "notice can't convert C:BROKEN.ZMA: "},
      {"damaged.ka2", "not a record file", "notice "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = e2e::make_temp_dir();
    if (c.contents != nullptr) write_text(folder / c.name, c.contents);
    const e2e::Run r = open_with(GetParam(), folder / c.name, "{Esc}QY", e2e::make_temp_dir());
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    const auto notices = r.starting("notice ");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(c.notice, 0), 0u) << notices[0];
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path());
    EXPECT_EQ(left.size(), c.contents != nullptr ? 1u : 0u) << "nothing written beside it";
  }
}

TEST_P(OpenFile, AConvertedFileThatIsThereIsNeverReplaced) {
  const fs::path folder = e2e::make_temp_dir();
  write_text(folder / "SPEAKER.FRD", kFrd);
  write_text(folder / "SPEAKER.FR2", "mine");
  const e2e::Run r = open_with(GetParam(), folder / "SPEAKER.FRD", "{Esc}QY", e2e::make_temp_dir());
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("notice C:SPEAKER.FR2 exists: C:SPEAKER.FRD not converted"));
  EXPECT_EQ(e2e::file_bytes(folder / "SPEAKER.FR2"),
            (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
}

// The script runs after the retrieve: a picture at its very start shows the
// retrieved response on the graphics screen, not the title screen before it.
TEST_P(OpenFile, AShotAtTheScriptsStartShowsTheRetrievedFile) {
  const fs::path dir = e2e::make_temp_dir();
  const e2e::Run r =
      open_with(GetParam(), measurement_folder() / "M.FR2", "{shot first.png}QY", dir);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  e2e::Png png;
  ASSERT_TRUE(e2e::read_png((dir / "first.png").string(), png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 350) << "the title screen is 640 by 400";
}

TEST_P(OpenFile, OneFileOnly) {
  const e2e::Command two =
      e2e::run_command({GetParam(), "--headless", "a.fr2", "b.fr2"}, e2e::make_temp_dir());
  EXPECT_EQ(two.exit_code, 2);
  EXPECT_NE(two.stderr_text.find("one FILE to open"), std::string::npos) << two.stderr_text;
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, OpenFile, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH));

}  // namespace
