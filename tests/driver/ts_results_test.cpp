// What a Thiele/Small result carries beyond the box, worked out for a driver
// of known parameters: the added-mass and the closed-box runs must give the
// driver's own moving mass, compliance, force factor and losses.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "driver/driver.h"

namespace {

constexpr double kFs = 45, kQes = 0.45, kQms = 3.0, kRe = 6.0, kMmsG = 20, kDiameterIn = 6.5;
constexpr double kPi = std::numbers::pi;
const double kW = 2 * kPi * kFs;
const double kSdIn2 = kPi * kDiameterIn * kDiameterIn / 4;
const double kCmsSquareSecondsPerGram = 1 / (kW * kW * kMmsG);
// V_as as the box's formula states it: rho c^2 (2090 in its units) Sd^2 C_ms.
const double kVasFt3 = 2090 * kSdIn2 * kSdIn2 * kCmsSquareSecondsPerGram;

driver::DriverResults normal_run() {
  driver::DriverResults r;
  r.normal_done = true;
  r.fs_hz = kFs;
  r.qes = kQes;
  r.qms = kQms;
  r.qts = 1 / (1 / kQes + 1 / kQms);
  r.re_ohm = kRe;
  return r;
}

void expect_the_driver(const driver::DerivedParameters& d) {
  const double mms_kg = kMmsG / 1000;
  EXPECT_NEAR(d.mms_g, kMmsG, 1e-3 * kMmsG);
  EXPECT_NEAR(d.cms_mm_per_n, 1000 / (kW * kW * mms_kg), 1e-3 * d.cms_mm_per_n);
  EXPECT_NEAR(d.bl_tm, std::sqrt(kW * mms_kg * kRe / kQes), 1e-3 * d.bl_tm);
  EXPECT_NEAR(d.bl_tm, 8.683, 0.001);
  EXPECT_NEAR(d.rms_kg_per_s, kW * mms_kg / kQms, 1e-3 * d.rms_kg_per_s);
  EXPECT_NEAR(d.vas_l, kVasFt3 / 0.0353, 1e-3 * d.vas_l);
}

TEST(TsResults, AddedMassGivesTheDriversMechanics) {
  driver::DriverResults r = normal_run();
  driver::DriverSettings s;
  s.diameter_in = kDiameterIn;
  s.added_mass_g = 28.59;
  r.loaded_done = true;
  r.fs_loaded_hz = kFs * std::sqrt(kMmsG / (kMmsG + 28.59));
  r.vas_ft3 = kVasFt3;
  const driver::DerivedParameters d = driver::derived_parameters(r, s);
  expect_the_driver(d);
  EXPECT_NEAR(d.sd_cm2, kPi * std::pow(kDiameterIn * 2.54 / 2, 2), 1e-3);
  EXPECT_NEAR(d.ebp_hz, 100, 1e-3);
}

// The box gives the compliance from V_as through the same air constant, so
// both methods agree on the same driver.
TEST(TsResults, ClosedBoxGivesTheSameDriver) {
  driver::DriverResults r = normal_run();
  driver::DriverSettings s;
  s.diameter_in = kDiameterIn;
  s.vas_added_mass = false;
  r.loaded_done = true;
  r.fs_loaded_hz = 60;
  r.vas_ft3 = kVasFt3;
  expect_the_driver(driver::derived_parameters(r, s));
}

// What the runs made so far do not tell, or what they cannot stand behind, is
// not a number (written null).
TEST(TsResults, UnknownValuesAreLeftOpen) {
  driver::DriverSettings s;
  using driver::FitFlag;
  struct Case {
    const char* name;
    bool normal, loaded;
    double fs_loaded_hz;
    bool mass;
    double vas_ft3;
    FitFlag normal_flag, loaded_flag;
    bool shift_told;
    bool ebp_known;
  } cases[] = {
      {"free air only", true, false, 0, true, 0, FitFlag::none, FitFlag::none, true, true},
      {"loaded only", false, true, 30, true, 0, FitFlag::none, FitFlag::none, true, false},
      {"no drop of fs (the box's error!)", true, true, 46, true, -0.1, FitFlag::none, FitFlag::none,
       true, true},
      {"a box run with no positive V_as", true, true, 44, false, -0.1, FitFlag::none, FitFlag::none,
       true, true},
      {"a shift within the noise", true, true, 44.98, true, 0.001, FitFlag::none, FitFlag::none,
       false, true},
      {"free air below the rate's bins", true, true, 30, true, 1.4, FitFlag::unresolved,
       FitFlag::none, true, false},
      {"loaded run without a resonance", true, true, 1, true, 1.4, FitFlag::none,
       FitFlag::no_resonance, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver::DriverResults r = normal_run();
    r.normal_done = c.normal;
    r.loaded_done = c.loaded;
    r.fs_loaded_hz = c.fs_loaded_hz;
    r.vas_ft3 = c.vas_ft3;
    r.normal_flag = c.normal_flag;
    r.loaded_flag = c.loaded_flag;
    r.shift_told = c.shift_told;
    s.vas_added_mass = c.mass;
    const driver::DerivedParameters d = driver::derived_parameters(r, s);
    EXPECT_TRUE(std::isfinite(d.sd_cm2));
    EXPECT_EQ(std::isfinite(d.ebp_hz), c.ebp_known);
    EXPECT_TRUE(std::isnan(d.vas_l) && std::isnan(d.mms_g) && std::isnan(d.cms_mm_per_n) &&
                std::isnan(d.bl_tm) && std::isnan(d.rms_kg_per_s));
  }
}

// The noise a shift must beat grows with the coarser bins of the high rate
// and is the same for sizes between the table's.
TEST(TsResults, ShiftNoiseByRateAndSize) {
  using driver::RunData;
  EXPECT_DOUBLE_EQ(driver::fs_noise_share(RunData{false, 4096}), 0.008);
  EXPECT_DOUBLE_EQ(driver::fs_noise_share(RunData{false, 256}), 0.005);
  EXPECT_DOUBLE_EQ(driver::fs_noise_share(RunData{true, 1024}), 0.018);
  EXPECT_DOUBLE_EQ(driver::fs_noise_share(RunData{true, 4096}), 0.020);
}

}  // namespace
