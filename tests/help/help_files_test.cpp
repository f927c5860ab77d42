// The help files' readers on byte sources: page layout, index lines, the topic
// table, printing; damaged and random bytes; and the delivered help texts
// against every help topic the program sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "hardcopy/hardcopy.h"
#include "help/help.h"
#include "platform/host_setup.h"
#include "screen/screen.h"
#include "support/run_analyzer.h"
#include "support/temp_path.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds the help readers small byte strings and checks the pages, topic numbers and offsets they
// return, then prints topics to a scratch file and examines the bytes. Paging tests pass each
// page's next start back in until it is -1, the sign that no page follows. The opening and
// printing tests share the global help files and reset them afterwards. The last test reads the
// delivered files and matches them against topic numbers found by scanning the program's sources.
Bytes bytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// "line 1\r\n" .. "line n\r\n" and the end mark.
Bytes numbered_topic(int lines, char end = 24) {
  // The end mark defaults to 24 (0x18); a caret works as well, and callers pass it to test that.
  std::string s;
  for (int i = 1; i <= lines; ++i) s += "line " + std::to_string(i) + "\r\n";
  s += end;
  return bytes(s);
}

// Both ends are included: numbered(1, 23) is one full page.
std::vector<std::string> numbered(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back("line " + std::to_string(i));
  return v;
}

TEST(HelpPages, ThirtyLineTopicPagesWithTheLastLineRepeated) {
  const Bytes text = numbered_topic(30);
  const help::Page first = help::topic_page(text, 0);
  EXPECT_EQ(first.lines, numbered(1, 23));
  // A page holds 23 lines and the next one starts at the last line shown, so 30 lines make pages 1
  // to 23 and 23 to 30.
  ASSERT_GE(first.next_start, 0);
  const help::Page second = help::topic_page(text, first.next_start);
  EXPECT_EQ(second.lines, numbered(23, 30));
  EXPECT_EQ(second.next_start, -1) << "the last page has no successor";

  const help::Page short_topic = help::topic_page(numbered_topic(21, '^'), 0);
  EXPECT_EQ(short_topic.lines, numbered(1, 21));
  EXPECT_EQ(short_topic.next_start, -1);
}

TEST(HelpPages, TopicBytes) {
  struct Case {
    const char* what;
    std::string text;
    long start;
    std::vector<std::string> lines;
  };
  // The third case starts at offset 2, just behind the end mark of the text before it. Offsets
  // outside the text, on either side, must give an empty page.
  const std::vector<Case> cases = {
      {"the byte after CR is skipped whatever it is", "ab\rXcd\r\n\x18", 0, {"ab", "cd"}},
      {"caret ends the topic", "one\r\ntwo^three\r\n", 0, {"one", "two"}},
      {"a topic starts at its offset", "x\x18topic\r\n\x18", 2, {"topic"}},
      {"no end mark: the file ends it", "one\r\ntwo", 0, {"one", "two"}},
      {"an offset past the file shows nothing", "one\r\n\x18", 400, {}},
      {"a negative offset shows nothing", "one\r\n\x18", -5, {}},
      {"CR as the last byte", "one\r", 0, {"one"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(help::topic_page(bytes(c.text), c.start).lines, c.lines) << c.what;
}

TEST(HelpPages, IndexLinesCarryTheirTopics) {
  // The literal is split after \x18 because the digits of 107 would otherwise be taken as part of
  // the hex escape. A bar ends a line with topic 0; a caret or 0x18 followed by three digits ends
  // it with that topic.
  const Bytes index = bytes(
      "Heading|\r\n  Clock^042\r\n  Ports\x18"
      "107\r\nbroken^4x\r\n|tail");
  const help::Page page = help::index_page(index, 0);
  // "^4x": the digits are cut short, so that line has no topic and "x" starts the next.
  EXPECT_EQ(page.lines,
            (std::vector<std::string>{"Heading", "  Clock", "  Ports", "broken", "x", "tail"}));
  // CR LF does not end an index line: "x" runs on to the next bar and so gets topic 0, while
  // "tail" meets the end of the file and gets -1.
  EXPECT_EQ(page.topics, (std::vector<int>{0, 42, 107, -1, 0, -1}));
  EXPECT_EQ(page.next_start, -1) << "the end of the file is the last page";
}

TEST(HelpPages, IndexPagesOverlapByOneLine) {
  std::string s;
  for (int i = 1; i <= 30; ++i) s += "line " + std::to_string(i) + "|\r\n";
  const Bytes index = bytes(s);
  const help::Page first = help::index_page(index, 0);
  EXPECT_EQ(first.lines, numbered(1, 23));
  const help::Page second = help::index_page(index, first.next_start);
  EXPECT_EQ(second.lines, numbered(23, 30));
  EXPECT_EQ(second.next_start, -1);
}

TEST(HelpPages, TopicTable) {
  // Records are four bytes, low byte first and signed: FF FF FF FF reads as -1 and 00 01 00 00 as
  // 256. The two trailing bytes are not a full record.
  Bytes idx = {10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 7, 7};
  EXPECT_EQ(help::read_topic_table(idx), (std::vector<std::int32_t>{10, -1, 256}))
      << "a partial record is dropped";
  // 400 full records are offered, and those for topics 0 to 300 are kept.
  Bytes big(4 * 400, 1);
  EXPECT_EQ(help::read_topic_table(big).size(), 301u) << "entries past topic 300 are dropped";
}

// Each help file judged by its length before it is read: HELP.TXT and
// INDEX.TXT longer than the viewer can page through leave help unavailable,
// as missing ones do; of HELP.IDX only the table's 301 entries are read.
TEST(HelpFilesOpen, FilesLongerThanTheViewerPagesAreNotRead) {
  namespace fs = std::filesystem;
  const fs::path dir = test_support::process_temp_path("help-open");
  fs::create_directories(dir);
  const fs::path before = fs::current_path();
  // The files are created and opened by bare name, so the scratch folder has to be the current
  // one.
  fs::current_path(dir);
  screen::graphics_start();
  struct Case {
    const char* file;
    std::size_t size;
    // Each text file is tried at its largest allowed size and one byte above it. An overlong
    // HELP.IDX is different: it leaves help available, with its table cut off.
    bool available;
  } cases[] = {
      {"HELP.TXT", help::kLargestText, true},
      {"HELP.TXT", help::kLargestText + 1, false},
      {"INDEX.TXT", help::kLargestIndex, true},
      {"INDEX.TXT", help::kLargestIndex + 1, false},
      {"HELP.IDX", 4 * 400, true},
  };
  for (const Case& c : cases) {
    // All three files are written anew for each case, so an oversized file from the case before
    // cannot decide this one.
    for (const char* name : {"HELP.TXT", "INDEX.TXT", "HELP.IDX"}) {
      std::ofstream(name, std::ios::binary | std::ios::trunc) << "x^000";
    }
    fs::resize_file(c.file, c.size);  // sparse: nothing is written
    help::open_help_files();
    EXPECT_EQ(help::help_files.available, c.available) << c.file << " of " << c.size;
    if (c.available) {
      EXPECT_LE(help::help_files.offsets.size(), 301u);
    }
  }
  help::help_files = help::HelpFiles{};
  // The old folder is restored before the scratch folder is deleted, so that later tests do not
  // run in a folder that is gone.
  fs::current_path(before);
  fs::remove_all(dir);
}

TEST(HelpPages, RandomBytesNeverHangOrOverrun) {
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 rng(14);
  const std::string alphabet =
      "ab\r\n|^\x18"
      "0123456789";
  for (int round = 0; round < 400; ++round) {
    Bytes b(rng() % 300);
    // Odd rounds use arbitrary byte values. Even rounds draw from line ends, marks and digits,
    // which makes broken and adjoining marks far more frequent.
    for (auto& c : b)
      c = round % 2 ? static_cast<std::uint8_t>(rng()) : alphabet[rng() % alphabet.size()];
    // Starts go up to 309 while the longest buffer has 299 bytes, so some lie past the end.
    long start = static_cast<long>(rng() % 320) - 10;
    for (int pages = 0; pages < 20 && start >= 0; ++pages) {
      const help::Page t = help::topic_page(b, start);
      ASSERT_LE(t.lines.size(), 23u);
      // A next start equal to the current one would show the same page for ever.
      ASSERT_TRUE(t.next_start == -1 || t.next_start > start) << "paging must move forward";
      start = t.next_start;
    }
    // This loop has no page limit; it ends because each start must be larger than the last until
    // -1 comes, and a failed ASSERT leaves the test.
    for (long s = 0; s >= 0;) {
      const help::Page i = help::index_page(b, s);
      ASSERT_LE(i.lines.size(), 23u);
      // Callers look up the topic of a line by its index, so both lists must have the same length.
      ASSERT_EQ(i.lines.size(), i.topics.size());
      ASSERT_TRUE(i.next_start == -1 || i.next_start > s);
      s = i.next_start;
    }
  }
}

class HelpPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = test_support::process_temp_path("help-print");
    std::filesystem::remove(path);
    platform::printer_configure(path);
    hardcopy::open_help_printer();
  }
  void TearDown() override {
    help::help_files = help::HelpFiles{};
    platform::printer_configure("LPT1.PRN");
    std::filesystem::remove(path);
  }
  // The printer is closed before its file is removed, so output from an earlier topic cannot show
  // up in the next one's bytes.
  void restart() {
    platform::printer_close_all();
    std::filesystem::remove(path);
    platform::printer_configure(path);
  }
  Bytes printed_topic(const Bytes& text) {
    restart();
    // One topic, number 0, which starts at offset 0 of the text.
    help::help_files = {true, text, {0}, bytes("x^000")};
    help::print_topic(0);
    // Closed before reading, so that everything sent is in the file.
    platform::printer_close_all();
    return e2e::file_bytes(path);
  }
  std::string path;
};

TEST_F(HelpPrintTest, FormFeedsAfterEverySixtyLinesAndAtTheEnd) {
  const Bytes out = printed_topic(numbered_topic(120));
  const std::string s(out.begin(), out.end());
  ASSERT_TRUE(s.starts_with("         line 1\r\n         line 2"));
  // Where each form feed falls: after how many line texts.
  std::vector<int> after_lines;
  int line_ends = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A form feed directly before CR LF belongs to a line whose end has not been counted yet, so
    // one is added. The final form feed comes after 120 line ends and is counted as 121.
    if (s[i] == '\f') after_lines.push_back(line_ends + (s.compare(i + 1, 2, "\r\n") == 0 ? 1 : 0));
    if (s.compare(i, 2, "\r\n") == 0) ++line_ends;
  }
  // Lines counted from 0: the form feeds follow lines 59 and 118, then the last.
  EXPECT_EQ(after_lines, (std::vector<int>{60, 119, 121}));
  // The closing form feed stands on a line of its own behind the usual nine-space margin.
  EXPECT_TRUE(s.ends_with("line 120\r\n         \f\r\n"));
}

TEST_F(HelpPrintTest, TopicsWithoutLineEndsOrText) {
  EXPECT_EQ(printed_topic(bytes("only^")), bytes("         only")) << "no line end: no form feed";
  // The margin is printed before any text is looked at, so even an empty topic leaves nine spaces.
  EXPECT_EQ(printed_topic(bytes("^")), bytes("         "));
  restart();
  // Topic 0 has offset -1, meaning no text, and topic 5 lies beyond the one-entry table; neither
  // may print even the margin.
  help::help_files = {true, bytes("x^"), {-1}, {}};
  help::print_topic(0);
  help::print_topic(5);
  platform::printer_close_all();
  EXPECT_TRUE(e2e::file_bytes(path).empty()) << "a topic without text prints nothing";

  platform::printer_configure("/nonexistent-folder/printer");
  help::help_files = {true, numbered_topic(3), {0}, {}};
  help::print_topic(0);  // a printer that cannot be reached: nothing, and no notice to give
}

// The help topic numbers the program's menus and notices set.
std::set<int> topics_in_sources() {
  // Group 1 of each pattern is the topic number, so a call counts only when the number is written
  // in digits. In the first pattern [^;]* lets a call run over several lines without leaving its
  // statement: set_menu(items, 42) gives 42.
  const std::vector<std::regex> patterns = {std::regex(R"(set_menu\([^;]*,\s*(\d+)\))"),
                                            std::regex(R"(set_help_topic\((\d+)\))"),
                                            std::regex(R"(refuse(?:_to_top)?\((\d+),)"),
                                            std::regex(R"(refuse\("[^"]*",\s*(\d+)\))"),
                                            std::regex(R"(k\w*Topic\s*=\s*(\d+))"),
                                            std::regex(R"(ask_lpt_number\("[^"]*",\s*(\d+))"),
                                            std::regex(R"(average_input_menu\("[^"]*",\s*(\d+))")};
  std::set<int> topics;
  for (const char* folder :
       {"screen", "acquire", "display", "files", "driver", "hardcopy", "help", "shell"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::string(ANALYZER_SOURCE_DIR) + "/" + folder)) {
      const std::string p = entry.path().string();
      if (entry.path().extension() != ".cpp") continue;
      const Bytes b = e2e::file_bytes(p);
      const std::string text(b.begin(), b.end());
      for (const std::regex& r : patterns)
        for (std::sregex_iterator m(text.begin(), text.end(), r), end; m != end; ++m)
          topics.insert(std::stoi((*m)[1]));
    }
  return topics;
}

TEST(DeliveredHelp, EveryTopicTheProgramSetsHasTextAndAnIndexLine) {
  const std::string dir = HELP_FILES_DIR;
  help::HelpFiles files{true, e2e::file_bytes(dir + "/HELP.TXT"),
                        help::read_topic_table(e2e::file_bytes(dir + "/HELP.IDX")),
                        e2e::file_bytes(dir + "/INDEX.TXT")};
  ASSERT_FALSE(files.text.empty());
  std::set<int> indexed;
  // Walks the whole index page by page. The line repeated between pages does no harm, since the
  // numbers go into a set.
  for (long s = 0; s >= 0;) {
    const help::Page page = help::index_page(files.index, s);
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
      EXPECT_GE(page.topics[i], 0) << "index line [" << page.lines[i] << "]";
      indexed.insert(page.topics[i]);
    }
    s = page.next_start;
  }
  const std::set<int> used = topics_in_sources();
  // Guards against a scan that finds hardly anything, for which the loop below would pass without
  // checking much.
  EXPECT_GT(used.size(), 30u) << "the source scan found too little to be trusted";
  for (int topic : used) {
    // These stop the test at once, because the offset is used as an index and then as a start
    // position.
    ASSERT_LT(topic, static_cast<int>(files.offsets.size())) << "topic " << topic;
    const long offset = files.offsets[static_cast<std::size_t>(topic)];
    ASSERT_GE(offset, 0) << "topic " << topic << " has no text";
    EXPECT_FALSE(help::topic_page(files.text, offset).lines.empty()) << "topic " << topic;
  }
  // The opposite direction: a topic that has text must be reachable from the index, even if no
  // source sets it.
  for (std::size_t t = 0; t < files.offsets.size(); ++t) {
    if (files.offsets[t] >= 0) {
      EXPECT_TRUE(indexed.contains(static_cast<int>(t))) << "topic " << t << " not in the index";
    }
  }
}

}  // namespace
