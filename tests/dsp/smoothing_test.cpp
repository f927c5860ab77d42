#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

class DspSmoothing : public DspTest {
 protected:
  // Magnitude i in the cache of bin i, so a mean tells which bins it took.
  void SetUp() override {
    DspTest::SetUp();
    frequency_block.point_count = 512;
    frequency_block.rate_hz = 61440;
    for (int i = 1; i < 256; ++i) frequency_block.cached_magnitude(i) = real(i);
  }
  static double mean_of(int lo, int hi) { return (lo + hi) / 2.0; }
};

TEST_F(DspSmoothing, SpansOfTheFractions) {
  struct Case {
    int smoothing, bin, lo, hi;
  } cases[] = {
      {0, 10, 10, 10},  {1, 10, 7, 14},    {12, 10, 9, 10},
      {12, 40, 38, 41}, {3, 100, 89, 112}, {1, 255, 180, 255},  // cut at N/2 - 1
  };
  for (const Case& c : cases) {
    set_smoothing(c.smoothing);
    double m = mean_of(c.lo, c.hi);
    EXPECT_NEAR(d(smoothed_power(frequency_block, c.bin)), m * m, m * m * 1e-6)
        << "smoothing " << c.smoothing << " bin " << c.bin;
  }
}

TEST_F(DspSmoothing, SuspendedWhileCurvesAreDrawn) {
  set_smoothing(1);
  EXPECT_NEAR(d(smoothed_power(frequency_block, 10, false)), 100.0, 1e-4);
}

TEST_F(DspSmoothing, ChoicesAndRatios) {
  struct Case {
    int smoothing;
    double ratio;
  } cases[] = {{1, std::sqrt(2.0)},           {2, std::pow(2.0, 0.25)},
               {3, std::pow(2.0, 1 / 6.0)},   {6, std::pow(2.0, 1 / 12.0)},
               {12, std::pow(2.0, 1 / 24.0)}, {0, 1.0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(set_smoothing(c.smoothing));
    EXPECT_FALSE(set_smoothing(c.smoothing));  // no change the second time
    EXPECT_EQ(settings.smoothing, c.smoothing);
    EXPECT_NEAR(d(settings.smoothing_ratio), c.ratio, 1e-7);
  }
  EXPECT_FALSE(set_smoothing(5));
  EXPECT_EQ(settings.smoothing, 0);
}

TEST_F(DspSmoothing, SpanWithoutBinsIsTheFloor) {
  set_smoothing(1);
  EXPECT_NEAR(d(smoothed_power(frequency_block, 0)), 1e-12, 1e-18);
}

// A configuration restores the ratio it stored: one that no span can use
// (0, tiny, huge) shows the floor instead of dividing by zero or making a bin
// number no integer holds.
TEST_F(DspSmoothing, ARatioNoSpanCanUseShowsTheFloor) {
  for (const double ratio : {0.0, 1e-30, 1e30, -2.0}) {
    restore_smoothing(1, real(ratio));
    EXPECT_NEAR(d(smoothed_power(frequency_block, 100)), 1e-12, 1e-18) << "ratio " << ratio;
  }
  restore_smoothing(1, real(std::sqrt(2.0)));  // a ratio as stored is still taken
  EXPECT_NEAR(d(smoothed_power(frequency_block, 10)), 10.5 * 10.5, 1e-3);
}

TEST_F(DspSmoothing, LevelsAndOffsets) {
  frequency_block.cached_magnitude(20) = 0;
  frequency_block.cached_magnitude(21) = 10;
  EXPECT_NEAR(d(bin_level_db(frequency_block, 20, false)), -100.0, 1e-9);  // power 1e-12
  EXPECT_NEAR(d(bin_level_db(frequency_block, 21, false)), 20.0, 1e-5);
  settings.frequency_gain_db = -3;
  EXPECT_NEAR(d(bin_level_db(frequency_block, 21, false)), 17.0, 1e-5);
  settings.spl_offset_db = 1.5;
  EXPECT_NEAR(d(bin_level_db(frequency_block, 21, true)), 20.0 + 92.94 + 1.5, 1e-4);
  EXPECT_NEAR(d(level_db_of_power(2e-11)), -100.0, 1e-9);

  EXPECT_FALSE(spl_scaling_applies());
  settings.use_spl = true;
  EXPECT_FALSE(spl_scaling_applies());
  settings.frequency_input_code = input_mic_corrected;
  EXPECT_TRUE(spl_scaling_applies());
}

// The smoothing as it was first written: every span summed afresh, bin by bin,
// in the build's number type. The running sums must agree with it to within
// the rounding such a sum of `count` terms may carry.
struct DirectSum {
  wide power;
  long count;
};
DirectSum direct_sum(const ComplexBlock& block, int a) {
  const wide ratio = settings.smoothing_ratio;
  const long hi = std::lround(std::trunc(d(wide(a) * ratio)));
  const long lo = std::lround(std::trunc(d(wide(a) / ratio)));
  const long top = std::min<long>(block.point_count / 2, kMaxPoints / 2);
  wide sum = 0;
  long count = 0;
  for (long i = std::max(lo, 1L); i <= hi && i < top; ++i) {
    sum = sum + wide(block.cached_magnitude(static_cast<int>(i)));
    ++count;
  }
  if (count == 0) return {wide(1e-12), 0};
  const wide m = sum / wide(count);
  return {std::max(m * m, wide(1e-12)), count};
}

long double ld(wide v) {
  return static_cast<long double>(v);
}

// Magnitudes over 240 dB: a deep notch at the bottom (values whose last bits
// lie far below those of the rest), then falling from 1 to 1e-7 across the band
// (a steep filter's skirt, where a span's sum is tiny beside everything below
// it), with ripple and a few bins of exactly nothing.
void fill_falling(ComplexBlock& block, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> ripple(0.5, 1.5);
  block.point_count = static_cast<std::int16_t>(n);
  for (int i = 1; i < n / 2; ++i) {
    const double level = i < n / 32 ? 1e-12 : std::pow(10.0, -7.0 * i / (n / 2));
    block.cached_magnitude(i) = i % 97 == 0 ? 0.0 : level * ripple(gen);
  }
}

TEST_F(DspSmoothing, RunningSumsAgreeWithSpanSumsForEveryBin) {
  const long double unit_roundoff = kReal48Build ? 0x1p-40L : 0x1p-64L;
  static wide curve[kBins];
  for (int n : {256, 1024, 4096}) {
    for (bool falling : {true, false}) {
      if (falling) {
        fill_falling(frequency_block, n, 3);
      } else {
        make_response(n, 61440, 4);
      }
      // Past the top too: those spans are cut or empty.
      const int last = n / 2 + 8;
      for (int smoothing : {0, 1, 2, 3, 6, 12}) {
        set_smoothing(smoothing);
        smoothed_powers(frequency_block, 0, last, curve);
        for (int a = 0; a <= last; ++a) {
          const wide one = smoothed_power(frequency_block, a);
          // A readout and the curve it marks come out bit for bit the same.
          ASSERT_EQ(ld(curve[a]), ld(one)) << "n " << n << " sm " << smoothing << " bin " << a;
          const DirectSum want =
              smoothing == 0 ? DirectSum{one, 1} : direct_sum(frequency_block, a);
          const long double tolerance = 2 * (want.count + 4) * unit_roundoff * ld(want.power);
          ASSERT_NEAR(ld(one), ld(want.power), tolerance)
              << "n " << n << (falling ? " falling" : " random") << " sm " << smoothing << " bin "
              << a;
        }
      }
    }
  }
  // A curve shown unsmoothed (the calibration, the microphone) whatever the choice.
  smoothed_powers(frequency_block, 1, 40, curve, false);
  for (int a = 1; a <= 40; ++a) {
    const wide m = frequency_block.cached_magnitude(a);
    EXPECT_EQ(ld(curve[a - 1]), ld(std::max(m * m, wide(1e-12)))) << a;
  }
  // A curve that starts above bin 0 gets the same powers.
  smoothed_powers(frequency_block, 700, 900, curve);
  for (int a = 700; a <= 900; ++a)
    EXPECT_EQ(ld(curve[a - 700]), ld(smoothed_power(frequency_block, a)));
}

TEST_F(DspSmoothing, AnOverflowedBinSpoilsOnlyTheSpansThatHoldIt) {
  if (kReal48Build) GTEST_SKIP() << "a 48-bit real holds no infinity";
  frequency_block.cached_magnitude(50) = std::numeric_limits<real>::infinity();
  set_smoothing(1);
  static wide curve[256];
  smoothed_powers(frequency_block, 0, 255, curve);
  for (int a = 1; a < 256; ++a) {
    const DirectSum want = direct_sum(frequency_block, a);
    if (std::isinf(ld(want.power))) {
      EXPECT_TRUE(std::isinf(ld(curve[a]))) << a;
    } else {
      EXPECT_NEAR(ld(curve[a]), ld(want.power), 1e-12L * ld(want.power)) << a;
    }
  }
}

TEST_F(DspSmoothing, ABlockNeverFilledShowsNothing) {
  frequency_block.point_count = -1;
  set_smoothing(3);
  wide curve[3];
  smoothed_powers(frequency_block, 1, 3, curve);
  for (const wide p : curve) EXPECT_EQ(d(p), d(wide(1e-12)));
}

TEST(DspDelay, TurnsThePhaseKeepsTheMagnitude) {
  WideComplex same = apply_delay({3, -4}, 0, 1000);
  EXPECT_EQ(d(same.re), 3.0);
  EXPECT_EQ(d(same.im), -4.0);
  WideComplex quarter = apply_delay({2, 0}, 0.001, 250);  // a quarter turn
  EXPECT_NEAR(d(quarter.re), 0.0, 1e-9);
  EXPECT_NEAR(d(quarter.im), 2.0, 1e-9);
  WideComplex big = apply_delay({2e15, 0}, 0.001, 500);  // magnitude limited to 1e15
  EXPECT_NEAR(d(big.re), -1e15, 1e4);
}

TEST(DspDelay, ComplexAngleQuadrants) {
  struct Case {
    double re, im, radians;
  } cases[] = {{1, 1, M_PI / 4}, {-1, 1, 3 * M_PI / 4}, {-1, -1, -3 * M_PI / 4}, {1, -1, -M_PI / 4},
               {-1, 0, M_PI},    {0, 2, M_PI / 2},      {1e-16, -2, -M_PI / 2}};
  for (const Case& c : cases)
    EXPECT_NEAR(d(complex_angle({c.re, c.im})), c.radians, 1e-9) << c.re << " " << c.im;
}

}  // namespace
}  // namespace dsp_test
