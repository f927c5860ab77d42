// The sound-card module's work per record beyond the capture itself: reading
// the latency on the loop channel and turning the capture into 4095 counts
// (decimation by 32 at the low rate), for both rates and both stimuli; and
// the audio callback's copying per block.
#include <benchmark/benchmark.h>

#include <random>

#include "simulator/private/audio_module.h"

namespace {

struct Capture {
  simulator::CapturePlan plan;
  std::vector<float> input, loop;
};

Capture capture_of(bool low_rate, bool mls) {
  platform::AudioModuleOptions options;
  options.loop = 2;
  simulator::CaptureRequest request;
  request.low_rate = low_rate;
  request.mls = mls;
  Capture c;
  c.plan = simulator::plan_capture(options, request);
  const auto frames = static_cast<std::size_t>(c.plan.total_frames);
  c.input.assign(frames, 0.0f);
  c.loop.assign(frames, 0.0f);
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  const long latency = 1234;
  for (std::size_t n = 0; n < frames; ++n) {
    const long played = static_cast<long>(n) - latency;
    const float e = played >= 0 ? simulator::excitation_at(c.plan, mls, 0.25f, played) : 0.0f;
    c.loop[n] = e;
    c.input[n] = 0.5f * e + noise(rng);
  }
  return c;
}

void BM_AudioRecordProcessing(benchmark::State& state) {
  const bool low_rate = state.range(0) != 0;
  const bool mls = state.range(1) != 0;
  const Capture c = capture_of(low_rate, mls);
  simulator::ModuleRecord record{};
  for (auto _ : state) {
    const long latency = simulator::loop_latency(c.plan, mls, c.loop).value_or(0);
    simulator::make_record(c.plan, mls, latency, c.input, record);
    benchmark::DoNotOptimize(record.data());
  }
  state.SetLabel(std::string(low_rate ? "low rate" : "high rate") + (mls ? ", MLS" : ", impulse"));
}
BENCHMARK(BM_AudioRecordProcessing)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_AudioCallbackBlock(benchmark::State& state) {
  // What the callback does per frame: the excitation for the output, one
  // channel and the loop copied from the input.
  const Capture c = capture_of(state.range(0) != 0, true);
  std::vector<float> out(512);
  long n = 0;
  for (auto _ : state) {
    for (float& o : out)
      o = simulator::excitation_at(c.plan, true, 0.25f, n++ % c.plan.total_frames);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(out.size()));
}
BENCHMARK(BM_AudioCallbackBlock)->Arg(0)->Arg(1);

}  // namespace
