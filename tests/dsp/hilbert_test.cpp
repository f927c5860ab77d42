#include <gtest/gtest.h>

#include <cmath>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

using DspMinimumPhase = DspTest;

TEST_F(DspMinimumPhase, FlatMagnitudeHasNoPhase) {
  const int n = 1024;
  frequency_block.point_count = n;
  for (int i = 0; i < n; ++i) frequency_block.bin[i] = {1, 0};
  frequency_block.bin[0] = {5, 5};
  minimum_phase(frequency_block);
  for (int i = 1; i < n / 2; ++i) {
    ASSERT_NEAR(d(frequency_block.bin[i].re), 1.0, 1e-12) << i;
    ASSERT_NEAR(d(frequency_block.bin[i].im), 0.0, 1e-12) << i;
  }
  EXPECT_EQ(d(frequency_block.bin[0].re), 0.0);
  EXPECT_EQ(d(frequency_block.bin[0].im), 0.0);
  EXPECT_EQ(d(frequency_block.bin[n / 2].re), 0.0);
}

// The magnitude of an analog first-order low-pass on the sampled band: the
// cepstral method aliases slightly (the band ends at half the rate, the analog
// response does not), so the phase is close to -atan(f / f0), not exact.
TEST_F(DspMinimumPhase, FirstOrderLowPassGetsAboutItsPhase) {
  const int n = 4096;
  const double rate = 61440, f0 = 1000;
  frequency_block.point_count = n;
  frequency_block.rate_hz = rate;
  for (int i = 0; i < n / 2; ++i) {
    double f = i * rate / n;
    frequency_block.bin[i] = {real(1 / std::sqrt(1 + (f / f0) * (f / f0))), 0};
  }
  minimum_phase(frequency_block);
  for (int i = 1; i <= 2 * f0 * n / rate; ++i) {
    double f = i * rate / n;
    double phase = std::atan2(d(frequency_block.bin[i].im), d(frequency_block.bin[i].re));
    double mag = std::hypot(d(frequency_block.bin[i].re), d(frequency_block.bin[i].im));
    ASSERT_NEAR(phase, -std::atan(f / f0), 0.08) << "f " << f;
    ASSERT_NEAR(mag, 1 / std::sqrt(1 + (f / f0) * (f / f0)), 1e-3) << "f " << f;
  }
}

// A sampled two-pole filter (1 - a) / (1 - a e^-2iw) is minimum phase, with a
// cepstrum that dies out long before the folding point and a log magnitude of
// 0 at DC and at half the rate (the two bins the transform clears): its phase
// comes back exactly.
TEST_F(DspMinimumPhase, TwoPoleFilterGetsItsExactPhase) {
  const double a = 0.8;
  for (int n : {256, 4096}) {
    allocate_blocks();
    frequency_block.point_count = static_cast<std::int16_t>(n);
    for (int i = 0; i < n / 2; ++i) {
      double w = 2 * M_PI * i / n;
      double m = (1 - a) / std::hypot(1 - a * std::cos(2 * w), a * std::sin(2 * w));
      frequency_block.bin[i] = {real(m), 0};
    }
    minimum_phase(frequency_block);
    // Single precision storage of the unscaled imaginary parts costs about n eps.
    const double tol = kReal48Build ? 1e-7 : 1e-3;  // aliasing of a^64 / 64 at n = 256
    for (int i = 1; i < n / 2; ++i) {
      double w = 2 * M_PI * i / n;
      double phase = std::atan2(d(frequency_block.bin[i].im), d(frequency_block.bin[i].re));
      ASSERT_NEAR(phase, -std::atan2(a * std::sin(2 * w), 1 - a * std::cos(2 * w)), tol)
          << "n " << n << " bin " << i;
    }
  }
}

TEST_F(DspMinimumPhase, CommandNeedsAResponse) {
  EXPECT_FALSE(run_minimum_phase());
  make_response(512, 61440, 1);
  ASSERT_TRUE(run_minimum_phase());
  EXPECT_EQ(d(frequency_block.bin[0].re), 0.0);
  double m = std::hypot(d(frequency_block.bin[30].re), d(frequency_block.bin[30].im));
  EXPECT_NEAR(d(frequency_block.cached_magnitude(30)), m, 1e-5);
}

}  // namespace
}  // namespace dsp_test
