// device=bench: the simulated bench as a sound card, so that the sound-card
// module and its walk-through can be tried with no hardware. What the card
// plays on output 1 drives an amplifier into the bench's jig: the reference
// resistor, the driver and the microphone, at the card's rate. Each input
// hears its part through the card's converter filters (linear phase, as a
// card's are) after the card's latency, with the bench's converter noise.
// The stream runs in the caller's thread: on the virtual clock a capture takes
// no time, on the real clock it takes its real time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "simulator/private/bench.h"
#include "simulator/simulator.h"

namespace simulator {

namespace {

using cd = std::complex<double>;

constexpr long kBlock = 512;         // frames per block of the convolution
constexpr int kConverterDelay = 64;  // frames: the converter filters' own delay
constexpr int kInputs = 3;
constexpr int kOutputs = 2;
constexpr BenchInput kInputOf[kInputs] = {BenchInput::probe2, BenchInput::probe1, BenchInput::mic};
constexpr double kNegligible = 1e-7;  // of a response's peak: where it is cut off
constexpr long kVirtualBlocksPerPoll = 16;

// The card's own settings, set like the bench's parameters.
struct CardSettings {
  double latency_frames = 1500;  // output to input, besides the converter delay
  double amp_v = 16;             // the amplifier's output for full scale on output 1
};

// One input's response, cut into blocks and each block's spectrum taken, for
// a convolution by blocks (uniformly partitioned, overlap-save): block q of
// the output is the sum over p of partition p times the spectrum of input
// blocks q - p - 1 and q - p.
struct PartitionedResponse {
  std::vector<std::vector<cd>> partitions;
};

PartitionedResponse partitioned(const std::vector<double>& h) {
  double peak = 0;
  for (double v : h) peak = std::max(peak, std::abs(v));
  std::size_t length = h.size() / 2;  // the second half holds what wrapped round from before 0
  while (length > 1 && std::abs(h[length - 1]) < kNegligible * peak) --length;
  PartitionedResponse r;
  for (std::size_t from = 0; from < length; from += kBlock) {
    std::vector<cd> x(2 * kBlock);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kBlock) && from + i < length; ++i)
      x[i] = h[from + i];
    fft(x, false);
    r.partitions.push_back(std::move(x));
  }
  return r;
}

class BenchCard final : public AudioBackend {
 public:
  BenchCard() { reseed(); }

  bool start(const DuplexFormat& format, DuplexCallback callback, std::string& error) override {
    stop();
    if (p_.dead != 0) {
      error = "the bench card is switched off (dead=1)";
      return false;
    }
    if (format.in_channels > kInputs || format.out_channels > kOutputs) {
      error =
          "the bench card has 3 inputs (1 the driver, 2 the source, 3 the microphone) and "
          "2 outputs, not " +
          std::to_string(format.in_channels) + " in, " + std::to_string(format.out_channels) +
          " out";
      return false;
    }
    if (format.rate_hz != rate_hz_ || !(p_ == responses_of_)) make_responses(format.rate_hz);
    format_ = format;
    callback_ = std::move(callback);
    frame_ = 0;
    done_ = false;
    std::size_t longest = 1;
    for (const PartitionedResponse& r : responses_)
      longest = std::max(longest, r.partitions.size());
    // The buffers keep their room from record to record.
    history_.resize(longest);
    for (std::vector<cd>& h : history_) h.assign(2 * kBlock, 0.0);
    previous_.assign(kBlock, 0.0);
    const auto span = static_cast<std::size_t>(format.frames + 2 * kBlock);
    for (auto& heard : heard_) heard.assign(span, 0.0);
    in_.assign(static_cast<std::size_t>(kBlock * format.in_channels), 0.0f);
    out_.assign(static_cast<std::size_t>(kBlock * format.out_channels), 0.0f);
    started_ = std::chrono::steady_clock::now();
    return true;
  }

  CaptureState state() override {
    if (!callback_) return CaptureState::failed;
    if (done_) return CaptureState::done;
    long blocks = kVirtualBlocksPerPoll;
    if (real_clock_) {
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
      const auto due = static_cast<long>(elapsed.count() * rate_hz_) + kBlock;
      blocks = std::max(0L, (due - frame_) / kBlock);
      if (blocks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (long b = 0; b < blocks && !done_; ++b) run_block();
    return CaptureState::running;
  }

  void stop() override { callback_ = nullptr; }

  bool set_parameter(std::string_view name, std::string_view value, std::string& error) override {
    const struct {
      std::string_view name;
      double CardSettings::*field;
      double low, high;
      const char* expects;
    } kCardKeys[] = {
        {"card_latency", &CardSettings::latency_frames, kBlock, 1e6,
         "a latency in card frames, 512 or more"},
        {"amp_v", &CardSettings::amp_v, 0.001, 1000, "volts for full scale, above 0 up to 1000"},
    };
    for (const auto& key : kCardKeys) {
      if (key.name != name) continue;
      char* end = nullptr;
      const std::string text(value);
      const double v = std::strtod(text.c_str(), &end);
      if (text.empty() || *end != 0 || !(v >= key.low && v <= key.high)) {
        error = std::string(name) + " expects " + key.expects + ", not '" + text + "'";
        return false;
      }
      card_.*key.field = v;
      return true;
    }
    const double seed = p_.seed;
    if (!set_bench_parameter(p_, name, value, error)) return false;
    if (p_.seed != seed) reseed();
    return true;
  }

  void clock_chosen(bool real_clock) override { real_clock_ = real_clock; }

  void shut_down() override { stop(); }

 private:
  // The noise runs on from record to record, as the simulated module's does;
  // setting the seed starts it again.
  void reseed() {
    rng_.seed(static_cast<std::uint64_t>(p_.seed));
    gaussian_.reset();
  }

  void make_responses(int rate_hz) {
    rate_hz_ = rate_hz;
    responses_of_ = p_;
    responses_.clear();
    for (BenchInput input : kInputOf)
      responses_.push_back(partitioned(card_input_response(p_, input, rate_hz, kConverterDelay)));
  }

  // One block: the callback gets the inputs the played frames made a latency
  // ago and plays the next frames, which go into the convolution.
  void run_block() {
    const auto latency = static_cast<long>(card_.latency_frames);
    const double volts_to_full_scale = card_.amp_v / 2048;  // counts per volt -> full scale
    const double noise = p_.noise_counts / 2048;
    std::vector<float>& in = in_;
    std::vector<float>& out = out_;
    std::fill(out.begin(), out.end(), 0.0f);
    for (long f = 0; f < kBlock; ++f) {
      const long played = frame_ + f - latency;
      for (int c = 0; c < format_.in_channels; ++c) {
        double v =
            played >= 0 ? heard_[c][static_cast<std::size_t>(played)] * volts_to_full_scale : 0.0;
        if (noise > 0) v += noise * gaussian_(rng_);
        in[static_cast<std::size_t>(f * format_.in_channels + c)] = static_cast<float>(v);
      }
    }
    const bool more = callback_(in.data(), out.data(), kBlock, false);
    // The spectrum of the last two blocks played on output 1, into the
    // oldest block's room.
    std::rotate(history_.rbegin(), history_.rbegin() + 1, history_.rend());
    std::vector<cd>& x = history_.front();
    for (long f = 0; f < kBlock; ++f) {
      x[static_cast<std::size_t>(f)] = previous_[static_cast<std::size_t>(f)];
      previous_[static_cast<std::size_t>(f)] =
          out[static_cast<std::size_t>(f * format_.out_channels)];
      x[static_cast<std::size_t>(kBlock + f)] = previous_[static_cast<std::size_t>(f)];
    }
    fft(x, false);
    for (int c = 0; c < kInputs; ++c) {
      const auto& parts = responses_[static_cast<std::size_t>(c)].partitions;
      std::vector<cd>& y = sum_;
      y.assign(2 * kBlock, 0.0);
      for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::vector<cd>& h = parts[p];
        const std::vector<cd>& past = history_[p];
        for (std::size_t k = 0; k < y.size(); ++k) y[k] += h[k] * past[k];
      }
      fft(y, true);
      std::vector<double>& heard = heard_[static_cast<std::size_t>(c)];
      for (long f = 0; f < kBlock; ++f) {
        const auto at = static_cast<std::size_t>(frame_ + f);
        if (at < heard.size()) heard[at] = y[static_cast<std::size_t>(kBlock + f)].real();
      }
    }
    frame_ += kBlock;
    done_ = !more;
  }

  BenchParameters p_;
  CardSettings card_;
  bool real_clock_ = false;
  int rate_hz_ = 0;
  BenchParameters responses_of_;
  std::vector<PartitionedResponse> responses_;
  DuplexFormat format_;
  DuplexCallback callback_;
  long frame_ = 0;
  bool done_ = false;
  std::vector<std::vector<cd>> history_;  // spectra of the blocks played, newest first
  std::vector<double> previous_;
  // What each input's converter counts for the frames played, at 1 V for full scale.
  std::vector<double> heard_[kInputs];
  std::vector<float> in_, out_;  // one block of the stream
  std::vector<cd> sum_;          // one input's block of the convolution
  std::mt19937_64 rng_;
  std::normal_distribution<double> gaussian_{0.0, 1.0};
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

std::unique_ptr<AudioBackend> make_bench_card() {
  return std::make_unique<BenchCard>();
}

}  // namespace simulator
