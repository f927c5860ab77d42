// Ground truth for the calibrated microphone response of the bench: MIC over
// PROBE1 at the bench's defaults. tests/e2e/calibrated_response_e2e.cpp
// cannot link the bench, so it carries its own copy of the model and checks it
// against the shared checkpoints; here the same checkpoints are held against
// the bench itself, and the records the analyzer gets are shown to carry that
// ratio closely enough for the end-to-end tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <numbers>
#include <vector>

#include "simulator/private/bench.h"
#include "support/bench_checkpoints.h"

namespace {

using simulator::BenchInput;
using simulator::BenchParameters;
using cd = std::complex<double>;

constexpr double kPi = std::numbers::pi;

cd mic_over_probe1(const BenchParameters& p, double f_hz) {
  const double w = 2 * kPi * f_hz;
  return simulator::input_response(p, BenchInput::mic, w) /
         simulator::input_response(p, BenchInput::probe1, w);
}

double db(cd v) {
  return 20 * std::log10(std::abs(v));
}

double degrees(cd v) {
  return std::arg(v) * 180 / kPi;
}

TEST(CalibratedResponseTruth, MicOverProbe1AtTheCheckpoints) {
  const BenchParameters defaults;
  std::vector<test_support::BenchCheckpoint> all(std::begin(test_support::kBenchCheckpoints),
                                                 std::end(test_support::kBenchCheckpoints));
  all.insert(all.end(), std::begin(test_support::kTopBenchCheckpoints),
             std::end(test_support::kTopBenchCheckpoints));
  for (const test_support::BenchCheckpoint& c : all) {
    SCOPED_TRACE(c.f_hz);
    const cd ratio = mic_over_probe1(defaults, c.f_hz);
    EXPECT_NEAR(db(ratio), c.level_db, 0.0005);
    EXPECT_NEAR(degrees(ratio), c.phase_deg, 0.001);
  }
}

// DFT bin k of the first n samples.
cd dft_bin(const std::vector<double>& h, int n, int k) {
  cd sum = 0;
  for (int i = 0; i < n; ++i) sum += h[i] * std::polar(1.0, -2 * kPi * k * i / n);
  return sum;
}

// A 4096-sample record of each input holds the whole response, the
// anti-alias filter divides out, and aliasing is negligible below 0.3 x rate:
// the DFT ratio of the records is the continuous ratio within a few hundredths
// of a dB and a few tenths of a degree, at both rates.
TEST(CalibratedResponseTruth, RecordsCarryTheContinuousRatio) {
  const BenchParameters defaults;
  constexpr int kRecord = 4096;
  struct Rate {
    double rate_hz;
    std::vector<int> bins;
  };
  const Rate rates[] = {{61440, {5, 7, 20, 67, 134, 200, 334, 667, 1000}},
                        {1920, {32, 64, 96, 192, 320, 640, 960}}};
  for (const Rate& r : rates) {
    const auto mic = simulator::sampled_response(defaults, BenchInput::mic, r.rate_hz);
    const auto probe1 = simulator::sampled_response(defaults, BenchInput::probe1, r.rate_hz);
    for (int k : r.bins) {
      const double f = k * r.rate_hz / kRecord;
      SCOPED_TRACE(testing::Message() << r.rate_hz << " Hz rate, " << f << " Hz");
      const cd sampled = dft_bin(mic, kRecord, k) / dft_bin(probe1, kRecord, k);
      const cd truth = mic_over_probe1(defaults, f);
      EXPECT_NEAR(db(sampled), db(truth), 0.03);
      EXPECT_NEAR(std::remainder(degrees(sampled) - degrees(truth), 360.0), 0.0, 0.2);
    }
  }
}

}  // namespace
