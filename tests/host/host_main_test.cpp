// The host end to end with a throwaway analyzer: each run ends the process,
// so every case runs in a child (a death test) and checks the exit code and
// the event log it left.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host.h"
#include "host/window.h"
#include "platform/host.h"

namespace platform {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct EchoDevice : PortDevice {
  void write_data(std::uint8_t) override {}
  std::uint8_t read_status() override { return 0x42; }
  bool set_parameter(std::string_view name, std::string_view, std::string& error) override {
    error = "unknown name";
    return name == "re_ohm";
  }
};

std::unique_ptr<PortDevice> sim_factory(std::string_view what, std::string& error) {
  if (what == "sim:missing.txt") {
    error = "cannot read missing.txt";
    return nullptr;
  }
  return std::make_unique<EchoDevice>();
}

// Logs every key it reads as a notice and the module status once.
void echo_analyzer() {
  log_event("notice", "status " + std::to_string(port_read(bios_lpt_address(2) + 1)));
  for (;;) log_event("notice", std::to_string(read_key()));
}

void quitting_analyzer() {
  log_event("notice", "bye");
  exit_program(0);
}

class HostMain : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(testing::TempDir()) / ("host_main_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    log_ = (dir_ / "run.log").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int run(std::vector<std::string> args, void (*analyzer)()) {
    args.insert(args.begin(), "analyzer");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return host_main(static_cast<int>(argv.size()), argv.data(), sim_factory, analyzer);
  }
  std::filesystem::path dir_;
  std::string log_;
};

TEST_F(HostMain, HeadlessScriptRunsOutWithExitCode3) {
  EXPECT_EXIT(run({"--headless", "--log", log_, "--keys", "A{F1}"}, echo_analyzer),
              testing::ExitedWithCode(3), "");
  const std::string log = slurp(log_);
  // The title key (Enter) may come first while the text screen shows.
  EXPECT_NE(log.find("notice status 66\n"), std::string::npos) << log;
  EXPECT_NE(log.find("notice 65\nnotice 0\nnotice 59\nexit 3\n"), std::string::npos) << log;
}

TEST_F(HostMain, AnalyzerQuitsWithItsCode) {
  EXPECT_EXIT(run({"--headless", "--log", log_}, quitting_analyzer), testing::ExitedWithCode(0),
              "");
  EXPECT_EQ(slurp(log_), "notice bye\nexit 0\n");
}

TEST_F(HostMain, RefusedBeforeStartUp) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option"},
      {{"--headless", "--keys", "ab{Nope}"}, "key script: position 3: unknown key {Nope}"},
      {{"--headless", "--module", "sim:missing.txt"}, "cannot read missing.txt"},
      {{"--headless", "--log", "/no/such/dir/x.log"}, "--log"},
  };
  for (const auto& [args, message] : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(args, quitting_analyzer), 2) << args.back();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
}

TEST_F(HostMain, BenchChangeRefusedEndsTheRunWith2) {
  EXPECT_EXIT(
      run({"--headless", "--log", log_, "--keys", "A{sim re_ohm=8}B{sim bogus=1}C"}, echo_analyzer),
      testing::ExitedWithCode(2), "position 17: \\{sim bogus=1\\}: unknown name");
  const std::string log = slurp(log_);
  EXPECT_NE(log.find("notice 65\nnotice 66\nexit 2\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("notice 67"), std::string::npos) << log;
}

TEST_F(HostMain, NothingConnectedReadsAllOnes) {
  EXPECT_EXIT(run({"--headless", "--log", log_, "--module", "none"}, echo_analyzer),
              testing::ExitedWithCode(3), "");
  EXPECT_NE(slurp(log_).find("notice status 255\n"), std::string::npos);
}

TEST_F(HostMain, ShotSavedWhenTheScriptRunsOut) {
  const std::string shot = (dir_ / "end.png").string();
  EXPECT_EXIT(run({"--headless", "--shot", shot}, echo_analyzer), testing::ExitedWithCode(3), "");
  EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST_F(HostMain, VersionNamesTheProgramAsItWasStarted) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(run({"--version"}, quitting_analyzer), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string("analyzer ") + ANALYZER_VERSION + "\n");
}

TEST_F(HostMain, ShotThatCannotBeSavedFailsTheRun) {
  EXPECT_EXIT(
      run({"--headless", "--log", log_, "--shot", "/no/such/dir/end.png"}, quitting_analyzer),
      testing::ExitedWithCode(4), "cannot save /no/such/dir/end.png");
  EXPECT_EQ(slurp(log_), "notice bye\nexit 4\n");
}

TEST_F(HostMain, HeadlessWithoutAScriptSaysItHadNothingToDo) {
  EXPECT_EXIT(run({"--headless"}, echo_analyzer), testing::ExitedWithCode(3),
              "^analyzer: headless without a key script: nothing to do");
}

// The log holds the analyzer's PC characters as their Unicode characters.
void pc_text_analyzer() {
  log_event("text", "8 20 Z=6.0\xEA f\xF8 \xE6s \xC4\xB3 \x7F=");
  exit_program(0);
}

TEST_F(HostMain, EventLogIsUtf8) {
  EXPECT_EXIT(run({"--headless", "--log", log_}, pc_text_analyzer), testing::ExitedWithCode(0), "");
  EXPECT_EQ(slurp(log_), "text 8 20 Z=6.0\u03A9 f\u00B0 \u00B5s \u2500\u2502 \u0394=\nexit 0\n");
}

TEST(HostPresenter, LetterboxKeepsTheMonitorShape) {
  const ScreenRect wide = letterbox(1600, 900);
  EXPECT_EQ(wide.w, 1200);
  EXPECT_EQ(wide.h, 900);
  EXPECT_EQ(wide.x, 200);
  EXPECT_EQ(wide.y, 0);
  const ScreenRect tall = letterbox(640, 800);
  EXPECT_EQ(tall.w, 640);
  EXPECT_EQ(tall.h, 480);
  EXPECT_EQ(tall.y, 160);
  int x = -1, y = -1;
  EXPECT_TRUE(window_to_screen(200, 0, 1600, 900, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(window_to_screen(1399, 899, 1600, 900, x, y));
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 347);  // the driver's range ends at 347
  EXPECT_TRUE(window_to_screen(800, 450, 1600, 900, x, y));
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 175);
  EXPECT_FALSE(window_to_screen(100, 450, 1600, 900, x, y));  // in the black border
  EXPECT_EQ(x, 0);
}

TEST(HostPresenter, KeysMapToBiosCodes) {
  struct Case {
    int sym, mod;
    std::vector<int> bytes;
  };
  const std::vector<Case> cases = {
      {SDLK_RETURN, 0, {13}},
      {SDLK_ESCAPE, 0, {27}},
      {SDLK_BACKSPACE, 0, {8}},
      {SDLK_TAB, 0, {9}},
      {SDLK_TAB, KMOD_LSHIFT, {0, 0x0F}},
      {SDLK_F1, 0, {0, 0x3B}},
      {SDLK_F10, 0, {0, 0x44}},
      {SDLK_F1, KMOD_LSHIFT, {0, 0x54}},
      {SDLK_F3, KMOD_RCTRL, {0, 0x60}},
      {SDLK_F5, KMOD_LALT, {0, 0x6C}},
      {SDLK_UP, 0, {0, 0x48}},
      {SDLK_DOWN, 0, {0, 0x50}},
      {SDLK_LEFT, 0, {0, 0x4B}},
      {SDLK_RIGHT, KMOD_LCTRL, {0, 0x74}},
      {SDLK_LEFT, KMOD_LCTRL, {0, 0x73}},
      {SDLK_HOME, 0, {0, 0x47}},
      {SDLK_END, 0, {0, 0x4F}},
      {SDLK_END, KMOD_LCTRL, {0, 0x75}},
      {SDLK_PAGEUP, 0, {0, 0x49}},
      {SDLK_PAGEDOWN, 0, {0, 0x51}},
      {SDLK_c, KMOD_LALT, {0, 0x2E}},
      {SDLK_a, KMOD_LCTRL, {1}},
      {SDLK_a, 0, {}},
      {SDLK_SPACE, 0, {}},  // these come as text
      {SDLK_F11, 0, {}},
  };
  for (const Case& c : cases) {
    std::uint8_t bytes[2] = {};
    const int n = map_key(c.sym, c.mod, bytes);
    EXPECT_EQ(std::vector<int>(bytes, bytes + n), c.bytes) << c.sym << " " << c.mod;
  }
}

TEST(HostPresenter, PointerIsDrawnOverTheFrameOnly) {
  RgbFrame frame;
  frame.width = 640;
  frame.height = 350;
  frame.pixels.assign(640 * 350, 0x0000AA);
  PointerView pointer;
  pointer.x = 100;
  pointer.y = 50;
  pointer.shape = 1;
  std::vector<std::uint32_t> out;
  compose_frame(frame, pointer, true, out);
  EXPECT_EQ(out[50 * 640 + 100], 0xFFFFFFu);  // the apex is the hot spot
  EXPECT_EQ(frame.pixels[50 * 640 + 100], 0x0000AAu);
  compose_frame(frame, pointer, false, out);
  EXPECT_EQ(out, frame.pixels);
  pointer.x = 639;  // at the edge: clipped, no write outside
  pointer.y = 347;
  pointer.shape = 0;
  compose_frame(frame, pointer, true, out);
  EXPECT_EQ(out[347 * 640 + 639], 0x000000u);
}

}  // namespace
}  // namespace platform
