// The event log and the results stream never end a run nor change it: a
// reader that went away, a full device, standard output for "-". The run
// goes on, saves what it was asked to, says once on stderr that a stream
// stopped, and ends with exit code 5 where it would have ended with 0 or 3.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

// Measures an impedance, fits it (results on the stream) and saves the record.
constexpr const char* kWorkThenQuit =
    "{F4}AC{Esc}TFSY{Esc}{F4}AC{Esc}TZ{Esc}MTEN{Esc}{Esc}FSTCSAVED{Enter}{Enter}QY";

struct Ended {
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string stderr_text;
  std::string stdout_text;
};

enum class Out { reader_gone, captured };

// The program in dir with the script, its standard output a pipe whose reader
// has already gone (every write to it fails) or one that is read to its end.
Ended run_with_stdout(const std::string& program, const std::string& dir,
                      std::vector<std::string> args, Out out) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  if (out == Out::reader_gone) ::close(ends[0]);
  const std::string err = dir + "/stderr.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (out == Out::captured) ::close(ends[0]);
    ::dup2(ends[1], STDOUT_FILENO);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(e, STDERR_FILENO);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    args.insert(args.begin(), {program, "--headless", "--keys", kWorkThenQuit});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  Ended ended;
  if (out == Out::captured) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      ended.stdout_text.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  const auto bytes = e2e::file_bytes(err);
  ended.stderr_text.assign(bytes.begin(), bytes.end());
  return ended;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Streams : public ::testing::TestWithParam<std::string> {
 protected:
  std::string name() const { return fs::path(GetParam()).filename().string(); }
};

TEST_P(Streams, AReaderThatWentAwayStopsTheStreamNotTheRun) {
  for (const char* option : {"--results", "--log"}) {
    SCOPED_TRACE(option);
    const std::string dir = e2e::make_temp_dir();
    const Ended r = run_with_stdout(GetParam(), dir, {option, "-"}, Out::reader_gone);
    EXPECT_EQ(r.signal, 0) << "ended by a signal";
    EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
    EXPECT_TRUE(fs::is_regular_file(dir + "/SAVED.KA2")) << "the work after the failure was lost";
    EXPECT_EQ(count_of(r.stderr_text, "\n"), 1u) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.rfind(name() + ": " + option + ": cannot write standard output: ", 0),
              0u)
        << r.stderr_text;
    EXPECT_FALSE(fs::exists(dir + "/-"));
  }
}

TEST_P(Streams, AFullDeviceIsSaidOnceForEachStreamAndEndsWithFive) {
  const std::string dir = e2e::make_temp_dir();
  const e2e::Command c = e2e::run_command({GetParam(), "--headless", "--keys", kWorkThenQuit,
                                           "--results", "/dev/full", "--log", "/dev/full"},
                                          dir);
  EXPECT_EQ(c.exit_code, 5);
  EXPECT_TRUE(fs::is_regular_file(dir + "/SAVED.KA2"));
  EXPECT_EQ(count_of(c.stderr_text, "\n"), 2u) << c.stderr_text;
  EXPECT_EQ(count_of(c.stderr_text, "--log: cannot write /dev/full: No space left on device"), 1u)
      << c.stderr_text;
  EXPECT_EQ(count_of(c.stderr_text, "--results: cannot write /dev/full: No space left on device"),
            1u)
      << c.stderr_text;
}

// Exit codes other than 0 and 3 keep their meaning; 3 becomes 5.
TEST_P(Streams, OnlyARunThatWouldEndWellEndsWithFive) {
  const std::string dir = e2e::make_temp_dir();
  const auto code = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {GetParam(), "--headless", "--log", "/dev/full"});
    return e2e::run_command(args, dir).exit_code;
  };
  EXPECT_EQ(code({"--keys", "D"}), 5);                                     // 3, the script ran out
  EXPECT_EQ(code({"--keys", "D", "--shot", "/no/such/folder/x.png"}), 4);  // the picture
  EXPECT_EQ(code({"--keys", "{sim nosuch=1}"}), 2);                        // a refused script
}

TEST_P(Streams, StandardOutputForDashCarriesBothStreams) {
  const std::string dir = e2e::make_temp_dir();
  const Ended r = run_with_stdout(GetParam(), dir, {"--results", "-", "--log", "-"}, Out::captured);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.stderr_text.empty()) << r.stderr_text;
  EXPECT_FALSE(fs::exists(dir + "/-"));
  EXPECT_GT(count_of(r.stdout_text, "\n{\"result\":\"thiele_small\""), 0u);
  EXPECT_GT(count_of(r.stdout_text, "\nmenu Display File Transform"), 0u);
  EXPECT_TRUE(r.stdout_text.ends_with("\nexit 0\n"));
  // Whole lines only: every line is an event or a result.
  std::size_t start = 0;
  while (start < r.stdout_text.size()) {
    const std::size_t end = r.stdout_text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = r.stdout_text.substr(start, end - start);
    EXPECT_TRUE(line.starts_with("{\"result\":") || line.find(' ') != std::string::npos ||
                line == "beep")
        << line;
    start = end + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Streams, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& param_info) {
                           return param_info.index == 0 ? "analyzer87" : "analyzer";
                         });

}  // namespace
