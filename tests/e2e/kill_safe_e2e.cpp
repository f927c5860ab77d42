// Saves that survive a kill: the program is killed (SIGKILL) at random moments
// while it saves every kind of file again and again; each file on disk is then
// always a complete file, the old one or the new one, and the temporary file
// a killed save leaves behind is gone after the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string text_of(const fs::path& p) {
  const Bytes b = e2e::file_bytes(p);
  return {b.begin(), b.end()};
}

// One round of saves over existing files, each confirmed over the old one and
// titled anew: the compact and text time files, the full and text frequency
// files, and the configuration with the next window type.
std::string save_round(int i) {
  const std::string title = "{Home}ROUND" + std::to_string(i) + "{Enter}";
  return "FSTCKILL{Enter}Y" + title + "FSTAKILL{Enter}Y" + title + "FSFFKILL{Enter}Y" + title +
         "FSFAKILL{Enter}Y{F7}SCSKILL{Enter}Y";
}

const std::string kFirstSaves =
    "AC{Esc}TF{Esc}FSTCKILL{Enter}{Enter}FSTAKILL{Enter}{Enter}FSFFKILL{Enter}{Enter}FSFAKILL{"
    "Enter}"
    "SCSKILL{Enter}";

// Starts the program in dir with the script; returns its process id.
pid_t start(const std::string& program, const fs::path& dir, const std::string& keys) {
  const std::string keys_file = (dir / "keys.txt").string();
  std::ofstream(keys_file, std::ios::binary) << keys;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
    execl(program.c_str(), program.c_str(), "--headless", "--keys-file", keys_file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".replace-", 0) == 0) names.push_back(name);
  }
  return names;
}

// Every file of the round is whole: its reader takes it, the text files end
// with their last line and the frequency export has all its lines.
void expect_complete(const fs::path& dir, std::size_t frd_lines) {
  auto time = files::decode_time_compact(e2e::file_bytes(dir / "KILL.KA2"));
  EXPECT_TRUE(time.ok()) << time.error;
  auto text = files::decode_time_text(text_of(dir / "KILL.KAV"));
  EXPECT_TRUE(text.ok()) << text.error;
  // Each holds the first save's empty title or one round's, whichever
  // save of the round the kill came between.
  for (const std::string& title : {time.value.title, text.value.title})
    EXPECT_TRUE(title.empty() || title.starts_with("ROUND")) << title;
  auto response =
      files::decode_spectrum(e2e::file_bytes(dir / "KILL.FR2"), files::SpectrumKind::frequency);
  EXPECT_TRUE(response.ok()) << response.error;
  const std::string frd = text_of(dir / "KILL.FRD");
  EXPECT_EQ(static_cast<std::size_t>(std::count(frd.begin(), frd.end(), '\n')), frd_lines);
  EXPECT_TRUE(frd.ends_with("\r\n"));
  auto config = files::decode_config(e2e::file_bytes(dir / "KILL.KCF"), files::ConfigRecords{});
  EXPECT_TRUE(config.ok()) << config.error;
}

TEST(KillSafeSaves, EveryFileIsTheOldOrTheNewCompleteFileAndNoTemporaryOutlivesTheNextStart) {
  const std::string program = ANALYZER87_PATH;
  const fs::path dir = e2e::make_temp_dir();
  ASSERT_EQ(wait_exit(start(program, dir, kFirstSaves)), 3);
  const std::size_t frd_lines = [&] {
    const std::string frd = text_of(dir / "KILL.FRD");
    return static_cast<std::size_t>(std::count(frd.begin(), frd.end(), '\n'));
  }();
  ASSERT_GT(frd_lines, 10u);
  expect_complete(dir, frd_lines);

  std::string rounds = "AC{Esc}TF{Esc}";
  for (int i = 0; i < 400; ++i) rounds += save_round(i);
  std::mt19937 rng(2026);
  int killed_with_temporary = 0;
  for (int attempt = 0; attempt < 15; ++attempt) {
    const auto before = fs::last_write_time(dir / "KILL.KA2");
    const pid_t pid = start(program, dir, rounds);
    // However slow the machine, the kill lands among the saves: once the
    // first one is done, at a random moment of the next few, or, every other
    // time, as soon as a save's temporary file is seen (a build whose drawing
    // is slow, as under the sanitizers, spends little of its time saving).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fs::last_write_time(dir / "KILL.KA2") == before &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (attempt % 2 == 1) {
      const auto none_seen = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (temporaries(dir).empty() && std::chrono::steady_clock::now() < none_seen) {
      }
    } else {
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
    }
    kill(pid, SIGKILL);
    wait_exit(pid);
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    expect_complete(dir, frd_lines);
    if (!temporaries(dir).empty()) ++killed_with_temporary;
    // The next start clears what the killed save left.
    ASSERT_EQ(wait_exit(start(program, dir, "")), 3);
    EXPECT_TRUE(temporaries(dir).empty());
  }
  // Some kills must have landed inside a save, or the test proved nothing.
  EXPECT_GT(killed_with_temporary, 0);
}

}  // namespace
