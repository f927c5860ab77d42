// The sound card as the module, against a fake card in the process: the
// analyzer's own impulse and MLS records at both rates come out as the card's
// known response (latency removed, low rate decimated), counts clip, and a
// card that fails costs one record, never the program.
#include "simulator/private/audio_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "simulator/fake_audio.h"

namespace {

using acquire_test::PortSeam;
using audio_test::FakeAudioDevice;

// A smooth response with one clear peak: a Gaussian pulse at `at_frame`
// (width `sigma`) and a smaller, later, decaying ripple.
std::vector<double> known_response(double at_frame, double sigma, double gain) {
  std::vector<double> h(static_cast<std::size_t>(at_frame + 12 * sigma), 0.0);
  for (std::size_t i = 0; i < h.size(); ++i) {
    const double t = (static_cast<double>(i) - at_frame) / sigma;
    const double ripple = t > 1 ? 0.3 * std::exp(-t / 3) * std::sin(t * 1.3) : 0.0;
    h[i] = gain * (std::exp(-0.5 * t * t) + ripple);
  }
  return h;
}

// The response as the module shows it: at the high rate the card's own
// samples; at the low rate each sample holds the 32 card frames of its step
// (the excitation is held), taken in the middle of the step.
std::vector<double> module_view(const std::vector<double>& h, bool low_rate) {
  std::vector<double> view(4095, 0.0);
  for (long m = 0; m < 4095; ++m) {
    if (!low_rate) {
      view[m] = m < static_cast<long>(h.size()) ? h[m] : 0.0;
      continue;
    }
    for (long j = 0; j < 32; ++j) {
      const long i = 32 * m + 16 - j;
      if (i >= 0 && i < static_cast<long>(h.size())) view[m] += h[i];
    }
  }
  return view;
}

struct Rig {
  FakeAudioDevice* card = nullptr;
  std::unique_ptr<platform::PortDevice> module;
};

Rig rig(const platform::AudioModuleOptions& options,
        const std::function<void(FakeAudioDevice&)>& set_up) {
  auto card = std::make_unique<FakeAudioDevice>();
  set_up(*card);
  Rig r;
  r.card = card.get();
  r.module =
      simulator::make_module_engine(simulator::make_sound_card_source(options, std::move(card)));
  return r;
}

// One record through the analyzer's own acquisition, as the time block holds it.
std::vector<double> analyzer_record(platform::PortDevice& module, bool low_rate, bool mls,
                                    int input = 0) {
  acquire::build_mls_tables();
  PortSeam seam(module);
  PortSeam::reads_per_second_ = 100000;
  settings.input_selection = static_cast<std::int16_t>(input);
  settings.rate_selection = low_rate ? 1 : 0;
  int counter = 1;
  if (mls) {
    acquire::acquire_mls_record(time_block, counter);
  } else {
    acquire::acquire_impulse_record(time_block, counter);
  }
  settings = MeasurementSettings{};
  return std::vector<double>(time_block.sample + 1, time_block.sample + 4096);
}

std::size_t peak_index(const std::vector<double>& x) {
  std::size_t best = 0;
  for (std::size_t i = 0; i < x.size(); ++i) best = std::abs(x[i]) > std::abs(x[best]) ? i : best;
  return best;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

struct PathCase {
  bool low_rate;
  bool mls;
  bool loop;  // latency read on a loop channel, else the calibrated latency= setting
  long latency_frames;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << (c.low_rate ? "low rate" : "high rate") << (c.mls ? ", MLS" : ", impulse")
      << (c.loop ? ", loop" : ", calibrated") << ", latency " << c.latency_frames;
}

class SignalPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SignalPath, RecordsMatchTheKnownResponseWithTheLatencyRemoved) {
  const PathCase c = GetParam();
  platform::AudioModuleOptions options;
  options.level_db = -6;
  options.loop = c.loop ? 2 : 0;
  options.latency_frames = c.loop ? 0 : static_cast<int>(c.latency_frames);
  // High rate: a sharp pulse at frame 300; low rate: a broad one at frame
  // 1280 (sample 40 there), slow enough to pass the decimation filter. Both
  // small enough that the sequence's response stays inside full scale.
  const std::vector<double> h =
      c.low_rate ? known_response(1280, 90, 0.003) : known_response(300, 3, 0.2);
  Rig r = rig(options, [&](FakeAudioDevice& card) {
    card.response = h;
    card.loop_channel = 2;
    card.latency_frames = c.latency_frames;
    card.noise_rms = 2e-4;
  });
  const std::vector<double> record = analyzer_record(*r.module, c.low_rate, c.mls);
  EXPECT_FALSE(acquire::acquisition.no_response);
  const std::vector<double> truth = module_view(h, c.low_rate);
  EXPECT_EQ(peak_index(record), peak_index(truth));
  EXPECT_GT(correlation(record, truth), 0.99);
  EXPECT_EQ(r.card->stops, r.card->starts) << "every stream is closed after its record";
}

INSTANTIATE_TEST_SUITE_P(
    BothRatesBothStimuli, SignalPath,
    ::testing::Values(PathCase{false, false, true, 937}, PathCase{false, true, true, 2500},
                      PathCase{true, false, true, 1500}, PathCase{true, true, true, 937},
                      PathCase{false, false, false, 700}, PathCase{true, true, false, 3001}),
    [](const auto& param_info) {
      const PathCase& c = param_info.param;
      return std::string(c.low_rate ? "low" : "high") + (c.mls ? "Mls" : "Impulse") +
             (c.loop ? "Loop" : "Calibrated") + std::to_string(c.latency_frames);
    });

TEST(SoundCardModule, EachInputReadsItsOwnChannel) {
  // The impedance jig: MIC and PROBE2 on input 1, PROBE1 on input 2.
  platform::AudioModuleOptions options;
  options.mic = 1;
  options.probe1 = 2;
  options.probe2 = 1;
  options.latency_frames = 512;
  Rig r = rig(options, [](FakeAudioDevice& card) {
    card.response = {0.0, 0.0, 0.0, 1.0};  // input 1: three frames late
    card.response_channels = {1};
    card.latency_frames = 512;
  });
  for (int input = 0; input < 3; ++input) {
    const std::vector<double> record = analyzer_record(*r.module, false, false, input);
    const double at3 = record[3];
    if (input == 1) {
      EXPECT_EQ(at3, 0.0) << "PROBE1's channel hears nothing";
    } else {
      // -12 dBFS default level: 0.2512 of full scale, 514 counts, /2000.
      EXPECT_NEAR(at3, 514 / 2000.0, 1e-6) << input;
    }
  }
}

TEST(SoundCardModule, CountsAreScaledToTwelveBitsAndClipped) {
  simulator::CapturePlan plan;
  plan.period_frames = 4095;
  std::vector<float> input(4095, 0.0f);
  const struct {
    float value;
    int counts;
  } cases[] = {{0.5f, 1024},   {-0.25f, -512}, {0.99951f, 2047}, {1.7f, 2047},
               {-1.0f, -2048}, {-3.0f, -2048}, {0.000244f, 0},   {0.000245f, 1}};
  for (std::size_t i = 0; i < std::size(cases); ++i) input[i] = cases[i].value;
  simulator::ModuleRecord record{};
  simulator::make_record(plan, false, 0, input, record);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(record[i], cases[i].counts) << cases[i].value;
}

TEST(SoundCardModule, ValuesNoConverterGivesClipOrReadAsNothingAtBothRates) {
  // A software device can hand over any float (ALSA's null capture gives
  // whatever its buffer held). The record stays a converter's: past full
  // scale is an overload at the low rate too, not the filter's NaN read as
  // silence; a NaN is nothing, on the loop channel as well.
  const struct {
    float stale;
    double sample;
  } cases[] = {{-1.7e38f, -2048 / 2000.0},
               {3.0e38f, 2047 / 2000.0},
               {-INFINITY, -2048 / 2000.0},
               {INFINITY, 2047 / 2000.0},
               {NAN, 0.0}};
  for (const bool low_rate : {false, true}) {
    for (const auto& c : cases) {
      Rig r = rig(platform::AudioModuleOptions{}, [&](FakeAudioDevice& card) { card.stale = c.stale; });
      const std::vector<double> record = analyzer_record(*r.module, low_rate, false);
      EXPECT_FALSE(acquire::acquisition.no_response);
      for (const std::size_t i : {std::size_t{0}, std::size_t{2000}, record.size() - 1})
        EXPECT_NEAR(record[i], c.sample, 1e-6) << c.stale << (low_rate ? " low" : " high") << i;
    }
  }
  platform::AudioModuleOptions looped;
  looped.loop = 2;
  Rig r = rig(looped, [](FakeAudioDevice& card) { card.stale = NAN; });
  analyzer_record(*r.module, false, false);
  EXPECT_TRUE(acquire::acquisition.no_response) << "a loop of NaN hears nothing";
}

TEST(SoundCardModule, TheExcitationIsHeldAtTheLowRateAndNeverFullScale) {
  platform::AudioModuleOptions options;
  simulator::CaptureRequest low;
  low.low_rate = true;
  const simulator::CapturePlan plan = simulator::plan_capture(options, low);
  EXPECT_EQ(plan.emit_frame, 4800);
  EXPECT_EQ(plan.step_frames, 32);
  for (long n : {4799L, 4832L})
    EXPECT_EQ(simulator::excitation_at(plan, false, 0.25f, n), 0.0f) << n;
  for (long n : {4800L, 4831L})
    EXPECT_EQ(simulator::excitation_at(plan, false, 0.25f, n), 0.25f) << n;
  // The sequence: the register from all ones drives twelve 1 chips first,
  // each held for 32 frames, and runs on periodically.
  EXPECT_EQ(simulator::excitation_at(plan, true, 0.25f, 4800 + 32 * 11 + 31), 0.25f);
  EXPECT_EQ(simulator::excitation_at(plan, true, 0.25f, 4800 + 32 * 4095 + 5),
            simulator::excitation_at(plan, true, 0.25f, 4805));
  EXPECT_LT(options.level_db, 0) << "the default level is below full scale";
}

struct FaultCase {
  FakeAudioDevice::Fault fault;
  const char* what;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.what;
}

class CardFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CardFaults, AFailedCaptureIsNoResponseAndTheNextRecordWorks) {
  platform::AudioModuleOptions options;
  options.latency_frames = 300;
  Rig r = rig(options, [](FakeAudioDevice& card) {
    card.response = {1.0};
    card.latency_frames = 300;
    card.fault = GetParam().fault;
  });
  analyzer_record(*r.module, false, false);
  EXPECT_TRUE(acquire::acquisition.no_response);
  r.card->fault = FakeAudioDevice::Fault::none;  // plugged in again
  const std::vector<double> record = analyzer_record(*r.module, false, true);
  EXPECT_FALSE(acquire::acquisition.no_response);
  EXPECT_GT(record[0], 0.1);
}

INSTANTIATE_TEST_SUITE_P(MissingStalledDropping, CardFaults,
                         ::testing::Values(FaultCase{FakeAudioDevice::Fault::missing, "missing"},
                                           FaultCase{FakeAudioDevice::Fault::stalls, "stalls"},
                                           FaultCase{FakeAudioDevice::Fault::drops, "drops"}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(SoundCardModule, ALoopChannelThatHearsNothingIsNoResponseNotAShiftedRecord) {
  platform::AudioModuleOptions options;
  options.loop = 2;
  for (bool mls : {false, true}) {
    Rig r = rig(options, [](FakeAudioDevice& card) {
      card.response = {1.0};
      card.loop_channel = 0;  // the wire is missing
      card.noise_rms = 1e-3;
    });
    analyzer_record(*r.module, false, mls);
    EXPECT_TRUE(acquire::acquisition.no_response) << mls;
  }
}

TEST(SoundCardModule, AfterShutDownTheModuleIsSilentAndOpensNoStream) {
  platform::AudioModuleOptions options;
  Rig r = rig(options, [](FakeAudioDevice& card) { card.response = {1.0}; });
  r.module->shut_down();
  analyzer_record(*r.module, false, false);
  EXPECT_TRUE(acquire::acquisition.no_response);
  EXPECT_EQ(r.card->starts, 0);
}

}  // namespace
