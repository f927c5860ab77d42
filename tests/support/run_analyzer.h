// Runs a program headless with a key script and collects what it left: the
// exit code, the event log and the screenshot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Png {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

struct Run {
  int exit_code = -1;
  std::vector<std::string> log;  // one event per line
  std::string stderr_text;
  std::string dir;  // the working directory of the run
  Png shot;

  bool has(const std::string& line) const;
  // Lines that start with the given prefix ("notice ", "text 8 20 ").
  std::vector<std::string> starting(const std::string& prefix) const;
};

struct Options {
  std::string program;  // ANALYZER87_PATH or ANALYZER48_PATH
  std::string keys;
  std::vector<std::string> extra_args;
  std::string dir;  // working directory; a fresh temporary one when empty
  bool shot = true;
  int timeout_s = 0;  // a run still going after this long is killed (exit code 124, or 137 if it
                      // had to be killed)
};

Run run(const Options& options);
// A run in dir (a fresh folder when empty) without a screenshot.
Run run_keys(const std::string& program, const std::string& keys, const std::string& dir = "");
// The whole of a file the run left.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
// The status line as last drawn ("" when none was).
std::string last_status(const Run& r);
bool read_png(const std::string& path, Png& png);
// An 8-bit RGB PNG of the picture; false when it cannot be written.
bool write_png(const std::string& path, const Png& png);
std::string make_temp_dir();

// Any other program of the build (the converter): its exit code and output.
struct Command {
  int exit_code = -1;
  std::string stdout_text;
  std::string stderr_text;
};
Command run_command(const std::vector<std::string>& argv, const std::string& dir);

// A program started in dir (the current one when empty) and left running: the
// caller ends it by its id.
int spawn(const std::vector<std::string>& args, const std::string& dir = "");
// Whether the shell finds the program on the PATH.
bool on_path(const std::string& program);
// An Xvfb of 1024 by 768 on a display number it picks itself, named in
// DISPLAY: its process id, or -1 when it did not start.
int start_xvfb();
// The number after `label` in the last log line that starts with `prefix`;
// NaN when there is none.
double number_after(const Run& r, const std::string& prefix, const std::string& label);

// RGB of an EGA colour value, as the screenshots show it.
std::uint32_t ega(int value);

}  // namespace e2e
