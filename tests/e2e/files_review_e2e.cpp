// A start-up configuration whose input and rate selections no program wrote:
// both programs keep their own selections (the status line shows MIC).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(TEST_DATA_DIR) + "/files/";

class FilesReview : public ::testing::TestWithParam<std::string> {};

TEST_P(FilesReview, OutOfRangeSelectionsInTheConfigurationKeepTheDefaults) {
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

INSTANTIATE_TEST_SUITE_P(BothPrograms, FilesReview,
                         ::testing::Values(std::string(ANALYZER87_PATH),
                                           std::string(ANALYZER48_PATH)));

}  // namespace
