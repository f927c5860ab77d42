// The host end to end with a throwaway analyzer: each run ends the process,
// so every case runs in a child (a death test) and checks the exit code and
// the event log it left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host.h"
#include "platform/host.h"

namespace platform {
namespace {

// Calls host_main with small analyzers and checks the exit code, the stderr text and the files
// each run leaves. The fixture makes a directory and a log path, and its run() builds argv and
// passes sim_factory and the chosen analyzer on. Runs that are expected to end the process sit
// inside EXPECT_EXIT, and the parent then reads the log the child wrote. Runs that are refused
// early, or only print the version, return their code and are called directly.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixed status 0x42 is 66 in decimal, so "status 66" in a log shows that the port read reached
// this device.
struct EchoDevice : PortDevice {
  void write_data(std::uint8_t) override {}
  std::uint8_t read_status() override { return 0x42; }
  bool set_parameter(std::string_view name, std::string_view, std::string& error) override {
    error = "unknown name";
    // Only re_ohm is accepted, whatever its value. The error text is set either way, so the return
    // value alone tells the outcome.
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
  // A parallel port's status register sits one address above its data register.
  log_event("notice", "status " + std::to_string(port_read(bios_lpt_address(2) + 1)));
  // The loop has no exit of its own: the run ends inside read_key() once the key script is used
  // up.
  for (;;) log_event("notice", std::to_string(read_key()));
}

void quitting_analyzer() {
  log_event("notice", "bye");
  exit_program(0);
}

class HostMain : public testing::Test {
 protected:
  void SetUp() override {
    // A forked child inherits this finished path, so the parent finds the log there. The process
    // id keeps parallel test programs apart.
    dir_ = std::filesystem::path(testing::TempDir()) / ("host_main_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    log_ = (dir_ / "run.log").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  int run(std::vector<std::string> args, void (*analyzer)()) {
    // The name goes in before any pointer is taken, since the insertion may move the strings that
    // argv points to.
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
  // A is read as 65. F1 takes two reads, 0 and then its scan code 0x3B, which is 59.
  EXPECT_NE(log.find("notice 65\nnotice 0\nnotice 59\nexit 3\n"), std::string::npos) << log;
}

TEST_F(HostMain, AnalyzerQuitsWithItsCode) {
  EXPECT_EXIT(run({"--headless", "--log", log_}, quitting_analyzer), testing::ExitedWithCode(0),
              "");
  EXPECT_EQ(slurp(log_), "notice bye\nexit 0\n");
}

TEST_F(HostMain, RefusedBeforeStartUp) {
  // Positions count from 1: in "ab{Nope}" the brace is the third character.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option"},
      {{"--headless", "--keys", "ab{Nope}"}, "key script: position 3: unknown key {Nope}"},
      {{"--headless", "--module", "sim:missing.txt"}, "cannot read missing.txt"},
      {{"--headless", "--log", "/no/such/dir/x.log"}, "--log"},
      {{"--headless", "--results", "/no/such/dir/r.jsonl"}, "--results: cannot open"},
  };
  for (const auto& [args, message] : cases) {
    testing::internal::CaptureStderr();
    // If a case got past the checks, quitting_analyzer would end the whole test program here.
    EXPECT_EQ(run(args, quitting_analyzer), 2) << args.back();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(message), std::string::npos) << err;
  }
}

TEST_F(HostMain, BenchChangeRefusedEndsTheRunWith2) {
  // A is position 1, the accepted change fills 2 to 15, B is 16, and the refused brace is 17. The
  // braces are escaped because the expected text is a regular expression.
  EXPECT_EXIT(
      run({"--headless", "--log", log_, "--keys", "A{sim re_ohm=8}B{sim bogus=1}C"}, echo_analyzer),
      testing::ExitedWithCode(2), "position 17: \\{sim bogus=1\\}: unknown name");
  const std::string log = slurp(log_);
  EXPECT_NE(log.find("notice 65\nnotice 66\nexit 2\n"), std::string::npos) << log;
  // 67 is C, which follows the refused change and must not be read.
  EXPECT_EQ(log.find("notice 67"), std::string::npos) << log;
}

// With "none" the status is 0xFF, not the 66 that sim_factory's device would give.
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
  // The failed save replaces the analyzer's own code 0, in the log as well as in the exit status.
  EXPECT_EQ(slurp(log_), "notice bye\nexit 4\n");
  // The same when the run ends with its script used up.
  EXPECT_EXIT(run({"--headless", "--keys", "A", "--shot", "/no/such/dir/end.png"}, echo_analyzer),
              testing::ExitedWithCode(4), "cannot save /no/such/dir/end.png");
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
  // ASCII passes unchanged, except that 0x7F becomes a delta. Each PC byte above it becomes one
  // character, such as 0xEA to U+03A9.
  EXPECT_EQ(slurp(log_), "text 8 20 Z=6.0\u03A9 f\u00B0 \u00B5s \u2500\u2502 \u0394=\nexit 0\n");
}

}  // namespace
}  // namespace platform
