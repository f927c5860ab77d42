// The sound-card module's signal path: what the card plays, where the record
// lies in what it records, and how that becomes 4095 converter counts.
//
// The card's rate is the module's high rate; at the low rate (1/32 of it)
// every step of the excitation is held for 32 card frames and the capture is
// low-pass filtered and decimated by 32 with libsoxr, whose linear-phase
// filters keep the response's shape and whose one-shot conversion comes out
// with its own delay already removed. The duplex latency (the card's buffers
// and converter filters) is read on a loop channel wired straight from the
// output when there is one, else it is the calibrated latency= setting.
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/host.h"
#include "simulator/private/audio_module.h"
#include "simulator/private/bench.h"

namespace simulator {

namespace {

constexpr long kLatencyWindowFrames = 16384;  // excitation frames correlated against the loop
constexpr double kClearPeak = 10;             // the loop's peak against the rms over all lags

int counts_of(double full_scale_value) {
  return static_cast<int>(std::clamp(std::round(full_scale_value * 2048), -2048.0, 2047.0));
}

// What a converter can have put in the buffer: nothing past full scale.
// Software devices hand over any float (ALSA's null capture gives whatever
// its buffer held); a NaN there is no signal, and a value far past full scale
// would turn the decimation filter's output into NaN, read as silence.
float card_sample(float value) {
  return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

long frames_of_ms(int rate_hz, long ms) {
  return static_cast<long>(rate_hz) * ms / 1000;
}

}  // namespace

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
  plan.step_frames = request.low_rate ? kLowRateStep : 1;
  plan.period_frames = static_cast<long>(kRecordSamples) * plan.step_frames;
  plan.emit_frame = frames_of_ms(options.rate_hz, kPreRollMs);
  plan.latency_search_frames =
      options.loop > 0 ? frames_of_ms(options.rate_hz, kLatencySearchMs) : 0;
  const long latency_bound = options.loop > 0 ? plan.latency_search_frames : options.latency_frames;
  const long settle = request.mls ? plan.period_frames : 0;
  const long margin = request.low_rate ? kDecimationMargin + plan.step_frames : 0;
  plan.total_frames = plan.emit_frame + latency_bound + settle + plan.period_frames + margin;
  return plan;
}

float excitation_at(const CapturePlan& plan, bool mls, float level, long n) {
  if (n < plan.emit_frame) return 0;
  const long step = (n - plan.emit_frame) / plan.step_frames;
  if (!mls) return step == 0 ? level : 0.0f;
  return static_cast<float>(mls_chips()[static_cast<std::size_t>(step % kRecordSamples)]) * level;
}

std::optional<long> loop_latency(const CapturePlan& plan, bool mls,
                                 const std::vector<float>& loop) {
  // c(L) = sum over i of e[emit + i] * loop[emit + i + L] for L = 0..search,
  // through one FFT size that holds every lag without wrapping.
  const long available =
      static_cast<long>(loop.size()) - plan.emit_frame - plan.latency_search_frames;
  const long window = std::clamp(available, 1L, kLatencyWindowFrames);
  std::size_t n = 1;
  while (n < static_cast<std::size_t>(plan.latency_search_frames + window)) n *= 2;
  std::vector<std::complex<double>> a(n), e(n);
  for (std::size_t i = 0; i < n; ++i) {
    const long frame = plan.emit_frame + static_cast<long>(i);
    if (frame < static_cast<long>(loop.size())) a[i] = loop[static_cast<std::size_t>(frame)];
    if (static_cast<long>(i) < window) e[i] = excitation_at(plan, mls, 1.0f, frame);
  }
  fft(a, false);
  fft(e, false);
  for (std::size_t i = 0; i < n; ++i) a[i] *= std::conj(e[i]);
  fft(a, true);
  long best = 0;
  double power = 0;
  for (long lag = 0; lag <= plan.latency_search_frames; ++lag) {
    const double c = std::abs(a[static_cast<std::size_t>(lag)].real());
    power += c * c;
    if (c > std::abs(a[static_cast<std::size_t>(best)].real())) best = lag;
  }
  // A wired loop gives one peak far above every other lag; noise on an
  // open input gives none, and a record shifted by it would read false. An
  // input of digital silence has no peak at all.
  const double rms = std::sqrt(power / static_cast<double>(plan.latency_search_frames + 1));
  const double peak = std::abs(a[static_cast<std::size_t>(best)].real());
  if (peak == 0 || peak < kClearPeak * rms) return std::nullopt;
  return best;
}

void make_record(const CapturePlan& plan, bool mls, long latency_frames,
                 const std::vector<float>& input, ModuleRecord& record) {
  const long start = plan.emit_frame + latency_frames + (mls ? plan.period_frames : 0);
  if (plan.step_frames == 1) {
    for (long i = 0; i < kRecordSamples; ++i) {
      const long frame = start + i;
      record[static_cast<std::size_t>(i)] = frame < static_cast<long>(input.size())
                                                ? counts_of(input[static_cast<std::size_t>(frame)])
                                                : 0;
    }
    return;
  }
  // Each low-rate sample stands for the middle of its 32 held frames; the
  // margins give the filter real signal on both sides of the window.
  const long from = start + plan.step_frames / 2 - kDecimationMargin;
  const long length = plan.period_frames + 2 * kDecimationMargin;
  std::vector<float> segment(static_cast<std::size_t>(length), 0.0f);
  for (long i = 0; i < length; ++i) {
    const long frame = from + i;
    if (frame >= 0 && frame < static_cast<long>(input.size()))
      segment[static_cast<std::size_t>(i)] = input[static_cast<std::size_t>(frame)];
  }
  std::vector<float> low(static_cast<std::size_t>(length / plan.step_frames + 16), 0.0f);
  std::size_t produced = 0;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_error_t failed =
      soxr_oneshot(plan.step_frames, 1, 1, segment.data(), segment.size(), nullptr, low.data(),
                   low.size(), &produced, &io, &quality, nullptr);
  const std::size_t first = kDecimationMargin / static_cast<std::size_t>(plan.step_frames);
  for (std::size_t m = 0; m < kRecordSamples; ++m) {
    const std::size_t at = first + m;
    record[m] = failed == nullptr && at < produced ? counts_of(low[at]) : 0;
  }
}

namespace {

// The card behind the protocol engine. The callback only copies frames; the
// record is made on the analyzer's side once the stream has finished. The lock
// lets the program's end close the stream from another thread.
class SoundCardSource final : public MeasurementSource {
 public:
  SoundCardSource(const platform::AudioModuleOptions& options,
                  std::unique_ptr<AudioBackend> backend)
      : options_(options), backend_(std::move(backend)) {}

  bool start(const CaptureRequest& request) override {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    request_ = request;
    plan_ = plan_capture(options_, request);
    const int channel = input_channel(options_, request.input);
    DuplexFormat format;
    format.rate_hz = options_.rate_hz;
    format.in_channels = std::max(channel, options_.loop);
    format.out_channels = options_.out;
    format.frames = plan_.total_frames;
    input_.assign(static_cast<std::size_t>(plan_.total_frames), 0.0f);
    loop_.assign(options_.loop > 0 ? input_.size() : 0, 0.0f);
    frame_ = 0;
    dropped_ = false;
    const float level = static_cast<float>(std::pow(10.0, options_.level_db / 20));
    mls_chips();  // built here, not in the audio thread
    auto copy = [this, format, channel, level](const float* in, float* out, long frames,
                                               bool dropped) {
      // Frames lost while the stream starts do no harm; later they shift the record.
      if (dropped && frame_ >= plan_.emit_frame / 2) dropped_ = true;
      for (long f = 0; f < frames; ++f) {
        const long n = frame_ + f;
        if (n < plan_.total_frames && in != nullptr) {
          const float* frame = in + f * format.in_channels;
          input_[static_cast<std::size_t>(n)] = card_sample(frame[channel - 1]);
          if (options_.loop > 0)
            loop_[static_cast<std::size_t>(n)] = card_sample(frame[options_.loop - 1]);
        }
        float* o = out + f * format.out_channels;
        for (int c = 0; c < format.out_channels; ++c) o[c] = 0.0f;
        o[format.out_channels - 1] = excitation_at(plan_, request_.mls, level, n);
      }
      frame_ += frames;
      return frame_ < plan_.total_frames;
    };
    std::string error;
    if (!backend_->start(format, copy, error)) {
      report(error);
      return false;
    }
    return true;
  }

  CaptureState poll(ModuleRecord& record) override {
    std::lock_guard guard(lock_);
    if (closed_) return CaptureState::failed;
    const CaptureState state = backend_->state();
    if (state == CaptureState::running) return state;
    backend_->stop();
    if (state == CaptureState::failed) {
      report("the capture did not complete (the stream stopped, or ran past its time)");
      return state;
    }
    if (dropped_) {
      report("the card dropped frames during the capture");
      return CaptureState::failed;
    }
    latency_frames_ = options_.latency_frames;
    if (options_.loop > 0) {
      const std::optional<long> measured = loop_latency(plan_, request_.mls, loop_);
      if (!measured) {
        report("loop channel " + std::to_string(options_.loop) + " does not hear the output");
        return CaptureState::failed;
      }
      latency_frames_ = *measured;
    }
    make_record(plan_, request_.mls, latency_frames_, input_, record);
    return CaptureState::done;
  }

  void shut_down() override {
    std::lock_guard guard(lock_);
    closed_ = true;
    backend_->stop();
  }

  long latency_frames() const { return latency_frames_; }

 private:
  // Once per distinct reason: the analyzer shows only its no-response notice.
  void report(const std::string& reason) {
    if (reason == last_report_) return;
    last_report_ = reason;
    std::fprintf(stderr, "%s: audio: %s\n", platform::program_name(), reason.c_str());
  }

  platform::AudioModuleOptions options_;
  std::unique_ptr<AudioBackend> backend_;
  std::mutex lock_;
  bool closed_ = false;
  CaptureRequest request_;
  CapturePlan plan_;
  std::vector<float> input_, loop_;
  long frame_ = 0;
  bool dropped_ = false;
  long latency_frames_ = 0;
  std::string last_report_;
};

}  // namespace

bool calibrate_latency(const platform::AudioModuleOptions& options,
                       std::unique_ptr<AudioBackend> backend, int runs, std::vector<long>& latencies,
                       std::string& error) {
  platform::AudioModuleOptions o = options;
  o.loop = options.loop > 0 ? options.loop : options.probe1;
  SoundCardSource source(o, std::move(backend));
  CaptureRequest request;
  ModuleRecord record;
  for (int run = 0; run < runs; ++run) {
    if (!source.start(request)) {
      error = "the device does not open";
      return false;
    }
    CaptureState state = CaptureState::running;
    while ((state = source.poll(record)) == CaptureState::running) {
    }
    if (state == CaptureState::failed) {
      error = "the capture failed";
      return false;
    }
    latencies.push_back(source.latency_frames());
  }
  return true;
}

std::unique_ptr<MeasurementSource> make_sound_card_source(
    const platform::AudioModuleOptions& options, std::unique_ptr<AudioBackend> backend) {
  return std::make_unique<SoundCardSource>(options, std::move(backend));
}

}  // namespace simulator
