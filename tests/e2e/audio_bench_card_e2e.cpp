// The whole sound-card chain against the bench's truth: device=bench plays
// the simulated bench's physics at the card's rate (the jig's reference
// resistor, the driver and the microphone, a latency, the card's converter
// filters), and the sound-card module turns it into the analyzer's records
// at the analyzer's default clock. Through it, at 44100, 48000 and 96000 Hz,
// in both programs: full_Auto (free air, then an added mass) at the low rate,
// a calibrated SPL response at the high rate, and the low-rate impedance,
// each within the aims the simulated module meets. Each run prints its row
// of the README's table.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "support/bench_checkpoints.h"
#include "support/run_analyzer.h"

namespace {

using e2e::number_after;

constexpr double kPi = std::numbers::pi;

// The bench's default driver (simulator/README.md).
constexpr double kFs = 45, kQes = 0.45, kQms = 3.0, kRe = 6.0, kLe = 0.5e-3, kMms = 0.020;
constexpr double kQts = 1 / (1 / kQes + 1 / kQms);

double true_vas_ft3() {
  const double sd = kPi * std::pow(6.5 * 0.0254 / 2, 2);
  const double ws = 2 * kPi * kFs;
  const double cms = 1 / (ws * ws * kMms);
  return 1.18 * 344 * 344 * sd * sd * cms / 0.0283168;
}

struct BenchDriver {
  double fs_hz = kFs, qes = kQes, qms = kQms, re_ohm = kRe, le_h = kLe;
};

std::complex<double> bench_impedance(double f_hz, const BenchDriver& d = {}) {
  const std::complex<double> motional =
      d.re_ohm * d.qms / d.qes / std::complex<double>(1, d.qms * (f_hz / d.fs_hz - d.fs_hz / f_hz));
  return std::complex<double>(d.re_ohm, 2 * kPi * f_hz * d.le_h) + motional;
}

// The rms relative error of |Z| from 10 to 600 Hz in a ZMA file.
double impedance_rms(const std::string& zma_path, const BenchDriver& d = {}) {
  std::ifstream zma(zma_path);
  double squares = 0;
  int points = 0;
  for (double f, ohm, degrees; zma >> f >> ohm >> degrees;) {
    if (f < 10 || f > 600) continue;
    const double e = ohm / std::abs(bench_impedance(f, d)) - 1;
    squares += e * e;
    ++points;
  }
  return points > 1000 ? std::sqrt(squares / points) : NAN;
}

// The checkpoints hold MIC over PROBE1 in dB: the bench microphone's 40
// mV/Pa at the MIC input's 36640.33 counts per volt against PROBE1's 204.8
// counts per volt of source. The true level re 20 uPa per volt follows.
double true_spl_db(double checkpoint_db) {
  return checkpoint_db - 20 * std::log10(36640.33 * 0.040 / 204.8) - 20 * std::log10(20e-6);
}

double rel(double measured, double truth) {
  return std::fabs(measured / truth - 1);
}

// Rate 0 stands for the simulated module itself, the row the card's are read against.
std::string bench_module(int rate_hz, const std::string& more = "") {
  if (rate_hz == 0) return "sim";
  return "audio:device=bench,mic=3,loop=2,rate=" + std::to_string(rate_hz) + more;
}

e2e::Run run(const std::string& program, int rate_hz, const std::string& keys,
             const std::string& dir = "", const std::string& more = "") {
  e2e::Options o;
  o.program = program;
  o.keys = keys;
  o.extra_args = {"--module", bench_module(rate_hz, more)};
  o.shot = false;
  o.dir = dir;
  return e2e::run(o);
}

// One frequency cursor readout on the prompt line: F "Hz: " L " dB @  " P degree.
bool level_readout(const std::string& line, double& f_hz, double& db) {
  const std::string prefix = "text 0 30 ";
  if (line.rfind(prefix, 0) != 0) return false;
  const std::string s = line.substr(prefix.size());
  const std::size_t hz = s.find("Hz: "), at = s.find(" dB @  ");
  if (hz == std::string::npos || at == std::string::npos) return false;
  f_hz = std::stod(s.substr(0, hz));
  db = std::stod(s.substr(hz + 4, at - hz - 4));
  return true;
}

std::vector<test_support::BenchCheckpoint> top_checkpoints() {
  return {std::begin(test_support::kTopBenchCheckpoints),
          std::end(test_support::kTopBenchCheckpoints)};
}

using Case = std::tuple<std::string, int>;

class BenchCard : public ::testing::TestWithParam<Case> {};

TEST_P(BenchCard, ReadsTheBenchsTruthWithinTheAims) {
  const auto& [program, rate_hz] = GetParam();

  // full_Auto, Normal then Loaded by the default added mass: MLS, 4096
  // points, the low rate. The result box's texts.
  auto fit = run(program, rate_hz, "{F3}{F2}{F2}{F2}AM*MTAN{sim added_mass_g=28.59}*MTAL");
  EXPECT_TRUE(fit.starting("notice ").empty()) << fit.stderr_text;
  const double fs = number_after(fit, "text 146 49 ", "f  = ");
  const double qts = number_after(fit, "text 146 49 ", "Q  = ");
  const double re = number_after(fit, "text 146 49 ", "R  = ");
  const double vas = number_after(fit, "text 80 59 ", "V   = ");
  EXPECT_LT(rel(fs, kFs), 0.02) << fs;
  EXPECT_LT(rel(qts, kQts), 0.05) << qts;
  EXPECT_LT(rel(re, kRe), 0.03) << re;
  EXPECT_LT(rel(vas, true_vas_ft3()), 0.10) << vas << " of " << true_vas_ft3();

  // A calibrated response in dB SPL per volt of source at the high rate:
  // PROBE1 made the calibration, the bench's microphone file, SPL scaling.
  // Its first bin (15 Hz, 20 dB below the rest) is the low rate's to measure.
  std::vector<test_support::BenchCheckpoint> checkpoints;
  for (const test_support::BenchCheckpoint& c : test_support::kBenchCheckpoints)
    if (c.f_hz > 15) checkpoints.push_back(c);
  std::string keys = "{F2}{F2}{F2}AM*{F4}AC*TFSY*{F4}{F4}FMBENCHMIC{Enter}*DFSSN*AC*TFC";
  for (const auto& list : {checkpoints, top_checkpoints()})
    for (const test_support::BenchCheckpoint& c : list)
      keys += "{F5}" + std::to_string(static_cast<int>(c.f_hz)) + "{Enter}{F5}{Esc}";
  const std::string dir = e2e::make_temp_dir();
  std::filesystem::copy_file(BENCH_MIC_FILE, dir + "/BENCHMIC.DAT");
  auto spl = run(program, rate_hz, keys + "*QY", dir);
  EXPECT_EQ(spl.exit_code, 0) << spl.stderr_text;
  EXPECT_TRUE(spl.starting("notice ").empty()) << spl.stderr_text;
  const auto worst_error_db = [&spl](const std::vector<test_support::BenchCheckpoint>& list) {
    double worst = 0;
    int checked = 0;
    for (const test_support::BenchCheckpoint& c : list) {
      for (const std::string& line : spl.log) {
        double f = 0, db = 0;
        if (!level_readout(line, f, db) || std::fabs(f - c.f_hz) > 1) continue;
        worst = std::max(worst, std::fabs(db - true_spl_db(c.level_db)));
        ++checked;
      }
    }
    return checked >= static_cast<int>(list.size()) ? worst : NAN;
  };
  const double worst_db = worst_error_db(checkpoints);
  EXPECT_LT(worst_db, 0.2);
  // Above 15 kHz the card's converter filters (flat to 0.40 of its rate) take
  // their share, and the noise, new in every record, what they leave: 0.66 dB
  // at 44100 Hz. Printed, and held to what it shows.
  const double top_db = worst_error_db(top_checkpoints());
  EXPECT_LT(top_db, 0.8);

  // The low-rate impedance (Impdance, MLS, 4096 points) from 10 to 600 Hz.
  auto z = run(program, rate_hz, "{F3}{F2}{F2}{F2}AM*MI*FSZAOUT{Enter}");
  EXPECT_TRUE(z.starting("notice ").empty()) << z.stderr_text;
  const double z_rms = impedance_rms(z.dir + "/OUT.ZMA");
  EXPECT_LT(z_rms, 0.005);

  const std::string module = rate_hz == 0 ? "simulated module (`--module sim`)"
                                          : "bench card at " + std::to_string(rate_hz) + " Hz";
  std::printf(
      "| %s | %.2f Hz (%+.1f %%) | %.3f (%+.1f %%) | %.2f ohm (%+.1f %%) | %.2f "
      "ft^3 "
      "(%+.1f %%) | %.2f dB | %.2f dB | %.2f %% |\n",
      module.c_str(), fs, 100 * (fs / kFs - 1), qts, 100 * (qts / kQts - 1), re,
      100 * (re / kRe - 1), vas, 100 * (vas / true_vas_ft3() - 1), worst_db, top_db, 100 * z_rms);
}

INSTANTIATE_TEST_SUITE_P(Rates, BenchCard,
                         ::testing::Combine(::testing::Values(std::string(ANALYZER87_PATH),
                                                              std::string(ANALYZER48_PATH)),
                                            ::testing::Values(0, 44100, 48000, 96000)),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(std::get<0>(param_info.param) == ANALYZER87_PATH
                                                  ? "analyzer87_"
                                                  : "analyzer_") +
                                  (std::get<1>(param_info.param) == 0
                                       ? std::string("sim")
                                       : std::to_string(std::get<1>(param_info.param)));
                         });

// The low-rate impedance of benches with a low resonance at 48000 Hz:
// printed as the documentation's rows, each within 0.5 % rms from 10 to 600 Hz.
TEST(BenchCardLowResonance, ImpedanceWithinTheAim) {
  const BenchDriver benches[] = {{20}, {30}, {40}};
  for (const BenchDriver& d : benches) {
    const std::string sim =
        "{sim fs_hz=" + std::to_string(d.fs_hz) + "}{sim qes=" + std::to_string(d.qes) +
        "}{sim qms=" + std::to_string(d.qms) + "}{sim re_ohm=" + std::to_string(d.re_ohm) + "}";
    auto z = run(ANALYZER87_PATH, 48000, sim + "{F3}{F2}{F2}{F2}AM*MI*FSZAOUT{Enter}");
    EXPECT_TRUE(z.starting("notice ").empty()) << z.stderr_text;
    const double z_rms = impedance_rms(z.dir + "/OUT.ZMA", d);
    EXPECT_LT(z_rms, 0.005) << d.fs_hz;
    std::printf("| fs %.0f Hz, Qes %.2f, Qms %.0f, Re %.0f ohm | %.2f %% |\n", d.fs_hz, d.qes,
                d.qms, d.re_ohm, 100 * z_rms);
  }
}

// The acoustic distance (markers at 1 and 10 kHz): a record starts 16
// samples (0.26 ms, 9.0 cm) before the excitation's instant, which a
// response calibrated by PROBE1 divides out; then it reads the bench's
// distance within 1 cm, as the simulated module does.
TEST(BenchCardDistance, ReadsTheLeadUncalibratedAndTheTrueDistanceCalibrated) {
  const double per_metre = 100 * 345.0 / 344;  // the analyzer's 345 m/s against the bench's 344
  const double lead_cm = 16 / 61440.0 * 345 * 100;
  for (const double metres : {1.0, 2.0}) {
    for (const bool calibrated : {false, true}) {
      SCOPED_TRACE(std::to_string(metres) + (calibrated ? " m, calibrated" : " m"));
      const std::string measure = calibrated ? "{F4}AC*TFSY*{F4}{F4}AC*TFC" : "AC*TF";
      auto r = run(ANALYZER87_PATH, 48000,
                   "{sim distance_m=" + std::to_string(metres) + "}{sim reflection_m=20}{F2}" +
                       measure + "{F5}1000{Enter}{F6}10000{Enter}*DSMD");
      const double cm = number_after(r, "text 147 63 ", "acoustic distance = ");
      EXPECT_NEAR(cm, metres * per_metre + (calibrated ? 0 : lead_cm), 1.0);
      std::printf("bench card distance at %.0f m%s: %.1f cm\n", metres,
                  calibrated ? ", calibrated" : "", cm);
    }
  }
}

// audio:calibrate on the bench card: the latency the loop reads (the card's
// 1500 frames and its converters' 64), and every wired input's levels.
TEST(BenchCardCalibration, ReadsTheLatencyAndTheLevelsOfEveryInput) {
  FILE* p = ::popen(("timeout -k 5 60 " + std::string(ANALYZER87_PATH) +
                     " --module audio:calibrate,device=bench,mic=3,loop=2 2>&1")
                        .c_str(),
                    "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) text += buffer;
  EXPECT_EQ(::pclose(p), 0) << text;
  EXPECT_NE(text.find("1564 1564 1564 frames"), std::string::npos) << text;
  for (const char* input :
       {"  input 1 (PROBE2): peak ", "  input 2 (PROBE1, loop): peak ", "  input 3 (MIC): peak "})
    EXPECT_NE(text.find(input), std::string::npos) << input << "\n" << text;
  EXPECT_NE(text.find(" dB of headroom on every wired input"), std::string::npos) << text;
}

}  // namespace

namespace {

std::vector<double> kav_samples(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::vector<double> samples;
  const int count = lines.empty() ? 0 : std::atoi(lines[0].c_str());
  for (int k = 0; k < count && 4 + k < static_cast<int>(lines.size()); ++k)
    samples.push_back(std::atof(lines[4 + k].c_str()));
  return samples;
}

// The rms of the record's first 150 samples, before the sound arrives
// (the microphone is 1 m away: 2.9 ms, 179 samples): the noise alone.
double noise_rms_before_the_sound(const std::vector<double>& samples) {
  double sum = 0;
  for (std::size_t i = 0; i < 150 && i < samples.size(); ++i) sum += samples[i] * samples[i];
  return std::sqrt(sum / 150);
}

// The bench card's converter noise runs on from record to record, as the
// simulated module's does: 15 averaged impulses hold about a fourth of the
// noise of one (before, every record carried the same noise, and the two
// records were the same).
TEST(BenchCardNoise, AveragingImpulsesLowersTheNoise) {
  const auto noise_of = [](const std::string& first_keys) {
    auto r = run(ANALYZER87_PATH, 48000, first_keys + "AC{Esc}FSTA{Enter}{Enter}");
    EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
    const std::vector<double> samples = kav_samples(r.dir + "/-----.KAV");
    EXPECT_EQ(samples.size(), 512u);
    return noise_rms_before_the_sound(samples);
  };
  const double one = noise_of("SAIM1{Enter}*");
  const double fifteen = noise_of("");
  EXPECT_GT(one, 0.5 / 2000) << "a count of noise";
  EXPECT_LT(fifteen, one / 2.5) << one << " against " << fifteen;
}

// The microphone given as the loop: its one clear arrival correlates with
// the excitation, but its response is no cable's, so the record fails with
// the no-response notice instead of losing the 2.9 ms of the sound's way.
TEST(BenchCardLoop, AMicrophoneAsTheLoopFailsTheRecord) {
  e2e::Options o;
  o.program = ANALYZER87_PATH;
  o.keys = "AC{Enter}QY";
  o.extra_args = {"--module", "audio:device=bench,mic=3,loop=3"};
  o.shot = false;
  auto r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("notice KAV MODULE DOESN'T RESPOND! "));
  EXPECT_NE(r.stderr_text.find("loop channel 3 is no cable"), std::string::npos) << r.stderr_text;
}

}  // namespace

namespace {

// The three ways to excite the bench through a card, at 48000 Hz: the one
// impulse, the sweep that stands for it (excitation=sweep), and MLS. At the
// low rate full_Auto (free air, then the added mass, 4096 points), at the
// high rate the Impdance script (4096 points) against the bench's |Z| from
// 1 to 20 kHz (below, an impulse record of 67 ms rounds the resonance's
// small tail to counts, whatever excites it: the low rate measures there).
// The sweep reads within the aims MLS meets (fs 2 %, Qes and Qts 3 %, Re
// 2 %, Vas 10 %, |Z| 2 % rms); a single impulse carries too little energy
// for them. Each prints its row of the table.
struct Excitation {
  const char* name;
  const char* module_keys;  // added to audio:...
  const char* mls_keys;     // Acquire, Mls on
  bool meets_the_aims;
  double large_le_aim;  // |Z| rms from 10 to 20 kHz with 2 mH; 0: none
};

class BenchCardExcitation : public ::testing::TestWithParam<Excitation> {};

TEST_P(BenchCardExcitation, ReadsTheDriverAndItsImpedance) {
  const Excitation& e = GetParam();
  const std::string mls = e.mls_keys;
  auto fit = run(ANALYZER87_PATH, 48000,
                 "{F3}{F2}{F2}{F2}" + mls + "MTAN{sim added_mass_g=28.59}*MTAL", "", e.module_keys);
  EXPECT_TRUE(fit.starting("notice ").empty()) << fit.stderr_text;
  const double fs = number_after(fit, "text 146 49 ", "f  = ");
  const double qts = number_after(fit, "text 146 49 ", "Q  = ");
  const double re = number_after(fit, "text 146 49 ", "R  = ");
  const double qes = number_after(fit, "text 146 69 ", "Q  = ");
  const double vas = number_after(fit, "text 80 59 ", "V   = ");

  // |Z| at the high rate, the Impdance script (4096 points), from lo_hz to
  // 20 kHz, of the default driver and of one with 2 mH of Le.
  const auto z_rms_of = [&](const std::string& bench, const BenchDriver& d, double lo_hz) {
    auto z = run(ANALYZER87_PATH, 48000, bench + "{F2}{F2}{F2}" + mls + "MI*FSZAOUT{Enter}", "",
                 e.module_keys);
    EXPECT_TRUE(z.starting("notice ").empty()) << z.stderr_text;
    std::ifstream zma(z.dir + "/OUT.ZMA");
    double squares = 0;
    int points = 0;
    for (double f, ohm, degrees; zma >> f >> ohm >> degrees;) {
      if (f < lo_hz || f > 20000) continue;
      const double error = ohm / std::abs(bench_impedance(f, d)) - 1;
      squares += error * error;
      ++points;
    }
    EXPECT_GT(points, 400);
    return std::sqrt(squares / std::max(points, 1));
  };
  const double z_rms = z_rms_of("", {}, 1000);
  BenchDriver large_le;
  large_le.le_h = 2e-3;
  const double large_le_rms = z_rms_of("{sim le_mh=2}", large_le, 10000);
  std::printf(
      "| %s | %.2f Hz (%+.1f %%) | %.3f (%+.1f %%) | %.3f (%+.1f %%) | %.2f ohm (%+.1f %%) | "
      "%.2f ft^3 (%+.1f %%) | %.2f %% | %.1f %% |\n",
      e.name, fs, 100 * (fs / kFs - 1), qes, 100 * (qes / kQes - 1), qts, 100 * (qts / kQts - 1),
      re, 100 * (re / kRe - 1), vas, 100 * (vas / true_vas_ft3() - 1), 100 * z_rms,
      100 * large_le_rms);
  // With 2 mH the probe's difference from the source is small above 10 kHz:
  // the sweep takes the impulse's 147 % to 7 %; a record at the impulse's
  // level rounds to counts there, where MLS gains its sequence's length.
  if (e.large_le_aim > 0) {
    EXPECT_LT(large_le_rms, e.large_le_aim);
  }
  if (!e.meets_the_aims) return;
  EXPECT_LT(rel(fs, kFs), 0.02) << fs;
  EXPECT_LT(rel(qes, kQes), 0.03) << qes;
  EXPECT_LT(rel(qts, kQts), 0.03) << qts;
  EXPECT_LT(rel(re, kRe), 0.02) << re;
  EXPECT_LT(rel(vas, true_vas_ft3()), 0.10) << vas;
  EXPECT_LT(z_rms, 0.02);
}

INSTANTIATE_TEST_SUITE_P(ImpulseSweepMls, BenchCardExcitation,
                         ::testing::Values(Excitation{"impulse", "", "", false, 0},
                                           Excitation{"impulse, excitation=sweep",
                                                      ",excitation=sweep", "", true, 0.1},
                                           Excitation{"MLS", "", "AM*", true, 0.05}),
                         [](const ::testing::TestParamInfo<Excitation>& param_info) {
                           return std::string(param_info.index == 0   ? "impulse"
                                              : param_info.index == 1 ? "sweep"
                                                                      : "mls");
                         });

}  // namespace

namespace {

// The guide's first impedance, key by key, on the bench as a card: with the
// module at the analyzer's default clock nothing is set first, and the
// readout's f0 is the bench's resonance. (Setting Setup, Speed, Kav to 1.92
// MHz, as the guide once said, made every frequency read 0.78 times too low.)
TEST(BenchCardWalkThrough, TheFirstImpedanceReadsTheResonanceWithNoSettingChanged) {
  for (const char* program : {ANALYZER87_PATH, ANALYZER48_PATH}) {
    SCOPED_TRACE(program);
    auto r = run(program, 48000, "{F3}{F2}{F2}{F2}AM*MI{S-F8}15{Enter}{F5}40{Enter}{F6}50{Enter}");
    EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
    const double f0 = number_after(r, "text 7 334 ", "f0= ");
    EXPECT_LT(rel(f0, kFs), 0.01) << f0;
  }
}

}  // namespace
