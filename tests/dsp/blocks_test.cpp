/*
 * Checks the start state of the global blocks and settings, the magnitude cache kept in a
 * response's upper bins, and the helpers for bin power, complex arithmetic and rate comparison.
 * The fixture calls allocate_blocks before each test; the tests then fill globals or pass
 * arguments and compare the outcome as doubles through d().
 */
#include <gtest/gtest.h>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

using DspBlocks = DspTest;

// The fields written first differ from their start values, so the checks fail if allocate_blocks
// leaves old contents standing.
TEST_F(DspBlocks, StartContents) {
  time_block.sample[7] = 3;
  frequency_block.point_count = 512;
  cal_block.bin[100] = {1, 2};
  settings.record_size = 4096;
  settings.smoothing = 3;
  allocate_blocks();

  EXPECT_EQ(d(time_block.sample[1]), 1.0);
  EXPECT_EQ(d(time_block.sample[2]), 1.0);
  EXPECT_NEAR(d(time_block.sample[3]), 0.05, 1e-7);
  for (int k = 4; k <= kMaxPoints; ++k) ASSERT_EQ(d(time_block.sample[k]), 0.0) << k;
  for (const ComplexBlock* b : {&frequency_block, &impedance_block, &cal_block}) {
    EXPECT_EQ(b->point_count, -1);
    EXPECT_EQ(b->calibrated, 0);
    for (int i = 0; i < kMaxPoints; ++i) ASSERT_EQ(d(b->bin[i].re) + d(b->bin[i].im), 0.0) << i;
  }
  EXPECT_EQ(settings.record_size, 512);
  EXPECT_EQ(settings.marker2_sample, 512);
  EXPECT_EQ(settings.smoothing, 0);
  EXPECT_EQ(d(settings.smoothing_ratio), 1.0);
  EXPECT_EQ(settings.spl_reference_db, 87);
  EXPECT_NEAR(d(settings.spl_offset_db), -0.07, 1e-7);
  EXPECT_FALSE(settings.frequency_data_present || settings.cal_present ||
               settings.impedance_data_present || settings.mic_table_loaded);
}

// The cache of size n lies in bins 4094 down to 4096 - n/2 and nowhere else.
TEST_F(DspBlocks, MagnitudeCachePlacement) {
  // Bin k has its magnitude cached in the real part of bin 4095 - k: at n = 256, bins 1 to 127 go
  // to 4094 down to 3968. Imaginary parts must stay 4, since the cache takes only the real ones.
  for (int n : {256, 4096}) {
    allocate_blocks();
    ComplexBlock& f = frequency_block;
    f.point_count = static_cast<std::int16_t>(n);
    f.rate_hz = 61440;
    for (int i = 0; i < kBins; ++i) f.bin[i] = {3, 4};
    f.bin[5] = {0.00004, -0.00005};  // |re| + |im| below 0.0001 counts as nothing
    update_magnitude_cache(f);

    EXPECT_DOUBLE_EQ(d(settings.frequency_step_hz), 61440.0 / n);
    for (int i = 0; i < kBins; ++i) {
      if (i == 5) continue;
      bool cached = i >= 4096 - n / 2 && i <= 4094;
      // Bin 4090 caches bin 5, whose parts sum to 0.00009 in magnitude, so it reads 0 instead of
      // the 5 that (3, 4) gives.
      double expected = !cached ? 3.0 : (i == 4095 - 5 ? 0.0 : 5.0);
      ASSERT_NEAR(d(f.bin[i].re), expected, 1e-6) << "n " << n << " bin " << i;
      ASSERT_EQ(d(f.bin[i].im), 4.0) << i;
    }
    EXPECT_EQ(d(f.bin[5].re), d(real(0.00004)));
  }
}

TEST_F(DspBlocks, CacheOfAnUnusedBlockIsLeftAlone) {
  cal_block.bin[4094].re = 7;
  update_magnitude_cache(cal_block);
  EXPECT_EQ(d(cal_block.bin[4094].re), 7.0);
}

// The row (-6e14, 6e14) has a true power of 7.2e29 and must still give 1e30, so a clamp applied to
// the power alone would fail here.
TEST_F(DspBlocks, BinPowerIsHeldBetweenItsLimits) {
  struct Case {
    double re, im, power;
  } cases[] = {{3, 4, 25},      {0, 0, 1e-30},       {4e-16, -5e-16, 1e-30},
               {1e16, 0, 1e30}, {-6e14, 6e14, 1e30}, {1e-3, 0, 1e-6}};
  for (const Case& c : cases) {
    frequency_block.bin[9] = {real(c.re), real(c.im)};
    EXPECT_NEAR(d(bin_power(frequency_block, 9)), c.power, c.power * 1e-6) << c.re << " " << c.im;
  }
}

TEST_F(DspBlocks, ComplexArithmetic) {
  WideComplex a{1, 2}, b{3, 4};
  WideComplex q = complex_divide(a, b);  // (1 + 2i) / (3 + 4i) = (11 + 2i) / 25
  EXPECT_NEAR(d(q.re), 0.44, 1e-12);
  EXPECT_NEAR(d(q.im), 0.08, 1e-12);
  WideComplex p = complex_multiply(a, b);  // -5 + 10i
  EXPECT_NEAR(d(p.re), -5, 1e-12);
  EXPECT_NEAR(d(p.im), 10, 1e-12);
  WideComplex s = complex_subtract(a, b);
  EXPECT_EQ(d(s.re), -2);
  EXPECT_EQ(d(s.im), -2);
  WideComplex t = complex_add(a, b);
  EXPECT_EQ(d(t.re), 4);
  EXPECT_EQ(d(t.im), 6);

  // The floor keeps the denominator finite: anything over nothing is nothing.
  WideComplex z = complex_divide({5, -7}, {0, 0});
  EXPECT_EQ(d(z.re), 0.0);
  EXPECT_EQ(d(z.im), 0.0);
}

// A difference of 60 Hz in 61440 passes in either order, 460 Hz does not. Two zero rates match,
// but zero against a real rate fails.
TEST_F(DspBlocks, RatesCompatible) {
  struct Case {
    double a, b;
    bool ok;
  } cases[] = {{61440, 61440, true}, {61440, 61500, true},  {61500, 61440, true},
               {61440, 1920, false}, {61440, 61900, false}, {0, 0, true},
               {61440, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(rates_compatible(c.a, c.b), c.ok) << c.a << " " << c.b;
}

}  // namespace
}  // namespace dsp_test
