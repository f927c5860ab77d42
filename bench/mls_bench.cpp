// One MLS record end to end (the exchange with the simulated module, then the
// deconvolution) and the deconvolution alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "acquire/acquire.h"
#include "simulator/simulator.h"

namespace {

platform::PortDevice* module_device = nullptr;
std::uint16_t clock_seconds = 1000;

void use_simulated_module(platform::PortDevice& device) {
  module_device = &device;
  acquire::port_write = [](std::uint16_t, std::uint8_t v) { module_device->write_data(v); };
  acquire::port_read = [](std::uint16_t) { return module_device->read_status(); };
  acquire::seconds_of_day = [] { return clock_seconds; };  // a still clock: no time-out
  acquire::step_waits_real = false;
}

void BM_MlsRecordEndToEnd(benchmark::State& state) {
  acquire::build_mls_tables();
  std::string error;
  auto device = simulator::make_module_device("sim", error);
  use_simulated_module(*device);
  settings.mls_mode = true;
  int counter = 1;
  acquire::acquire_mls_record(time_block, counter);  // the bench computes its responses once
  for (auto _ : state) {
    counter = 1;
    acquire::acquire_mls_record(time_block, counter);
    benchmark::DoNotOptimize(time_block.sample[1]);
  }
  settings = MeasurementSettings{};
}
BENCHMARK(BM_MlsRecordEndToEnd)->Unit(benchmark::kMillisecond);

void BM_MlsDeconvolution(benchmark::State& state) {
  acquire::build_mls_tables();
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> counts(-2048, 2047);
  for (auto& v : mls_work.raw) v = static_cast<std::int16_t>(counts(rng));
  for (auto _ : state) {
    acquire::mls_deconvolve(time_block, 1);
    benchmark::DoNotOptimize(time_block.sample[1]);
  }
}
BENCHMARK(BM_MlsDeconvolution)->Unit(benchmark::kMicrosecond);

void BM_HadamardTransform(benchmark::State& state) {
  std::int32_t input[4096];
  std::int32_t a[4096];
  for (int i = 0; i < 4096; ++i) input[i] = (i * 7919) % 4096 - 2048;
  for (auto _ : state) {
    std::copy(std::begin(input), std::end(input), a);  // a second pass would overflow
    acquire::hadamard_transform(a);
    benchmark::DoNotOptimize(a[1]);
  }
}
BENCHMARK(BM_HadamardTransform)->Unit(benchmark::kMicrosecond);

}  // namespace
