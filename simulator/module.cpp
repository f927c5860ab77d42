// The simulated module: the virtual bench as the measurement source behind
// the module's protocol engine, and the factory of every stand-in.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>

#include "platform/host.h"
#include "platform/host_module.h"
#include "simulator/private/bench.h"
#include "simulator/simulator.h"

namespace simulator {

namespace {

// The sequence's spectrum on a grid long enough for the linear convolution of
// two periods (4095 + 4095 - 1 samples), worked out once.
constexpr std::size_t kConvolutionLength = 8192;

const std::vector<std::complex<double>>& chip_spectrum() {
  static const std::vector<std::complex<double>> spectrum = [] {
    const std::array<double, kRecordSamples>& chips = mls_chips();
    std::vector<std::complex<double>> x(kConvolutionLength);
    std::copy(chips.begin(), chips.end(), x.begin());
    fft(x, false);
    return x;
  }();
  return spectrum;
}

// One period of the steady-state response to the periodic sequence: the
// response folded onto the period, circularly convolved with the chips. The
// convolution goes through the FFT as a linear one, whose second period then
// wraps onto the first.
std::vector<double> periodic_response(const std::vector<double>& h) {
  std::vector<std::complex<double>> x(kConvolutionLength);
  for (std::size_t i = 0; i < h.size(); ++i) x[i % kRecordSamples] += h[i];
  fft(x, false);
  const std::vector<std::complex<double>>& chips = chip_spectrum();
  for (std::size_t k = 0; k < kConvolutionLength; ++k) x[k] *= chips[k];
  fft(x, true);
  std::vector<double> y(kRecordSamples);
  for (std::size_t n = 0; n < kRecordSamples; ++n)
    y[n] = x[n].real() + x[n + kRecordSamples].real();
  return y;
}

// Parameters that only scale a record or act on it after the bench: a change
// of one of them keeps the unit records.
constexpr double BenchParameters::*kBeyondTheResponses[] = {
    &BenchParameters::noise_counts, &BenchParameters::seed,  &BenchParameters::dead,
    &BenchParameters::impulse_v,    &BenchParameters::mls_v, &BenchParameters::busy_polls,
    &BenchParameters::dead_after,
};

bool same_responses(const BenchParameters& before, const BenchParameters& after) {
  BenchParameters shaped = before;
  for (double BenchParameters::*field : kBeyondTheResponses) shaped.*field = after.*field;
  return shaped == after;
}

// The bench as a measurement source: the record is ready at once, but the
// busy line stays up for busy_polls status reads, so that the analyzer's wait
// for it is taken on the virtual clock too. On the real clock it also stays up
// for the time the real module takes to capture the record, so a program that
// measures again and again waits as it would on the bench instead of spinning.
class BenchSource final : public MeasurementSource {
 public:
  explicit BenchSource(BenchParameters p) : p_(std::move(p)) { reseed(); }

  bool answers() const override { return p_.dead == 0; }

  bool start(const CaptureRequest& request) override {
    if (wears_out()) return false;
    ++records_served_;
    const UnitRecords& unit = unit_records(request);
    const std::vector<double>& clean = request.mls ? unit.mls : unit.impulse;
    const double drive = unit.driven ? (request.mls ? p_.mls_v : p_.impulse_v) : 1.0;
    for (int i = 0; i < kRecordSamples; ++i) {
      const double noisy =
          drive * clean[i] + (p_.noise_counts > 0 ? p_.noise_counts * gaussian() : 0.0);
      record_[i] = static_cast<int>(std::clamp(std::round(noisy), -2048.0, 2047.0));
    }
    busy_reads_left_ = static_cast<long>(p_.busy_polls);
    if (real_clock_) ready_at_ = std::chrono::steady_clock::now() + capture_time(request);
    return true;
  }

  CaptureState poll(ModuleRecord& record) override {
    if (busy_reads_left_ > 0) {
      --busy_reads_left_;
      return CaptureState::running;
    }
    if (real_clock_ && std::chrono::steady_clock::now() < ready_at_) return CaptureState::running;
    record = record_;
    return CaptureState::done;
  }

  bool set_parameter(std::string_view name, std::string_view value, std::string& error) override {
    const BenchParameters before = p_;
    if (!set_bench_parameter(p_, name, value, error)) return false;
    if (!same_responses(before, p_)) cache_.clear();
    if (p_.seed != before.seed) reseed();
    if (p_.dead_after != before.dead_after) records_served_ = 0;
    return true;
  }

  void clock_chosen(bool real_clock) override { real_clock_ = real_clock; }

 private:
  // A module that has served its dead_after records stops answering, as one
  // with dead=1 does; reviving it ({sim dead=0}) gives it as many again.
  bool wears_out() {
    if (p_.dead_after == 0 || records_served_ < p_.dead_after) return false;
    p_.dead = 1;
    records_served_ = 0;
    return true;
  }

  // One input at one rate for a unit drive: the first 4095 samples of its
  // response to a 1 V impulse and one period of its steady state under the
  // +-1 V sequence; the mic_ir file stands as it is (not driven).
  struct UnitRecords {
    std::vector<double> impulse, mls;
    bool driven = true;
  };

  void reseed() {
    rng_.seed(static_cast<std::uint64_t>(p_.seed));
    spare_ready_ = false;
  }

  // Standard normal by Box-Muller: the same numbers on every library.
  double gaussian() {
    if (spare_ready_) {
      spare_ready_ = false;
      return spare_;
    }
    constexpr double kScale = 1.0 / 18446744073709551616.0;  // 2^-64
    const double u1 = (static_cast<double>(rng_()) + 1.0) * kScale;
    const double u2 = static_cast<double>(rng_()) * kScale;
    const double radius = std::sqrt(-2 * std::log(u1));
    spare_ = radius * std::sin(2 * std::numbers::pi * u2);
    spare_ready_ = true;
    return radius * std::cos(2 * std::numbers::pi * u2);
  }

  double rate_hz(bool low_rate) const { return p_.oscillator_hz / (low_rate ? 1280 : 40); }

  // The record's samples at the rate; in MLS mode one period more, in which
  // the bench settles into its steady state.
  std::chrono::steady_clock::duration capture_time(const CaptureRequest& request) const {
    const double samples = kRecordSamples * (request.mls ? 2.0 : 1.0);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(samples / rate_hz(request.low_rate)));
  }

  // Kept until a parameter that shapes the responses changes.
  const UnitRecords& unit_records(const CaptureRequest& request) {
    const int key = static_cast<int>(request.input) * 2 + (request.low_rate ? 1 : 0);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    const BenchInput input = request.input;
    UnitRecords unit;
    std::vector<double> h;
    if (input == BenchInput::mic && !p_.mic_ir_counts.empty()) {
      // The file is the MIC path at the high rate, counts per impulse or chip.
      const std::size_t step = request.low_rate ? 32 : 1;
      for (std::size_t i = 0; i < p_.mic_ir_counts.size(); i += step)
        h.push_back(p_.mic_ir_counts[i]);
      unit.driven = false;
    } else {
      h = sampled_response(p_, input, rate_hz(request.low_rate));
    }
    unit.impulse.assign(kRecordSamples, 0.0);
    std::copy_n(h.begin(), std::min(h.size(), unit.impulse.size()), unit.impulse.begin());
    unit.mls = periodic_response(h);
    return cache_.emplace(key, std::move(unit)).first->second;
  }

  BenchParameters p_;
  std::map<int, UnitRecords> cache_;
  ModuleRecord record_{};
  std::mt19937_64 rng_;
  double spare_ = 0;
  bool spare_ready_ = false;
  long busy_reads_left_ = 0;
  bool real_clock_ = false;
  std::chrono::steady_clock::time_point ready_at_{};
  double records_served_ = 0;  // since dead_after was set or the module last went dead
};

// A sound card whose module could not be loaded: nothing answers, so the
// analyzer says so as it does for a module that is not connected.
class AbsentSource final : public MeasurementSource {
 public:
  bool answers() const override { return false; }
  bool start(const CaptureRequest&) override { return false; }
  CaptureState poll(ModuleRecord&) override { return CaptureState::failed; }
};

// The values are checked before the module is looked for, so a bad one is
// refused the same with or without it.
std::unique_ptr<platform::PortDevice> make_sound_card_device(std::string_view what,
                                                             std::string& error) {
  platform::AudioModuleOptions options;
  if (!platform::parse_audio_module(what, options, error)) return nullptr;
  std::string why;
  const auto entry = reinterpret_cast<SoundCardModuleEntry>(
      platform::load_host_module(kSoundCardModuleFile, kSoundCardModuleEntry, why));
  if (entry != nullptr) return entry()->make_device(what, error);
  if (options.mode != platform::AudioModuleOptions::Mode::measure) {
    error = "no sound card: " + why;
    return nullptr;
  }
  std::fprintf(stderr, "%s: audio: %s: the module will not answer\n", platform::program_name(),
               why.c_str());
  return make_module_engine(std::make_unique<AbsentSource>());
}

}  // namespace

std::unique_ptr<platform::PortDevice> make_module_device(std::string_view what,
                                                         std::string& error) {
  if (what == "audio" || what.starts_with("audio:")) return make_sound_card_device(what, error);
  BenchParameters p;
  if (what == "sim") return make_module_engine(std::make_unique<BenchSource>(std::move(p)));
  constexpr std::string_view kFilePrefix = "sim:";
  if (what.substr(0, kFilePrefix.size()) != kFilePrefix) {
    error = "unknown module '" + std::string(what) + "'";
    return nullptr;
  }
  const std::string path(what.substr(kFilePrefix.size()));
  if (path.empty()) {
    error = "sim: no parameter file named";
    return nullptr;
  }
  if (!read_bench_file(p, path, error)) return nullptr;
  return make_module_engine(std::make_unique<BenchSource>(std::move(p)));
}

}  // namespace simulator
