// The sound card as the module, against a fake card in the process: the
// analyzer's own impulse and MLS records at both rates come out as the card's
// known response (latency removed, converted to the module's rates), counts
// clip, a loop channel that does not show the output fails the record rather
// than shift it, the calibration reads latency and levels, and a card that
// fails costs one record, never the program.
#include "soundcard/private/audio_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "soundcard/fake_audio.h"

namespace {

using audio_test::FakeAudioDevice;

constexpr double kPi = std::numbers::pi;

// A smooth response of the card's inputs to its output, in time: a pulse at
// t0 and a smaller, inverted echo later; `width` seconds wide, so smooth
// that it lies wholly inside both rates' bands.
struct Pulse {
  double t0, width, gain;
  double at(double t) const {
    const auto g = [this](double x) { return std::exp(-0.5 * x * x / (width * width)); };
    return gain * (g(t - t0) - 0.4 * g(t - t0 - 3 * width));
  }
};

// The card's samples of the response: what the fake convolves its output with.
std::vector<double> card_response(const Pulse& p, int rate_hz) {
  std::vector<double> h(static_cast<std::size_t>((p.t0 + 10 * p.width) * rate_hz));
  for (std::size_t k = 0; k < h.size(); ++k) h[k] = p.at(static_cast<double>(k) / rate_hz);
  return h;
}

// What a module of that rate records, in counts, for one impulse of `level`
// (one module sample) `lead` samples into the record: the card's response
// per frame spread over the module's longer or shorter sample, R/M of it per
// sample. A chip of the sequence is held for its sample, centred on it: its
// response is the average over that sample.
std::vector<double> module_counts(const Pulse& p, double level, int card_hz, double module_hz,
                                  bool held, long lead) {
  constexpr int kParts = 64;
  std::vector<double> counts(4095);
  for (std::size_t m = 0; m < counts.size(); ++m) {
    double sum = 0;
    for (int u = 0; u < kParts; ++u) {
      const double offset = held ? (u + 0.5) / kParts - 0.5 : 0.0;
      sum += p.at((static_cast<double>(m) - static_cast<double>(lead) + offset) / module_hz);
    }
    counts[m] = 2048 * level * card_hz / module_hz * sum / kParts;
  }
  return counts;
}

// The analyzer's MLS record of a response of these counts per chip: the
// correlation with the sequence, 4096 h[k] - sum of h, scaled as it scales it.
std::vector<double> mls_record_of(const std::vector<double>& counts) {
  double sum = 0;
  for (double c : counts) sum += c;
  std::vector<double> r(counts.size());
  for (std::size_t k = 0; k < r.size(); ++k) r[k] = (4096 * counts[k] - sum) * 3.1 / 2000 / 2048;
  return r;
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
      simulator::make_module_engine(soundcard::make_sound_card_source(options, std::move(card)));
  return r;
}

// One record through the analyzer's own acquisition, as the time block holds it.
std::vector<double> analyzer_record(platform::PortDevice& module, bool low_rate, bool mls,
                                    int input = 0) {
  audio_test::take_record(module, low_rate, mls, input);
  return std::vector<double>(time_block.sample + 1, time_block.sample + 4096);
}

std::size_t peak_index(const std::vector<double>& x) {
  std::size_t best = 0;
  for (std::size_t i = 0; i < x.size(); ++i) best = std::abs(x[i]) > std::abs(x[best]) ? i : best;
  return best;
}

struct PathCase {
  const char* name;
  double clock_hz;  // 0: clock=card
  int rate_hz;
  bool low_rate;
  bool mls;
  bool loop;  // latency read on a loop channel, else the calibrated latency= setting
  long latency_frames;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.name;
}

class SignalPath : public ::testing::TestWithParam<PathCase> {};

// The record is the response the card's samples stand for, at the module's
// rate, the excitation's instant a fixed lead into it: within two counts and half a
// percent of the peak for an impulse (the card's noise, the conversion's
// ripple), within one percent of the peak for a sequence.
TEST_P(SignalPath, RecordsAreTheKnownResponseAtTheModulesRate) {
  const PathCase c = GetParam();
  platform::AudioModuleOptions options;
  options.rate_hz = c.rate_hz;
  options.clock_hz = c.clock_hz;
  options.level_db = -6;
  options.loop = c.loop ? 2 : 0;
  options.latency_frames = c.loop ? 0 : static_cast<int>(c.latency_frames);
  const double level = std::pow(10.0, -6.0 / 20);
  const double module_hz =
      (c.clock_hz > 0 ? c.clock_hz : 40.0 * c.rate_hz) / (c.low_rate ? 1280 : 40);
  // Gains that keep a sequence's steady response inside full scale.
  const double per_frame = 48000.0 / c.rate_hz;
  const Pulse pulse = c.low_rate ? Pulse{0.015, 0.002, (c.mls ? 0.004 : 0.05) * per_frame}
                                 : Pulse{0.002, 0.0001, (c.mls ? 0.08 : 0.6) * per_frame};
  Rig r = rig(options, [&](FakeAudioDevice& card) {
    card.response = card_response(pulse, c.rate_hz);
    card.loop_channel = 2;
    card.latency_frames = c.latency_frames;
    card.noise_rms = 2e-4;
  });
  const std::vector<double> record = analyzer_record(*r.module, c.low_rate, c.mls);
  EXPECT_FALSE(acquire::acquisition.no_response);
  const bool held = c.mls && module_hz != c.rate_hz;
  const long lead = c.low_rate ? soundcard::kLowRateLead : soundcard::kHighRateLead;
  const std::vector<double> counts = module_counts(pulse, level, c.rate_hz, module_hz, held, lead);
  std::vector<double> truth = mls_record_of(counts);
  if (!c.mls)
    for (std::size_t m = 0; m < counts.size(); ++m) truth[m] = counts[m] / 2000;
  const double peak = std::abs(truth[peak_index(truth)]);
  EXPECT_EQ(peak_index(record), peak_index(truth));
  const double tolerance = c.mls ? 0.01 * peak : 2.0 / 2000 + 0.005 * peak;
  for (std::size_t m = 0; m < record.size(); ++m)
    ASSERT_NEAR(record[m], truth[m], tolerance) << "sample " << m + 1;
  EXPECT_GE(r.card->stops, r.card->starts) << "every stream is ended after its record";
}

INSTANTIATE_TEST_SUITE_P(
    ClocksRatesStimuli, SignalPath,
    ::testing::Values(
        PathCase{"defaultHighImpulseLoop", 2457600, 48000, false, false, true, 937},
        PathCase{"defaultHighMlsLoop", 2457600, 48000, false, true, true, 2500},
        PathCase{"defaultLowImpulseLoop", 2457600, 48000, true, false, true, 1500},
        PathCase{"defaultLowMlsLoop", 2457600, 48000, true, true, true, 937},
        PathCase{"defaultHighImpulseCalibrated", 2457600, 48000, false, false, false, 700},
        PathCase{"defaultLowMlsCalibrated", 2457600, 48000, true, true, false, 3001},
        PathCase{"default44100HighMls", 2457600, 44100, false, true, true, 1000},
        PathCase{"default96000LowImpulse", 2457600, 96000, true, false, true, 4000},
        PathCase{"defaultHighMlsLatencyNearTheSearchEnd", 2457600, 48000, false, true, true, 23980},
        PathCase{"cardHighImpulseLoop", 0, 48000, false, false, true, 937},
        PathCase{"cardLowMlsLoop", 0, 48000, true, true, true, 2000},
        PathCase{"otherClockHighImpulse", 3000000, 48000, false, false, true, 1200}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// excitation=sweep: an impulse record made from a sweep is the record the
// impulse gives, at its level, at both rates, on a loop or a calibrated
// latency; the sweep is at least a second long and the capture ends within
// the module's 8-second time-out. (The responses keep the sweep inside full
// scale: a sweep that clips is the next test's.)
TEST(SoundCardModule, ASweptImpulseRecordIsTheImpulsesRecord) {
  const struct {
    bool low_rate;
    bool loop;
    Pulse pulse;
  } cases[] = {
      {false, true, Pulse{0.002, 0.00005, 0.3}},
      {false, false, Pulse{0.003, 0.0001, 0.15}},
      {true, true, Pulse{0.015, 0.001, 0.01}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.low_rate ? "low" : "high") + (c.loop ? ", loop" : ", latency="));
    std::vector<double> records[2];
    for (const bool swept : {false, true}) {
      platform::AudioModuleOptions options;
      options.loop = c.loop ? 2 : 0;
      options.latency_frames = c.loop ? 0 : 1300;
      if (swept) options.excitation = platform::AudioModuleOptions::Excitation::sweep;
      simulator::CaptureRequest request;
      request.low_rate = c.low_rate;
      const soundcard::CapturePlan plan = soundcard::plan_capture(options, request);
      if (swept) {
        EXPECT_GE(plan.sweep_frames, 48000);
        EXPECT_LT(plan.total_frames, 7 * 48000);
      }
      Rig r = rig(options, [&](FakeAudioDevice& card) {
        card.response = card_response(c.pulse, 48000);
        card.loop_channel = 2;
        card.latency_frames = 1300;
      });
      records[swept] = analyzer_record(*r.module, c.low_rate, false);
      EXPECT_FALSE(acquire::acquisition.no_response);
    }
    const double peak = std::abs(records[0][peak_index(records[0])]);
    EXPECT_GT(peak, 0.02);
    for (std::size_t m = 0; m < records[0].size(); ++m)
      ASSERT_NEAR(records[1][m], records[0][m], 1.0 / 2000 + 0.003 * peak) << "sample " << m + 1;
  }
}

// What the sweep is for: the card's noise, 2 counts rms in an impulse
// record, is under half a count in a swept one (the rounding to counts).
// A sweep that clips the input gives a record the module cannot stand
// behind: its peak is set to full scale, so that the analyzer beeps.
TEST(SoundCardModule, ASweepLowersTheNoiseAndOneThatClipsBeeps) {
  const auto record_of = [](bool swept, double gain, double noise_rms) {
    platform::AudioModuleOptions options;
    options.loop = 2;
    if (swept) options.excitation = platform::AudioModuleOptions::Excitation::sweep;
    Rig r = rig(options, [&](FakeAudioDevice& card) {
      card.response = card_response(Pulse{0.002, 0.00005, gain}, 48000);
      card.loop_channel = 2;
      card.noise_rms = noise_rms;
    });
    return analyzer_record(*r.module, false, false);
  };
  const auto rms_before_the_pulse = [](const std::vector<double>& x) {
    double sum = 0;
    for (std::size_t m = 0; m < 100; ++m) sum += x[m] * x[m] * 2000 * 2000;
    return std::sqrt(sum / 100);
  };
  const double pulsed = rms_before_the_pulse(record_of(false, 0.3, 1e-3));
  const double swept = rms_before_the_pulse(record_of(true, 0.3, 1e-3));
  EXPECT_GT(pulsed, 1.5);
  EXPECT_LT(swept, 0.5) << "against " << pulsed;
  const std::vector<double> clipped = record_of(true, 3.0, 0);
  EXPECT_NEAR(std::abs(clipped[peak_index(clipped)]), 2047 / 2000.0, 0.001);
  EXPECT_FALSE(acquire::acquisition.no_response);
}

TEST(SoundCardModule, AToneOfOneKilohertzReadsOneKilohertzWithTheDefaultClock) {
  // Whatever the card plays, it records a 1 kHz tone at its own 48000 Hz: in
  // the module's record at 61440 Hz one period is 61.44 samples, not the 48
  // a card's frames taken as the module's would make it (1280 Hz).
  platform::AudioModuleOptions options;
  Rig r = rig(options, [](FakeAudioDevice& card) { card.tone_hz = 1000; });
  const std::vector<double> record = analyzer_record(*r.module, false, false);
  const auto power_at = [&record](double hz) {
    std::complex<double> sum;
    for (std::size_t m = 0; m < record.size(); ++m)
      sum += record[m] * std::polar(1.0, -2 * kPi * hz * static_cast<double>(m) / 61440);
    return std::norm(sum);
  };
  double best_hz = 0;
  for (double hz = 500; hz <= 2000; hz += 5)
    best_hz = power_at(hz) > power_at(best_hz) ? hz : best_hz;
  EXPECT_NEAR(best_hz, 1000, 5);
}

TEST(SoundCardModule, EachInputReadsItsOwnChannel) {
  // The impedance jig: MIC and PROBE2 on input 1, PROBE1 on input 2.
  platform::AudioModuleOptions options;
  options.clock_hz = 0;  // the card's frames are the module's samples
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
    const double at3 = record[3 + soundcard::kHighRateLead];
    if (input == 1) {
      EXPECT_EQ(at3, 0.0) << "PROBE1's channel hears nothing";
    } else {
      // -12 dBFS default level: 0.2512 of full scale, 514 counts, /2000.
      EXPECT_NEAR(at3, 514 / 2000.0, 1e-6) << input;
    }
  }
}

TEST(SoundCardModule, CountsAreScaledToTwelveBitsAndClipped) {
  platform::AudioModuleOptions options;
  options.clock_hz = 0;
  const soundcard::CapturePlan plan = soundcard::plan_capture(options, {});
  std::vector<float> input(static_cast<std::size_t>(plan.total_frames), 0.0f);
  const struct {
    float value;
    int counts;
  } cases[] = {{0.5f, 1024},   {-0.25f, -512}, {0.99951f, 2047}, {1.7f, 2047},
               {-1.0f, -2048}, {-3.0f, -2048}, {0.000244f, 0},   {0.000245f, 1}};
  const auto first = static_cast<std::size_t>(plan.record_sample);
  for (std::size_t i = 0; i < std::size(cases); ++i) input[first + i] = cases[i].value;
  simulator::ModuleRecord record{};
  soundcard::make_record(plan, 0, input, record);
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
      Rig r =
          rig(platform::AudioModuleOptions{}, [&](FakeAudioDevice& card) { card.stale = c.stale; });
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

double sum_of(const std::vector<float>& x) {
  double s = 0;
  for (float v : x) s += v;
  return s;
}

TEST(SoundCardModule, TheExcitationIsTheModulesAtTheCardsRateAndNeverPastFullScale) {
  platform::AudioModuleOptions card;
  card.clock_hz = 0;
  simulator::CaptureRequest mls;
  mls.mls = true;
  // The card's frames as the module's samples: one frame, 100 ms in; the
  // sequence from all ones (twelve 1 chips first), one chip a frame, periodic.
  const soundcard::CapturePlan high = soundcard::plan_capture(card, {});
  const std::vector<float> impulse = soundcard::card_excitation(high, 0.25f);
  EXPECT_EQ(high.emit_sample, 4800);
  EXPECT_EQ(impulse[4800], 0.25f);
  EXPECT_EQ(sum_of(impulse), 0.25);
  const std::vector<float> sequence =
      soundcard::card_excitation(soundcard::plan_capture(card, mls), 0.25f);
  EXPECT_EQ(sequence[4799], 0.0f);
  for (long n : {4800L, 4811L}) EXPECT_EQ(sequence[n], 0.25f) << n;
  EXPECT_EQ(sequence[4800 + 4095 + 5], sequence[4805]);
  // The default clock: an impulse band-limited to the card's band, of the
  // area of the module's one sample (48000 / 61440 of a frame's, 25 frames'
  // at the low rate), whose peak stays below the level.
  platform::AudioModuleOptions own;
  for (const bool low_rate : {false, true}) {
    simulator::CaptureRequest request;
    request.low_rate = low_rate;
    const std::vector<float> played =
        soundcard::card_excitation(soundcard::plan_capture(own, request), 0.25f);
    EXPECT_NEAR(sum_of(played), 0.25 * (low_rate ? 25 : 0.78125), 1e-4) << low_rate;
    double peak = 0;
    for (float v : played) peak = std::max(peak, static_cast<double>(std::abs(v)));
    EXPECT_LE(peak, 0.25) << low_rate;
  }
  // A sequence at full scale overshoots once band-limited: the card clips it.
  own.level_db = 0;
  for (float v : soundcard::card_excitation(soundcard::plan_capture(own, mls), 1.0f)) {
    ASSERT_LE(v, 1.0f);
    ASSERT_GE(v, -1.0f);
  }
}

// The response the record of one kind holds for a card whose inputs hear its
// output through h (card frames) after `latency` frames, per unit of the
// excitation's level: the record itself for an impulse, the circular
// correlation with the sequence for MLS. No noise, no rounding to counts.
std::vector<double> response_of(const platform::AudioModuleOptions& options, bool low_rate,
                                bool mls, const std::vector<double>& h, long latency) {
  simulator::CaptureRequest request;
  request.low_rate = low_rate;
  request.mls = mls;
  platform::AudioModuleOptions o = options;
  o.latency_frames = static_cast<int>(latency);
  const soundcard::CapturePlan plan = soundcard::plan_capture(o, request);
  const float level = 0.5f;
  const std::vector<float> played = soundcard::card_excitation(plan, level);
  std::vector<float> heard(played.size(), 0.0f);
  for (std::size_t n = 0; n < played.size(); ++n) {
    if (played[n] == 0) continue;
    for (std::size_t k = 0; k < h.size() && n + latency + k < heard.size(); ++k)
      heard[n + latency + k] += static_cast<float>(played[n] * h[k]);
  }
  soundcard::RecordWork work;
  soundcard::record_values(plan, latency, heard, work);
  std::vector<double> r(work.values.begin(), work.values.end());
  if (mls) {
    const auto& chips = simulator::mls_chips();
    double total = 0;
    for (double v : work.values) total += v;
    for (std::size_t k = 0; k < r.size(); ++k) {
      double sum = 0;
      for (std::size_t n = 0; n < r.size(); ++n)
        sum += work.values[n] * chips[(n + 4095 - k) % 4095];
      r[k] = (sum + total) / 4096;
    }
  }
  for (double& v : r) v /= level;
  return r;
}

double level_db_at(const std::vector<double>& x, double f_hz, double rate_hz) {
  std::complex<double> sum;
  for (std::size_t m = 0; m < x.size(); ++m)
    sum += x[m] * std::polar(1.0, -2 * kPi * f_hz * static_cast<double>(m) / rate_hz);
  return 20 * std::log10(std::abs(sum));
}

TEST(SoundCardModule, MlsAndImpulseReadTheSameResponseAcrossTheBand) {
  // A chip is held for its whole module sample, an impulse is not: the
  // record takes the hold out, so that both read the same response to 0.1 dB
  // (the analyzer's own 15.85 dB between them is a pure scale). Before, MLS
  // drooped by 1.5 dB at 20 kHz.
  // A coloured response through a card's converters (linear phase, flat to
  // 0.4 of its rate, closed at 0.48: a Hann-windowed sinc).
  std::vector<double> h(80, 0.0);
  for (int k = -32; k <= 32; ++k) {
    const double x = 2 * kPi * 0.44 * k;
    const double lowpass =
        (k == 0 ? 1 : std::sin(x) / x) * 0.88 * (0.5 + 0.5 * std::cos(kPi * k / 33));
    for (const auto& [delay, gain] : {std::pair{0, 0.4}, {3, -0.2}, {7, 0.08}})
      h[static_cast<std::size_t>(32 + k + delay)] += gain * lowpass;
  }
  const struct {
    int rate_hz;
    bool low_rate;
    std::vector<double> f_hz;
  } cases[] = {
      {48000, false, {105, 1000, 5000, 10000, 15000, 20000}},
      {44100, false, {105, 5000, 15000, 19000}},
      {96000, false, {105, 10000, 20000, 27000}},
      {48000, true, {5, 50, 200, 500, 800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate_hz) + (c.low_rate ? " low" : " high"));
    platform::AudioModuleOptions options;
    options.rate_hz = c.rate_hz;
    const double module_hz = c.low_rate ? 1920 : 61440;
    const std::vector<double> impulse = response_of(options, c.low_rate, false, h, 1000);
    const std::vector<double> mls = response_of(options, c.low_rate, true, h, 1000);
    for (double f : c.f_hz)
      EXPECT_NEAR(level_db_at(mls, f, module_hz), level_db_at(impulse, f, module_hz), 0.1) << f;
  }
}

TEST(SoundCardModule, TheConversionKeepsTimeAndLevelInThePassband) {
  // A pulse converted from the card's rate lands on the module's sample of
  // the same instant; a tone keeps its level within 0.007 dB and its phase
  // (linear phase, delay removed), at both rates.
  const struct {
    double module_hz, tone_hz;
  } cases[] = {{61440, 1000}, {61440, 15000}, {1920, 20}, {1920, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module_hz);
    std::vector<float> card(48000), module(static_cast<std::size_t>(c.module_hz));
    for (std::size_t k = 0; k < card.size(); ++k)
      card[k] =
          static_cast<float>(0.5 * std::cos(2 * kPi * c.tone_hz * static_cast<double>(k) / 48000));
    soundcard::convert_rate(card.data(), card.size(), 48000, c.module_hz, module.data(),
                            module.size());
    double worst_db = 0, worst_error = 0;
    for (std::size_t m = module.size() / 4; m < 3 * module.size() / 4; ++m) {
      const double want =
          0.5 * std::cos(2 * kPi * c.tone_hz * static_cast<double>(m) / c.module_hz);
      worst_error = std::max(worst_error, std::abs(module[m] - want));
      if (std::abs(want) > 0.4999)
        worst_db = std::max(worst_db, std::abs(20 * std::log10(std::abs(module[m]) / 0.5)));
    }
    EXPECT_LT(worst_db, 0.007) << c.tone_hz;
    EXPECT_LT(worst_error, 0.5 * 0.002) << c.tone_hz;
  }
  std::vector<float> card(4800, 0.0f), module(6144);
  card[1000] = 1;  // 1000 / 48000 s: sample 1280 at 61440 Hz
  soundcard::convert_rate(card.data(), card.size(), 48000, 61440, module.data(), module.size());
  EXPECT_EQ(std::max_element(module.begin(), module.end()) - module.begin(), 1280);
}

TEST(SoundCardModule, TheRealTransformIsTheDiscreteFourierTransform) {
  constexpr std::size_t n = 64;
  std::mt19937 rng(9);
  std::normal_distribution<double> g(0.0, 1.0);
  std::vector<double> x(n);
  for (double& v : x) v = g(rng);
  const soundcard::RealFft transform(n);
  std::vector<std::complex<double>> bins;
  transform.forward(x, bins);
  ASSERT_EQ(bins.size(), n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    std::complex<double> want;
    for (std::size_t i = 0; i < n; ++i)
      want += x[i] * std::polar(1.0, -2 * kPi * static_cast<double>(k * i) / n);
    EXPECT_NEAR(std::abs(bins[k] - want), 0.0, 1e-9) << k;
  }
  std::vector<double> back;
  transform.inverse(bins, back);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(back[i], n * x[i], 1e-9) << i;
}

// --- the loop channel -----------------------------------------------------------------

struct LoopCase {
  const char* name;
  bool low_rate, mls;
  long latency_frames;
  std::function<void(FakeAudioDevice&)> set_up;
};

void PrintTo(const LoopCase& c, std::ostream* os) {
  *os << c.name;
}

class LoopThatDoesNotShowTheOutput : public ::testing::TestWithParam<LoopCase> {};

// Noise on an open input, a buffer the device never refills, a microphone
// instead of a cable (in a room, or with one clear arrival that the
// correlation alone would take), or a latency beyond the half second
// searched: the record fails (the no-response notice) rather than come out
// shifted.
TEST_P(LoopThatDoesNotShowTheOutput, FailsTheRecord) {
  const LoopCase& c = GetParam();
  platform::AudioModuleOptions options;
  options.loop = 2;
  Rig r = rig(options, [&](FakeAudioDevice& card) {
    card.response = {1.0};
    card.loop_channel = 2;
    card.latency_frames = c.latency_frames;
    card.noise_rms = 1e-4;
    c.set_up(card);
  });
  analyzer_record(*r.module, c.low_rate, c.mls);
  EXPECT_TRUE(acquire::acquisition.no_response);
}

std::vector<double> room(long frames) {
  std::mt19937 rng(3);
  std::normal_distribution<double> n(0.0, 1.0);
  std::vector<double> h(static_cast<std::size_t>(frames));
  for (std::size_t k = 0; k < h.size(); ++k)
    h[k] = 0.3 * n(rng) * std::exp(-static_cast<double>(k) / (0.05 * 48000));
  return h;
}

// A microphone with one clear direct arrival, as a loop: its cone rolls off
// above 2 kHz, and one reflection follows 3 ms later. The correlation finds
// its single peak; taken as the loop it would remove the acoustic delay.
std::vector<double> one_clear_arrival() {
  const double pole = std::exp(-2 * kPi * 2000 / 48000);
  std::vector<double> h(400);
  for (std::size_t k = 0; k < h.size(); ++k) h[k] = (1 - pole) * std::pow(pole, k);
  for (std::size_t k = 0; k + 144 < h.size(); ++k)
    h[k + 144] += 0.3 * (1 - pole) * std::pow(pole, k);
  return h;
}

const auto kCable = [](FakeAudioDevice&) {};
const auto kMicrophone = [](FakeAudioDevice& c) { c.loop_response = one_clear_arrival(); };

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopThatDoesNotShowTheOutput,
    ::testing::Values(
        LoopCase{"nothingWired", false, true, 937, [](FakeAudioDevice& c) { c.loop_channel = 0; }},
        LoopCase{"nothingWiredImpulse", false, false, 937,
                 [](FakeAudioDevice& c) { c.loop_channel = 0; }},
        LoopCase{"staleRingImpulse", false, false, 1345,
                 [](FakeAudioDevice& c) { c.fault = FakeAudioDevice::Fault::stale_ring; }},
        LoopCase{"staleRingMls", false, true, 1345,
                 [](FakeAudioDevice& c) { c.fault = FakeAudioDevice::Fault::stale_ring; }},
        LoopCase{"aMicrophoneInARoom", false, false, 937,
                 [](FakeAudioDevice& c) { c.loop_response = room(24000); }},
        LoopCase{"aMicrophoneWithOneClearArrivalHighImpulse", false, false, 937, kMicrophone},
        LoopCase{"aMicrophoneWithOneClearArrivalHighMls", false, true, 937, kMicrophone},
        LoopCase{"aMicrophoneWithOneClearArrivalLowImpulse", true, false, 937, kMicrophone},
        LoopCase{"aMicrophoneWithOneClearArrivalLowMls", true, true, 937, kMicrophone},
        LoopCase{"highMlsJustBeyondTheSearch", false, true, 24010, kCable},
        LoopCase{"highMlsAtThirtyThousandFrames", false, true, 30000, kCable},
        LoopCase{"highImpulseAtThirtyThousandFrames", false, false, 30000, kCable},
        LoopCase{"lowMlsJustBeyondTheSearch", true, true, 24010, kCable},
        LoopCase{"lowImpulseJustBeyondTheSearch", true, false, 24010, kCable},
        LoopCase{"lowMlsAtThirtyThousandFrames", true, true, 30000, kCable}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- faults of the card -----------------------------------------------------------------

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
  options.clock_hz = 0;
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
  EXPECT_GT(record[soundcard::kHighRateLead], 0.1);
}

INSTANTIATE_TEST_SUITE_P(MissingStalledDropping, CardFaults,
                         ::testing::Values(FaultCase{FakeAudioDevice::Fault::missing, "missing"},
                                           FaultCase{FakeAudioDevice::Fault::stalls, "stalls"},
                                           FaultCase{FakeAudioDevice::Fault::drops, "drops"}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST(SoundCardModule, AfterShutDownTheModuleIsSilentAndOpensNoStream) {
  platform::AudioModuleOptions options;
  Rig r = rig(options, [](FakeAudioDevice& card) { card.response = {1.0}; });
  r.module->shut_down();
  analyzer_record(*r.module, false, false);
  EXPECT_TRUE(acquire::acquisition.no_response);
  EXPECT_EQ(r.card->starts, 0);
}

// --- audio:calibrate ------------------------------------------------------------------

TEST(Calibration, ReadsTheLatencyAndEachInputsLevels) {
  // The jig: output 1 straight to input 2 (PROBE1, the loop), through half
  // of it to input 1 (MIC and PROBE2); input 3 has nothing wired. The card's
  // own frames, so that an impulse is one frame of the level.
  platform::AudioModuleOptions options;
  options.clock_hz = 0;
  options.mic = 3;
  FakeAudioDevice card;
  card.response = {0.0, 0.5};
  card.loop_channel = 2;
  card.latency_frames = 1200;
  card.noise_rms = 1e-4;
  soundcard::Calibration result;
  std::string error;
  ASSERT_TRUE(soundcard::calibrate(options, card, 3, result, error)) << error;
  EXPECT_EQ(result.latencies, (std::vector<long>{1200, 1200, 1200}));
  ASSERT_EQ(result.impulse.size(), 3u);
  // At the low rate the sequence's held chips, band-limited to the card's
  // band, peak above their height: the output's peak is that.
  const double level = -12, half = -20 * std::log10(2.0);
  simulator::CaptureRequest low_mls;
  low_mls.low_rate = low_mls.mls = true;
  platform::AudioModuleOptions looped = options;
  looped.loop = 2;
  double played = 0;
  for (float v : soundcard::card_excitation(soundcard::plan_capture(looped, low_mls), 0.25119f))
    played = std::max(played, static_cast<double>(std::abs(v)));
  const double low_db = 20 * std::log10(played);
  EXPECT_GT(low_db, level + 0.5);
  EXPECT_LT(low_db, level + 2);
  EXPECT_NEAR(result.output_peak_db, low_db, 0.01);
  const struct {
    int channel;
    double impulse_db, mls_db, low_db;  // -200: nothing heard
  } expected[] = {{1, level + half, level + half, low_db + half},
                  {2, level, level, low_db},
                  {3, -200, -200, -200}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].channel);
    EXPECT_EQ(result.impulse[i].channel, expected[i].channel);
    EXPECT_NEAR(result.impulse[i].noise_db, -80, 1);
    if (expected[i].impulse_db < -100) {
      EXPECT_LT(result.impulse[i].peak_db, -65);
      continue;
    }
    EXPECT_NEAR(result.impulse[i].peak_db, expected[i].impulse_db, 0.05);
    EXPECT_NEAR(result.mls_high[i].peak_db, expected[i].mls_db, 0.05);
    EXPECT_NEAR(result.mls_low[i].peak_db, expected[i].low_db, 0.05);
  }
  const std::string report = soundcard::calibration_report(options, result);
  EXPECT_NE(report.find("latency of output 1 to input 2 at 48000 Hz: 1200 1200 1200 frames\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("add latency=1200"), std::string::npos) << report;
  EXPECT_NE(report.find("  input 3 (MIC): nothing heard"), std::string::npos) << report;
  EXPECT_NE(report.find("  input 1 (PROBE2): peak -18.0, -18.0, -1"), std::string::npos) << report;
  // The loudest peak is the low rate's on input 2 (the output's own): 6 dB
  // under full scale from there.
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "level=%.1f leaves 6.0 dB",
                std::floor((-12 - 6 - low_db) * 10) / 10);
  EXPECT_NE(report.find(wanted), std::string::npos) << report;
}

TEST(Calibration, AStaleBufferIsNoLatency) {
  // What the device never refilled comes round again and again: the same lag
  // in every capture, but no single peak.
  platform::AudioModuleOptions options;
  options.probe1 = 2;
  FakeAudioDevice card;
  card.loop_channel = 2;
  card.latency_frames = 1345;
  card.fault = FakeAudioDevice::Fault::stale_ring;
  soundcard::Calibration result;
  std::string error;
  EXPECT_FALSE(soundcard::calibrate(options, card, 3, result, error));
  EXPECT_NE(error.find("input 2 does not show the output"), std::string::npos) << error;
}

}  // namespace
