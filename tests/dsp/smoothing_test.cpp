#include <gtest/gtest.h>

#include <cmath>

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
    frequency_block.rate = 61440;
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

TEST_F(DspSmoothing, LevelsAndOffsets) {
  frequency_block.cached_magnitude(20) = 0;
  frequency_block.cached_magnitude(21) = 10;
  EXPECT_NEAR(d(bin_level_db(frequency_block, 20, false)), -100.0, 1e-9);  // power 1e-12
  EXPECT_NEAR(d(bin_level_db(frequency_block, 21, false)), 20.0, 1e-5);
  settings.frequency_gain = -3;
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
