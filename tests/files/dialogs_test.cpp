// The file dialogs: names, the data path, the directory listing and its
// picking, and the save-name dialog, which only names the file it will write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files_test_util.h"
#include "ui_fixture.h"

namespace {

using files_test::FileUi;

// The data path is put in front exactly as it stands, so an empty path gives the bare name. A
// drive typed in the name switches the path off: "A:TEST" stays "A:TEST" although the path is
// C:\MEAS\. The result is both returned and kept in names.full_name, and the two must agree.
TEST_F(FileUi, FullNameTakesTheDataPathUnlessADriveIsTyped) {
  struct Case {
    const char* path;
    const char* base;
    const char* full;
  } cases[] = {
      {"C:\\MEAS\\", "A:TEST", "A:TEST"},
      {"C:\\MEAS\\", "TEST", "C:\\MEAS\\TEST"},
      {"", "TEST", "TEST"},
  };
  for (const Case& c : cases) {
    files::names.data_path = c.path;
    EXPECT_EQ(files::full_name(c.base), c.full);
    EXPECT_EQ(files::names.full_name, c.full);
  }
  // The path is 71 characters and the name 8, 79 together, but the result is held to 78, so one
  // character is lost.
  files::names.data_path = std::string(70, 'D') + "\\";
  EXPECT_EQ(files::full_name("LONGNAME").size(), 78u);
}

// What is typed comes out in upper case and gets a backslash, unless it already ends in a colon, a
// slash or a backslash: "D:\MEAS" becomes "D:\MEAS\", while "d:" becomes just "D:". A lone
// backslash gives the empty path. Esc and a bare Enter both leave the old path in place.
TEST_F(FileUi, ChangeDataPathEndsInASeparator) {
  struct Case {
    const char* start;
    const char* keys;
    const char* path;
  } cases[] = {
      {"", "d:\r", "D:"},
      {"", "D:\\MEAS\r", "D:\\MEAS\\"},
      {"", "\r", ""},
      {"", "\\\r", ""},
      {"C:\\X\\", "\x1b", "C:\\X\\"},
      {"", "MEAS/\r", "MEAS/"},
      {"C:\\X\\", "\r", "C:\\X\\"},
  };
  for (const Case& c : cases) {
    files::names.data_path = c.start;
    // The keys are queued before the call, because the dialog takes its answer from them.
    type(c.keys);
    files::change_data_path();
    EXPECT_EQ(files::names.data_path, c.path) << c.keys;
  }
}

TEST_F(FileUi, ListingShowsBaseNamesAndStopsAfter216) {
  std::filesystem::create_directory("MEAS");
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "MEAS/F%03d.FR2", i);
    write_bytes(name, {1});
  }
  write_bytes("MEAS/OTHER.ZF2", {1});
  files::names.data_path = "MEAS\\";
  files::list_directory("FR2", true);  // a full listing does not wait for a key
  // Names fill a row before the next one starts, 8 columns by 27 rows, which makes the 216. Row
  // 26, column 7 therefore holds file 26 * 8 + 7 = 215, and F216 onward is left out.
  EXPECT_EQ(files::listed_names.name[0][0], "F000");
  EXPECT_EQ(files::listed_names.name[0][7], "F007");
  EXPECT_EQ(files::listed_names.name[26][7], "F215");
  // Each logged text begins with its x and y. Columns lie 72 apart from x = 27 and rows 10 apart
  // from y = 62, so the last cell is at 27 + 7 * 72 = 531 and 62 + 26 * 10 = 322.
  auto texts = logged("text");
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "31 42      DIRECTORY OF:   MEAS\\*.FR2      ** hit any key to continue **"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "27 62  F000"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "531 322  F215"), texts.end());
}

TEST_F(FileUi, ClicksAndArrowsPickListedNames) {
  write_bytes("ALPHA.FR2", {1});
  write_bytes("BETA.X.FR2", {1});  // not an 8.3 name: listed under its short name
  write_bytes("GAMMA.FR2", {1});
  files::list_directory("FR2", false);
  const auto& h = console::directory_highlight;
  // The x of a click chooses the column: 27 + 72 + 5 falls in the second. A cell without a name
  // answers with an empty string, but a click left of the first column gives no value at all, and
  // callers can tell the two apart.
  EXPECT_EQ(h.pick(30, 65), std::optional<std::string>("ALPHA"));
  EXPECT_EQ(h.pick(27 + 72 + 5, 65), std::optional<std::string>("BETAX~1"));
  EXPECT_EQ(h.pick(27 + 144 + 5, 65), std::optional<std::string>("GAMMA"));
  EXPECT_EQ(h.pick(27 + 216 + 5, 65), std::optional<std::string>(""));
  EXPECT_EQ(h.pick(10, 65), std::nullopt);
  // The clicks above did not carry the highlight along: it is still on ALPHA, so one step right
  // reaches BETAX~1 and not a cell beyond GAMMA.
  EXPECT_EQ(h.move(1, 0), "BETAX~1");
  EXPECT_EQ(h.move(1, 0), "GAMMA");
  EXPECT_EQ(h.move(1, 0), "");  // nothing there: the highlight stays
  EXPECT_EQ(h.move(-1, 0), "BETAX~1");
  EXPECT_EQ(h.move(-1, 0), "ALPHA");
  EXPECT_EQ(h.move(-1, -1), "ALPHA");  // never below column or row 0
}

// False means that the save may go ahead. The typed drive overrides the data path here too, the
// extension goes into full_name only, and the view takes the name without it.
TEST_F(FileUi, SaveNameOnlyNamesTheFile) {
  files::names.data_path = "C:\\MEAS\\";
  std::filesystem::create_directory("MEAS");
  type("A:TEST\r");
  EXPECT_FALSE(files::ask_save_name("FR2"));
  EXPECT_EQ(files::names.full_name, "A:TEST.FR2");
  EXPECT_EQ(display::view.data_name, "A:TEST");
  EXPECT_FALSE(std::filesystem::exists("TEST.FR2"));  // written whole by the save only
  EXPECT_TRUE(logged("create").empty());
}

// The name is matched in upper case, so "old" finds OLD.FR2. The answer N returns true, which
// stops the save and leaves the data name alone; Y returns false and takes the name over. Each
// question beeps once, hence two beeps.
TEST_F(FileUi, OverwriteAnsweredNoKeepsFileAndName) {
  write_bytes("OLD.FR2", {1, 2, 3});
  type("old\rN");
  EXPECT_TRUE(files::ask_save_name("FR2"));
  EXPECT_EQ(display::view.data_name, "noname");
  EXPECT_EQ(bytes_of("OLD.FR2").size(), 3u);
  type("OLD\rY");
  EXPECT_FALSE(files::ask_save_name("FR2"));
  EXPECT_EQ(display::view.data_name, "OLD");
  EXPECT_EQ(logged("beep").size(), 2u);
  auto asks = logged("ask");
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0], "OLD.FR2 exists: OVERWRITE?  ...are you SURE?");
}

TEST_F(FileUi, ConfigurationAndCalibrationSavesKeepTheCurrentName) {
  display::view.data_name = "MEAS1";
  type("MYCAL\r");
  EXPECT_FALSE(files::ask_save_name("CAL"));
  EXPECT_EQ(files::names.full_name, "MYCAL.CAL");
  EXPECT_EQ(display::view.data_name, "MEAS1");
  files::names.data_path = "C:\\MEAS\\";
  type("standard\r");
  EXPECT_FALSE(files::ask_save_name("KCF"));
  EXPECT_EQ(files::names.full_name, "STANDARD.KCF");
  EXPECT_EQ(files::names.configuration, "STANDARD");
  EXPECT_EQ(display::view.data_name, "MEAS1");
}

TEST_F(FileUi, EscOrAMissingFolderCancelsTheSave) {
  type("\x1b");
  EXPECT_TRUE(files::ask_save_name("KA2"));
  type("NOWHERE\\TEST\r ");  // the notice waits for a key
  EXPECT_TRUE(files::ask_save_name("KA2"));
  EXPECT_EQ(display::view.data_name, "noname");
  auto notices = logged("notice");
  // One notice for two cancelled saves: Esc is silent and only the missing folder is reported.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "write operation FAILED (it's not my fault!)..");
}

TEST_F(FileUi, RetrieveOfAMissingFileNamesIt) {
  files::names.data_path = "C:\\MEAS\\";
  std::string base = "noname";
  type("GONE\r ");
  EXPECT_EQ(files::retrieve_prompt("What freqfile to get? (", "FR2", base),
            files::Retrieve::missing);
  // The typed name replaces base even though no such file was found.
  EXPECT_EQ(base, "GONE");
  auto notices = logged("notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "can't find C:\\MEAS\\GONE.FR2");
  // The prompt is built before the name is typed, so it still offers the old base, noname, as the
  // default.
  auto texts = logged("text");
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "0 20 What freqfile to get? (C:\\MEAS\\?.FR2 assumed): (=noname):"),
            texts.end());
}

}  // namespace
