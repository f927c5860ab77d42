// The sound-card module's signal path: what the card plays, where the record
// lies in what it records, and how that becomes 4095 converter counts.
//
// The stand-in is a module of its own clock, by default the analyzer's
// 2.4576 MHz, so that frequencies and times read true with the analyzer's
// default settings: the excitation is made at the module's rate (clock/40 or
// clock/1280) and converted to the card's, and the capture is converted back
// to the module's rate, with libsoxr: its linear-phase filters keep the shape
// and the timing of an impulse response, and its one-shot conversion comes
// out with its own delay already removed. clock=card makes the clock 40 times
// the card's rate; the high rate is then the card's own, with no conversion.
//
// The duplex latency (the card's buffers and converter filters) is read on a
// loop channel wired straight from the output when there is one, else it is
// the calibrated latency= setting.
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "soundcard/private/audio_module.h"

namespace soundcard {

namespace {

using cd = std::complex<double>;

// Module samples either side of a converted stretch, so that the filter sees
// real signal around every sample that is kept.
constexpr long kResampleMargin = 128;
constexpr long kLatencyWindowFrames = 16384;  // most card frames of excitation correlated
// What a wired loop shows and noise, a microphone or a stale buffer does not:
// a peak far above the correlation's rms over all lags, every other lag
// below half of it, and the loop's frames there shaped like the excitation.
constexpr double kClearPeak = 10;
constexpr double kSinglePeak = 0.5;
constexpr double kSameShape = 0.5;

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
  plan.total_frames =
      latency_bound + frames_for(plan, plan.record_sample + kRecordSamples + margin) + 1;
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
    if (soxr_oneshot(in_rate, out_rate, 1, in, in_n, nullptr, out, out_n, &produced, &io, &quality,
                     nullptr) != nullptr)
      produced = 0;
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
// four times the card's, and converted from there. An impulse is the one
// sample, band-limited to the card's band.
template <class Value>
std::vector<float> played_from(const CapturePlan& plan, long from, long frames, Value value) {
  const long samples =
      static_cast<long>(std::ceil(static_cast<double>(frames) / plan.frames_per_sample())) +
      kResampleMargin;
  // An odd number of values per chip, so that they lie symmetric about it.
  const long hold = plan.mls && plan.resampled()
                        ? 2 * static_cast<long>(std::ceil(2 * plan.frames_per_sample())) + 1
                        : 1;
  std::vector<float> x(static_cast<std::size_t>(samples * hold));
  for (long i = 0; i < static_cast<long>(x.size()); ++i)
    x[static_cast<std::size_t>(i)] = value(from + (i + hold / 2) / hold);
  std::vector<float> played(static_cast<std::size_t>(frames));
  convert_rate(x.data(), x.size(), plan.module_rate_hz * static_cast<double>(hold),
               plan.card_rate_hz, played.data(), played.size());
  return played;
}

}  // namespace

std::vector<float> card_excitation(const CapturePlan& plan, float level) {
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
  // c(L) = sum over k of template[k] * loop[first + k + L] for L = 0..search,
  // through one transform size that holds every lag without wrapping.
  const auto at = [&loop](long frame) {
    return frame >= 0 && frame < static_cast<long>(loop.size())
               ? static_cast<double>(loop[static_cast<std::size_t>(frame)])
               : 0.0;
  };
  std::vector<double> c(shape.transform->size());
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = at(shape.first_frame + static_cast<long>(i));
  std::vector<cd> product;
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

void make_record(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                 ModuleRecord& record) {
  const auto at = [&input](long frame) {
    return frame >= 0 && frame < static_cast<long>(input.size())
               ? input[static_cast<std::size_t>(frame)]
               : 0.0f;
  };
  if (!plan.resampled()) {
    const long start = plan.record_sample + latency_frames;
    for (long i = 0; i < kRecordSamples; ++i)
      record[static_cast<std::size_t>(i)] = counts_of(at(start + i));
    return;
  }
  const long from = grid_floor(plan, plan.record_sample - kResampleMargin);
  const long first_frame = frame_of(plan, from) + latency_frames;
  const auto out_n =
      static_cast<std::size_t>(plan.record_sample - from + kRecordSamples + kResampleMargin);
  std::vector<float> segment(static_cast<std::size_t>(frames_for(plan, static_cast<long>(out_n))));
  for (std::size_t i = 0; i < segment.size(); ++i)
    segment[i] = at(first_frame + static_cast<long>(i));
  std::vector<float> converted(out_n);
  convert_rate(segment.data(), segment.size(), plan.card_rate_hz, plan.module_rate_hz,
               converted.data(), converted.size());
  const auto first = static_cast<std::size_t>(plan.record_sample - from);
  for (std::size_t m = 0; m < kRecordSamples; ++m) record[m] = counts_of(converted[first + m]);
}

}  // namespace soundcard
