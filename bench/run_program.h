// Runs the program of this build headless with a key script, once per
// iteration, in a scratch folder of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench_support {

inline void run_script(benchmark::State& state, const std::string& name, const std::string& keys) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (name + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string command = "cd '" + dir.string() + "' && '" + ANALYZER_PROGRAM +
                              "' --headless --keys '" + keys + "' >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  std::filesystem::remove_all(dir);
}

}  // namespace bench_support
