// The sound-card module's work per record beyond the capture itself: reading
// the latency on the loop channel, telling that the loop is a cable, and
// turning the capture into 4095 counts
// (converted from the card's 48000 Hz to the module's 61440 or 1920 Hz), for
// both rates and both stimuli; and what is worked out once per kind of record
// (the excitation the card plays and the loop channel's template).
#include <benchmark/benchmark.h>

#include <random>

#include "soundcard/soundcard.h"

namespace {

struct Capture {
  soundcard::CapturePlan plan;
  soundcard::LoopTemplate shape;
  std::vector<float> input, loop;
};

platform::AudioModuleOptions looped() {
  platform::AudioModuleOptions options;
  options.loop = 2;
  return options;
}

simulator::CaptureRequest request_of(bool low_rate, bool mls) {
  simulator::CaptureRequest request;
  request.low_rate = low_rate;
  request.mls = mls;
  return request;
}

Capture capture_of(bool low_rate, bool mls) {
  Capture c;
  c.plan = soundcard::plan_capture(looped(), request_of(low_rate, mls));
  c.shape = soundcard::loop_template(c.plan);
  const std::vector<float> played = soundcard::card_excitation(c.plan, 0.25f);
  const auto frames = played.size();
  c.input.assign(frames, 0.0f);
  c.loop.assign(frames, 0.0f);
  std::mt19937 rng(1);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  const std::size_t latency = 1234;
  for (std::size_t n = latency; n < frames; ++n) {
    c.loop[n] = played[n - latency];
    c.input[n] = 0.5f * played[n - latency] + noise(rng);
  }
  return c;
}

void BM_AudioRecordProcessing(benchmark::State& state) {
  const bool low_rate = state.range(0) != 0;
  const bool mls = state.range(1) != 0;
  const Capture c = capture_of(low_rate, mls);
  simulator::ModuleRecord record{};
  soundcard::RecordWork work;
  for (auto _ : state) {
    const long latency = soundcard::loop_latency(c.plan, c.shape, c.loop, work).value_or(0);
    benchmark::DoNotOptimize(soundcard::loop_is_a_cable(c.plan, latency, c.loop, work));
    soundcard::make_record(c.plan, latency, c.input, record, work);
    benchmark::DoNotOptimize(record.data());
  }
  state.SetLabel(std::string(low_rate ? "low rate" : "high rate") + (mls ? ", MLS" : ", impulse"));
  // The capture's own length, for the share of it the work takes.
  state.counters["capture_ms"] =
      1000.0 * static_cast<double>(c.plan.total_frames) / c.plan.card_rate_hz;
}
BENCHMARK(BM_AudioRecordProcessing)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_AudioRecordPreparation(benchmark::State& state) {
  const simulator::CaptureRequest request = request_of(state.range(0) != 0, true);
  for (auto _ : state) {
    const soundcard::CapturePlan plan = soundcard::plan_capture(looped(), request);
    benchmark::DoNotOptimize(soundcard::card_excitation(plan, 0.25f).data());
    benchmark::DoNotOptimize(soundcard::loop_template(plan).spectrum.data());
  }
}
BENCHMARK(BM_AudioRecordPreparation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
