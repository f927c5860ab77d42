/*
 * Starts programs for the tests and gathers what they leave behind. run() writes the keys to a
 * file in the working folder, has the shell run one quoted command to its end, then loads the log,
 * the error text and the picture into a Run, whose log lines the search helpers read. spawn() and
 * start_xvfb() instead return while the child is still running. Folders from make_temp_dir() go on
 * one shared list that is cleared from disk at exit.
 */
#include "support/run_analyzer.h"

#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace e2e {

bool Run::has(const std::string& line) const {
  for (const auto& l : log)
    if (l == line) return true;
  return false;
}

// Matches keep the order of the log, so last_status() and number_after() can take the last one as
// the newest.
std::vector<std::string> Run::starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& l : log)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

namespace {

// The folders the runs made, removed when the test program ends (the tests
// read them until then).
struct TempDirs {
  std::vector<std::string> made;
  ~TempDirs() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    for (const auto& d : made) std::filesystem::remove_all(d, ignored);
  }
};
TempDirs temp_dirs;

}  // namespace

std::string make_temp_dir() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char templ[] = "/tmp/analyzer-e2e-XXXXXX";
  const char* d = mkdtemp(templ);
  // The fallback is not put on the list, or the exit cleanup would try to delete all of /tmp.
  if (d == nullptr) return "/tmp";
  temp_dirs.made.emplace_back(d);
  return d;
}

namespace {

// Single quotes stop the shell from expanding anything. A quote inside closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

Run run(const Options& options) {
  Run r;
  r.dir = options.dir.empty() ? make_temp_dir() : options.dir;
  std::string keys_file = r.dir + "/keys.txt";
  {
    // The inner scope closes the stream, so the keys are on disk before the program starts.
    std::ofstream k(keys_file, std::ios::binary);
    k << options.keys;
  }
  // timeout sends TERM at the limit and KILL five seconds later if the program is still there.
  const std::string limit =
      options.timeout_s > 0 ? "timeout -k 5 " + std::to_string(options.timeout_s) + " " : "";
  // The paths are used after the cd, so dir should be absolute: a relative out would be looked up
  // as out/out.
  std::string cmd = "cd " + quote(r.dir) + " && " + limit + quote(options.program) +
                    " --headless --keys-file " + quote(keys_file) + " --log " +
                    quote(r.dir + "/events.log");
  if (options.shot) cmd += " --shot " + quote(r.dir + "/shot.png");
  for (const auto& a : options.extra_args) cmd += " " + quote(a);
  cmd += " 2>" + quote(r.dir + "/stderr.txt") + " </dev/null";
  int status = std::system(cmd.c_str());
  // std::system gives a wait status, not an exit code; -1 stands for a shell that did not exit
  // normally.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.log = read_lines(r.dir + "/events.log");
  std::ifstream err(r.dir + "/stderr.txt");
  std::stringstream ss;
  ss << err.rdbuf();
  r.stderr_text = ss.str();
  // The result is not checked: when no picture can be read, the shot stays 0 by 0 with no pixels.
  if (options.shot) read_png(r.dir + "/shot.png", r.shot);
  return r;
}

namespace {

std::string whole_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

Command run_command(const std::vector<std::string>& argv, const std::string& dir) {
  std::string cmd = "cd " + quote(dir) + " &&";
  for (const auto& a : argv) cmd += " " + quote(a);
  const std::string out = dir + "/.command-stdout", err = dir + "/.command-stderr";
  cmd += " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
  Command c;
  const int status = std::system(cmd.c_str());
  c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  c.stdout_text = whole_text(out);
  c.stderr_text = whole_text(err);
  // The captured output is deleted once read, so a test that lists dir does not find it.
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return c;
}

Run run_keys(const std::string& program, const std::string& keys, const std::string& dir) {
  Options o;
  o.program = program;
  o.keys = keys;
  o.dir = dir;
  o.shot = false;
  return run(o);
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string last_status(const Run& r) {
  const auto lines = r.starting("text 0 10 ");
  return lines.empty() ? "" : lines.back();
}

// On failure png is left as it was, since it is filled only after the whole picture is decoded.
bool read_png(const std::string& path, Png& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set between the two read calls: it makes libpng convert to 8-bit RGB and
  // decides the buffer size.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
  png.width = static_cast<int>(image.width);
  png.height = static_cast<int>(image.height);
  png.rgb.resize(static_cast<std::size_t>(png.width) * png.height);
  for (std::size_t i = 0; i < png.rgb.size(); ++i)
    png.rgb[i] = (buffer[3 * i] << 16) | (buffer[3 * i + 1] << 8) | buffer[3 * i + 2];
  return true;
}

// png.rgb must hold width * height pixels, because libpng reads that many from the buffer.
bool write_png(const std::string& path, const Png& png) {
  std::vector<std::uint8_t> buffer(png.rgb.size() * 3);
  for (std::size_t i = 0; i < png.rgb.size(); ++i) {
    buffer[3 * i] = static_cast<std::uint8_t>(png.rgb[i] >> 16);
    buffer[3 * i + 1] = static_cast<std::uint8_t>(png.rgb[i] >> 8);
    buffer[3 * i + 2] = static_cast<std::uint8_t>(png.rgb[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(png.width);
  image.height = static_cast<png_uint_32>(png.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, buffer.data(), 0, nullptr) != 0;
}

// Bits 0 to 2 add 0xAA to blue, green and red, bits 3 to 5 add 0x55. Example: 20 has bits 2 and 4
// set, giving 0xAA5500.
std::uint32_t ega(int value) {
  auto channel = [&](int low_bit, int high_bit) {
    return ((value >> low_bit) & 1) * 0xAA + ((value >> high_bit) & 1) * 0x55;
  };
  return (channel(2, 5) << 16) | (channel(1, 4) << 8) | channel(0, 3);
}

// Returns the child's id, or -1 when fork fails. A failed chdir or exec shows only later, as the
// child's exit status 127.
int spawn(const std::vector<std::string>& args, const std::string& dir) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child leaves through _exit because a normal exit would run the static destructors and
  // delete the parent's temporary folders.
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

int start_xvfb() {
  int number_pipe[2];
  if (::pipe(number_pipe) != 0) return -1;
  // The child inherits the write end of the pipe, and Xvfb writes its display number there once it
  // has picked one.
  const int pid = spawn({"Xvfb", "-displayfd", std::to_string(number_pipe[1]), "-screen", "0",
                         "1024x768x24", "-nolisten", "tcp"});
  ::close(number_pipe[1]);
  char number[16] = {};
  // This blocks until Xvfb answers. The parent has closed its own write end, so if Xvfb dies the
  // read returns 0 instead of hanging.
  const ssize_t got = ::read(number_pipe[0], number, sizeof number - 1);
  ::close(number_pipe[0]);
  if (got <= 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  // Drops the trailing newline: the three bytes of "99\n" give ":99". Setting DISPLAY in this
  // process passes it on to programs started later.
  const std::string display = ":" + std::string(number, got - (number[got - 1] == '\n'));
  ::setenv("DISPLAY", display.c_str(), 1);
  return pid;
}

double number_after(const Run& r, const std::string& prefix, const std::string& label) {
  const auto lines = r.starting(prefix);
  if (lines.empty()) return NAN;
  const std::string& s = lines.back();
  // The search starts past the prefix, so a label that also occurs in the prefix is not matched
  // there.
  const std::size_t at = s.find(label, prefix.size());
  if (at == std::string::npos) return NAN;
  // stod skips leading blanks and stops after the number; it throws when no number follows the
  // label.
  return std::stod(s.substr(at + label.size()));
}

}  // namespace e2e
