// The window host under a virtual X server: the window's title, and a quick
// click (press and release in one go, as xdotool gives it) that must reach
// the title screen and then a menu word. Skipped where Xvfb or xdotool is
// missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_analyzer.h"

namespace {

using e2e::on_path;
using e2e::spawn;

// A child process started here, ended (by its id) when the test is done.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
};

std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool log_has(const std::string& path, const std::string& line) {
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);)
    if (l == line) return true;
  return false;
}

// Times the program's threads went to sleep so far (each one a wake-up later).
long voluntary_switches(pid_t pid) {
  long total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    for (std::string l; std::getline(status, l);)
      if (l.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stol(l.substr(24));
  }
  return total;
}

// Clock ticks used so far by the program's threads whose name starts so.
long thread_ticks(pid_t pid, const std::string& name_prefix) {
  long total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind(name_prefix, 0) != 0) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
    if (f.size() > 12) total += std::stol(f[11]) + std::stol(f[12]);
  }
  return total;
}

bool wait_for(const std::string& path, const std::string& line) {
  for (int i = 0; i < 200; ++i) {
    if (log_has(path, line)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// An Xvfb of 1024 by 768 on a display number it picks itself, named in
// DISPLAY while the test runs.
class WindowHost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool not installed";
    server_.pid = e2e::start_xvfb();
    ASSERT_GT(server_.pid, 0) << "Xvfb did not start";
  }
  void TearDown() override { ::unsetenv("DISPLAY"); }

  // The window of the program, once it is there: its title names the program.
  static std::string window_of(const std::string& program) {
    return command_output("timeout 20 xdotool search --sync --name '^Audio Analyzer \\(" + program +
                          "\\)$' 2>/dev/null | head -1");
  }
  // analyzer87 in a window, in Repeat (Shift-F3) once it has plotted.
  static void start_in_repeat(Child& analyzer) {
    const std::string dir = e2e::make_temp_dir();
    const std::string log = dir + "/events.log";
    analyzer.pid = spawn({ANALYZER87_PATH, "--log", log, "--keys", "{S-F3}"}, dir);
    ASSERT_FALSE(window_of("analyzer87").empty());
    ASSERT_TRUE(wait_for(log, "busy PLOTTING"));
  }
  Child server_;
};

TEST_F(WindowHost, QuickClicksReachTheTitleScreenAndTheMenuInANamedWindow) {
  const std::string dir = e2e::make_temp_dir();
  const std::string log = dir + "/events.log";
  Child analyzer;
  analyzer.pid = spawn({ANALYZER87_PATH, "--log", log, "--clock", "virtual"}, dir);
  const std::string window = window_of("analyzer87");
  ASSERT_FALSE(window.empty()) << "no window named analyzer87";
  EXPECT_EQ(command_output("xdotool getwindowname " + window), "Audio Analyzer (analyzer87)");

  // 640 by 480 on this screen: the menu word "Display" at screen (20, 24).
  const std::string click = "xdotool mousemove --window " + window + " 20 33 click 1";
  ASSERT_TRUE(wait_for(log, "textmode KAV loading... please stand by"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the title screen is up
  ASSERT_EQ(std::system(click.c_str()), 0);
  ASSERT_TRUE(wait_for(log, "menu Display File Transform Acquire Setup auto_Measure Quit"))
      << "the click did not end the title screen";
  ASSERT_EQ(std::system(click.c_str()), 0);
  EXPECT_TRUE(wait_for(log, "menu (display) Format Show Printplot Title Mic_correction Ovrlay"))
      << "the click on Display was lost";
}

// The desktop's view of the window: the class the desktop entry names in
// StartupWMClass, and the icon. F12 saves the picture and reaches nobody else.
TEST_F(WindowHost, ClassIconAndPictureKey) {
  if (!on_path("xprop")) GTEST_SKIP() << "xprop not installed";
  const std::string dir = e2e::make_temp_dir();
  const std::string log = dir + "/events.log";
  Child analyzer;
  analyzer.pid = spawn({ANALYZER48_PATH, "--log", log, "--keys", "D"}, dir);
  const std::string window = window_of("analyzer");
  ASSERT_FALSE(window.empty()) << "no window named analyzer";
  EXPECT_EQ(
      command_output("xprop -id " + window + " WM_CLASS"),
      std::string("WM_CLASS(STRING) = \"") + ANALYZER_APP_ID + "\", \"" + ANALYZER_APP_ID + "\"");
  EXPECT_EQ(command_output("xprop -id " + window + " -f _NET_WM_ICON 32c '=$0,$1' _NET_WM_ICON"),
            "_NET_WM_ICON(CARDINAL)=64,64");
  ASSERT_TRUE(wait_for(log, "menu (display) Format Show Printplot Title Mic_correction Ovrlay"));
  ASSERT_EQ(std::system(("xdotool key --window " + window + " F12").c_str()), 0);
  ASSERT_TRUE(wait_for(log, "create SHOT0001.PNG"));
  e2e::Png shot;
  for (int i = 0; i < 100 && !e2e::read_png(dir + "/SHOT0001.PNG", shot); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 350);
  // The analyzer did not see the key: a key it reads would redraw the menu.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "create SHOT0001.PNG");
}

// Idle at the top menu, nothing changes, so nothing may wake: a timed wait of
// a few milliseconds anywhere would show as hundreds of sleeps here.
TEST_F(WindowHost, IdleAtTheMenuWakesNobody) {
  const std::string dir = e2e::make_temp_dir();
  const std::string log = dir + "/events.log";
  Child analyzer;
  analyzer.pid = spawn({ANALYZER87_PATH, "--log", log, "--keys", "D"}, dir);
  ASSERT_FALSE(window_of("analyzer87").empty());
  ASSERT_TRUE(wait_for(log, "menu (display) Format Show Printplot Title Mic_correction Ovrlay"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last picture is shown
  const long before = voluntary_switches(analyzer.pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LT(voluntary_switches(analyzer.pid) - before, 20);
}

// Where GL runs on the processor (Mesa's llvmpipe, as under Xvfb) the live
// view is presented by SDL's software renderer: the rasteriser's threads,
// if GL started any, stay idle while Repeat redraws.
TEST_F(WindowHost, LiveViewIsNotPresentedThroughASoftwareGlRasteriser) {
  Child analyzer;
  ASSERT_NO_FATAL_FAILURE(start_in_repeat(analyzer));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(thread_ticks(analyzer.pid, "llvmpipe"), 0);
}

// Whether this machine has a render node a GL driver could use.
bool has_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0 &&
        ::access(entry.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

// Without a GPU the renderer is chosen before any GL context exists: the
// window maps no GL library at all, and Repeat runs on the analyzer's and
// the window's threads, not a rasteriser's per core (scripts/window_memory.sh
// measures the memory this saves).
TEST_F(WindowHost, WithoutAGpuTheWindowLoadsNoGl) {
  if (has_render_node()) GTEST_SKIP() << "a GPU is here: GL may be used";
  Child analyzer;
  ASSERT_NO_FATAL_FAILURE(start_in_repeat(analyzer));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::ifstream maps("/proc/" + std::to_string(analyzer.pid) + "/maps");
  for (std::string l; std::getline(maps, l);) {
    for (const char* gl : {"libGL", "libEGL", "libLLVM", "/dri/"})
      EXPECT_EQ(l.find(gl), std::string::npos) << l;
  }
  std::ifstream status("/proc/" + std::to_string(analyzer.pid) + "/status");
  for (std::string l; std::getline(status, l);) {
    if (l.rfind("Threads:", 0) == 0) {
      EXPECT_LE(std::stoi(l.substr(8)), 6) << l;
    }
  }
}

// Quit in a window: the analyzer's thread hands the end to the window's,
// which closes the window and ends the process with the analyzer's code. The
// notice before it beeps on a machine without a sound device.
TEST_F(WindowHost, QuitInAWindowEndsTheProgramWithItsCode) {
  const std::string dir = e2e::make_temp_dir();
  const std::string log = dir + "/events.log";
  Child analyzer;
  analyzer.pid = spawn({ANALYZER87_PATH, "--log", log, "--keys", "X{Esc}QY"}, dir);
  int status = -1;
  for (int i = 0; i < 400 && ::waitpid(analyzer.pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(WIFEXITED(status)) << "still running, or killed";
  analyzer.pid = -1;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(log_has(log, "beep"));
  std::ifstream in(log);
  std::string last;
  for (std::string l; std::getline(in, l);) last = l;
  EXPECT_EQ(last, "exit 0");
}

TEST_F(WindowHost, ScaleIsClampedToWhatFitsTheDisplay) {
  Child analyzer;
  analyzer.pid = spawn({ANALYZER48_PATH, "--scale", "16"}, e2e::make_temp_dir());
  const std::string window = window_of("analyzer");
  ASSERT_FALSE(window.empty()) << "no window named analyzer";
  EXPECT_NE(command_output("xdotool getwindowgeometry " + window).find("Geometry: 640x480"),
            std::string::npos);
}

TEST(WindowHostNoServer, DisplayThatCannotBeOpenedIsAOneLineErrorAndExitOne) {
  const std::string dir = e2e::make_temp_dir();
  const std::string command = "cd " + dir + " && DISPLAY=:9999 WAYLAND_DISPLAY= timeout 20 " +
                              ANALYZER87_PATH + " 2>err.txt </dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream err(dir + "/err.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(err, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("analyzer87: cannot open display :9999: ", 0), 0u) << lines[0];
}

}  // namespace
