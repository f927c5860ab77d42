// The picture key in a key script: {F12} saves the visible page as the next
// free SHOTnnnn.PNG in the current directory, never over a file that is
// there, logs it, and the analyzer never sees the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

class PictureKey : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> without_creates(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& l : log)
    if (l.rfind("create SHOT", 0) != 0) out.push_back(l);
  return out;
}

// Three presses: the impulse display, the frequency response, the same again.
// Each is the page a {shot} at the same point shows; the run is the run
// without the presses, line for line.
TEST_P(PictureKey, SavesTheVisiblePageAsTheNextFreeShot) {
  const std::string dir = e2e::make_temp_dir();
  { std::ofstream(dir + "/SHOT0001.PNG") << "keep"; }  // a file of the user's
  { std::ofstream(dir + "/shot0003.png") << "keep"; }  // the same name to the analyzer
  const auto pressed =
      e2e::run_keys(GetParam(), "AC*{F12}{shot impulse.png}TF*{F12}{shot response.png}{F12}", dir);
  ASSERT_EQ(pressed.exit_code, 3) << pressed.stderr_text;
  EXPECT_EQ(pressed.stderr_text, "");
  const auto creates = pressed.starting("create SHOT");
  EXPECT_EQ(creates, (std::vector<std::string>{"create SHOT0002.PNG", "create SHOT0004.PNG",
                                               "create SHOT0005.PNG"}));
  EXPECT_EQ(e2e::file_bytes(fs::path(dir) / "SHOT0001.PNG").size(), 4u);
  EXPECT_EQ(e2e::file_bytes(fs::path(dir) / "shot0003.png").size(), 4u);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "SHOT0003.PNG"));

  const std::vector<std::pair<std::string, std::string>> same = {{"SHOT0002.PNG", "impulse.png"},
                                                                 {"SHOT0004.PNG", "response.png"},
                                                                 {"SHOT0005.PNG", "response.png"}};
  for (const auto& [shot, reference] : same) {
    e2e::Png a, b;
    ASSERT_TRUE(e2e::read_png(dir + "/" + shot, a)) << shot;
    ASSERT_TRUE(e2e::read_png(dir + "/" + reference, b)) << reference;
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.height, 350);
    EXPECT_TRUE(a.rgb == b.rgb) << shot;
  }
  // The frequency response differs from the impulse display it followed.
  e2e::Png impulse, response;
  e2e::read_png(dir + "/SHOT0002.PNG", impulse);
  e2e::read_png(dir + "/SHOT0004.PNG", response);
  EXPECT_FALSE(impulse.rgb == response.rgb);

  const auto plain = e2e::run_keys(GetParam(), "AC*TF*", e2e::make_temp_dir());
  EXPECT_EQ(without_creates(pressed.log), plain.log);
}

INSTANTIATE_TEST_SUITE_P(Programs, PictureKey,
                         ::testing::Values(std::string(ANALYZER87_PATH),
                                           std::string(ANALYZER48_PATH)));

// Before the first key the picture is the title screen, in text mode.
TEST(PictureKeyTitle, BeforeTheFirstKeyIsTheTextScreen) {
  const auto r = e2e::run_keys(ANALYZER87_PATH, "{F12}");
  EXPECT_TRUE(r.has("create SHOT0001.PNG"));
  e2e::Png shot;
  ASSERT_TRUE(e2e::read_png(r.dir + "/SHOT0001.PNG", shot));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 400);
}

}  // namespace
