// The help viewer end to end, in both builds: Shift-F1 on the top menu's
// topic, paging, the index by keys and by mouse, printing a topic, damaged
// help files, and the delivered help found beside the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "support/run_analyzer.h"

namespace {

std::string numbered_lines(const std::string& stem, int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += stem + std::to_string(i) + "\r\n";
  return s;
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string offsets(const std::vector<std::int32_t>& table) {
  std::string s;
  for (std::int32_t v : table)
    for (int i = 0; i < 4; ++i)
      s += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i) & 0xFF);
  return s;
}

// Topic 0, topic 1 of 30 lines and topic 42; an index with a heading and topic 42.
void write_help_files(const std::string& dir) {
  const std::string t0 = "topic zero\r\n\x18";
  const std::string t1 = numbered_lines("top line ", 30) + "\x18";
  const std::string t42 = "forty-two\r\n^";
  write(dir + "/HELP.TXT", t0 + t1 + t42);
  std::vector<std::int32_t> table(43, -1);
  table[0] = 0;
  table[1] = static_cast<std::int32_t>(t0.size());
  table[42] = static_cast<std::int32_t>(t0.size() + t1.size());
  write(dir + "/HELP.IDX", offsets(table));
  write(dir + "/INDEX.TXT",
        "Heading|\r\n  Forty-two\x18"
        "042\r\n  The top menu^001\r\n");
}

class HelpE2e : public ::testing::TestWithParam<const char*> {
 protected:
  e2e::Run run(const std::string& keys, bool own_files = true, std::vector<std::string> args = {}) {
    e2e::Options o;
    o.program = GetParam();
    o.dir = e2e::make_temp_dir();
    if (own_files) write_help_files(o.dir);
    o.keys = keys;
    o.extra_args = std::move(args);
    return e2e::run(o);
  }
  // The texts drawn on the first line of the help window, in order.
  static std::vector<std::string> first_lines(const e2e::Run& r) {
    std::vector<std::string> v;
    for (const std::string& l : r.starting("text 75 60 ")) v.push_back(l.substr(11));
    return v;
  }
  static e2e::Png shot(const e2e::Run& r, const std::string& name) {
    e2e::Png png;
    EXPECT_TRUE(e2e::read_png(r.dir + "/" + name, png)) << name;
    return png;
  }
};

TEST_P(HelpE2e, PagesATopicAndGivesTheScreenBackUntouched) {
  const e2e::Run r =
      run("{F1}{shot before.png}{S-F1}{shot help.png}{PgDn}{PgDn}{PgUp}{Esc}{shot after.png}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.has("text 183 20               KAV HELP "));
  EXPECT_TRUE(r.has("text 208 333   [Esc] TO RETURN TO ANALYZER"));
  // Page 0 holds lines 1..23, page 1 lines 23..30; the second PgDn finds no page.
  EXPECT_EQ(first_lines(r), (std::vector<std::string>{"top line 1", "top line 23", "top line 1"}));
  EXPECT_TRUE(r.has("text 75 280 top line 23"));
  EXPECT_TRUE(r.has("text 75 130 top line 30"));
  EXPECT_FALSE(r.has("text 75 140 top line 31"));

  const e2e::Png before = shot(r, "before.png"), help = shot(r, "help.png"),
                 after = shot(r, "after.png");
  EXPECT_EQ(help.at(5, 5), e2e::ega(2)) << "the help screen's top band";
  EXPECT_EQ(help.at(70, 200), e2e::ega(63)) << "the white text window";
  EXPECT_EQ(after.rgb, before.rgb) << "the analyzer's page comes back as it was";
  EXPECT_NE(help.rgb, before.rgb);
}

TEST_P(HelpE2e, IndexSelectsATopicAndEscLeavesTheViewer) {
  const e2e::Run r =
      run("{F1}{shot before.png}{S-F1}?{Down}{Enter}{shot chosen.png}?{Esc}{shot after.png}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.has("text 273 20 KAV HELP INDEX"));
  EXPECT_TRUE(r.has("text 95 60 Heading"));
  EXPECT_TRUE(r.has("text 95 70   Forty-two"));
  EXPECT_EQ(first_lines(r), (std::vector<std::string>{"top line 1", "forty-two"}));
  EXPECT_EQ(shot(r, "after.png").rgb, shot(r, "before.png").rgb)
      << "Esc in the index leaves the viewer";
}

TEST_P(HelpE2e, MouseClicksPageChooseAndLeave) {
  // [PgDn], the INDX button, the heading line clicked twice (topic 0), then
  // the right button.
  const e2e::Run r =
      run("{F1}{shot before.png}{S-F1}{click 310 311}{click 30 200}{click 200 62}{click 200 62}"
          "{rclick 300 200}{shot after.png}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(first_lines(r), (std::vector<std::string>{"top line 1", "top line 23", "topic zero"}));
  EXPECT_EQ(shot(r, "after.png").rgb, shot(r, "before.png").rgb);
  // The page buttons' arrows are PC characters like any other in the log.
  EXPECT_TRUE(r.has("text 605 125 ↑"));
  EXPECT_TRUE(r.has("text 605 227 ↓"));
}

TEST_P(HelpE2e, ShiftF2PrintsTheTopic) {
  const e2e::Run r = run("{S-F1}{PgDn}{S-F2}{Esc}", true, {"--printer", "help.prn"});
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  std::string want = "         ";
  for (int i = 1; i <= 30; ++i) want += "top line " + std::to_string(i) + "\r\n         ";
  want += "\f\r\n";
  EXPECT_EQ(read(r.dir + "/help.prn"), want);
  EXPECT_EQ(first_lines(r), (std::vector<std::string>{"top line 1", "top line 23", "top line 1"}))
      << "printing shows the first page again";
}

TEST_P(HelpE2e, DeliveredHelpIsFoundBesideTheProgram) {
  const e2e::Run r = run("{S-F1}?{Esc}", false);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_EQ(r.starting("open ").size(), 3u);
  EXPECT_EQ(first_lines(r),
            (std::vector<std::string>{"Display File Transform Acquire Setup auto_Measure Quit"}));
  EXPECT_TRUE(r.has("text 95 60 Using help"));
}

// A menu's topic starts with the menu as it is shown.
TEST_P(HelpE2e, DeliveredTopicsQuoteTheirMenus) {
  for (const std::string keys : {"A", "SAI", "SAM", "DP"}) {
    const e2e::Run r = run(keys + "{S-F1}{PgDn}{Esc}", false);
    const auto menus = r.starting("menu ");
    ASSERT_FALSE(menus.empty()) << keys;
    const auto lines = first_lines(r);
    ASSERT_FALSE(lines.empty()) << keys;
    EXPECT_EQ("menu " + lines.front(), menus.back()) << keys;
  }
  // Where printer bytes go on this host.
  const e2e::Run r = run("DP{S-F1}{PgDn}{Esc}", false);
  const auto said = [&](const std::string& words) {
    return std::any_of(r.log.begin(), r.log.end(), [&](const std::string& l) {
      return l.starts_with("text 75 ") && l.find(words) != std::string::npos;
    });
  };
  EXPECT_TRUE(said("LPT1.PRN in the current"));
  EXPECT_TRUE(said("--printer"));
  EXPECT_TRUE(said("(not on the menu line) stamps"));
}

TEST_P(HelpE2e, ANoticeOpensItsOwnTopic) {
  // Show, Freq_resp without data: the notice of topic 44, then Shift-F1 at it.
  const e2e::Run r = run("DSF{S-F1}{Esc}", false);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.has("notice Need to FFT first! "));
  EXPECT_EQ(first_lines(r), (std::vector<std::string>{"\"Need to FFT first!\""}));
}

TEST_P(HelpE2e, DamagedHelpFilesNeverCrashOrHang) {
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    bool opens;
    std::vector<std::string> topic_lines;  // the first line of each topic page drawn
  };
  std::vector<std::int32_t> beyond(2, 0);
  beyond[1] = 1 << 30;
  const std::vector<Case> cases = {
      {"offset beyond the text", "HELP.IDX", offsets(beyond), true, {}},
      {"more than 301 entries",
       "HELP.IDX",
       offsets(std::vector<std::int32_t>(400, 0)),
       true,
       {"topic zero", "topic zero"}},
      {"a partial record",
       "HELP.IDX",
       offsets({0, 0}) + "\x01\x02",
       true,
       {"topic zero", "topic zero"}},
      {"no end mark",
       "HELP.TXT",
       "topic zero\r\n\x18only line\r\nno end",
       true,
       {"only line", "only line"}},
      {"index digits cut short",
       "INDEX.TXT",
       "Heading|\r\nbroken^4",
       true,
       {"top line 1", "top line 23", "top line 1"}},
      {"empty index", "INDEX.TXT", "", true, {"top line 1", "top line 23", "top line 1"}},
      {"empty table", "HELP.IDX", "", false, {}},
      {"negative offset", "HELP.IDX", offsets({0, -7}), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Options o;
    o.program = GetParam();
    o.dir = e2e::make_temp_dir();
    write_help_files(o.dir);
    write(o.dir + "/" + c.file, c.bytes);
    // Page, go to the index, pick its third line, page and leave; F1 then
    // reaches the analyzer again.
    o.keys = "{S-F1}{PgDn}{PgDn}{PgUp}?{Down}{Down}{Enter}{PgDn}{Up}{Esc}{F1}";
    const e2e::Run r = e2e::run(o);
    EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
    EXPECT_EQ(r.has("text 183 20               KAV HELP "), c.opens);
    EXPECT_EQ(first_lines(r), c.topic_lines);
  }
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, HelpE2e, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH));

}  // namespace
