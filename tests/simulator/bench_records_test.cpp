// The bench's records against a plain computation of the same model: the
// anti-alias filter as the product over its eight poles at every frequency,
// the inverse FFT at the full grid length, and the circular convolution with
// the sequence sum by sum. With the noise off, every record the module serves
// holds the same counts. Also: the kept records follow every parameter
// change, and on the real clock a record takes its capture time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "simulator/private/bench.h"
#include "simulator/simulator.h"
#include "support/temp_path.h"

namespace {

using simulator::BenchInput;
using simulator::BenchParameters;
using cd = std::complex<double>;

constexpr double kPi = std::numbers::pi;
constexpr int kSamples = simulator::kRecordSamples;

cd plain_antialias_filter(double w, double rate_hz) {
  constexpr int kOrder = 8;
  const cd s(0, w / (2 * kPi * 0.3 * rate_hz));
  cd h = 1;
  for (int k = 1; k <= kOrder; ++k) {
    const cd pole = std::polar(1.0, kPi * (2 * k + kOrder - 1) / (2 * kOrder));
    h *= -pole / (s - pole);
  }
  return h;
}

std::vector<double> plain_sampled_response(const BenchParameters& p, BenchInput input,
                                           double rate_hz) {
  constexpr int n = simulator::kResponseLength;
  std::vector<cd> spectrum(n);
  for (int k = 0; k <= n / 2; ++k) {
    const double w = 2 * kPi * k * rate_hz / n;
    spectrum[k] = simulator::input_response(p, input, w) * plain_antialias_filter(w, rate_hz);
  }
  spectrum[n / 2] = spectrum[n / 2].real();
  for (int k = 1; k < n / 2; ++k) spectrum[n - k] = std::conj(spectrum[k]);
  simulator::fft(spectrum, true);
  std::vector<double> h(n);
  for (int i = 0; i < n; ++i) h[i] = spectrum[i].real();
  return h;
}

std::vector<double> plain_periodic_response(const std::vector<double>& h) {
  std::vector<double> folded(kSamples, 0.0);
  for (std::size_t i = 0; i < h.size(); ++i) folded[i % kSamples] += h[i];
  const auto& chips = simulator::mls_chips();
  std::vector<double> y(kSamples, 0.0);
  for (int m = 0; m < kSamples; ++m) {
    for (int n = 0; n < m; ++n) y[n] += folded[m] * chips[n - m + kSamples];
    for (int n = m; n < kSamples; ++n) y[n] += folded[m] * chips[n - m];
  }
  return y;
}

// The exact value of every sample before the converter rounds it.
std::vector<double> plain_record(const BenchParameters& p, BenchInput input, bool low_rate,
                                 bool mls) {
  const double rate_hz = p.oscillator_hz / (low_rate ? 1280 : 40);
  std::vector<double> h;
  if (input == BenchInput::mic && !p.mic_ir_counts.empty()) {
    for (std::size_t i = 0; i < p.mic_ir_counts.size(); i += low_rate ? 32 : 1)
      h.push_back(p.mic_ir_counts[i]);
  } else {
    h = plain_sampled_response(p, input, rate_hz);
    for (double& v : h) v *= mls ? p.mls_v : p.impulse_v;
  }
  if (mls) return plain_periodic_response(h);
  h.resize(kSamples, 0.0);
  return h;
}

// One record straight through the module's port: the start pulse, the busy
// line, then every sample's three nibbles.
std::vector<int> capture(platform::PortDevice& module, BenchInput input, bool low_rate, bool mls) {
  const int base = 0x80 | static_cast<int>(input) << 4 | (low_rate ? 0x40 : 0) | (mls ? 0x04 : 0);
  const auto write = [&](int v) { module.write_data(static_cast<std::uint8_t>(v)); };
  write(base | 3);
  write(base | 11);
  write((base | 11) & 0x7F);
  while ((module.read_status() & 0x08) != 0) {
  }
  write((base | 3) & 0x7F);
  write((base | 11) & 0x7F);
  std::vector<int> record;
  for (int k = 0; k < kSamples; ++k) {
    int word = 0;
    for (int select : {2, 1, 3}) {
      write((base & 0x7F) | 8 | select);
      word = word << 4 | ((module.read_status() ^ 0x80) >> 4);
    }
    record.push_back(word >= 2048 ? word - 4096 : word);
  }
  write(base | 3);
  return record;
}

std::unique_ptr<platform::PortDevice> module_with(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string error;
  auto module = simulator::make_module_device("sim", error);
  for (const auto& [name, value] : changes)
    EXPECT_TRUE(module->set_parameter(name, value, error)) << name << ": " << error;
  return module;
}

// A decaying tone longer than the period, so the sequence's steady state
// folds it, and the low rate takes every 32nd sample.
struct MicIrFile {
  std::string path = test_support::process_temp_path("bench_records_mic_ir.txt");
  std::vector<double> counts;
  MicIrFile() {
    std::ofstream out(path);
    out << "# counts at the high rate\n";
    for (int i = 0; i < 5000; ++i) {
      counts.push_back(std::round(50 * std::exp(-i / 300.0) * std::sin(i / 7.0) * 100) / 100);
      out << counts.back() << "\n";
    }
  }
  ~MicIrFile() { std::remove(path.c_str()); }
};

struct Setting {
  BenchInput input;
  bool low_rate;
  bool mls;
};

std::vector<Setting> every_setting() {
  std::vector<Setting> all;
  for (BenchInput input : {BenchInput::mic, BenchInput::probe1, BenchInput::probe2})
    for (bool low_rate : {false, true})
      for (bool mls : {false, true}) all.push_back({input, low_rate, mls});
  return all;
}

std::string name_of(const Setting& s) {
  const char* inputs[] = {"none", "MIC", "PROBE1", "PROBE2"};
  return std::string(inputs[static_cast<int>(s.input)]) +
         (s.low_rate ? " low rate" : " high rate") + (s.mls ? " MLS" : " impulse");
}

// Count for count, but for a sample whose exact value lies on a rounding tie.
void expect_same_counts(const std::vector<int>& record, const std::vector<double>& exact) {
  int differing = 0;
  for (int i = 0; i < kSamples; ++i) {
    const double v = std::clamp(exact[i], -2048.0, 2047.0);
    const double tie_distance = std::abs(std::abs(v - std::floor(v)) - 0.5);
    const long expected = std::lround(v);
    if (record[i] == expected) continue;
    EXPECT_TRUE(tie_distance < 1e-6 && std::abs(record[i] - expected) == 1)
        << "sample " << i << ": " << record[i] << " against " << exact[i];
    if (++differing > 5) return;
  }
}

TEST(BenchRecords, EveryRecordHoldsThePlainComputationsCounts) {
  const MicIrFile ir;
  for (bool with_ir : {false, true}) {
    auto module = module_with({{"noise_counts", "0"}});
    BenchParameters p;
    p.noise_counts = 0;
    if (with_ir) {
      std::string error;
      ASSERT_TRUE(module->set_parameter("mic_ir", ir.path, error)) << error;
      p.mic_ir_counts = ir.counts;
    }
    for (const Setting& s : every_setting()) {
      if (with_ir && s.input != BenchInput::mic) continue;
      SCOPED_TRACE(name_of(s) + (with_ir ? " from mic_ir" : ""));
      const std::vector<int> record = capture(*module, s.input, s.low_rate, s.mls);
      expect_same_counts(record, plain_record(p, s.input, s.low_rate, s.mls));
      EXPECT_GT(*std::max_element(record.begin(), record.end()), 20);  // not a silent record
    }
  }
}

// The responses themselves, before any rounding, agree to the last digits.
TEST(BenchRecords, SampledResponsesMatchThePlainComputation) {
  BenchParameters p;
  p.box_l = 30;
  p.le_mh = 2;
  for (double rate_hz : {61440.0, 1920.0}) {
    for (BenchInput input : {BenchInput::mic, BenchInput::probe1, BenchInput::probe2}) {
      SCOPED_TRACE(testing::Message() << rate_hz << " Hz, input " << static_cast<int>(input));
      const std::vector<double> fast = simulator::sampled_response(p, input, rate_hz);
      const std::vector<double> plain = plain_sampled_response(p, input, rate_hz);
      ASSERT_EQ(fast.size(), plain.size());
      double peak = 0, worst = 0;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        peak = std::max(peak, std::abs(plain[i]));
        worst = std::max(worst, std::abs(fast[i] - plain[i]));
      }
      EXPECT_LT(worst, 1e-11 * peak);
    }
  }
}

// The lossy voice coil: off by default, so the bench stays a plain inductor;
// with L2 on, the real part of the impedance rises with frequency from Re at
// DC towards Re + R2, and the reactance above Le's is L2's at low frequency.
TEST(BenchRecords, ALossyCoilRaisesTheRealPartWithFrequency) {
  BenchParameters plain, lossy;
  lossy.l2_mh = 1;
  lossy.r2_ohm = 3;
  EXPECT_EQ(BenchParameters{}.l2_mh, 0.0);
  const double far_above_fs = 2 * kPi * 20000;  // where the motional part is gone
  EXPECT_NEAR(simulator::driver_impedance(plain, far_above_fs).real(), plain.re_ohm, 0.01);
  EXPECT_NEAR(simulator::driver_impedance(lossy, far_above_fs).real(), lossy.re_ohm + 3, 0.05);
  const double low = 2 * kPi * 1;
  const cd added =
      simulator::driver_impedance(lossy, low) - simulator::driver_impedance(plain, low);
  EXPECT_LT(added.real(), 1e-4);
  EXPECT_NEAR(added.imag(), low * 1e-3, 1e-5);
}

// A change during a run gives the records of a bench made with it, whether
// it reshapes the responses, only scales them, or only acts after them.
TEST(BenchRecords, KeptRecordsFollowEveryChange) {
  const MicIrFile ir;
  const std::pair<std::string, std::string> changes[] = {
      {"re_ohm", "4"},       {"box_l", "25"}, {"oscillator_hz", "2000000"},
      {"impulse_v", "6.5"},  {"mls_v", "2"},  {"mic_ir", ir.path},
      {"noise_counts", "3"}, {"seed", "7"},   {"probe_ohm", "1000"},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.first + "=" + change.second);
    auto changed = module_with({{"noise_counts", "0"}});
    for (const Setting& s : every_setting()) capture(*changed, s.input, s.low_rate, s.mls);
    std::string error;
    ASSERT_TRUE(changed->set_parameter(change.first, change.second, error)) << error;
    auto fresh = module_with({{"noise_counts", "0"}, change});
    for (const Setting& s : every_setting()) {
      SCOPED_TRACE(name_of(s));
      ASSERT_EQ(capture(*changed, s.input, s.low_rate, s.mls),
                capture(*fresh, s.input, s.low_rate, s.mls));
    }
  }
  // And back: switching the file off brings the bench's own MIC path again.
  auto module = module_with({{"noise_counts", "0"}});
  const std::vector<int> own = capture(*module, BenchInput::mic, false, true);
  std::string error;
  ASSERT_TRUE(module->set_parameter("mic_ir", ir.path, error)) << error;
  EXPECT_NE(capture(*module, BenchInput::mic, false, true), own);
  ASSERT_TRUE(module->set_parameter("mic_ir", "none", error)) << error;
  EXPECT_EQ(capture(*module, BenchInput::mic, false, true), own);
}

double capture_seconds(platform::PortDevice& module, bool mls) {
  const auto start = std::chrono::steady_clock::now();
  capture(module, BenchInput::probe1, false, mls);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 4095 samples at 61440 Hz take 66.7 ms; the sequence one period more. Only
// the lower bound is a property of the module; a loaded machine may take longer.
TEST(BenchRecords, OnTheRealClockARecordTakesItsCaptureTime) {
  auto module = module_with({{"busy_polls", "1"}});
  module->clock_chosen(true);
  EXPECT_GE(capture_seconds(*module, false), 4095 / 61440.0);
  EXPECT_GE(capture_seconds(*module, true), 2 * 4095 / 61440.0);
  // The virtual clock ends the wait after busy_polls reads, as before.
  module->clock_chosen(false);
  const int base = 0x80 | 2 << 4;
  module->write_data(base | 11);
  module->write_data((base | 11) & 0x7F);
  EXPECT_EQ(module->read_status() & 0x08, 0x08);
  EXPECT_EQ(module->read_status() & 0x08, 0);
}

}  // namespace
