// An impedance measurement on the simulated bench, as a user makes it: a
// calibration record from PROBE1 (Fft, Set_cal), a probe record from PROBE2,
// calcZ, then the impedance cursor readout at a few frequencies, compared with
// the bench driver's impedance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

// The bench's driver with its default parameters: voice coil Re + jwLe in
// series with the motional resonance.
std::complex<double> bench_impedance(double f_hz) {
  constexpr double re = 6.0, le = 0.5e-3, fs = 45, qms = 3.0, qes = 0.45;
  const double w = 2 * std::numbers::pi * f_hz;
  const double res = re * qms / qes;
  const std::complex<double> motional =
      res / std::complex<double>(1, qms * (f_hz / fs - fs / f_hz));
  return std::complex<double>(re, w * le) + motional;
}

// A number as format_eng writes it: digits and an SI prefix letter.
double eng_value(const std::string& text) {
  std::size_t used = 0;
  double v = std::stod(text, &used);
  if (used < text.size()) {
    switch (text[used]) {
      case 'p':
        v *= 1e-12;
        break;
      case 'n':
        v *= 1e-9;
        break;
      case 'u':
        v *= 1e-6;
        break;
      case 'm':
        v *= 1e-3;
        break;
      case 'k':
        v *= 1e3;
        break;
      case 'M':
        v *= 1e6;
        break;
      case 'G':
        v *= 1e9;
        break;
      default:
        break;
    }
  }
  return v;
}

// One impedance cursor readout: "F" "Hz: Z=" ... "(" Rs ohm " + " L "H)or(..." or C "F)or(...".
struct Readout {
  double f_hz;
  std::complex<double> z;
};

bool parse_readout(const std::string& line, Readout& r) {
  const std::string prefix = "text 0 30 ";
  if (line.rfind(prefix, 0) != 0) return false;
  const std::string s = line.substr(prefix.size());
  const std::size_t hz = s.find("Hz: Z="), open = s.find('('), plus = s.find(" + "),
                    orpos = s.find(")or(");
  if (hz == std::string::npos || open == std::string::npos || plus == std::string::npos ||
      orpos == std::string::npos)
    return false;
  r.f_hz = std::stod(s.substr(0, hz));
  const double rs = eng_value(s.substr(open + 1, plus - open - 2));  // the ohm glyph before " + "
  const char unit = s[orpos - 1];
  const double reactive = eng_value(s.substr(plus + 3, orpos - plus - 4));
  const double w = 2 * std::numbers::pi * r.f_hz;
  const double x = unit == 'H' ? w * reactive : -1 / (w * reactive);
  r.z = {rs, x};
  return true;
}

struct Case {
  const char* name;
  const char* program;
  bool low_rate;
  std::vector<int> frequencies_hz;
};

// MLS, 4096 points, no window; PROBE1 for the calibration, PROBE2 for the probe record.
std::string measurement_keys(const Case& c) {
  std::string keys = c.low_rate ? "{F3}" : "";
  keys += "{F2}{F2}{F2}{F4}AMC{Esc}TFSY{Esc}{F4}AC{Esc}TZ";
  for (int f : c.frequencies_hz) keys += "{F5}" + std::to_string(f) + "{Enter}{F5}{Esc}";
  return keys + "{Esc}QY";
}

class ImpedanceOnTheBench : public ::testing::TestWithParam<Case> {};

TEST_P(ImpedanceOnTheBench, AgreesWithTheDriver) {
  const Case& c = GetParam();
  e2e::Options options;
  options.program = c.program;
  options.keys = measurement_keys(c);
  options.shot = false;
  const e2e::Run run = e2e::run(options);
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_TRUE(run.starting("notice ").empty()) << run.starting("notice ")[0];

  const double bin_hz = (c.low_rate ? 1920.0 : 61440.0) / 4096;
  int checked = 0;
  for (const std::string& line : run.log) {
    Readout r;
    if (!parse_readout(line, r)) continue;
    const double f = std::round(r.f_hz / bin_hz) * bin_hz;  // the bin the readout shows
    if (f < c.frequencies_hz.front() * 0.9) continue;       // the default markers
    const std::complex<double> want = bench_impedance(f);
    SCOPED_TRACE(line);
    SCOPED_TRACE("f=" + std::to_string(f) + " bench |Z|=" + std::to_string(std::abs(want)) +
                 " phase=" + std::to_string(std::arg(want) * 180 / std::numbers::pi));
    EXPECT_NEAR(std::abs(r.z) / std::abs(want), 1.0, 0.01);
    EXPECT_NEAR((std::arg(r.z) - std::arg(want)) * 180 / std::numbers::pi, 0.0, 1.0);
    ++checked;
  }
  EXPECT_EQ(checked, 2 * static_cast<int>(c.frequencies_hz.size()) - 1)
      << "every marker set shows its readout twice, the first but once";
}

const std::vector<int> kLowRateHz = {10, 20, 35, 45, 60, 100, 200, 400, 600};
const std::vector<int> kHighRateHz = {300, 600, 1000, 2000, 5000, 10000, 15000};

INSTANTIATE_TEST_SUITE_P(BothBuilds, ImpedanceOnTheBench,
                         ::testing::Values(Case{"LowRate87", ANALYZER87_PATH, true, kLowRateHz},
                                           Case{"LowRate48", ANALYZER48_PATH, true, kLowRateHz},
                                           Case{"HighRate87", ANALYZER87_PATH, false, kHighRateHz},
                                           Case{"HighRate48", ANALYZER48_PATH, false, kHighRateHz}),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
