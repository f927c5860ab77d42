// The window and the sound card are modules the programs load only when a run
// uses them. Installed, a program finds them in the installation, also after
// the whole prefix has been moved; without them a window run says so in one
// line and a sound-card run gets the module's no-response notice.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code = -1;
  std::vector<std::string> stderr_lines;
};

// Runs a command line in dir with stdin closed; stderr is read back by lines.
Outcome run_in(const std::string& dir, const std::string& command) {
  const std::string line = "cd '" + dir + "' && " + command + " 2>err.txt >/dev/null </dev/null";
  const int status = std::system(line.c_str());
  Outcome o;
  o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(dir + "/err.txt");
  for (std::string l; std::getline(err, l);) o.stderr_lines.push_back(l);
  return o;
}

// A window run on a display nobody serves: with its module the program gets as
// far as SDL, which cannot reach the display; without it, it stops earlier.
Outcome window_run(const std::string& program, const std::string& dir) {
  return run_in(dir, "DISPLAY=:9998 WAYLAND_DISPLAY= timeout 20 '" + program + "'");
}

class InstalledHost : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::make_temp_dir();
    const std::string install = std::string("'") + CMAKE_COMMAND + "' --install '" +
                                ANALYZER_BINARY_DIR + "' --prefix '" + dir_ + "/first' >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    // Moved as a whole: nothing may point back at the prefix it was installed in.
    fs::rename(dir_ + "/first", dir_ + "/moved");
    program_ = dir_ + "/moved/" + ANALYZER_INSTALL_BINDIR + "/analyzer87";
    modules_ = dir_ + "/moved/" + ANALYZER_MODULE_INSTALL_DIR;
  }
  // The installation the build configured, and the package's, may hold
  // modules of their own.
  bool configured_installation_has(const std::string& module) const {
    return fs::exists(fs::path(ANALYZER_CONFIGURED_MODULE_DIR) / module) ||
           fs::exists(fs::path(ANALYZER_PACKAGE_MODULE_DIR) / module);
  }
  std::string dir_, program_, modules_;
};

TEST_F(InstalledHost, AMovedInstallationFindsItsWindowModule) {
  ASSERT_TRUE(fs::exists(modules_ + "/analyzer-window.so"));
  const Outcome o = window_run(program_, dir_);
  EXPECT_EQ(o.exit_code, 1);
  ASSERT_EQ(o.stderr_lines.size(), 1u);
  EXPECT_EQ(o.stderr_lines[0].rfind("analyzer87: cannot open display :9998: ", 0), 0u)
      << o.stderr_lines[0];
  EXPECT_EQ(o.stderr_lines[0].find("analyzer-window.so"), std::string::npos)
      << "the module was loaded: " << o.stderr_lines[0];
}

TEST_F(InstalledHost, AMissingWindowModuleIsAOneLineErrorAndExitOne) {
  if (configured_installation_has("analyzer-window.so"))
    GTEST_SKIP() << "an installed window module stands in for the removed one";
  fs::remove(modules_ + "/analyzer-window.so");
  const Outcome o = window_run(program_, dir_);
  EXPECT_EQ(o.exit_code, 1);
  ASSERT_EQ(o.stderr_lines.size(), 1u);
  const std::string& line = o.stderr_lines[0];
  const std::string start =
      "analyzer87: no window: the module analyzer-window.so is missing: "
      "looked for it in " +
      dir_ + "/moved/" + ANALYZER_INSTALL_BINDIR + ", " + modules_ + ", ";
  EXPECT_EQ(line.rfind(start, 0), 0u) << "not the display's fault, every folder named: " << line;
  EXPECT_NE(line.find(ANALYZER_CONFIGURED_MODULE_DIR), std::string::npos) << line;
  EXPECT_NE(line.find(std::string(" and ") + ANALYZER_PACKAGE_MODULE_DIR + " (--headless"),
            std::string::npos)
      << "the package's folder last: " << line;
}

TEST_F(InstalledHost, AMovedInstallationFindsItsSoundCardModule) {
  ASSERT_TRUE(fs::exists(modules_ + "/analyzer-soundcard.so"));
  const Outcome o = run_in(dir_, "'" + program_ + "' --module audio:list");
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_TRUE(o.stderr_lines.empty()) << o.stderr_lines.front();
}

TEST_F(InstalledHost, AMissingSoundCardModuleIsTheModulesNoResponse) {
  if (configured_installation_has("analyzer-soundcard.so"))
    GTEST_SKIP() << "an installed sound-card module stands in for the removed one";
  fs::remove(modules_ + "/analyzer-soundcard.so");
  e2e::Options options;
  options.program = program_;
  options.extra_args = {"--module", "audio:device=card"};
  options.keys = "AC{Enter}QY";
  const e2e::Run r = e2e::run(options);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("notice KAV MODULE DOESN'T RESPOND! "));
  EXPECT_NE(
      r.stderr_text.find(
          "analyzer87: audio: the module analyzer-soundcard.so is missing: looked for it in "),
      std::string::npos)
      << r.stderr_text;
  // The device list and the calibration cannot be had without it: a bad option.
  const Outcome list = run_in(dir_, "'" + program_ + "' --module audio:list");
  EXPECT_EQ(list.exit_code, 2);
  ASSERT_EQ(list.stderr_lines.size(), 1u);
  EXPECT_NE(list.stderr_lines[0].find("no sound card: the module analyzer-soundcard.so is missing"),
            std::string::npos)
      << list.stderr_lines[0];
}

}  // namespace
