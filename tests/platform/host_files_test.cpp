#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps \r\n as it is on disk. A file that cannot be opened gives an empty string, so
// a missing file shows up as a mismatch.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A drive folder with mixed-case names, and the current directory moved into
// a second folder for the names without a drive letter.
class HostFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders;
    // remove_all clears what an earlier run with the same id left.
    root_ = fs::path(testing::TempDir()) / ("host_files_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drive" / "Data" / "sub");
    fs::create_directories(root_ / "cwd");
    std::ofstream(root_ / "drive" / "Data" / "speaker.fr2") << "x";
    std::ofstream(root_ / "drive" / "Data" / "WOOFER.FR2") << "x";
    std::ofstream(root_ / "drive" / "Data" / "Tweeter.Fr2") << "x";
    std::ofstream(root_ / "drive" / "Data" / "notes.txt") << "x";
    std::ofstream(root_ / "drive" / "Data" / "a long name.fr2") << "x";
    std::ofstream(root_ / "cwd" / "standard.kcf") << "x";
    // Kept so that TearDown can leave the test folder before it is deleted.
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "cwd");
    drive_ = (root_ / "drive").string();
    files_configure({{'C', drive_}});
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    files_configure({});
    fs::remove_all(root_);
  }
  fs::path root_, old_cwd_;
  std::string drive_;
};

TEST_F(HostFiles, DosNamesMapIntoTheDriveFolderWithoutRegardToCase) {
  // A part of the name that exists takes the host's spelling, and a part that does not exist keeps
  // the spelling given: DATA becomes Data, but NEW.FR2 stays. Unmapped drive D and a leading slash
  // both fall back to a path relative to the current directory.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"C:\\DATA\\SPEAKER.FR2", drive_ + "/Data/speaker.fr2"},
      {"c:\\data\\tweeter.fr2", drive_ + "/Data/Tweeter.Fr2"},
      {"C:DATA\\SUB", drive_ + "/Data/sub"},
      {"C:\\DATA\\NEW.FR2", drive_ + "/Data/NEW.FR2"},     // new file: name as given
      {"C:\\NEWDIR\\Data\\X", drive_ + "/NEWDIR/Data/X"},  // below a missing folder too
      {"C:\\..\\..\\DATA\\SPEAKER.FR2", drive_ + "/Data/speaker.fr2"},  // never above the root
      {"C:\\DATA\\SUB\\..\\WOOFER.FR2", drive_ + "/Data/WOOFER.FR2"},
      {"C:\\", drive_},
      {"STANDARD.KCF", "standard.kcf"},  // no drive: the current directory
      {"D:\\STANDARD.KCF", "standard.kcf"},
      {"\\..\\STANDARD.KCF", "standard.kcf"},
      {"/etc/passwd", "etc/passwd"},
  };
  for (const auto& [dos, expected] : cases) EXPECT_EQ(host_path(dos), expected) << dos;
  // The explicit length 17 carries the NUL into the view (5 + 1 + 11 characters). Such a name maps
  // to the empty string rather than being cut at the NUL to A.FR2.
  EXPECT_EQ(host_path(std::string_view("A.FR2\0/etc/passwd", 17)), "");
  EXPECT_TRUE(file_exists("c:\\DATA\\Speaker.FR2"));
  EXPECT_FALSE(file_exists("C:\\DATA\\SUB"));
  EXPECT_TRUE(change_directory_exists("C:\\DATA\\SUB"));
  EXPECT_FALSE(change_directory_exists("C:\\DATA\\NOTES.TXT"));
}

TEST_F(HostFiles, FindFilesMatchesDosWildcardsAndReturnsDosNames) {
  EXPECT_EQ(find_files("C:\\DATA\\*.FR2"),
            (std::vector<std::string>{"ALONGN~1.FR2", "SPEAKER.FR2", "TWEETER.FR2", "WOOFER.FR2"}));
  EXPECT_EQ(find_files("C:\\DATA\\?WEETER.*"), (std::vector<std::string>{"TWEETER.FR2"}));
  EXPECT_EQ(find_files("C:\\DATA\\*.*"),
            (std::vector<std::string>{"ALONGN~1.FR2", "NOTES.TXT", "SPEAKER.FR2", "TWEETER.FR2",
                                      "WOOFER.FR2"}));
  EXPECT_EQ(find_files("*.KCF"), (std::vector<std::string>{"STANDARD.KCF"}));
  EXPECT_TRUE(find_files("C:\\NOWHERE\\*.*").empty());
  EXPECT_TRUE(dos_name_matches("SP*.F?2", "speaker.fr2"));
  EXPECT_TRUE(dos_name_matches("WOOFER??.FR?", "WOOFER.FR"));
  EXPECT_FALSE(dos_name_matches("*.FR2", "speaker.fr3"));
  EXPECT_FALSE(dos_name_matches("*", "speaker.fr2"));  // "*" alone has no extension
}

// A long name is the file of its first eight characters everywhere, so the
// name a save asks about is the name it writes; a long host name is seen only
// under its short name.
TEST_F(HostFiles, LongNamesAreCutToEightThreeForEveryOperation) {
  std::ofstream(root_ / "drive" / "Data" / "longname12.fr2") << "host file";
  const std::string cut = drive_ + "/Data/LONGNAME.FR2";
  EXPECT_EQ(host_path("C:\\DATA\\LONGNAME12.FR2"), cut);
  EXPECT_EQ(host_path("C:\\DATA\\LONGNAME.FR2X"), cut);
  EXPECT_EQ(host_path("C:\\DATAFOLDER\\SPEAKER.FR2"), drive_ + "/DATAFOLD/SPEAKER.FR2");
  EXPECT_FALSE(file_exists("C:\\DATA\\LONGNAME12.FR2"));
  EXPECT_TRUE(find_files("C:\\DATA\\LONGNAME12.FR2").empty());
  ASSERT_TRUE(replace_file("C:\\DATA\\LONGNAME12.FR2", {'n', 'e', 'w'}));
  EXPECT_EQ(slurp(cut), "new");
  EXPECT_EQ(slurp(drive_ + "/Data/longname12.fr2"), "host file");
  EXPECT_TRUE(file_exists("C:\\DATA\\LONGNAME12.FR2"));
  EXPECT_EQ(find_files("C:\\DATA\\LONGNAME12.FR2"), (std::vector<std::string>{"LONGNAME.FR2"}));
  EXPECT_EQ(find_files("C:\\DATA\\LONG*.FR2"),
            (std::vector<std::string>{"LONGNAME.FR2", "LONGNA~1.FR2"}));
}

// A host name DOS cannot hold is listed as DOS shows a long name: six letters,
// "~" and a number past every name the folder shows, three of the extension.
// That name stands for the host file in every operation.
TEST_F(HostFiles, ALongHostNameIsSeenUnderItsShortName) {
  const fs::path data = root_ / "drive" / "Data";
  std::ofstream(data / "measurement one.fr2") << "one";
  std::ofstream(data / "measurement two.fr2") << "two";
  std::ofstream(data / "MEASUR~1.FR2") << "eight-three";  // takes ~1 for itself
  std::ofstream(data / "tweeter.v2.frd") << "points";
  std::ofstream(data / ".hidden.fr2") << "x";
  EXPECT_EQ(find_files("C:\\DATA\\MEASUR*.FR2"),
            (std::vector<std::string>{"MEASUR~1.FR2", "MEASUR~2.FR2", "MEASUR~3.FR2"}));
  EXPECT_EQ(find_files("C:\\DATA\\*.FRD"), (std::vector<std::string>{"TWEETE~1.FRD"}));
  EXPECT_EQ(slurp(host_path("c:\\data\\measur~3.fr2")), "two");
  EXPECT_EQ(slurp(host_path("C:\\DATA\\MEASUR~1.FR2")), "eight-three");
  EXPECT_TRUE(file_exists("C:\\DATA\\TWEETE~1.FRD"));
  ASSERT_TRUE(replace_file("C:\\DATA\\MEASUR~2.FR2", {'n', 'e', 'w'}));
  EXPECT_EQ(slurp(drive_ + "/Data/measurement one.fr2"), "new");

  EXPECT_EQ(dos_name_of((data / "measurement two.fr2").string()), "C:DATA\\MEASUR~3.FR2");
  EXPECT_EQ(dos_name_of(drive_ + "/Data/sub/../speaker.fr2"), "C:DATA\\SPEAKER.FR2");
  EXPECT_EQ(dos_name_of((data / ".hidden.fr2").string()), "") << "no name to show";
  EXPECT_EQ(dos_name_of((data / "absent.fr2").string()), "") << "not in the listing";
  EXPECT_EQ(dos_name_of((root_ / "cwd" / "standard.kcf").string()), "") << "on no drive";
}

TEST_F(HostFiles, OpenCreateAndLog) {
  const std::string log = (root_ / "events.log").string();
  std::string error;
  ASSERT_TRUE(log_open(log, error));
  std::FILE* f = create_file("C:\\DATA\\OUT.TXT");
  ASSERT_NE(f, nullptr);
  std::fputs("a\r\nb\r\n", f);
  std::fclose(f);
  f = open_file("c:\\data\\out.txt");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(open_file("C:\\DATA\\MISSING.TXT"), nullptr);
  EXPECT_EQ(open_file("C:\\DATA"), nullptr);
  log_close();
  EXPECT_EQ(slurp(drive_ + "/Data/OUT.TXT"), "a\r\nb\r\n");
  // One line for each successful create or open, with the host path in the folder's spelling. The
  // two failed opens above leave no line.
  EXPECT_EQ(slurp(log), "create " + drive_ + "/Data/OUT.TXT\nopen " + drive_ + "/Data/OUT.TXT\n");
}

TEST_F(HostFiles, ReplaceFileSwapsInTheNewContents) {
  ASSERT_TRUE(replace_file("C:\\DATA\\WOOFER.FR2", {'n', 'e', 'w'}));
  EXPECT_EQ(slurp(drive_ + "/Data/WOOFER.FR2"), "new");
  ASSERT_TRUE(replace_file("C:\\DATA\\FRESH.FR2", {'1'}));
  EXPECT_EQ(slurp(drive_ + "/Data/FRESH.FR2"), "1");
  EXPECT_FALSE(replace_file("C:\\DATA\\SUB", {'x'}));  // a folder is never replaced
  EXPECT_FALSE(replace_file("C:\\NOWHERE\\X.FR2", {'x'}));
}

TEST_F(HostFiles, AReadOnlyFileIsNeverReplaced) {
  const std::string path = drive_ + "/Data/WOOFER.FR2";
  std::ofstream(path, std::ios::trunc) << "kept";
  // Takes away the write bits of owner, group and others together, which is the state that counts
  // as read-only.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(file_read_only("C:\\DATA\\woofer.fr2"));
  // Root may write to a file whatever its mode, so the refusal has to come from the mode bits and
  // not from a failed open.
  EXPECT_FALSE(replace_file("C:\\DATA\\WOOFER.FR2", {'n', 'e', 'w'}));  // even for root
  EXPECT_EQ(create_file("C:\\DATA\\WOOFER.FR2"), nullptr);
  EXPECT_EQ(slurp(path), "kept");
  // Any write bit makes it writable; a missing file or a folder is not read-only.
  fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
  EXPECT_FALSE(file_read_only("C:\\DATA\\WOOFER.FR2"));
  EXPECT_FALSE(file_read_only("C:\\DATA\\MISSING.FR2"));
  EXPECT_FALSE(file_read_only("C:\\DATA\\SUB"));
  // The owner still has no write bit, yet the replacement must succeed, so for an ordinary user it
  // cannot rely on opening the old file for writing.
  EXPECT_TRUE(replace_file("C:\\DATA\\WOOFER.FR2", {'n', 'e', 'w'}));
  EXPECT_EQ(slurp(path), "new");
}

TEST_F(HostFiles, ReplaceFileThatCannotBeWrittenLeavesTheOldFile) {
  // The write fails half way (the file-size limit stands in for a full disk).
  std::ofstream(drive_ + "/Data/WOOFER.FR2", std::ios::trunc) << "old contents";
  // Going over the file-size limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that replace_file can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // limit again. Of the 1000 bytes below, at most 16 fit in the file.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool replaced = replace_file("C:\\DATA\\WOOFER.FR2", std::vector<std::uint8_t>(1000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  // Limit and handler are restored before the checks, because the limit would also apply to any
  // file the test program itself writes its report to.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(slurp(drive_ + "/Data/WOOFER.FR2"), "old contents");
  for (const auto& entry : fs::directory_iterator(drive_ + "/Data"))
    EXPECT_EQ(entry.path().filename().string().find(".replace-"), std::string::npos)
        << "temporary file left behind";
}

// What DOS refuses in a name is refused here too, and creates nothing.
TEST_F(HostFiles, NamesDosRefusesAreNeverCreated) {
  const std::vector<std::string> refused = {
      " .KA2",   " X.KA2",  "A\"B.KA2", "A*.KA2",  "A+B.KA2", "A,B.KA2", "A;B.KA2",    "A<B.KA2",
      "A=B.KA2", "A>B.KA2", "A?.KA2",   "A[B.KA2", "A]B.KA2", "A|B.KA2", "A\x01B.KA2", "A\x1F.KA2"};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(replace_file("C:\\DATA\\" + name, {'x'}));
    EXPECT_EQ(create_file("C:\\DATA\\" + name), nullptr);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(drive_ + "/Data"), fs::directory_iterator{}), 6)
      << "a file was created";
  EXPECT_FALSE(replace_file("C:\\ DATA\\X.KA2", {'x'}));    // a folder's name too
  EXPECT_TRUE(replace_file("C:\\DATA\\A-B_C.KA2", {'x'}));  // what DOS takes is taken
  EXPECT_TRUE(replace_file("C:\\DATA\\A B.KA2", {'x'}));
}

// A save over a link writes the file it names when that lies in a drive's
// folder (the link stays a link); a link out of them, or to nothing, is refused.
TEST_F(HostFiles, ASaveOverALinkWritesItsTargetOnlyInsideTheDrives) {
  fs::create_directories(root_ / "outside");
  std::ofstream(root_ / "outside" / "victim.ka2") << "outside";
  const fs::path data = fs::path(drive_) / "Data";
  fs::create_symlink("sub/target.ka2", data / "INNER.KA2");
  std::ofstream(data / "sub" / "target.ka2") << "old";
  fs::create_symlink(root_ / "outside" / "victim.ka2", data / "OUTER.KA2");
  fs::create_symlink("nothing.ka2", data / "DANGLING.KA2");
  fs::create_symlink(data / "speaker.fr2", root_ / "cwd" / "CWDLINK.FR2");  // into drive C

  EXPECT_TRUE(replace_file("C:\\DATA\\INNER.KA2", {'n', 'e', 'w'}));
  EXPECT_TRUE(fs::is_symlink(data / "INNER.KA2"));
  EXPECT_EQ(slurp((data / "sub" / "target.ka2").string()), "new");
  EXPECT_TRUE(replace_file("CWDLINK.FR2", {'2'}));
  EXPECT_TRUE(fs::is_symlink(root_ / "cwd" / "CWDLINK.FR2"));
  EXPECT_EQ(slurp((data / "speaker.fr2").string()), "2");

  EXPECT_FALSE(replace_file("C:\\DATA\\OUTER.KA2", {'x'}));
  EXPECT_EQ(create_file("C:\\DATA\\OUTER.KA2"), nullptr);
  EXPECT_EQ(slurp((root_ / "outside" / "victim.ka2").string()), "outside");
  EXPECT_TRUE(fs::is_symlink(data / "OUTER.KA2"));
  EXPECT_FALSE(replace_file("C:\\DATA\\DANGLING.KA2", {'x'}));
  EXPECT_FALSE(fs::exists(data / "nothing.ka2"));
  EXPECT_TRUE(fs::is_symlink(data / "DANGLING.KA2"));
}

}  // namespace
}  // namespace platform
