// The simulated module: the virtual bench as the measurement source behind
// the module's protocol engine, and the factory of every stand-in.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>

#include "simulator/private/audio_module.h"
#include "simulator/private/bench.h"
#include "simulator/private/module_engine.h"
#include "simulator/simulator.h"

namespace simulator {

namespace {

// One period of the steady-state response to the periodic sequence: the
// response folded onto the period, circularly convolved with the chips.
std::vector<double> periodic_response(const std::vector<double>& h) {
  std::vector<double> folded(kRecordSamples, 0.0);
  for (std::size_t i = 0; i < h.size(); ++i) folded[i % kRecordSamples] += h[i];
  const std::array<double, kRecordSamples>& chips = mls_chips();
  std::vector<double> y(kRecordSamples, 0.0);
  for (int m = 0; m < kRecordSamples; ++m) {
    const double hm = folded[m];
    if (hm == 0) continue;
    for (int n = 0; n < kRecordSamples; ++n) {
      int j = n - m;
      if (j < 0) j += kRecordSamples;
      y[n] += hm * chips[j];
    }
  }
  return y;
}

// The bench as a measurement source: the record is ready at once, but the
// busy line stays up for busy_polls status reads so that the module behaves
// the same under any clock.
class BenchSource final : public MeasurementSource {
 public:
  explicit BenchSource(BenchParameters p) : p_(std::move(p)) { reseed(); }

  bool answers() const override { return p_.dead == 0; }

  bool start(const CaptureRequest& request) override {
    if (wears_out()) return false;
    ++records_served_;
    const std::vector<double>& clean = clean_record(request);
    for (int i = 0; i < kRecordSamples; ++i) {
      const double noisy = clean[i] + (p_.noise_counts > 0 ? p_.noise_counts * gaussian() : 0.0);
      record_[i] = static_cast<int>(std::clamp(std::round(noisy), -2048.0, 2047.0));
    }
    busy_reads_left_ = static_cast<long>(p_.busy_polls);
    return true;
  }

  CaptureState poll(ModuleRecord& record) override {
    if (busy_reads_left_ > 0) {
      --busy_reads_left_;
      return CaptureState::running;
    }
    record = record_;
    return CaptureState::done;
  }

  bool set_parameter(std::string_view name, std::string_view value, std::string& error) override {
    const double old_seed = p_.seed;
    const double old_dead_after = p_.dead_after;
    if (!set_bench_parameter(p_, name, value, error)) return false;
    cache_.clear();
    if (p_.seed != old_seed) reseed();
    if (p_.dead_after != old_dead_after) records_served_ = 0;
    return true;
  }

 private:
  // A module that has served its dead_after records stops answering, as one
  // with dead=1 does; reviving it ({sim dead=0}) gives it as many again.
  bool wears_out() {
    if (p_.dead_after == 0 || records_served_ < p_.dead_after) return false;
    p_.dead = 1;
    records_served_ = 0;
    return true;
  }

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

  // The clean record of one setting (before noise and the converter), kept
  // until a parameter changes.
  const std::vector<double>& clean_record(const CaptureRequest& request) {
    const int key =
        static_cast<int>(request.input) * 4 + (request.low_rate ? 2 : 0) + (request.mls ? 1 : 0);
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    const auto input = static_cast<BenchInput>(request.input);
    std::vector<double> h;
    if (input == BenchInput::mic && !p_.mic_ir_counts.empty()) {
      // The file is the MIC path at the high rate, counts per impulse or chip.
      const std::size_t step = request.low_rate ? 32 : 1;
      for (std::size_t i = 0; i < p_.mic_ir_counts.size(); i += step)
        h.push_back(p_.mic_ir_counts[i]);
    } else {
      h = sampled_response(p_, input, rate_hz(request.low_rate));
      const double drive_v = request.mls ? p_.mls_v : p_.impulse_v;
      for (double& v : h) v *= drive_v;
    }
    std::vector<double> record;
    if (request.mls) {
      record = periodic_response(h);
    } else {
      record.assign(kRecordSamples, 0.0);
      for (std::size_t i = 0; i < record.size() && i < h.size(); ++i) record[i] = h[i];
    }
    return cache_.emplace(key, std::move(record)).first->second;
  }

  BenchParameters p_;
  std::map<int, std::vector<double>> cache_;
  ModuleRecord record_{};
  std::mt19937_64 rng_;
  double spare_ = 0;
  bool spare_ready_ = false;
  long busy_reads_left_ = 0;
  double records_served_ = 0;  // since dead_after was set or the module last went dead
};

}  // namespace

std::unique_ptr<platform::PortDevice> make_module_device(std::string_view what,
                                                         std::string& error) {
  if (what == "audio" || what.starts_with("audio:")) return make_audio_device(what, error);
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
