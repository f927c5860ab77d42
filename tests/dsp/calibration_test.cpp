/*
 * Checks the division of a measured response by a stored calibration, the microphone correction
 * that can follow it, and the response-times-calibration magnitudes. Each test fills the global
 * blocks with a response and a divisor whose quotient is known in advance, runs the command and
 * reads the bins back. Calibration and microphone correction change the response in place, so
 * tests that run several cases rebuild it for each one, while the transfer product goes to a block
 * of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

using DspCalibration = DspTest;
using DspMicCorrection = DspTest;
using DspTransfer = DspTest;

// The window expected on calibrated bins: 1 up to nine tenths of the span, then half a cosine down
// to 0. For n = 4096, e is 4095 and the fall starts at dd = 3685.5, so bin 1638 (dd = 3686) is the
// first one reduced; at bin 2047 dd equals e, the cosine is -1 and the weight is 0.
double taper(int n, int i) {
  double dd = n / 2 + i, e = n - 1;
  return dd < 0.9 * e ? 1.0 : 0.5 + 0.5 * std::cos(10 * M_PI * (dd - 0.9 * e) / e);
}

const double kTol = kReal48Build ? 1e-10 : 1e-5;

TEST_F(DspCalibration, ResponseByItselfGivesOneThenTheTaper) {
  const int n = 4096;
  make_response(n, 61440, 11);
  copy_response_to_cal();
  EXPECT_TRUE(settings.cal_present);
  ASSERT_EQ(cal_command(), CalResult::done);
  EXPECT_EQ(frequency_block.calibrated, 1);
  for (int i = 1; i <= n / 2 - 1; ++i) {
    double w = i < 1638 ? 1.0 : taper(n, i);
    ASSERT_NEAR(d(frequency_block.bin[i].re), w, kTol) << i;
    ASSERT_NEAR(d(frequency_block.bin[i].im), 0.0, kTol) << i;
  }
  EXPECT_LT(taper(n, 1638), 1.0);
  EXPECT_NEAR(d(frequency_block.bin[2047].re), 0.0, kTol);
  EXPECT_NEAR(d(frequency_block.bin[0].re), 1.0, kTol);
  // The cache follows the calibrated bins.
  EXPECT_NEAR(d(frequency_block.cached_magnitude(100)), 1.0, kTol);

  EXPECT_EQ(cal_command(), CalResult::incompatible);  // already calibrated: not needed
}

// Each case breaks one condition for a 512-point response at 61440 Hz: a calibration shorter than
// the response, a far rate, a rate 460 Hz off, and matching data not marked present. Bin and
// calibrated flag must both stay as they were.
TEST_F(DspCalibration, RefusalsChangeNothing) {
  EXPECT_EQ(cal_command(), CalResult::no_frequency_data);

  struct Case {
    int cal_n;
    double cal_rate;
    bool present;
  } cases[] = {{256, 61440, true}, {1024, 1920, true}, {1024, 61900, true}, {1024, 61440, false}};
  for (const Case& c : cases) {
    make_response(512, 61440, 2);
    Complex before = frequency_block.bin[7];
    cal_block.point_count = static_cast<std::int16_t>(c.cal_n);
    cal_block.rate_hz = c.cal_rate;
    settings.cal_present = c.present;
    EXPECT_EQ(cal_command(), CalResult::incompatible) << c.cal_n << " " << c.cal_rate;
    EXPECT_EQ(d(frequency_block.bin[7].re), d(before.re));
    EXPECT_EQ(frequency_block.calibrated, 0);
  }
}

// Here r = 4096 / 1024 = 4, so response bin i must meet calibration bin 4i. The bins between hold
// 100, which would spoil the quotient of 1 if one were read. The check stops at 400 because the
// taper begins at bin 409.
TEST_F(DspCalibration, LongerCalIsReadEveryRthBin) {
  make_response(1024, 61440, 4);
  cal_block.point_count = 4096;
  cal_block.rate_hz = 61440;
  for (int i = 0; i < 4096; ++i) cal_block.bin[i] = {100, 0};
  for (int i = 0; i < 512; ++i) cal_block.bin[4 * i] = frequency_block.bin[i];
  cal_block.bin[0] = {0, 0};  // a DC of nothing leaves F(0) undivided
  settings.cal_present = true;
  Complex dc = frequency_block.bin[0];
  ASSERT_EQ(cal_command(), CalResult::done);
  for (int i = 1; i < 400; ++i) ASSERT_NEAR(d(frequency_block.bin[i].re), 1.0, kTol) << i;
  EXPECT_EQ(d(frequency_block.bin[0].re), d(dc.re));
}

// The DC bin is divided by the cal's real part alone, and only when that is
// more than 1e-15; its imaginary part is never touched.
TEST_F(DspCalibration, DcIsARealDivision) {
  // The size of the real part decides, not its sign: 3 / -4 gives -0.75, while 1e-16 is too small
  // and leaves 3. The imaginary 5 in the first case has no effect on 3 / 2.
  struct Case {
    double cal_re, cal_im, want_re;
  } cases[] = {{2.0, 5.0, 1.5}, {-4.0, 0.0, -0.75}, {1e-16, 3.0, 3.0}};
  for (const Case& c : cases) {
    make_response(256, 61440, 14);
    frequency_block.bin[0] = {3.0, 0.7};
    cal_block.point_count = 256;
    cal_block.rate_hz = 61440;
    for (int i = 1; i < 256; ++i) cal_block.bin[i] = {1, 0};
    cal_block.bin[0] = {real(c.cal_re), real(c.cal_im)};
    settings.cal_present = true;
    ASSERT_EQ(cal_command(), CalResult::done) << c.cal_re;
    EXPECT_NEAR(d(frequency_block.bin[0].re), c.want_re, kTol) << c.cal_re;
    EXPECT_EQ(d(frequency_block.bin[0].im), d(real(0.7))) << c.cal_re;
  }
}

// The calibration makes bin 10 equal to 1, and 1 / 2i is -0.5i, so the result shows that both
// steps ran. Bin 10 lies well below the taper.
TEST_F(DspCalibration, AppliesTheMicCorrectionToMicData) {
  make_response(512, 61440, 6);
  copy_response_to_cal();
  settings.mic_table_loaded = true;
  for (int q = 1; q <= 2048; ++q) mic_table.entry[q] = {0, 2};  // divides by 2i
  settings.frequency_input_code = input_mic;
  ASSERT_EQ(cal_command(), CalResult::done);
  EXPECT_EQ(settings.frequency_input_code, input_mic_corrected);
  EXPECT_NEAR(d(frequency_block.bin[10].re), 0.0, kTol);
  EXPECT_NEAR(d(frequency_block.bin[10].im), -0.5, kTol);
}

TEST_F(DspMicCorrection, HighRateUsesEverySthEntry) {
  make_response(1024, 61440, 8);
  Complex before = frequency_block.bin[10];
  // With 1024 points the stride is 4, so bin 10 reads entry 40, which is 2; a wrong stride would
  // be likely to hit a 100.
  for (int q = 0; q <= 2048; ++q) mic_table.entry[q] = {real(q % 4 == 0 ? 2.0 : 100.0), 0};
  settings.mic_attenuation_db = 3;
  settings.probe_attenuation_db = 1;
  settings.mic_sensitivity_db = 0.5;
  apply_mic_correction(frequency_block);
  EXPECT_NEAR(d(frequency_block.bin[10].re), d(before.re) / 2, kTol);
  EXPECT_EQ(settings.frequency_input_code, input_mic_corrected);
  // 3 - 1 - 0.5 = 1.5; the -0.07 set by allocate_blocks does not remain in the sum.
  EXPECT_NEAR(d(settings.spl_offset_db), 1.5, 1e-6);
}

// At the low rate g = N / 128 bins share one table step: below the first step
// M(1) stands, then the two neighbouring entries are interpolated.
TEST_F(DspMicCorrection, LowRateInterpolates) {
  // Entry q holds q + 1, so M(1) is 2 and M(2) is 3. For n = 1024, g is 8: bin 20 lies 4 of 8 bins
  // past step 2, halfway between 3 and 4, and a bin of 1 becomes 1 / 3.5.
  for (int q = 0; q <= 2048; ++q) mic_table.entry[q] = {real(q + 1), 0};
  struct Case {
    int n, q;
    double value;
  } cases[] = {
      {4096, 1, 2.0},
      {4096, 32, 2.0},
      {4096, 33, 2 * 31 / 32.0 + 3 / 32.0},
      {4096, 64, 3.0},
      {4096, 65, 3 * 31 / 32.0 + 4 / 32.0},
      {1024, 8, 2.0},
      {1024, 9, 2 * 7 / 8.0 + 3 / 8.0},
      {1024, 16, 3.0},
      {1024, 20, 3 * 4 / 8.0 + 4 * 4 / 8.0},
      {256, 3, 2.5},
  };
  for (const Case& c : cases) {
    frequency_block.point_count = static_cast<std::int16_t>(c.n);
    frequency_block.rate_hz = 1920;
    for (int i = 0; i < c.n; ++i) frequency_block.bin[i] = {1, 0};
    // The function corrects on each call, even when the input code already reads corrected, so the
    // bins are set back to 1 for each case.
    apply_mic_correction(frequency_block);
    EXPECT_NEAR(d(frequency_block.bin[c.q].re), 1.0 / c.value, kTol) << "n " << c.n << " q " << c.q;
  }
}

TEST_F(DspTransfer, ProductMagnitudesInTheCache) {
  make_response(512, 61440, 12);
  cal_block.point_count = 1024;
  cal_block.rate_hz = 61900;  // within 1000 Hz, though Cal would refuse it
  for (int i = 0; i < 1024; ++i) cal_block.bin[i] = {0, 3};
  settings.cal_present = true;
  EXPECT_FALSE(rates_compatible(61900, 61440));
  static ComplexBlock before, product;
  before = frequency_block;
  ASSERT_TRUE(transfer_magnitudes(product));
  double m = std::hypot(d(before.bin[20].re), d(before.bin[20].im));
  EXPECT_NEAR(d(product.cached_magnitude(20)), 3 * m, kTol * 10);
  // Only the cache of the product block holds the product; its ordinary bins are still the
  // response's, and the source block must not change by a single byte.
  EXPECT_EQ(d(product.bin[20].re), d(before.bin[20].re));
  EXPECT_EQ(std::memcmp(&before, &frequency_block, sizeof before), 0);

  // 62500 is 1060 Hz away and is refused. With equal rates, a calibration shorter than the
  // response is refused as well.
  cal_block.rate_hz = 62500;
  EXPECT_FALSE(transfer_magnitudes(product));
  cal_block.rate_hz = 61440;
  cal_block.point_count = 256;
  EXPECT_FALSE(transfer_allowed());
}

}  // namespace
}  // namespace dsp_test
