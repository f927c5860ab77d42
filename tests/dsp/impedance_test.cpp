/*
 * Checks calc_impedance, which combines the probe record in time_block with the reference spectrum
 * in cal_block and leaves a ratio in impedance_block. The fixture makes the cal a known multiple
 * of the probe's own spectrum V, so the expected ratio is the same in each corrected bin whatever
 * the random samples are. Further tests cover the refusals, what these must leave alone, and the
 * limits on the probe resistance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

class DspImpedance : public DspTest {
 protected:
  // The probe record's spectrum V as calc_impedance computes it.
  std::vector<Complex> probe_spectrum(int n) {
    std::vector<Complex> v(n);
    for (int k = 1; k <= n; ++k) v[k - 1] = {real(0.5 * d(time_block.sample[k])), 0};
    fft(v.data(), n);
    return v;
  }
  // A cal of n_cal points whose bin i * r is `factor` times V(i).
  void make_cal(const std::vector<Complex>& v, int n_cal, double factor, double rate_hz) {
    // The size of v should divide n_cal. Bins between the multiples of r stay zero, so reading
    // with a wrong stride spoils the ratio. With n_cal below the size of v, r is 0 and the writes
    // all land on bin 0; only the refusal test does this, and there the point count is what
    // matters.
    int r = n_cal / static_cast<int>(v.size());
    cal_block.point_count = static_cast<std::int16_t>(n_cal);
    cal_block.rate_hz = rate_hz;
    for (int i = 0; i < n_cal; ++i) cal_block.bin[i] = {0, 0};
    for (size_t i = 0; i < v.size(); ++i)
      cal_block.bin[i * r] = {real(factor * d(v[i].re)), real(factor * d(v[i].im))};
    settings.cal_present = true;
  }
};

TEST_F(DspImpedance, ShuntCorrectedRatio) {
  struct Case {
    int n, n_cal;
    double factor, probe_ohms, want;
  } cases[] = {
      {512, 512, 2.0, 47500, 4971.0 / 4970.0},       // x = 1: the reference resistor
      {512, 512, 2.0, 1e12, 1.0},                    // no shunt to speak of
      {512, 512, 2.25, 47500, 4971 * 0.8 / 4970.2},  // x = 0.8, raised slightly
      {1024, 4096, 2.0, 47500, 4971.0 / 4970.0},     // every fourth cal bin
  };
  const double tol = kReal48Build ? 1e-8 : 1e-4;
  for (const Case& c : cases) {
    allocate_blocks();
    fill_time_random(21);
    settings.record_size = static_cast<std::uint16_t>(c.n);
    settings.probe_resistance_ohms = c.probe_ohms;
    // The result overwrites the buffer that merging also uses, so a successful run must clear this
    // flag.
    merge_state.in_use = true;
    make_cal(probe_spectrum(c.n), c.n_cal, c.factor, 61440);
    ASSERT_EQ(calc_impedance(), ImpedanceResult::done);
    EXPECT_EQ(impedance_block.point_count, c.n);
    EXPECT_EQ(d(impedance_block.rate_hz), 61440.0);
    EXPECT_TRUE(settings.impedance_data_present);
    EXPECT_FALSE(merge_state.in_use);
    for (int i = 1; i <= c.n / 2 - 2; ++i) {
      ASSERT_NEAR(d(impedance_block.bin[i].re), c.want, tol) << "n " << c.n << " bin " << i;
      ASSERT_NEAR(d(impedance_block.bin[i].im), 0.0, tol) << i;
    }
  }
}

// A full record's last transform input repeats sample 4095, whatever sample
// 4096 holds; the correction reaches bin N/2 - 2 and no further.
TEST_F(DspImpedance, FullRecordEndsOnSample4095AndStopsBelowHalfTheBand) {
  const int n = 4096;
  fill_time_random(33);
  // The offset would shift each bin of V by 0.375 in magnitude if sample 4096 were used, far
  // beyond the tolerance.
  time_block.sample[4096] = real(d(time_block.sample[4095]) + 0.75);
  settings.record_size = n;
  std::vector<Complex> v(n);
  for (int k = 1; k <= n; ++k) v[k - 1] = {real(0.5 * d(time_block.sample[k])), 0};
  v[4095] = {real(0.5 * d(time_block.sample[4095])), 0};
  fft(v.data(), n);
  make_cal(v, n, 2.0, 61440);
  ASSERT_EQ(calc_impedance(), ImpedanceResult::done);
  const double tol = kReal48Build ? 1e-8 : 1e-4;
  for (int i = 1; i <= n / 2 - 2; ++i) {
    ASSERT_NEAR(d(impedance_block.bin[i].re), 4971.0 / 4970.0, tol) << i;
    ASSERT_NEAR(d(impedance_block.bin[i].im), 0.0, tol) << i;
  }
  // Bin N/2 - 1 keeps the probe's own spectrum.
  EXPECT_EQ(d(impedance_block.bin[n / 2 - 1].re), d(v[n / 2 - 1].re));
  // Exact equality holds because this bin is neither divided nor corrected.
  EXPECT_EQ(d(impedance_block.bin[n / 2 - 1].im), d(v[n / 2 - 1].im));
}

// The cal is refused for a different rate, for fewer points than the record's 512, or for being
// absent.
TEST_F(DspImpedance, UnfitCalIsRefusedAndNothingChanges) {
  struct Case {
    int n_cal;
    double cal_rate;
    bool present;
  } cases[] = {{512, 1920, true}, {256, 61440, true}, {512, 61440, false}};
  for (const Case& c : cases) {
    allocate_blocks();
    fill_time_random(4);
    make_cal(probe_spectrum(512), c.n_cal, 2.0, c.cal_rate);
    // This must follow make_cal, which sets the flag to true.
    settings.cal_present = c.present;
    merge_state.in_use = true;
    EXPECT_EQ(calc_impedance(), ImpedanceResult::incompatible_cal) << c.n_cal << " " << c.cal_rate;
    EXPECT_EQ(impedance_block.point_count, -1);
    EXPECT_FALSE(settings.impedance_data_present);
    EXPECT_TRUE(merge_state.in_use);  // the merge buffer was not touched
  }
}

TEST_F(DspImpedance, ReferenceResistorMustBeAboveZero) {
  fill_time_random(4);
  // The cal fits, which leaves the zero resistor as the reason for the refusal.
  make_cal(probe_spectrum(512), 512, 2.0, 61440);
  settings.reference_resistor_ohms = 0;
  EXPECT_EQ(calc_impedance(), ImpedanceResult::bad_reference);
  EXPECT_FALSE(settings.impedance_data_present);
}

// Both limits are exclusive: 2200 and 1010000 are themselves refused.
TEST(DspProbeResistance, AcceptedRange) {
  struct Case {
    double ohms;
    bool ok;
  } cases[] = {{2200, false}, {2200.5, true}, {47500, true}, {1009999, true}, {1010000, false}};
  for (const Case& c : cases) EXPECT_EQ(probe_resistance_acceptable(c.ohms), c.ok) << c.ohms;
}

}  // namespace
}  // namespace dsp_test
