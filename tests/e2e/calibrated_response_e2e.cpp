// A calibrated, microphone-corrected response of the simulated bench, as a
// user measures it: MLS, 4096 points, the whole record with no window;
// PROBE1 (the source voltage) made the calibration with Fft, Set_cal; a
// microphone file loaded with File, Micdat; SPL scaling on with a mic and a
// probe attenuation; then MIC, Fft, Cal and the frequency cursor readout at a
// few frequencies, compared with the bench's MIC-over-PROBE1 transfer function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "support/bench_checkpoints.h"
#include "support/run_analyzer.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// --- the bench (defaults) ------------------------------------------------------------------

// The sound pressure at the microphone per volt of source: the driver behind
// the 10 ohm reference resistor, the probe input across it, at 1 m, plus one
// reflection of 3 m path and factor 0.5.
cd bench_pascal_per_volt(double f_hz) {
  constexpr double re = 6.0, le = 0.5e-3, fs = 45, qms = 3.0, qes = 0.45, mms = 0.020;
  constexpr double diameter_m = 6.5 * 0.0254, ref_ohm = 10, probe_ohm = 47500 + 2210;
  constexpr double rho = 1.18, c = 344, distance_m = 1.0, reflection_m = 3.0, reflection = 0.5;
  const double w = 2 * kPi * f_hz, ws = 2 * kPi * fs;
  const double sd = kPi * diameter_m * diameter_m / 4;
  const double bl2 = ws * mms * re / qes, rms = ws * mms / qms, cms = 1 / (ws * ws * mms);
  const cd jwc(0, w * cms);
  const cd ym = jwc / (cd(1 - w * w * mms * cms, 0) + jwc * rms);  // cone velocity per newton
  const cd ze = cd(re, w * le) + bl2 * ym;
  const cd load = ze * probe_ohm / (ze + probe_ohm);
  const cd current = load / (ref_ohm + load) / ze;
  const cd velocity = std::sqrt(bl2) * current * ym;
  const cd source = cd(0, w) * rho * sd * velocity / (2 * kPi);
  const cd paths = std::polar(1 / distance_m, -w * distance_m / c) +
                   reflection * std::polar(1 / reflection_m, -w * reflection_m / c);
  return source * paths;
}

// MIC counts over PROBE1 counts for the same source voltage. PROBE1 is the
// source itself at 204.8 counts per volt; MIC is the bench microphone of 40
// mV/Pa at the MIC input's 36640.33 counts per volt. Both inputs pass the same
// anti-alias filter, which divides out.
cd bench_mic_over_probe1(double f_hz) {
  constexpr double mic_counts_pa = 36640.33 * 0.040, probe_counts_v = 204.8;
  return mic_counts_pa * bench_pascal_per_volt(f_hz) / probe_counts_v;
}

double db(cd v) {
  return 20 * std::log10(std::abs(v));
}

double degrees(cd v) {
  return std::arg(v) * 180 / kPi;
}

// The same points that tests/simulator/calresp_truth_test.cpp holds against
// the bench's own code, so that this copy of the model cannot drift from it.
TEST(CalibratedResponseTruth, ModelMatchesTheBenchCheckpoints) {
  for (const test_support::BenchCheckpoint& c : test_support::kBenchCheckpoints) {
    SCOPED_TRACE(c.f_hz);
    EXPECT_NEAR(db(bench_mic_over_probe1(c.f_hz)), c.level_db, 0.0005);
    EXPECT_NEAR(degrees(bench_mic_over_probe1(c.f_hz)), c.phase_deg, 0.001);
  }
}

// --- the microphone file --------------------------------------------------------------------

// A tilted response, so the correction shows: +3 dB at 20 Hz down to 0 dB at
// 200 Hz, -2 dB at 2 kHz, up to +4 dB at 20 kHz, no phase column (0 degrees);
// 12.6 mV/Pa makes the sensitivity 20 log10(12.6 / 6.3) = 6.02 dB. The file
// ends on a header line, so the last data point counts whichever way the
// reader treats a file's last line.
struct MicPoint {
  double f_hz, level_db;
};
constexpr MicPoint kMicPoints[] = {{20, 3.0}, {200, 0.0}, {2000, -2.0}, {20000, 4.0}};

std::string mic_file_text() {
  std::string text = "\"calresp test microphone\"\r\n\"Sensitivity 12.6 mV/Pa\"\r\n";
  for (const MicPoint& p : kMicPoints)
    text += std::to_string(p.f_hz) + "  " + std::to_string(p.level_db) + "\r\n";
  return text + "\"end of data\"\r\n";
}

// The level the table holds at f: linear in frequency between the points,
// the end points held beyond them. At the high rate every response bin is a
// table entry; at the low rate the bins between entries interpolate them, which
// matches this within a thousandth of a dB away from the corners at 20, 200
// and 2000 Hz (the low-rate frequencies below keep a table step from them).
double mic_level_db(double f_hz) {
  if (f_hz <= kMicPoints[0].f_hz) return kMicPoints[0].level_db;
  for (std::size_t i = 1; i < std::size(kMicPoints); ++i) {
    const MicPoint& a = kMicPoints[i - 1];
    const MicPoint& b = kMicPoints[i];
    if (f_hz <= b.f_hz)
      return a.level_db + (b.level_db - a.level_db) * (f_hz - a.f_hz) / (b.f_hz - a.f_hz);
  }
  return std::end(kMicPoints)[-1].level_db;
}

// SPL scaling of corrected data: 92.94 dB plus the SPL offset, which is the
// mic attenuation less the probe attenuation less the microphone's sensitivity.
constexpr double kMicAttenuationDb = 10, kProbeAttenuationDb = 3;
double spl_level_offset_db() {
  return 92.94 + kMicAttenuationDb - kProbeAttenuationDb - 20 * std::log10(12.6 / 6.3);
}

// --- the run --------------------------------------------------------------------------------

// One frequency cursor readout on the prompt line: F "Hz: " L " dB @  " P degree.
struct Readout {
  double f_hz, level_db, phase_deg;
};

bool parse_readout(const std::string& line, Readout& r) {
  const std::string prefix = "text 0 30 ";
  if (line.rfind(prefix, 0) != 0) return false;
  const std::string s = line.substr(prefix.size());
  const std::size_t hz = s.find("Hz: "), at = s.find(" dB @  ");
  if (hz == std::string::npos || at == std::string::npos) return false;
  r.f_hz = std::stod(s.substr(0, hz));
  r.level_db = std::stod(s.substr(hz + 4, at - hz - 4));
  r.phase_deg = std::stod(s.substr(at + 7));
  return true;
}

struct Case {
  const char* name;
  const char* program;
  bool low_rate;
  bool mic_file;                   // loaded before Cal: the response becomes input code 4
  std::vector<std::string> typed;  // marker frequencies as typed
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::string measurement_keys(const Case& c) {
  std::string keys = c.low_rate ? "{F3}" : "";
  keys += "{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}{F4}";  // 4096 points, MLS; PROBE1 is the cal; MIC
  if (c.mic_file) keys += "FM{Enter}*";           // the offered name MIC
  keys += "DFSSNM" + std::to_string(int(kMicAttenuationDb)) + "{Enter}P" +
          std::to_string(int(kProbeAttenuationDb)) + "{Enter}*";
  keys += "AC*TFC";
  for (const std::string& f : c.typed) keys += "{F5}" + f + "{Enter}{F5}{Esc}";
  return keys + "*QY";
}

double typed_hz(const std::string& text) {
  return text.back() == 'K' ? std::stod(text.substr(0, text.size() - 1)) * 1000 : std::stod(text);
}

// The one-letter texts of the logo boxes: "m" or "c" at x 621.
std::vector<std::string> logo_letters(const e2e::Run& run) {
  std::vector<std::string> letters;
  for (const std::string& line : run.starting("text 621 ")) {
    const std::string text = line.substr(line.find(' ', 9) + 1);
    if (text.size() == 1) letters.push_back(text);
  }
  return letters;
}

bool any_contains(const e2e::Run& run, const std::string& prefix, const std::string& part) {
  for (const std::string& line : run.starting(prefix))
    if (line.find(part, prefix.size()) != std::string::npos) return true;
  return false;
}

// Every readout the run logged at one of the typed frequencies, checked by
// `check` with the frequency of the bin it shows; each typed frequency must
// have one. (The first marker key shows the default marker, below the band
// of interest: readouts at other bins are left out.)
template <class Check>
void check_typed_readouts(const e2e::Run& run, const std::vector<std::string>& typed, bool low_rate,
                          Check check) {
  const double bin_hz = (low_rate ? 1920.0 : 61440.0) / 4096;
  std::vector<long> bins_wanted, bins_seen;
  for (const std::string& f : typed) bins_wanted.push_back(std::lround(typed_hz(f) / bin_hz));
  for (const std::string& line : run.log) {
    Readout r;
    if (!parse_readout(line, r)) continue;
    const long bin = std::lround(r.f_hz / bin_hz);
    if (std::find(bins_wanted.begin(), bins_wanted.end(), bin) == bins_wanted.end()) continue;
    SCOPED_TRACE(line);
    check(r, static_cast<double>(bin) * bin_hz);
    bins_seen.push_back(bin);
  }
  for (std::size_t i = 0; i < bins_wanted.size(); ++i) {
    EXPECT_NE(std::find(bins_seen.begin(), bins_seen.end(), bins_wanted[i]), bins_seen.end())
        << "no readout at " << typed[i];
  }
}

class CalibratedResponseOnTheBench : public ::testing::TestWithParam<Case> {};

// Tolerances: the records carry the bench's ratio within 0.03 dB and 0.2
// degrees (see the truth test); the converter noise of 1 count rms, left
// after the MLS deconvolution, adds a little more in the weakest bins (15 Hz at
// the low rate, some 20 dB below the rest: 0.04 dB and 0.7 degrees off in all);
// the readout prints three decimals of a level and four digits of a phase.
// 0.15 dB and 2 degrees leave room for that and still see the reflection's
// ripple (1.3 dB up, 1.6 dB down), a microphone correction missed, inverted or
// applied twice, an SPL offset of the wrong sign, or a one-sample slip between
// the response and its calibration (6 degrees at 1 kHz, 88 at 15 kHz).
TEST_P(CalibratedResponseOnTheBench, AgreesWithTheBench) {
  const Case& c = GetParam();
  e2e::Options options;
  options.program = c.program;
  options.keys = measurement_keys(c);
  options.shot = false;
  options.dir = e2e::make_temp_dir();
  if (c.mic_file) std::ofstream(options.dir + "/MIC.DAT", std::ios::binary) << mic_file_text();
  const e2e::Run run = e2e::run(options);
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  ASSERT_TRUE(run.starting("notice ").empty()) << run.starting("notice ")[0];
  EXPECT_TRUE(run.has("ask make the  current response CAL? ...are you SURE?"));
  EXPECT_EQ(run.has("open MIC.DAT"), c.mic_file);

  const double offset_db = c.mic_file ? spl_level_offset_db() : 0;
  check_typed_readouts(run, c.typed, c.low_rate, [&](const Readout& r, double f) {
    const cd truth = bench_mic_over_probe1(f);
    const double want_db = db(truth) + offset_db - (c.mic_file ? mic_level_db(f) : 0);
    SCOPED_TRACE("bin " + std::to_string(f) + " Hz: want " + std::to_string(want_db) + " dB, " +
                 std::to_string(degrees(truth)) + " deg");
    EXPECT_NEAR(r.level_db, want_db, 0.15);
    EXPECT_NEAR(std::remainder(r.phase_deg - degrees(truth), 360.0), 0.0, 2.0);
  });

  // The plot says what the data are: calibrated and corrected ("m") with the
  // top grid line at the SPL reference, or calibrated only ("c") without SPL
  // scaling, which needs corrected data even with the switch on.
  const std::vector<std::string> letters = logo_letters(run);
  ASSERT_GE(letters.size(), 2u) << "both bands of the response carry the logo letter";
  for (const std::string& letter : letters) EXPECT_EQ(letter, c.mic_file ? "m" : "c");
  EXPECT_EQ(any_contains(run, "text ", " 87dB SPL"), c.mic_file);
  EXPECT_EQ(any_contains(run, "text 0 10 ", " (spl) "), c.mic_file)
      << "the status line's level field";
}

// The bench's own microphone file (flat, 40 mV/Pa) with SPL scaling on and no
// attenuation: the readout is the true sound pressure level per volt of
// source, re 20 uPa, whatever constant turns counts into decibels.
struct SplCase {
  const char* name;
  const char* program;
  bool low_rate;
  std::vector<std::string> typed;
};

void PrintTo(const SplCase& c, std::ostream* os) {
  *os << c.name;
}

class BenchSpl : public ::testing::TestWithParam<SplCase> {};

TEST_P(BenchSpl, ReadsTheTrueSoundPressureLevel) {
  const SplCase& c = GetParam();
  e2e::Options options;
  options.program = c.program;
  options.keys = std::string(c.low_rate ? "{F3}" : "") +
                 "{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}{F4}FMBENCHMIC{Enter}*DFSSN*AC*TFC";
  for (const std::string& f : c.typed) options.keys += "{F5}" + f + "{Enter}{F5}{Esc}";
  options.keys += "*QY";
  options.shot = false;
  options.dir = e2e::make_temp_dir();
  std::filesystem::copy_file(BENCH_MIC_FILE, options.dir + "/BENCHMIC.DAT");
  const e2e::Run run = e2e::run(options);
  ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
  ASSERT_TRUE(run.starting("notice ").empty()) << run.starting("notice ")[0];

  check_typed_readouts(run, c.typed, c.low_rate, [](const Readout& r, double f) {
    const double true_spl_db = 20 * std::log10(std::abs(bench_pascal_per_volt(f)) / 20e-6);
    EXPECT_NEAR(r.level_db, true_spl_db, 0.2);
  });
}

const std::vector<std::string> kHighRate = {"75",   "105",  "300", "1K", "2010",
                                            "3000", "5010", "10K", "15K"};
const std::vector<std::string> kLowRate = {"15",  "30",  "45",  "60", "90",
                                           "100", "150", "300", "450"};

INSTANTIATE_TEST_SUITE_P(
    BothBuilds, CalibratedResponseOnTheBench,
    ::testing::Values(Case{"HighRateCorrected87", ANALYZER87_PATH, false, true, kHighRate},
                      Case{"HighRateCorrected48", ANALYZER48_PATH, false, true, kHighRate},
                      Case{"LowRateCorrected87", ANALYZER87_PATH, true, true, kLowRate},
                      Case{"LowRateCorrected48", ANALYZER48_PATH, true, true, kLowRate},
                      Case{"HighRateCalOnly87", ANALYZER87_PATH, false, false, kHighRate},
                      Case{"HighRateCalOnly48", ANALYZER48_PATH, false, false, kHighRate}),
    [](const ::testing::TestParamInfo<Case>& param_info) {
      return std::string(param_info.param.name);
    });

INSTANTIATE_TEST_SUITE_P(
    BothBuilds, BenchSpl,
    ::testing::Values(SplCase{"HighRate87", ANALYZER87_PATH, false, {"105", "1K", "5010"}},
                      SplCase{"HighRate48", ANALYZER48_PATH, false, {"105", "1K", "5010"}},
                      SplCase{"LowRate87", ANALYZER87_PATH, true, {"30", "90", "300"}},
                      SplCase{"LowRate48", ANALYZER48_PATH, true, {"30", "90", "300"}}),
    [](const ::testing::TestParamInfo<SplCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
