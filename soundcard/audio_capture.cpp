// The sound-card module's signal path: what the card plays, where the record
// lies in what it records, and how that becomes 4095 converter counts.
//
// The stand-in is a module of its own clock, by default the analyzer's
// 2.4576 MHz, so that frequencies and times read true with the analyzer's
// default settings: the excitation is made at the module's rate (clock/40 or
// clock/1280) and converted to the card's, and the capture is converted back
// to the module's rate, with libsoxr: its linear-phase filters keep the shape
// and the timing of an impulse response, and a stretch converted from its
// start to its end comes out with the filter's own delay already removed.
// clock=card makes the clock 40 times the card's rate; the high rate is then
// the card's own, with no conversion.
//
// The duplex latency (the card's buffers and converter filters) is read on a
// loop channel wired straight from the output when there is one, else it is
// the calibrated latency= setting.
#include <soxr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <numeric>

#include "soundcard/private/audio_module.h"

namespace soundcard {

namespace {

using cd = std::complex<double>;

// Module samples either side of a converted stretch, so that the filter sees
// real signal around every sample that is kept.
constexpr long kResampleMargin = 128;
// Values libsoxr takes in or gives out at a time, at most: it holds them in
// buffers of its own, which grow with what one call hands over (the whole
// record in one call grew them by up to 28 MB).
constexpr double kConvertBlock = 4096;
constexpr long kLatencyWindowFrames = 16384;  // most card frames of excitation correlated
// What a wired loop shows and noise, a microphone or a stale buffer does not:
// a peak far above the correlation's rms over all lags, every other lag
// below half of it, and the loop's frames there shaped like the excitation.
constexpr double kClearPeak = 10;
constexpr double kSinglePeak = 0.5;
constexpr double kSameShape = 0.5;
// A cable: this share of its response's energy (less the noise) within
// kCableSpreadMs of its peak, and its level within kCableFlatDb of its median
// up to kCableBand of the lower of the card's and the module's rates.
constexpr double kCableEnergy = 0.9;
constexpr double kCableSpreadMs = 0.5;
constexpr double kCableFlatDb = 1.0;
constexpr double kCableBand = 0.38;
constexpr int kCableFrequencies = 24;
constexpr long kCableFlatSamples = 16;
// The filter that takes a chip's hold out of an MLS record: taps either side
// (its response is the hold's inverse within 0.002 dB to 0.46 of the rate).
constexpr long kUnholdTaps = 64;
// excitation=sweep: the sweep's length and band at each rate (the low rate's
// record is 2.1 s long: its capture still ends well inside the module's
// 8-second time-out), and how much of it fades in and out.
struct SweepShape {
  double seconds, low_hz, high_of_module;  // the top as a share of the module's rate
};
constexpr SweepShape kHighRateSweep = {1.2, 10, 0.5}, kLowRateSweep = {3.0, 1, 0.6};
constexpr double kFadeIn = 0.05, kFadeOut = 0.01;  // of the sweep's length
constexpr double kSweepFloor = 1e-7;  // of its strongest bin's power: weaker bins are left out

int counts_of(double full_scale_value) {
  return static_cast<int>(std::clamp(std::round(full_scale_value * 2048), -2048.0, 2047.0));
}

long grid_floor(const CapturePlan& plan, long sample) {
  return sample <= 0 ? 0 : sample / plan.grid_samples * plan.grid_samples;
}

// The card frame of a module sample on the grid.
long frame_of(const CapturePlan& plan, long grid_sample) {
  return grid_sample / plan.grid_samples * plan.grid_frames;
}

long frames_for(const CapturePlan& plan, long samples) {
  return static_cast<long>(std::ceil(static_cast<double>(samples) * plan.frames_per_sample()));
}

float chip(long n) {
  return static_cast<float>(simulator::mls_chips()[static_cast<std::size_t>(n % kRecordSamples)]);
}

std::size_t power_of_two_above(long n) {
  std::size_t size = 2;
  while (size < static_cast<std::size_t>(n)) size *= 2;
  return size;
}

// The taps g[-K..K] of the filter whose response is the inverse of the
// hold's over the module's band: the hold of h values at h times the rate
// is the Dirichlet kernel sin(pi v) / (h sin(pi v / h)) at v = f / rate.
// Worked out once for each hold.
std::shared_ptr<const std::vector<double>> unhold_taps(long hold) {
  static std::mutex lock;
  static std::map<long, std::shared_ptr<const std::vector<double>>> made;
  std::lock_guard guard(lock);
  auto& taps_of_hold = made[hold];
  if (taps_of_hold) return taps_of_hold;
  constexpr int kPoints = 4096;  // of the integral over 0..1/2
  const double h = static_cast<double>(hold);
  auto taps = std::make_shared<std::vector<double>>(2 * kUnholdTaps + 1, 0.0);
  for (int i = 0; i < kPoints; ++i) {
    const double v = (i + 0.5) / (2.0 * kPoints);
    const double inverse = h * std::sin(std::numbers::pi * v / h) / std::sin(std::numbers::pi * v);
    for (long n = -kUnholdTaps; n <= kUnholdTaps; ++n)
      (*taps)[static_cast<std::size_t>(n + kUnholdTaps)] +=
          inverse * std::cos(2 * std::numbers::pi * v * static_cast<double>(n)) / kPoints;
  }
  taps_of_hold = taps;
  return taps;
}

}  // namespace

double module_clock_hz(const platform::AudioModuleOptions& options) {
  return options.clock_hz > 0 ? options.clock_hz : 40.0 * options.rate_hz;
}

int input_channel(const platform::AudioModuleOptions& options, ModuleInput input) {
  switch (input) {
    case ModuleInput::probe1:
      return options.probe1;
    case ModuleInput::probe2:
      return options.probe2;
    case ModuleInput::mic:
    case ModuleInput::none:
      break;
  }
  return options.mic;
}

CapturePlan plan_capture(const platform::AudioModuleOptions& options,
                         const CaptureRequest& request) {
  CapturePlan plan;
  const long divider = request.low_rate ? kLowRateDivider : kHighRateDivider;
  const auto clock = static_cast<long long>(std::llround(module_clock_hz(options)));
  const long long per_second = static_cast<long long>(options.rate_hz) * divider;
  const long long common = std::gcd(per_second, clock);
  plan.card_rate_hz = options.rate_hz;
  plan.module_rate_hz = static_cast<double>(clock) / static_cast<double>(divider);
  plan.grid_samples = static_cast<long>(clock / common);
  plan.grid_frames = static_cast<long>(per_second / common);
  plan.mls = request.mls;
  plan.emit_sample = std::lround(plan.module_rate_hz * kPreRollMs / 1000);
  const long lead_samples = request.low_rate ? kLowRateLead : kHighRateLead;
  plan.record_sample = plan.emit_sample + (request.mls ? kRecordSamples : 0) - lead_samples;
  plan.latency_search_frames =
      options.loop > 0 ? static_cast<long>(options.rate_hz) * kLatencySearchMs / 1000 : 0;
  const long latency_bound = options.loop > 0 ? plan.latency_search_frames : options.latency_frames;
  const long margin = plan.resampled() ? kResampleMargin : 0;
  if (plan.mls && plan.resampled()) {
    // An odd number of values per chip, at least four a card frame, so that
    // they lie symmetric about it.
    plan.hold = 2 * static_cast<long>(std::ceil(2 * plan.frames_per_sample())) + 1;
    plan.unhold = unhold_taps(plan.hold);
  }
  if (options.excitation == platform::AudioModuleOptions::Excitation::sweep && !plan.mls) {
    const SweepShape& shape = request.low_rate ? kLowRateSweep : kHighRateSweep;
    plan.sweep_frames = std::lround(shape.seconds * options.rate_hz);
    plan.sweep_low_hz = shape.low_hz;
    plan.sweep_high_hz =
        std::min(0.5 * options.rate_hz, shape.high_of_module * plan.module_rate_hz);
  }
  plan.total_frames = latency_bound +
                      frames_for(plan, plan.record_sample + kRecordSamples + margin) + 1 +
                      plan.sweep_frames;
  return plan;
}

void convert_rate(const float* in, std::size_t in_n, double in_rate, double out_rate, float* out,
                  std::size_t out_n) {
  std::size_t produced = 0;
  if (in_rate == out_rate) {
    produced = std::min(in_n, out_n);
    std::copy_n(in, produced, out);
  } else {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
    soxr_error_t error = nullptr;
    const soxr_t resampler = soxr_create(in_rate, out_rate, 1, &error, &io, &quality, nullptr);
    // The input in blocks, then its end; the output comes out the same as
    // from the whole input at once.
    const auto most =
        static_cast<std::size_t>(std::ceil(kConvertBlock * std::min(1.0, in_rate / out_rate)));
    std::size_t used = 0;
    while (error == nullptr && produced < out_n) {
      const std::size_t block = std::min(most, in_n - used);
      std::size_t taken = 0, made = 0;
      error = soxr_process(resampler, block > 0 ? in + used : nullptr, block, &taken,
                           out + produced, out_n - produced, &made);
      used += taken;
      produced += made;
      if (block == 0 && made == 0) break;
    }
    soxr_delete(resampler);
    if (error != nullptr) produced = 0;
  }
  std::fill(out + produced, out + out_n, 0.0f);
}

namespace {

// The excitation from module sample `from` (on the grid) on, at the card's
// rate from the card frame of `from`, `frames` long; value(j) is what the
// module drives for its sample j. A sequence's chips are held for their whole
// sample, centred on it, as a module's output holds them (band-limited
// single values would peak at two or three times their height between
// samples): they are made at an odd multiple of the module's rate, at least
// four times the card's, and converted from there; the record takes the
// hold out again. An impulse is the one sample, band-limited to the card's
// band.
template <class Value>
std::vector<float> played_from(const CapturePlan& plan, long from, long frames, Value value) {
  const long samples =
      static_cast<long>(std::ceil(static_cast<double>(frames) / plan.frames_per_sample())) +
      kResampleMargin;
  const long hold = plan.hold;
  std::vector<float> x(static_cast<std::size_t>(samples * hold));
  for (long i = 0; i < static_cast<long>(x.size()); ++i)
    x[static_cast<std::size_t>(i)] = value(from + (i + hold / 2) / hold);
  std::vector<float> played(static_cast<std::size_t>(frames));
  convert_rate(x.data(), x.size(), plan.module_rate_hz * static_cast<double>(hold),
               plan.card_rate_hz, played.data(), played.size());
  return played;
}

}  // namespace

namespace {

// The exponential sine sweep from the excitation's instant on, at the card's
// rate: f(t) = low e^(t/L), faded in and out with half a Hann window.
std::vector<float> card_sweep(const CapturePlan& plan, float level) {
  std::vector<float> played(static_cast<std::size_t>(plan.total_frames), 0.0f);
  const long first = std::lround(static_cast<double>(plan.emit_sample) * plan.frames_per_sample());
  const double seconds = static_cast<double>(plan.sweep_frames) / plan.card_rate_hz;
  const double rise = std::log(plan.sweep_high_hz / plan.sweep_low_hz) / seconds;  // 1 / L
  const auto fade = [](double share) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(share, 0.0, 1.0));
  };
  for (long n = 0; n < plan.sweep_frames && first + n < plan.total_frames; ++n) {
    const double t = static_cast<double>(n) / plan.card_rate_hz;
    const double phase = 2 * std::numbers::pi * plan.sweep_low_hz * (std::exp(rise * t) - 1) / rise;
    const double window =
        fade(t / (kFadeIn * seconds)) * fade((seconds - t) / (kFadeOut * seconds));
    played[static_cast<std::size_t>(first + n)] =
        static_cast<float>(level * window * std::sin(phase));
  }
  return played;
}

}  // namespace

std::vector<float> card_excitation(const CapturePlan& plan, float level) {
  if (plan.sweep_frames > 0) return card_sweep(plan, level);
  const long emit = plan.emit_sample;
  std::vector<float> played = played_from(plan, 0, plan.total_frames, [&](long j) {
    if (plan.mls) return j >= emit ? chip(j - emit) * level : 0.0f;
    return j == emit ? level : 0.0f;
  });
  // Band-limited, held chips still overshoot (up to 1.8 times at the high
  // rate): the card clips.
  for (float& v : played) v = std::clamp(v, -1.0f, 1.0f);
  return played;
}

SweepInverse sweep_inverse(const CapturePlan& plan) {
  CapturePlan pulse_plan = plan;
  pulse_plan.sweep_frames = 0;
  const std::vector<float> pulse = card_excitation(pulse_plan, 1.0f);
  const std::vector<float> sweep = card_excitation(plan, 1.0f);
  SweepInverse inverse;
  inverse.transform =
      std::make_shared<RealFft>(power_of_two_above(plan.total_frames + plan.sweep_frames));
  std::vector<double> padded(inverse.transform->size(), 0.0);
  std::copy(pulse.begin(), pulse.end(), padded.begin());
  std::vector<cd> p, s;
  inverse.transform->forward(padded, p);
  std::fill(padded.begin(), padded.end(), 0.0);
  std::copy(sweep.begin(), sweep.end(), padded.begin());
  inverse.transform->forward(padded, s);
  double strongest = 0;
  for (const cd& bin : s) strongest = std::max(strongest, std::norm(bin));
  const double floor = kSweepFloor * strongest;
  const double n = static_cast<double>(inverse.transform->size());
  inverse.filter.resize(s.size());
  for (std::size_t k = 0; k < s.size(); ++k)
    inverse.filter[k] = p[k] * std::conj(s[k]) / (std::norm(s[k]) + floor) / n;
  return inverse;
}

void as_impulse_capture(const SweepInverse& inverse, std::vector<float>& capture,
                        RecordWork& work) {
  std::vector<double>& x = work.correlation;
  x.assign(inverse.transform->size(), 0.0);
  std::copy(capture.begin(), capture.end(), x.begin());
  inverse.transform->forward(x, work.product);
  for (std::size_t k = 0; k < work.product.size(); ++k) work.product[k] *= inverse.filter[k];
  inverse.transform->inverse(work.product, x);
  for (std::size_t i = 0; i < capture.size(); ++i) capture[i] = static_cast<float>(x[i]);
}

LoopTemplate loop_template(const CapturePlan& plan) {
  const double fps = plan.frames_per_sample();
  const long period_frames = frames_for(plan, kRecordSamples);
  const long window_frames = std::min(period_frames, kLatencyWindowFrames);
  const long onset = plan.mls
                         ? std::clamp(static_cast<long>(static_cast<double>(window_frames) / fps),
                                      1L, static_cast<long>(kRecordSamples))
                         : 1;
  // Only a sequence whose period fits in the search can be mistaken for
  // itself one period later.
  const bool before = plan.mls && period_frames <= plan.latency_search_frames + window_frames;
  const long emit = plan.emit_sample;
  const long from = grid_floor(plan, emit - (before ? onset : 0) - kResampleMargin);
  const long to = emit + onset + kResampleMargin;
  LoopTemplate shape;
  shape.first_frame = frame_of(plan, from);
  shape.length = frames_for(plan, to - from);
  shape.guard_frames = static_cast<long>(std::ceil(2 * fps)) + 2;
  const std::vector<float> t = played_from(plan, from, shape.length, [&](long j) {
    if (j >= emit && j < emit + onset) return plan.mls ? chip(j - emit) : 1.0f;
    if (before && j < emit && j >= emit - onset) return -chip(j - emit + kRecordSamples);
    return 0.0f;
  });
  shape.transform =
      std::make_shared<RealFft>(power_of_two_above(shape.length + plan.latency_search_frames + 1));
  std::vector<double> padded(shape.transform->size(), 0.0);
  for (std::size_t i = 0; i < t.size(); ++i) {
    padded[i] = t[i];
    shape.energy += static_cast<double>(t[i]) * t[i];
  }
  shape.transform->forward(padded, shape.spectrum);
  // Conjugated for the correlation, and the inverse transform's factor of n taken out.
  const double n = static_cast<double>(shape.transform->size());
  for (cd& bin : shape.spectrum) bin = std::conj(bin) / n;
  return shape;
}

std::optional<long> loop_latency(const CapturePlan& plan, const LoopTemplate& shape,
                                 const std::vector<float>& loop) {
  RecordWork work;
  return loop_latency(plan, shape, loop, work);
}

std::optional<long> loop_latency(const CapturePlan& plan, const LoopTemplate& shape,
                                 const std::vector<float>& loop, RecordWork& work) {
  // c(L) = sum over k of template[k] * loop[first + k + L] for L = 0..search,
  // through one transform size that holds every lag without wrapping.
  const auto at = [&loop](long frame) {
    return frame >= 0 && frame < static_cast<long>(loop.size())
               ? static_cast<double>(loop[static_cast<std::size_t>(frame)])
               : 0.0;
  };
  std::vector<double>& c = work.correlation;
  c.resize(shape.transform->size());
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = at(shape.first_frame + static_cast<long>(i));
  std::vector<cd>& product = work.product;
  shape.transform->forward(c, product);
  for (std::size_t k = 0; k < product.size(); ++k) product[k] *= shape.spectrum[k];
  shape.transform->inverse(product, c);
  const long search = plan.latency_search_frames;
  long best = 0;
  double power = 0;
  for (long lag = 0; lag <= search; ++lag) {
    const double v = c[static_cast<std::size_t>(lag)];
    power += v * v;
    if (std::abs(v) > std::abs(c[static_cast<std::size_t>(best)])) best = lag;
  }
  const double peak = std::abs(c[static_cast<std::size_t>(best)]);
  const double rms = std::sqrt(power / static_cast<double>(search + 1));
  // An input of digital silence has no peak at all; a peak at the end of the
  // search may belong to a lag beyond it.
  if (peak == 0 || peak < kClearPeak * rms || best > search - shape.guard_frames)
    return std::nullopt;
  for (long lag = 0; lag <= search; ++lag) {
    if (std::abs(lag - best) > shape.guard_frames &&
        std::abs(c[static_cast<std::size_t>(lag)]) > kSinglePeak * peak)
      return std::nullopt;
  }
  double heard = 0;
  for (long k = 0; k < shape.length; ++k) {
    const double v = at(shape.first_frame + best + k);
    heard += v * v;
  }
  if (peak < kSameShape * std::sqrt(heard * shape.energy)) return std::nullopt;
  return best;
}

void record_values(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                   RecordWork& work) {
  const auto at = [&input](long frame) {
    return frame >= 0 && frame < static_cast<long>(input.size())
               ? input[static_cast<std::size_t>(frame)]
               : 0.0f;
  };
  std::vector<double>& values = work.values;
  values.resize(kRecordSamples);
  if (!plan.resampled()) {
    const long start = plan.record_sample + latency_frames;
    for (long i = 0; i < kRecordSamples; ++i) values[static_cast<std::size_t>(i)] = at(start + i);
    return;
  }
  const long from = grid_floor(plan, plan.record_sample - kResampleMargin);
  const long first_frame = frame_of(plan, from) + latency_frames;
  const auto out_n =
      static_cast<std::size_t>(plan.record_sample - from + kRecordSamples + kResampleMargin);
  std::vector<float>& segment = work.segment;
  segment.resize(static_cast<std::size_t>(frames_for(plan, static_cast<long>(out_n))));
  for (std::size_t i = 0; i < segment.size(); ++i)
    segment[i] = at(first_frame + static_cast<long>(i));
  std::vector<float>& converted = work.converted;
  converted.resize(out_n);
  convert_rate(segment.data(), segment.size(), plan.card_rate_hz, plan.module_rate_hz,
               converted.data(), converted.size());
  const auto first = static_cast<std::size_t>(plan.record_sample - from);
  if (!plan.unhold) {
    for (std::size_t m = 0; m < kRecordSamples; ++m) values[m] = converted[first + m];
    return;
  }
  // The record is one period of the steady state: the hold comes out of it
  // circularly, from the period extended by the taps' reach on either side.
  const std::vector<double>& g = *plan.unhold;
  std::vector<double>& period = work.correlation;
  period.resize(static_cast<std::size_t>(kRecordSamples + 2 * kUnholdTaps));
  for (long i = 0; i < kRecordSamples + 2 * kUnholdTaps; ++i)
    period[static_cast<std::size_t>(i)] =
        converted[first +
                  static_cast<std::size_t>((i - kUnholdTaps + kRecordSamples) % kRecordSamples)];
  // The taps are even: g[K + k] = g[K - k].
  const double* centre_tap = g.data() + kUnholdTaps;
  for (long m = 0; m < kRecordSamples; ++m) {
    const double* x = period.data() + m + kUnholdTaps;  // the value at m
    double sum = centre_tap[0] * x[0];
    for (long k = 1; k <= kUnholdTaps; ++k) sum += centre_tap[k] * (x[k] + x[-k]);
    values[static_cast<std::size_t>(m)] = sum;
  }
}

void make_record(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                 ModuleRecord& record, RecordWork& work) {
  record_values(plan, latency_frames, input, work);
  for (std::size_t m = 0; m < kRecordSamples; ++m) record[m] = counts_of(work.values[m]);
}

void make_record(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                 ModuleRecord& record) {
  RecordWork work;
  make_record(plan, latency_frames, input, record, work);
}

namespace {

// The loop's response in module samples from its record: the record itself
// for an impulse, its circular correlation with the sequence for MLS (the
// sequence's own correlation is 4095 at lag 0 and -1 at every other).
void loop_response(const CapturePlan& plan, std::vector<double>& values,
                   std::vector<double>& response, RecordWork& work) {
  response.assign(values.begin(), values.end());
  if (!plan.mls) return;
  // r(k) = sum over n of y(n) chip((n - k) mod N) is the correlation of the
  // record with two periods of the sequence at lag N - k, through one
  // transform that holds every lag without wrapping.
  constexpr std::size_t kSize = 16384;
  static const RealFft transform(kSize);
  static const std::vector<cd> two_periods = [] {
    const std::array<double, kRecordSamples>& chips = simulator::mls_chips();
    std::vector<double> c(kSize, 0.0);
    for (std::size_t j = 0; j < 2 * kRecordSamples; ++j) c[j] = chips[j % kRecordSamples];
    std::vector<cd> spectrum;
    transform.forward(c, spectrum);
    return spectrum;
  }();
  std::vector<double>& y = work.segment_values;
  y.assign(kSize, 0.0);
  double total = 0;
  for (std::size_t n = 0; n < values.size(); ++n) {
    y[n] = values[n];
    total += values[n];
  }
  transform.forward(y, work.product);
  for (std::size_t k = 0; k < work.product.size(); ++k)
    work.product[k] = std::conj(work.product[k]) * two_periods[k];
  transform.inverse(work.product, y);
  for (long k = 0; k < kRecordSamples; ++k)
    response[static_cast<std::size_t>(k)] =
        (y[static_cast<std::size_t>(kRecordSamples - k)] / kSize + total) / (kRecordSamples + 1);
}

// The loop's noise power per module sample in its response: from the
// capture before the excitation arrives (past the stream's first 10 ms), as
// white noise through the conversion and, for MLS, the correlation.
double response_noise(const CapturePlan& plan, long latency_frames,
                      const std::vector<float>& loop) {
  const long from = plan.card_rate_hz / 100;
  const long to = std::min(
      static_cast<long>(static_cast<double>(plan.emit_sample) * plan.frames_per_sample()) +
          latency_frames - static_cast<long>(4 * kResampleMargin * plan.frames_per_sample()),
      static_cast<long>(loop.size()));
  if (to <= from) return 0;
  double power = 0;
  for (long n = from; n < to; ++n)
    power +=
        static_cast<double>(loop[static_cast<std::size_t>(n)]) * loop[static_cast<std::size_t>(n)];
  power /= static_cast<double>(to - from);
  const double band = std::min(1.0, plan.module_rate_hz / plan.card_rate_hz);
  return power * band / (plan.mls ? kRecordSamples + 1 : 1);
}

}  // namespace

bool loop_is_a_cable(const CapturePlan& plan, long latency_frames, const std::vector<float>& loop,
                     RecordWork& work) {
  record_values(plan, latency_frames, loop, work);
  std::vector<double>& h = work.correlation;
  loop_response(plan, work.values, h, work);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < h.size(); ++i) peak = std::abs(h[i]) > std::abs(h[peak]) ? i : peak;
  const auto spread = static_cast<long>(std::ceil(kCableSpreadMs / 1000 * plan.module_rate_hz));
  const long lo = std::max(0L, static_cast<long>(peak) - spread);
  const long hi = std::min(static_cast<long>(h.size()) - 1, static_cast<long>(peak) + spread);
  double near = 0, total = 0;
  for (long i = 0; i < static_cast<long>(h.size()); ++i) {
    const double e = h[static_cast<std::size_t>(i)] * h[static_cast<std::size_t>(i)];
    total += e;
    if (i >= lo && i <= hi) near += e;
  }
  const double beyond =
      std::max(0.0, total - near -
                        static_cast<double>(static_cast<long>(h.size()) - (hi - lo + 1)) *
                            response_noise(plan, latency_frames, loop));
  if (near == 0 || near < kCableEnergy * (near + beyond)) return false;
  // The level of the response near its peak across the band, against its
  // median; at the low rate over a few samples more than the spread, so that
  // the conversions' own ringing is in it.
  const long wide = std::max(spread, kCableFlatSamples);
  const long from = std::max(0L, static_cast<long>(peak) - wide);
  const long to = std::min(static_cast<long>(h.size()) - 1, static_cast<long>(peak) + wide);
  const double top_hz = kCableBand * std::min<double>(plan.card_rate_hz, plan.module_rate_hz);
  std::vector<double> db;
  for (int j = 1; j <= kCableFrequencies; ++j) {
    const double w = 2 * std::numbers::pi * top_hz * j / kCableFrequencies / plan.module_rate_hz;
    cd sum;
    for (long i = from; i <= to; ++i)
      sum += h[static_cast<std::size_t>(i)] * std::polar(1.0, -w * static_cast<double>(i));
    db.push_back(20 * std::log10(std::max(std::abs(sum), 1e-30)));
  }
  std::vector<double> sorted = db;
  std::nth_element(sorted.begin(), sorted.begin() + kCableFrequencies / 2, sorted.end());
  const double median = sorted[kCableFrequencies / 2];
  return std::all_of(db.begin(), db.end(),
                     [median](double v) { return std::abs(v - median) <= kCableFlatDb; });
}

}  // namespace soundcard
