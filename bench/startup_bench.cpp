// Start-up to the top menu and out again: the program run headless with a
// script that quits at once (greeting, title, blocks, MLS tables, graphics,
// help files, status rows, the silent loads, the impulse display).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dsp/real.h"

namespace {

void BM_StartUpAndQuit(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("startup_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string command = "cd '" + dir.string() + "' && '" + ANALYZER_PROGRAM +
                              "' --headless --keys QY >/dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  std::filesystem::remove_all(dir);
  state.SetLabel(kReal48Build ? "analyzer" : "analyzer87");
}
BENCHMARK(BM_StartUpAndQuit)->Unit(benchmark::kMillisecond);

}  // namespace
