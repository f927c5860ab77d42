// The bench left running: a cycling Impdance run of thousands of records
// against the simulated module with the noise off. Its peak resident size must
// not grow with the number of records, and every cycle must give the same
// results. The run ends by itself: the module stops answering after a set
// number of records (`dead_after`), its notice waits for a key, the key script
// answers it with Enter and an Esc typed ahead (which stops the cycling), then
// saves the impedance data; the program ends waiting for a key with the script
// used up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer the resident size is its shadow memory and
// quarantine, not the program's, and each record costs many times as much: the
// results are still compared over a short run, the memory is not.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

const std::string kAutoMenu = "menu (auto) Setup Usr Acous Elec Impdance imPuls Drivr justCal T/s";
const std::string kDeadNotice = "notice KAV MODULE DOESN'T RESPOND! ";
// PROBE1 and PROBE2, five averages each.
constexpr int kRecordsPerCycle = 10;
constexpr int kTimeoutS = 100;

struct SoakRun {
  int exit_code = -1;
  long peak_kb = 0;        // VmHWM: the peak resident size
  long final_anon_kb = 0;  // RssAnon at the last reading: the program's own heap and stacks
  std::vector<std::string> log;
  std::vector<std::uint8_t> impedance_file;
};

// One field of /proc/PID/status in kB, 0 once the process is gone.
long status_kb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return 0;
}

std::vector<std::string> read_lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the program itself (not through a shell) and reads its VmHWM while it
// runs. Not the kernel's ru_maxrss at the end: that also counts the image of
// this test process the child had between fork and exec. For the same reason
// the readings start only once the exec has closed the pipe.
SoakRun run_records(const std::string& program, int records) {
  const std::string dir = e2e::make_temp_dir();
  const std::string keys = "{sim noise_counts=0}{sim dead_after=" + std::to_string(records) +
                           "}MSYN{Esc}{Esc}I{Enter}{ahead Esc}FSZFSOAK{Enter}{Enter}";
  std::ofstream(dir + "/keys.txt", std::ios::binary) << keys;
  const std::string log_path = dir + "/events.log";
  SoakRun r;
  int exec_done[2];
  if (pipe2(exec_done, O_CLOEXEC) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(exec_done[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "r", stdin) || !freopen("stderr.txt", "w", stderr)) _exit(126);
    execl(program.c_str(), program.c_str(), "--headless", "--keys-file", "keys.txt", "--log",
          "events.log", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(exec_done[1]);
  if (pid < 0) {
    close(exec_done[0]);
    return r;
  }
  char ignored;
  while (read(exec_done[0], &ignored, 1) > 0) {
  }
  close(exec_done[0]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutS);
  int status = 0;
  for (;;) {
    r.peak_kb = std::max(r.peak_kb, status_kb(pid, "VmHWM:"));
    if (const long anon = status_kb(pid, "RssAnon:"); anon > 0) r.final_anon_kb = anon;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "still running after " << kTimeoutS << " s: " << records << " records";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.log = read_lines(log_path);
  r.impedance_file = e2e::file_bytes(fs::path(dir) / "SOAK.ZF2");
  return r;
}

// The log from one return to the auto_Measure menu to the next. A cycle that
// ran to its end has computed the impedance.
bool complete_cycle(const std::vector<std::string>& segment) {
  return std::find(segment.begin(), segment.end(), "busy CALC-ING") != segment.end();
}
std::vector<std::vector<std::string>> cycles_of(const std::vector<std::string>& log) {
  std::vector<std::vector<std::string>> segments(1);
  for (const std::string& line : log) {
    if (line == kAutoMenu) {
      segments.emplace_back();
    } else {
      segments.back().push_back(line);
    }
  }
  std::vector<std::vector<std::string>> cycles;
  for (auto& s : segments)
    if (complete_cycle(s)) cycles.push_back(std::move(s));
  return cycles;
}

// The file less the acquisition stamp: the virtual clock runs on with the
// records, so the time written there does.
std::vector<std::uint8_t> without_stamp(std::vector<std::uint8_t> bytes) {
  const std::string label = "acquired:";
  auto at = std::search(bytes.begin(), bytes.end(), label.begin(), label.end());
  EXPECT_NE(at, bytes.end()) << "no acquisition stamp";
  for (int i = 0; i < 40 && at != bytes.end(); ++i, ++at) *at = ' ';
  return bytes;
}

class Soak : public ::testing::TestWithParam<std::string> {};

TEST_P(Soak, CyclingImpedanceKeepsItsMemoryFlatAndItsResultsTheSame) {
  const int short_records = kSanitized ? 200 : 1000;
  const int long_records = kSanitized ? 1000 : 10000;
  // Most of the resident size is the program's image and libraries, and how
  // much of them a run maps depends on what the page cache already holds: a
  // first run on a fresh machine maps less. A short run first warms the cache
  // so that the two measured runs meet the same one.
  run_records(GetParam(), 20);
  const SoakRun runs[] = {run_records(GetParam(), short_records),
                          run_records(GetParam(), long_records)};
  const auto first_cycles = cycles_of(runs[0].log);
  ASSERT_GE(first_cycles.size(), 2u);
  const std::vector<std::string>& reference = first_cycles[1];
  const auto readout = std::find_if(reference.begin(), reference.end(),
                                    [](auto& line) { return line.rfind("text 7 334 ", 0) == 0; });
  ASSERT_NE(readout, reference.end());
  for (int run = 0; run < 2; ++run) {
    const SoakRun& r = runs[run];
    ASSERT_EQ(r.exit_code, 3);
    // One notice ends the run; Esc then stops the cycling before it meets it again.
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), kDeadNotice), 1);
    const auto cycles = cycles_of(r.log);
    const int records = static_cast<int>(cycles.size()) * kRecordsPerCycle;
    EXPECT_EQ(records, run == 0 ? short_records : long_records);
    // The first cycle starts from the start-up settings; from the second on
    // every line logged is the same, and every cycle reads the same impedance.
    for (std::size_t c = 0; c < cycles.size(); ++c) {
      EXPECT_NE(std::find(cycles[c].begin(), cycles[c].end(), *readout), cycles[c].end())
          << "cycle " << c + 1 << " of " << records / kRecordsPerCycle;
      if (c > 0) {
        ASSERT_EQ(cycles[c], reference) << "cycle " << c + 1;
      }
    }
  }
  ASSERT_FALSE(runs[0].impedance_file.empty());
  EXPECT_EQ(without_stamp(runs[1].impedance_file), without_stamp(runs[0].impedance_file));

  if (kSanitized) return;
  std::printf("peak resident size: %ld kB after %d records, %ld kB after %d\n", runs[0].peak_kb,
              short_records, runs[1].peak_kb, long_records);
  std::printf("anonymous resident size at the end: %ld kB after %d records, %ld kB after %d\n",
              runs[0].final_anon_kb, short_records, runs[1].final_anon_kb, long_records);
  ASSERT_GT(runs[0].peak_kb, 0);
  ASSERT_GT(runs[0].final_anon_kb, 0);
  // The libraries mapped still vary by a page cluster or two from run to run.
  EXPECT_LE(runs[1].peak_kb, runs[0].peak_kb * 105 / 100);
  // What a leak would grow, free of the page cache's say.
  EXPECT_LE(runs[1].final_anon_kb, runs[0].final_anon_kb * 103 / 100);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Soak, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& which) {
                           return std::string(which.index == 0 ? "analyzer87" : "analyzer");
                         });

}  // namespace
