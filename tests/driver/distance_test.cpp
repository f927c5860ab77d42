// Group delay and the acoustic distance on responses of known delay.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"

namespace {

// A one-pole low-pass (minimum phase) delayed by delay_ms, in the frequency block.
void make_delayed_response(double delay_ms, int n = 4096, double rate_hz = 61440) {
  frequency_block.point_count = static_cast<std::int16_t>(n);
  frequency_block.rate_hz = rate_hz;
  for (int i = 0; i <= n / 2; ++i) {
    const double f = i * rate_hz / n;
    const std::complex<double> h = 1.0 / std::complex<double>(1, f / 3000) *
                                   std::polar(1.0, -2 * std::numbers::pi * f * delay_ms / 1000);
    frequency_block.bin[i] = {real(h.real()), real(h.imag())};
  }
  update_magnitude_cache(frequency_block);
  settings.frequency_data_present = true;
}

class DistanceTest : public ::testing::Test {
 protected:
  void SetUp() override { allocate_blocks(); }
  static void markers(int a, int b) {
    display::view.frequency_marker1 = static_cast<std::uint16_t>(a);
    display::view.frequency_marker2 = static_cast<std::uint16_t>(b);
  }
};

TEST_F(DistanceTest, OneMillisecondIsAbout34AndAHalfCentimetres) {
  make_delayed_response(1.0);
  markers(5, 400);
  const double excess = to_double(driver::excess_delay_ms());
  EXPECT_NEAR(excess, 1.0, 0.01);
  const double cm = excess * 100 * 345 / 1000, inches = 39.37 * excess * 345 / 1000;
  EXPECT_NEAR(cm, 34.5, 0.3);
  EXPECT_NEAR(inches, 13.58, 0.12);
}

TEST_F(DistanceTest, MarkerOrderDoesNotMatterAndEqualMarkersGiveZero) {
  make_delayed_response(2.5);
  markers(10, 300);
  const double forward = to_double(driver::excess_delay_ms());
  make_delayed_response(2.5);
  markers(300, 10);
  EXPECT_DOUBLE_EQ(to_double(driver::excess_delay_ms()), forward);
  make_delayed_response(2.5);
  markers(50, 50);
  EXPECT_EQ(to_double(driver::excess_delay_ms()), 0.0);
}

TEST_F(DistanceTest, TheMeasuredPhaseIsKept) {
  make_delayed_response(1.0);
  const Complex before = frequency_block.bin[100];
  markers(5, 400);
  driver::excess_delay_ms();
  const Complex after = frequency_block.bin[100];
  EXPECT_NEAR(std::atan2(to_double(after.im), to_double(after.re)),
              std::atan2(to_double(before.im), to_double(before.re)), 1e-3);
  EXPECT_NEAR(std::hypot(to_double(after.re), to_double(after.im)),
              std::hypot(to_double(before.re), to_double(before.im)), 1e-3);
  EXPECT_EQ(to_double(frequency_block.bin[0].re), 0.0);  // the minimum-phase bin 0
}

// A 1024-point record at 61440 Hz is 16.7 ms long: the group delay repeats
// every 16.7 ms and reads a delay past three quarters of it as negative. The
// impulse's peak tells the delay to a sample, so only the aliased one is not told.
TEST_F(DistanceTest, ADelayTheRecordAliasesIsNotTold) {
  struct Case {
    double delay_ms;
    bool told;
  } cases[] = {{0.5, true}, {5.0, true}, {11.5, true}, {14.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay_ms);
    make_delayed_response(c.delay_ms, 1024);
    markers(17, 167);  // 1 to 10 kHz
    const wide impulse = driver::impulse_delay_ms(frequency_block);
    EXPECT_NEAR(to_double(impulse), c.delay_ms, 2 * 1000.0 / 61440);  // the low-pass lags a sample
    const wide excess = driver::excess_delay_ms();
    EXPECT_EQ(driver::distance_told(excess, impulse, frequency_block), c.told) << to_double(excess);
  }
}

// Phases of neighbouring bins: a drop is delay; a rise of more than 90 degrees
// is a wrap and counts as a drop by the rest of the turn.
TEST_F(DistanceTest, GroupDelayTreatsALargeRiseAsAWrap) {
  frequency_block.point_count = 256;
  frequency_block.rate_hz = 25600;  // 100 Hz bins
  auto at = [](int i, double deg) {
    frequency_block.bin[i] = {real(std::cos(deg * std::numbers::pi / 180)),
                              real(std::sin(deg * std::numbers::pi / 180))};
  };
  struct Case {
    double pa, pb, ms;
  } cases[] = {
      {10, -26, 1.0},          // 36 degrees of 100 Hz: 1 ms
      {-170, 170, 20.0 / 36},  // a rise of 340 degrees: the wrap of a 20 degree drop
      {0, 80, -80.0 / 36},     // a rise below 90 degrees is a lead
  };
  for (const Case& c : cases) {
    at(7, c.pa);
    at(8, c.pb);
    EXPECT_NEAR(to_double(driver::group_delay_ms(frequency_block, 7)), c.ms, 1e-4)
        << c.pa << " " << c.pb;
  }
}

}  // namespace
