// The card behind the protocol engine, and audio:calibrate: each capture
// plays the excitation, keeps the input channels it needs and, once the
// stream has finished, makes the record on the analyzer's side.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/host.h"
#include "soundcard/private/audio_module.h"

namespace soundcard {

namespace {

// What a converter can have put in the buffer: nothing past full scale.
// Software devices hand over any float (ALSA's null capture gives whatever
// its buffer held); a NaN there is no signal, and a value far past full scale
// would turn the conversion filter's output into NaN, read as silence.
float card_sample(float value) {
  return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
}

long emit_frame(const CapturePlan& plan) {
  return static_cast<long>(static_cast<double>(plan.emit_sample) * plan.frames_per_sample());
}

// One capture on the card: the excitation on the output channel (the others
// silent), the wanted input channels kept. The callback only copies frames;
// it runs on the backend's thread until the backend's stop().
class CardCapture {
 public:
  bool start(AudioBackend& backend, const CapturePlan& plan, const std::vector<float>& excitation,
             int out_channel, const std::vector<int>& channels, std::string& error) {
    channels_ = channels;
    // The buffers keep their room from record to record.
    kept_.resize(channels.size());
    for (std::vector<float>& kept : kept_)
      kept.assign(static_cast<std::size_t>(plan.total_frames), 0.0f);
    clipped_.assign(channels.size(), 0);
    total_ = plan.total_frames;
    // Frames lost while the stream starts do no harm; later they shift the record.
    harmless_until_ = emit_frame(plan) / 2;
    frame_ = 0;
    dropped_ = false;
    DuplexFormat format;
    format.rate_hz = plan.card_rate_hz;
    format.in_channels = *std::max_element(channels.begin(), channels.end());
    format.out_channels = out_channel;
    format.frames = plan.total_frames;
    const float* played = excitation.data();
    auto copy = [this, format, played](const float* in, float* out, long frames, bool dropped) {
      if (dropped && frame_ >= harmless_until_) dropped_ = true;
      for (long f = 0; f < frames; ++f) {
        const long n = frame_ + f;
        if (n < total_ && in != nullptr) {
          const float* frame = in + f * format.in_channels;
          for (std::size_t i = 0; i < channels_.size(); ++i) {
            const float v = card_sample(frame[channels_[i] - 1]);
            kept_[i][static_cast<std::size_t>(n)] = v;
            if (std::abs(v) >= 1.0f) clipped_[i] = 1;
          }
        }
        float* o = out + f * format.out_channels;
        std::fill(o, o + format.out_channels, 0.0f);
        o[format.out_channels - 1] = n < total_ ? played[n] : 0.0f;
      }
      frame_ += frames;
      return frame_ < total_;
    };
    return backend.start(format, copy, error);
  }

  const std::vector<float>& channel(int c) const { return kept_[index_of(c)]; }
  bool clipped(int c) const { return clipped_[index_of(c)] != 0; }
  // A sweep's capture made into the impulse's, on every channel kept.
  void as_impulse(const SweepInverse& inverse, RecordWork& work) {
    for (std::vector<float>& kept : kept_) as_impulse_capture(inverse, kept, work);
  }
  bool dropped() const { return dropped_; }

 private:
  std::size_t index_of(int c) const {
    return static_cast<std::size_t>(std::find(channels_.begin(), channels_.end(), c) -
                                    channels_.begin());
  }

  std::vector<int> channels_;
  std::vector<std::vector<float>> kept_;
  std::vector<char> clipped_;  // a frame of the channel reached full scale
  long total_ = 0;
  long harmless_until_ = 0;
  long frame_ = 0;
  bool dropped_ = false;
};

// Everything about a kind of record that does not change from record to
// record, worked out at its first.
struct Prepared {
  CapturePlan plan;
  std::vector<float> excitation;
  LoopTemplate shape;
  SweepInverse sweep;  // excitation=sweep, impulse records
};

Prepared prepare(const platform::AudioModuleOptions& options, const CaptureRequest& request) {
  Prepared p;
  p.plan = plan_capture(options, request);
  p.excitation = card_excitation(p.plan, static_cast<float>(std::pow(10.0, options.level_db / 20)));
  simulator::mls_chips();  // built here, not in the audio thread
  if (options.loop > 0) p.shape = loop_template(p.plan);
  if (p.plan.sweep_frames > 0) p.sweep = sweep_inverse(p.plan);
  return p;
}

// Why a capture that has stopped gives no record; empty when it gives one.
std::string capture_failure(CaptureState state, const AudioBackend& backend,
                            const CardCapture& capture) {
  if (state == CaptureState::failed) {
    const std::string why = backend.failure();
    return why.empty() ? "the capture did not complete (the stream stopped, or ran past its time)"
                       : why;
  }
  if (capture.dropped()) return "the card dropped frames during the capture";
  return {};
}

// A sweep that clipped the input leaves a record the module cannot stand
// behind (the deconvolution spreads the clipping over all of it): its peak
// goes to full scale, so that the analyzer beeps as for an input that clips.
void overload(ModuleRecord& record) {
  const auto peak = std::max_element(record.begin(), record.end(),
                                     [](int a, int b) { return std::abs(a) < std::abs(b); });
  *peak = *peak < 0 ? -2048 : 2047;
}

// The input calibration reads the latency on: the loop channel, or PROBE1
// when no loop channel is named.
int calibration_loop(const platform::AudioModuleOptions& options) {
  return options.loop > 0 ? options.loop : options.probe1;
}

std::vector<int> distinct(std::vector<int> channels) {
  std::sort(channels.begin(), channels.end());
  channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
  channels.erase(std::remove(channels.begin(), channels.end(), 0), channels.end());
  return channels;
}

// The card behind the protocol engine. The lock lets the program's end reach
// the backend from another thread; nothing done under it waits for the card.
class SoundCardSource final : public MeasurementSource {
 public:
  SoundCardSource(const platform::AudioModuleOptions& options,
                  std::unique_ptr<AudioBackend> backend)
      : options_(options), backend_(std::move(backend)) {}

  bool start(const CaptureRequest& request) override {
    std::lock_guard guard(lock_);
    if (closed_) return false;
    backend_->stop();  // a capture the analyzer gave up on
    const int key = (request.low_rate ? 2 : 0) + (request.mls ? 1 : 0);
    auto found = prepared_.find(key);
    if (found == prepared_.end()) found = prepared_.emplace(key, prepare(options_, request)).first;
    current_ = &found->second;
    channel_ = input_channel(options_, request.input);
    std::string error;
    if (capture_.start(*backend_, current_->plan, current_->excitation, options_.out,
                       distinct({channel_, options_.loop}), error))
      return true;
    report(error);
    return false;
  }

  CaptureState poll(ModuleRecord& record) override {
    std::lock_guard guard(lock_);
    if (closed_) return CaptureState::failed;
    const CaptureState state = backend_->state();
    if (state == CaptureState::running) return state;
    backend_->stop();
    if (const std::string failure = capture_failure(state, *backend_, capture_); !failure.empty()) {
      report(failure);
      return CaptureState::failed;
    }
    if (current_->plan.sweep_frames > 0) capture_.as_impulse(current_->sweep, work_);
    long latency = options_.latency_frames;
    if (options_.loop > 0) {
      const std::vector<float>& loop = capture_.channel(options_.loop);
      const std::optional<long> measured =
          loop_latency(current_->plan, current_->shape, loop, work_);
      if (!measured) {
        report("loop channel " + std::to_string(options_.loop) +
               " does not show the output (no clear, single peak of its shape)");
        return CaptureState::failed;
      }
      if (!loop_is_a_cable(current_->plan, *measured, loop, work_)) {
        report("loop channel " + std::to_string(options_.loop) +
               " is no cable from the output (its response spreads out or is not flat: a "
               "microphone?)");
        return CaptureState::failed;
      }
      latency = *measured;
    }
    make_record(current_->plan, latency, capture_.channel(channel_), record, work_);
    if (current_->plan.sweep_frames > 0 && capture_.clipped(channel_)) overload(record);
    return CaptureState::done;
  }

  bool set_parameter(std::string_view name, std::string_view value, std::string& error) override {
    std::lock_guard guard(lock_);
    return backend_->set_parameter(name, value, error);
  }

  void clock_chosen(bool real_clock) override {
    std::lock_guard guard(lock_);
    backend_->clock_chosen(real_clock);
  }

  void shut_down() override {
    std::lock_guard guard(lock_);
    closed_ = true;
    backend_->shut_down();
  }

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
  std::map<int, Prepared> prepared_;
  const Prepared* current_ = nullptr;
  int channel_ = 1;
  CardCapture capture_;
  RecordWork work_;
  std::string last_report_;
};

// --- audio:calibrate --------------------------------------------------------------------

bool run_capture(AudioBackend& backend, const platform::AudioModuleOptions& options,
                 const Prepared& prepared, const std::vector<int>& channels, CardCapture& capture,
                 std::string& error) {
  if (!capture.start(backend, prepared.plan, prepared.excitation, options.out, channels, error))
    return false;
  CaptureState state = CaptureState::running;
  while ((state = backend.state()) == CaptureState::running) {
  }
  backend.stop();
  if (const std::string failure = capture_failure(state, backend, capture); !failure.empty()) {
    error = failure;
    return false;
  }
  return true;
}

double db_of(double full_scale) {
  return 20 * std::log10(std::max(full_scale, 1e-10));
}

// Each channel's peak after the excitation arrived and its noise before it:
// from 10 ms into the stream (the start's own clicks) to where the
// converted excitation begins to rise.
std::vector<InputLevel> levels_of(const CapturePlan& plan, long latency, const CardCapture& capture,
                                  const std::vector<int>& channels) {
  const long settled = plan.card_rate_hz / 100;
  const long rise = static_cast<long>(128 * plan.frames_per_sample());
  const long arrival = std::max(settled + 1, emit_frame(plan) + latency - rise);
  std::vector<InputLevel> levels;
  for (int c : channels) {
    const std::vector<float>& x = capture.channel(c);
    double noise = 0, peak = 0;
    for (long n = settled; n < arrival; ++n) noise += static_cast<double>(x[n]) * x[n];
    for (std::size_t n = static_cast<std::size_t>(arrival); n < x.size(); ++n)
      peak = std::max(peak, static_cast<double>(std::abs(x[n])));
    levels.push_back(
        {c, db_of(peak), db_of(std::sqrt(noise / static_cast<double>(arrival - settled)))});
  }
  return levels;
}

constexpr double kWiredDb = 20;  // a wired input's peak stands this far above its noise

bool wired(const InputLevel& level) {
  return level.peak_db - level.noise_db >= kWiredDb;
}

std::string names_of_channel(const platform::AudioModuleOptions& options, int channel) {
  std::string names;
  const auto add = [&](int c, const char* name) {
    if (c == channel) names += (names.empty() ? "" : ", ") + std::string(name);
  };
  add(options.mic, "MIC");
  add(options.probe1, "PROBE1");
  add(options.probe2, "PROBE2");
  add(calibration_loop(options), "loop");
  return names;
}

std::string one_decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

}  // namespace

bool calibrate(const platform::AudioModuleOptions& options, AudioBackend& backend, int runs,
               Calibration& result, std::string& error) {
  platform::AudioModuleOptions o = options;
  o.loop = calibration_loop(options);
  o.excitation = platform::AudioModuleOptions::Excitation::pulse;  // the levels are the impulse's
  const std::vector<int> channels = distinct({o.mic, o.probe1, o.probe2, o.loop});
  CardCapture capture;
  const Prepared impulse = prepare(o, CaptureRequest{});
  const auto played = [&result](const Prepared& p) {
    for (float v : p.excitation)
      result.output_peak_db = std::max(result.output_peak_db, db_of(std::abs(v)));
  };
  played(impulse);
  for (int run = 0; run < runs; ++run) {
    if (!run_capture(backend, o, impulse, channels, capture, error)) return false;
    const std::optional<long> latency =
        loop_latency(impulse.plan, impulse.shape, capture.channel(o.loop));
    if (!latency) {
      error = "input " + std::to_string(o.loop) +
              " does not show the output (no clear, single peak of its shape): wire it straight "
              "to output " +
              std::to_string(o.out);
      return false;
    }
    result.latencies.push_back(*latency);
    if (run == 0) result.impulse = levels_of(impulse.plan, *latency, capture, channels);
  }
  const struct {
    bool low_rate;
    std::vector<InputLevel> Calibration::*levels;
  } sequences[] = {{false, &Calibration::mls_high}, {true, &Calibration::mls_low}};
  for (const auto& s : sequences) {
    CaptureRequest request;
    request.mls = true;
    request.low_rate = s.low_rate;
    const Prepared mls = prepare(o, request);
    played(mls);
    if (!run_capture(backend, o, mls, channels, capture, error)) return false;
    result.*s.levels = levels_of(mls.plan, result.latencies.front(), capture, channels);
  }
  return true;
}

std::string calibration_report(const platform::AudioModuleOptions& options,
                               const Calibration& result) {
  const int loop = calibration_loop(options);
  std::string text = "latency of output " + std::to_string(options.out) + " to input " +
                     std::to_string(loop) + " at " + std::to_string(options.rate_hz) + " Hz:";
  for (long l : result.latencies) text += " " + std::to_string(l);
  text += " frames\n";
  const bool steady =
      std::equal(result.latencies.begin() + 1, result.latencies.end(), result.latencies.begin());
  text += steady
              ? "add latency=" + std::to_string(result.latencies.front()) +
                    " to --module audio:... (without loop=)\n"
              : "the latency changes from stream to stream on this device: wire a loop= channel\n";
  text += "levels at level=" + one_decimal(options.level_db) +
          ", in dBFS: the peak of an impulse, of MLS at the high rate, of MLS at the low rate; "
          "the noise floor (rms)\n";
  double loudest = -200;
  bool clipped = false;
  for (std::size_t i = 0; i < result.impulse.size(); ++i) {
    const InputLevel* each[] = {&result.impulse[i], &result.mls_high[i], &result.mls_low[i]};
    const bool heard = std::any_of(std::begin(each), std::end(each),
                                   [](const InputLevel* l) { return wired(*l); });
    text += "  input " + std::to_string(each[0]->channel) + " (" +
            names_of_channel(options, each[0]->channel) + "): ";
    if (!heard) {
      text += "nothing heard, noise " + one_decimal(each[0]->noise_db) + "\n";
      continue;
    }
    text += "peak";
    for (const InputLevel* l : each) {
      text += (l == each[0] ? " " : ", ") + one_decimal(l->peak_db);
      loudest = std::max(loudest, l->peak_db);
      clipped = clipped || l->peak_db > -0.1;
    }
    text += "; noise " + one_decimal(each[0]->noise_db) + "\n";
  }
  text += "  output " + std::to_string(options.out) + ": peak " +
          one_decimal(result.output_peak_db) + "\n";
  if (loudest <= -200) return text + "no input hears the output: nothing to set the level by\n";
  const double unclipped = options.level_db - std::max(result.output_peak_db, -200.0);
  const double level = std::clamp(
      std::floor(std::min(options.level_db - kHeadroomDb - loudest, unclipped) * 10) / 10, -80.0,
      0.0);
  text += "level=" + one_decimal(level) + " leaves " + one_decimal(kHeadroomDb) +
          " dB of headroom on every wired input and does not clip the output";
  text += clipped ? " (an input clipped: calibrate again at that level)\n" : "\n";
  return text;
}

std::unique_ptr<MeasurementSource> make_sound_card_source(
    const platform::AudioModuleOptions& options, std::unique_ptr<AudioBackend> backend) {
  return std::make_unique<SoundCardSource>(options, std::move(backend));
}

}  // namespace soundcard
