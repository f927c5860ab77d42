// Every message a program writes on stderr begins with its own name, so a
// script that runs both programs can tell which one spoke.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

// The name serves twice, as the prefix expected on stderr and as the suffix of the test's name, so
// it must be unique and hold only letters, digits or underscores.
struct Program {
  std::string path, name;
};

class Messages : public ::testing::TestWithParam<Program> {};

TEST_P(Messages, BeginWithTheProgramsName) {
  const Program& p = GetParam();
  const std::string dir = e2e::make_temp_dir();
  // Each command line must fail and say why; all of them share one working directory.
  const std::vector<std::vector<std::string>> runs = {
      {p.path, "--bogus"},
      {p.path, "--headless", "--keys", "{Nope}"},
      {p.path, "--headless", "--keys", "{sim nosuch=1}"},
      {p.path, "--headless"},
      {p.path, "--headless", "--keys", "{shot /no/such/folder/a.png}{F12}", "--shot",
       "/no/such/folder/b.png"},
  };
  for (const auto& argv : runs) {
    const e2e::Command c = e2e::run_command(argv, dir);
    EXPECT_NE(c.exit_code, 0) << argv.back();
    ASSERT_FALSE(c.stderr_text.empty()) << argv.back();
    std::size_t start = 0;
    while (start < c.stderr_text.size()) {
      const std::size_t end = c.stderr_text.find('\n', start);
      // Without a final newline end is npos, and substr cuts the oversized count at the end of the
      // text.
      const std::string line = c.stderr_text.substr(start, end - start);
      // The colon keeps "analyzer87: " from passing as "analyzer". A blank line between messages
      // fails too.
      EXPECT_EQ(line.rfind(p.name + ": ", 0), 0u) << line;
      // For "a: x\n" start becomes 5, the size, so no empty last line is checked; npos also ends
      // the loop.
      start = end == std::string::npos ? end : end + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Messages,
                         ::testing::Values(Program{ANALYZER87_PATH, "analyzer87"},
                                           Program{ANALYZER48_PATH, "analyzer"}),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
