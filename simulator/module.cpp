// The module's side of the port protocol: it watches the control bytes,
// captures a record on the start sequence with its busy line up for a number
// of status reads (so it behaves the same under any clock), then serves the
// record nibble by nibble, bit 7 inverted.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <random>

#include "simulator/private/bench.h"
#include "simulator/simulator.h"

namespace simulator {

namespace {

constexpr int kRecordSamples = 4095;
constexpr std::uint8_t kIdleLines = 0x07;  // status bits 2..0: unused lines, read as 1
constexpr std::uint8_t kBusyLine = 0x08;

// The control byte's fields.
bool bit(std::uint8_t v, int n) {
  return ((v >> n) & 1) != 0;
}
int nibble_select(std::uint8_t v) {
  return v & 3;
}

// The sequence the module drives: the 12-cell register started at all ones,
// the same generator the analyzer correlates with; 1 drives +1, 0 drives -1.
std::array<double, kRecordSamples> mls_chips() {
  std::array<std::uint8_t, 12> r;
  r.fill(1);
  std::array<double, kRecordSamples> chips{};
  for (double& chip : chips) {
    const std::uint8_t out = r[0];
    for (int i = 0; i < 11; ++i) r[i] = r[i + 1];
    r[11] = out ^ r[0] ^ r[1] ^ r[9];
    chip = out ? 1.0 : -1.0;
  }
  return chips;
}

// One period of the steady-state response to the periodic sequence: the
// response folded onto the period, circularly convolved with the chips.
std::vector<double> periodic_response(const std::vector<double>& h) {
  std::vector<double> folded(kRecordSamples, 0.0);
  for (std::size_t i = 0; i < h.size(); ++i) folded[i % kRecordSamples] += h[i];
  static const std::array<double, kRecordSamples> chips = mls_chips();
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

class SimulatedModule final : public platform::PortDevice {
 public:
  explicit SimulatedModule(BenchParameters p) : p_(std::move(p)) { reseed(); }

  void write_data(std::uint8_t value) override {
    const bool strobe = bit(value, 3);
    if (bit(value, 7)) {
      // Idle and start: a strobe arms the capture with this byte's settings.
      armed_ = strobe;
      if (armed_) start_byte_ = value;
      reading_ = false;
    } else if (armed_ && strobe) {
      armed_ = false;
      if (!wears_out()) capture();
    } else if (reading_ && strobe && nibble_select(value) == 2 && select_ != 2) {
      ++index_;  // the high nibble of the next sample is asked for
    }
    select_ = nibble_select(value);
  }

  std::uint8_t read_status() override {
    if (p_.dead != 0) return 0xFF;
    if (busy_reads_left_ > 0) {
      --busy_reads_left_;
      return 0x80 | kBusyLine | kIdleLines;
    }
    return static_cast<std::uint8_t>(((current_nibble() << 4) ^ 0x80) | kIdleLines);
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
  const std::vector<double>& clean_record(std::uint8_t start_byte) {
    const int key = start_byte & 0x74;  // rate, input, MLS
    auto found = cache_.find(key);
    if (found != cache_.end()) return found->second;
    const bool low_rate = bit(start_byte, 6);
    const bool mls = bit(start_byte, 2);
    const auto input = static_cast<BenchInput>((start_byte >> 4) & 3);
    std::vector<double> h;
    if (input == BenchInput::mic && !p_.mic_ir_counts.empty()) {
      // The file is the MIC path at the high rate, counts per impulse or chip.
      const std::size_t step = low_rate ? 32 : 1;
      for (std::size_t i = 0; i < p_.mic_ir_counts.size(); i += step)
        h.push_back(p_.mic_ir_counts[i]);
    } else {
      h = sampled_response(p_, input, rate_hz(low_rate));
      const double drive_v = mls ? p_.mls_v : p_.impulse_v;
      for (double& v : h) v *= drive_v;
    }
    std::vector<double> record;
    if (mls) {
      record = periodic_response(h);
    } else {
      record.assign(kRecordSamples, 0.0);
      for (std::size_t i = 0; i < record.size() && i < h.size(); ++i) record[i] = h[i];
    }
    return cache_.emplace(key, std::move(record)).first->second;
  }

  void capture() {
    const std::vector<double>& clean = clean_record(start_byte_);
    for (int i = 0; i < kRecordSamples; ++i) {
      const double noisy = clean[i] + (p_.noise_counts > 0 ? p_.noise_counts * gaussian() : 0.0);
      const double counts = std::clamp(std::round(noisy), -2048.0, 2047.0);
      record_[i] = static_cast<int>(counts);
    }
    busy_reads_left_ = static_cast<long>(p_.busy_polls);
    reading_ = true;
    index_ = -1;
    ++records_served_;
  }

  int current_nibble() const {
    if (!reading_ || index_ < 0 || index_ >= kRecordSamples) return 0;
    const int word = record_[index_] & 0xFFF;
    switch (select_) {
      case 2:
        return (word >> 8) & 0xF;
      case 1:
        return (word >> 4) & 0xF;
      case 3:
        return word & 0xF;
    }
    return 0;
  }

  BenchParameters p_;
  std::map<int, std::vector<double>> cache_;
  std::array<int, kRecordSamples> record_{};
  std::mt19937_64 rng_;
  double spare_ = 0;
  bool spare_ready_ = false;
  bool armed_ = false;
  bool reading_ = false;
  std::uint8_t start_byte_ = 0;
  int select_ = 3;
  int index_ = -1;
  long busy_reads_left_ = 0;
  double records_served_ = 0;  // since dead_after was set or the module last went dead
};

}  // namespace

std::unique_ptr<platform::PortDevice> make_module_device(std::string_view what,
                                                         std::string& error) {
  BenchParameters p;
  if (what == "sim") return std::make_unique<SimulatedModule>(std::move(p));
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
  return std::make_unique<SimulatedModule>(std::move(p));
}

}  // namespace simulator
