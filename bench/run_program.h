// Runs the program of this build headless with a key script, once per
// iteration, in a scratch folder of its own. The program is started directly
// (no shell in between), so the time is the program's own.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench_support {

inline int run_program(const std::filesystem::path& dir, const std::string& keys) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = ANALYZER_PROGRAM, headless = "--headless", keys_option = "--keys",
              script = keys;
  char* argv[] = {program.data(), headless.data(), keys_option.data(), script.data(), nullptr};
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0)
    ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

inline void run_script(benchmark::State& state, const std::string& name, const std::string& keys) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (auto _ : state) benchmark::DoNotOptimize(run_program(dir, keys));
  std::filesystem::remove_all(dir);
}

// The best of the repetitions: a whole-process time is the program's plus
// whatever else the machine did meanwhile, which only ever adds.
inline double best_of(const std::vector<double>& times) {
  return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

}  // namespace bench_support
