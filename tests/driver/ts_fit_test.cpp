// The Thiele/Small fit on synthetic impedance curves of known drivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "driver/driver.h"
#include "dsp/dsp.h"

namespace {

using driver::driver_results;
using driver::driver_settings;

struct Driver {
  double re_ohm, le_mh, fs_hz, qes, qms;
};

// Re + jwLe + Res || Lces || Cmes, divided by the reference resistor, into the
// impedance block at rate_hz with n points.
void make_impedance(const Driver& d, double rate_hz, int n, double ref_ohm = 10) {
  const double w0 = 2 * std::numbers::pi * d.fs_hz;
  const double l = d.re_ohm / (d.qes * w0);
  const double c = 1 / (w0 * w0 * l);
  const double res = d.re_ohm * d.qms / d.qes;
  impedance_block.point_count = static_cast<std::int16_t>(n);
  impedance_block.rate_hz = rate_hz;
  for (int i = 1; i < n / 2; ++i) {
    const double w = 2 * std::numbers::pi * i * rate_hz / n;
    const std::complex<double> y(1 / res, w * c - 1 / (w * l));
    const std::complex<double> z =
        (std::complex<double>(d.re_ohm, w * d.le_mh / 1000) + 1.0 / y) / ref_ohm;
    impedance_block.bin[i] = {real(z.real()), real(z.imag())};
  }
  settings.reference_resistor_ohms = ref_ohm;
  settings.impedance_data_present = true;
}

class TsFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    allocate_blocks();
    driver_settings = driver::DriverSettings{};
    driver_results = driver::DriverResults{};
  }
};

double rel_error(double measured, double truth) {
  return std::fabs(measured / truth - 1);
}

std::string box_text_at(int x, int y) {
  for (const auto& t : driver::result_box_texts())
    if (t.x == x && t.y == y) return t.text;
  return "<none>";
}

// Free-air drivers at both rates: the fit finds the parameters it was made
// from; the high rate resolves a low resonance only coarsely (15 Hz bins).
struct FreeAirCase {
  Driver driver;
  double rate_hz;
  int n;
  double fs_tol, q_tol, re_tol;
};

TEST_F(TsFitTest, FreeAirFitRecoversTheDriver) {
  const FreeAirCase cases[] = {
      {{6.0, 0.5, 45, 0.45, 3.0}, 1920, 4096, 0.005, 0.03, 0.01},
      {{6.0, 0.5, 45, 0.45, 3.0}, 1920, 1024, 0.01, 0.05, 0.01},
      {{3.3, 0.2, 28, 0.35, 6.0}, 1920, 4096, 0.005, 0.03, 0.01},
      {{7.5, 1.0, 90, 0.60, 2.0}, 1920, 2048, 0.005, 0.03, 0.01},
      {{6.0, 0.5, 200, 0.45, 3.0}, 61440, 4096, 0.02, 0.10, 0.05},
  };
  for (const FreeAirCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "fs " << c.driver.fs_hz << " rate " << c.rate_hz << " n " << c.n);
    SetUp();
    make_impedance(c.driver, c.rate_hz, c.n);
    ASSERT_EQ(driver::extract_ts(true), driver::ExtractResult::done);
    const auto& r = driver_results;
    const Driver& d = c.driver;
    EXPECT_TRUE(r.normal_done);
    EXPECT_FALSE(r.loaded_done);
    EXPECT_LT(rel_error(to_double(r.fs_hz), d.fs_hz), c.fs_tol);
    EXPECT_LT(rel_error(to_double(r.qes), d.qes), c.q_tol);
    EXPECT_LT(rel_error(to_double(r.qms), d.qms), c.q_tol);
    EXPECT_LT(rel_error(to_double(r.qts), 1 / (1 / d.qes + 1 / d.qms)), c.q_tol);
    EXPECT_LT(rel_error(to_double(r.re_ohm), d.re_ohm), c.re_tol);
    EXPECT_LT(rel_error(to_double(r.le_mh), d.le_mh), 0.15);
    EXPECT_FALSE(r.re_fixed);
  }
}

// The upper half holds the fitted impedance: near the measured one where the
// model fits, and within the search's evaluation cap.
TEST_F(TsFitTest, FittedCurveFillsTheUpperHalf) {
  const Driver d{6.0, 0.5, 45, 0.45, 3.0};
  make_impedance(d, 1920, 2048);
  const driver::TsFit fit = driver::fit_impedance(impedance_block, 1920, 0);
  EXPECT_LT(fit.evaluations, driver::kEvaluationCap);
  const int half = 1024;
  const double df = 1920.0 / 2048;
  for (double f : {10.0, 30.0, 45.0, 60.0, 200.0, 500.0}) {
    const int i = static_cast<int>(f / df);
    SCOPED_TRACE(f);
    const double zr = to_double(impedance_block.bin[i].re),
                 zi = to_double(impedance_block.bin[i].im);
    const double fr = to_double(impedance_block.bin[half + i].re),
                 fi = to_double(impedance_block.bin[half + i].im);
    const double mag = std::hypot(zr, zi);
    EXPECT_NEAR(fr, zr, 0.03 * mag);
    EXPECT_NEAR(fi, zi, 0.03 * mag);
  }
  // Past the inductance range (550 Hz at the low rate) nothing was written.
  EXPECT_EQ(to_double(impedance_block.bin[half + 700].re), 0.0);
}

TEST_F(TsFitTest, EvaluationCapEndsAFarSearch) {
  // Q_es 3000 lies far from the start value 0.5: the searches run into the cap.
  make_impedance({6.0, 0.5, 45, 3000.0, 6000.0}, 1920, 4096);
  const driver::TsFit fit = driver::fit_impedance(impedance_block, 1920, 0);
  // Past the cap every direction still left takes one step: 7 searches, 2 ways.
  EXPECT_GT(fit.evaluations, driver::kEvaluationCap);
  EXPECT_LE(fit.evaluations, driver::kEvaluationCap + 1 + 14);
}

TEST_F(TsFitTest, FixedDcResistanceIsUsedAndMarked) {
  make_impedance({6.5, 0.5, 45, 0.45, 3.0}, 1920, 2048, 10);
  driver_settings.dc_resistance_ohms = 6;
  driver::extract_ts(true);
  EXPECT_NEAR(to_double(driver_results.re_ohm), 6.0, 1e-5);
  EXPECT_TRUE(driver_results.re_fixed);
  const std::string line = box_text_at(78, 6);
  EXPECT_EQ(line.substr(line.size() - 5), "fixed") << line;
}

// A file can bring a reference resistor of 0: a measured Re then has no
// units to be put in, and the fit divides by nothing.
TEST_F(TsFitTest, AFixedReWithoutAReferenceResistorIsNoDivisionByZero) {
  make_impedance({6.5, 0.5, 45, 0.45, 3.0}, 1920, 2048, 10);
  settings.reference_resistor_ohms = 0;
  driver_settings.dc_resistance_ohms = 6;
  driver::extract_ts(true);
  EXPECT_TRUE(std::isfinite(to_double(driver_results.fs_hz)));
  EXPECT_TRUE(std::isfinite(to_double(driver_results.qes)));
}

TEST_F(TsFitTest, WithoutImpedanceDataNothingIsMarkedDone) {
  EXPECT_EQ(driver::extract_ts(true), driver::ExtractResult::no_impedance_data);
  EXPECT_EQ(driver::extract_ts(false), driver::ExtractResult::no_impedance_data);
  EXPECT_FALSE(driver_results.normal_done);
  EXPECT_FALSE(driver_results.loaded_done);
  EXPECT_EQ(box_text_at(60, 36), "           TEST resistor = 10.0 ohms");
}

TEST_F(TsFitTest, FlatCurveFallsToTheSanityValues) {
  make_impedance({0.05, 0, 45, 100, 0.1}, 1920, 1024, 10);  // R_e 0.005 normalised
  driver::extract_ts(true);
  EXPECT_EQ(to_double(driver_results.fs_hz), 1.0);
  EXPECT_EQ(to_double(driver_results.qes), 1000.0);
  EXPECT_NEAR(to_double(driver_results.re_ohm), 10.0, 1e-6);
  EXPECT_EQ(driver_results.normal_flag, driver::FitFlag::no_resonance);
}

// Nothing to fit: no number in the box may come out as "not a number".
TEST_F(TsFitTest, AllZeroImpedanceFallsToTheSanityValues) {
  impedance_block.point_count = 1024;
  impedance_block.rate_hz = 1920;
  settings.impedance_data_present = true;
  EXPECT_EQ(driver::extract_ts(true), driver::ExtractResult::done);
  EXPECT_EQ(to_double(driver_results.fs_hz), 1.0);
  EXPECT_EQ(to_double(driver_results.qes), 1000.0);
  EXPECT_EQ(to_double(driver_results.le_mh), 0.0);
  EXPECT_EQ(to_double(driver_results.qts), 0.0);  // Qms is 0, and so is Qts: no division by it
  EXPECT_EQ(box_text_at(78, 26), "Q  =  1000      Q  = 0.000    L  = 0.00 mH");
}

TEST_F(TsFitTest, LoadedBeforeNormalAsksForTheNormalRun) {
  make_impedance({6.0, 0.5, 38, 0.40, 2.7}, 1920, 2048);
  driver::extract_ts(false);
  EXPECT_TRUE(driver_results.loaded_done);
  EXPECT_FALSE(driver_results.normal_done);
  EXPECT_EQ(box_text_at(50, 16), "      STILL NEED TO RUN ON NORMAL CONE.");
  EXPECT_EQ(box_text_at(12, 16), "<none>");  // no V_as
  EXPECT_EQ(box_text_at(34, 48), " s(m)");
  EXPECT_EQ(box_text_at(78, 6), "<none>");
}

TEST_F(TsFitTest, NormalAloneAsksForTheLoadedRun) {
  make_impedance({6.0, 0.5, 45, 0.45, 3.0}, 1920, 2048);
  driver::extract_ts(true);
  EXPECT_EQ(box_text_at(50, 16), "  STILL NEED TO RUN WITH MASS or BOX LOADING.");
  EXPECT_EQ(box_text_at(78, 8), " s               t             e");
  EXPECT_EQ(box_text_at(78, 28), " e               m             e");
  EXPECT_EQ(box_text_at(8, 36).substr(0, 19), "TEST resistor=10.0 ");
}

// Added mass: f_s drops by sqrt(Mms / (Mms + M)) and V_as follows from the shift.
TEST_F(TsFitTest, AddedMassGivesVas) {
  const double mms_g = 20, mass_g = 28.59, fs = 45;
  const double fsl = fs * std::sqrt(mms_g / (mms_g + mass_g));
  make_impedance({6.0, 0.5, fs, 0.45, 3.0}, 1920, 4096);
  driver::extract_ts(true);
  make_impedance({6.0, 0.5, fsl, 0.45 * fsl / fs * (mms_g + mass_g) / mms_g, 3.0}, 1920, 4096);
  driver::extract_ts(false);
  const double d = 6.5;
  const double w = 2 * std::numbers::pi * fs;
  const double expected = std::pow(std::numbers::pi * d * d, 2) * 2090 / (16 * w * w * mms_g);
  EXPECT_LT(rel_error(to_double(driver_results.vas_ft3), expected), 0.03);
  EXPECT_LT(rel_error(to_double(driver_results.fs_loaded_hz), fsl), 0.005);
  EXPECT_EQ(box_text_at(12, 18), "              as");
  EXPECT_EQ(box_text_at(34, 46).substr(0, 8), "f     = ");
  EXPECT_NE(box_text_at(34, 46).find(", mass added = 28.6 grams, = 1.00 ounces"), std::string::npos)
      << box_text_at(34, 46);
  EXPECT_EQ(box_text_at(50, 56).substr(0, 30), "           frequency shift = -");
}

TEST_F(TsFitTest, MassRunAtOrAboveFreeAirIsAnError) {
  make_impedance({6.0, 0.5, 45, 0.45, 3.0}, 1920, 2048);
  driver::extract_ts(true);
  driver::extract_ts(false);  // the same curve: no shift
  EXPECT_TRUE(driver_results.normal_done && driver_results.loaded_done);
  EXPECT_EQ(box_text_at(50, 56), "                    error!");
  EXPECT_NE(box_text_at(12, 16), "<none>");  // V_as is still computed and shown
}

// A fit the rate and size cannot stand behind flags the box's last line,
// naming the cure, while its numbers stay as fitted.
TEST_F(TsFitTest, UnresolvedFitsAreFlagged) {
  struct Case {
    Driver driver;
    double rate_hz;
    int n;
    driver::FitFlag flag;
    const char* line;
  } cases[] = {
      {{6.0, 0.5, 20, 0.45, 3.0},
       61440,
       4096,
       driver::FitFlag::unresolved,
       "  error! resonance below 6 bins: use the LOW rate (F3)"},
      {{6.0, 0.5, 30, 0.45, 3.0},
       1920,
       256,
       driver::FitFlag::unresolved,
       "  error! resonance below 6 bins: use more points (F2)"},
      {{0.05, 0, 45, 100, 0.1},
       61440,
       1024,
       driver::FitFlag::no_resonance,
       "  error! no resonance found: try the LOW rate (F3)"},
      {{0.05, 0, 45, 100, 0.1},
       1920,
       1024,
       driver::FitFlag::no_resonance,
       "            error! no resonance found"},
      {{6.0, 0.5, 100, 0.45, 3.0}, 61440, 4096, driver::FitFlag::none, "<none>"},
      {{6.0, 0.5, 50, 0.45, 3.0}, 1920, 256, driver::FitFlag::none, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "fs " << c.driver.fs_hz << " rate " << c.rate_hz << " n " << c.n);
    SetUp();
    make_impedance(c.driver, c.rate_hz, c.n);
    driver::extract_ts(true);
    EXPECT_EQ(driver_results.normal_flag, c.flag);
    EXPECT_EQ(box_text_at(50, 56), c.line);
    EXPECT_NE(box_text_at(78, 6), "<none>");
    // A flagged free-air run flags the box after the loaded run as well.
    driver::extract_ts(false);
    if (c.flag != driver::FitFlag::none) {
      EXPECT_EQ(box_text_at(50, 56), c.line);
    }
  }
}

// A load that moves f_s by less than the noise does is no measurement: the
// shift line is the box's "error!" and V_as is not known, by either method.
TEST_F(TsFitTest, AShiftWithinTheNoiseIsAnError) {
  for (bool mass : {true, false}) {
    SCOPED_TRACE(mass ? "mass" : "box");
    SetUp();
    driver_settings.vas_added_mass = mass;
    make_impedance({6.0, 0.5, 45, 0.45, 3.0}, 1920, 4096);
    driver::extract_ts(true);
    const double moved = mass ? 1 / 1.003 : 1.003;  // 0.3 %, below the 0.8 % of this size
    make_impedance({6.0, 0.5, 45 * moved, 0.45 * moved, 3.0}, 1920, 4096);
    driver::extract_ts(false);
    EXPECT_FALSE(driver_results.shift_told);
    EXPECT_FALSE(driver::vas_known(driver_results));
    EXPECT_EQ(box_text_at(50, 56), "                    error!");
    // Twice the noise is told.
    make_impedance({6.0, 0.5, 45 * std::pow(moved, 6), 0.45 * std::pow(moved, 6), 3.0}, 1920, 4096);
    driver::extract_ts(false);
    EXPECT_TRUE(driver_results.shift_told);
    EXPECT_NE(box_text_at(50, 56), "                    error!");
  }
}

// Closed box: the air spring raises f_s and Q_es by sqrt(1 + Vas / Vb).
TEST_F(TsFitTest, ClosedBoxGivesVas) {
  const double vas_ft3 = 1.4, vb_ft3 = 0.5;
  const double k = std::sqrt(1 + vas_ft3 / vb_ft3);
  driver_settings.vas_added_mass = false;
  driver_settings.box_volume_ft3 = vb_ft3;
  make_impedance({6.0, 0.5, 45 * k, 0.45 * k, 3.0 * k}, 1920, 4096);
  driver::extract_ts(false);
  make_impedance({6.0, 0.5, 45, 0.45, 3.0}, 1920, 4096);
  driver::extract_ts(true);
  EXPECT_LT(rel_error(to_double(driver_results.vas_ft3), vas_ft3), 0.05);
  EXPECT_EQ(box_text_at(34, 48), " s(c)");
  EXPECT_NE(box_text_at(34, 46).find(", box volume = 14.2 litres, = 0.50 ft^3"), std::string::npos)
      << box_text_at(34, 46);
  EXPECT_EQ(box_text_at(50, 56).substr(0, 31), "          acoustic mass ratio =");
}

TEST_F(TsFitTest, NewDriverForgetsBothRuns) {
  make_impedance({6.0, 0.5, 45, 0.45, 3.0}, 1920, 1024);
  driver_settings.dc_resistance_ohms = 6;
  driver::extract_ts(true);
  driver::extract_ts(false);
  driver::new_driver();
  EXPECT_FALSE(driver_results.normal_done || driver_results.loaded_done);
  EXPECT_EQ(to_double(driver_settings.dc_resistance_ohms), 0.0);
}

}  // namespace
