// A sound card in the test's own process: what it plays on the output comes
// back on the response channels through a known impulse response after a
// latency, on the loop channel straight (or through loop_response) after the
// same latency, with seeded noise on every channel. It runs one block per
// state() call, so a capture takes no real time. A stale ring is a buffer the
// device never refills: what was played comes round again every kRing frames.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "soundcard/private/audio_module.h"

namespace audio_test {

class FakeAudioDevice final : public simulator::AudioBackend {
 public:
  enum class Fault { none, missing, stalls, drops, stale_ring };

  std::vector<double> response;  // card-rate impulse response, output to response channels
  std::vector<int> response_channels{1};
  int loop_channel = 0;
  std::vector<double> loop_response{1.0};  // a cable
  long latency_frames = 937;               // at least one block
  double noise_rms = 0;
  float stale = 0;     // on every input: a buffer the device never wrote
  double tone_hz = 0;  // on every input: a tone of a quarter of full scale
  Fault fault = Fault::none;
  int starts = 0;
  int stops = 0;
  static constexpr long kBlock = 256;
  static constexpr long kRing = 4096;

  bool start(const simulator::DuplexFormat& format, simulator::DuplexCallback callback,
             std::string& error) override {
    ++starts;
    if (fault == Fault::missing) {
      error = "no sound device 'fake'";
      return false;
    }
    format_ = format;
    callback_ = std::move(callback);
    frame_ = 0;
    done_ = false;
    const std::size_t span =
        static_cast<std::size_t>(format.frames + latency_frames) + response.size() + kBlock;
    pending_.assign(span, 0.0);
    pending_loop_.assign(span, 0.0);
    rng_.seed(7);
    return true;
  }

  simulator::CaptureState state() override {
    if (fault == Fault::stalls) return frame_ > 0 ? simulator::CaptureState::failed : run_block();
    if (done_) return simulator::CaptureState::done;
    return run_block();
  }

  void stop() override { ++stops; }

 private:
  simulator::CaptureState run_block() {
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<float> in(static_cast<std::size_t>(kBlock * format_.in_channels), 0.0f);
    std::vector<float> out(static_cast<std::size_t>(kBlock * format_.out_channels), 0.0f);
    for (long f = 0; f < kBlock; ++f) {
      const std::size_t n = static_cast<std::size_t>(frame_ + f);
      for (int c = 1; c <= format_.in_channels; ++c) {
        double v = noise_rms > 0 ? noise_rms * noise(rng_) : 0.0;
        if (tone_hz > 0)
          v += 0.25 *
               std::sin(2 * 3.141592653589793 * tone_hz * static_cast<double>(n) / format_.rate_hz);
        for (int r : response_channels) v += r == c && n < pending_.size() ? pending_[n] : 0.0;
        if (c == loop_channel && n < pending_loop_.size()) v += pending_loop_[n];
        in[static_cast<std::size_t>(f * format_.in_channels + c - 1)] =
            static_cast<float>(v) + stale;
      }
    }
    const bool dropped = fault == Fault::drops && frame_ == 16 * kBlock;
    const bool more = callback_(in.data(), out.data(), kBlock, dropped);
    // What was played comes back later: scatter it into the frames to come.
    for (long f = 0; f < kBlock; ++f) {
      const double o = out[static_cast<std::size_t>((f + 1) * format_.out_channels - 1)];
      if (o == 0) continue;
      const std::size_t at = static_cast<std::size_t>(frame_ + f + latency_frames);
      const std::size_t every = fault == Fault::stale_ring ? kRing : pending_loop_.size();
      for (std::size_t copy = at; copy < pending_loop_.size(); copy += every) {
        for (std::size_t k = 0; k < loop_response.size() && copy + k < pending_loop_.size(); ++k)
          pending_loop_[copy + k] += o * loop_response[k];
      }
      for (std::size_t k = 0; k < response.size() && at + k < pending_.size(); ++k)
        pending_[at + k] += o * response[k];
    }
    frame_ += kBlock;
    done_ = !more;
    return simulator::CaptureState::running;
  }

  simulator::DuplexFormat format_;
  simulator::DuplexCallback callback_;
  long frame_ = 0;
  bool done_ = false;
  std::vector<double> pending_, pending_loop_;
  std::mt19937_64 rng_;
};

// One record through the module as the analyzer takes it, from the given
// input at the high or the low rate, impulse or MLS, into the time block; the
// settings are the defaults again afterwards.
inline void take_record(platform::PortDevice& module, bool low_rate, bool mls, int input = 0) {
  acquire::build_mls_tables();
  acquire_test::PortSeam seam(module);
  settings.input_selection = static_cast<std::int16_t>(input);
  settings.rate_selection = low_rate ? 1 : 0;
  int counter = 1;
  if (mls) {
    acquire::acquire_mls_record(time_block, counter);
  } else {
    acquire::acquire_impulse_record(time_block, counter);
  }
  settings = MeasurementSettings{};
}

}  // namespace audio_test
