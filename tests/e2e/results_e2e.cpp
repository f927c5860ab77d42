// The results stream (--results FILE) against the simulated bench, headless:
// every line is JSON, each result shown is one line, the Thiele/Small result
// reads the bench's driver, and the stream changes nothing on the screen or
// in the event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "support/json_line.h"
#include "support/run_analyzer.h"

namespace {

using test_support::JsonNull;
using test_support::JsonObject;

const std::string kProgram87 = ANALYZER87_PATH;
const std::string kProgram48 = ANALYZER48_PATH;

// The bench's default driver (simulator/README.md): its force factor and
// equivalent volume follow from its parameters and the bench's air.
constexpr double kFs = 45, kQes = 0.45, kQms = 3.0, kRe = 6.0, kMmsKg = 0.020;
constexpr double kQts = 1 / (1 / kQes + 1 / kQms);
const double kWs = 2 * std::numbers::pi * kFs;
const double kBl = std::sqrt(kWs * kMmsKg * kRe / kQes);
const double kCms = 1 / (kWs * kWs * kMmsKg);
const double kSd = std::numbers::pi * std::pow(6.5 * 0.0254 / 2, 2);
const double kVasLitres = 1.18 * 344 * 344 * kSd * kSd * kCms * 1000;
const double kRms = kWs * kMmsKg / kQms;

// The bench set up for a woofer: the low rate, 4096 points, MLS; then
// full_Auto in free air and with the added mass, as the README's example.
const std::string kSetup = "{F3}{F2}{F2}{F2}AM*";
const std::string kFullAuto = kSetup + "MTAN{sim added_mass_g=28.59}*MTAL";

struct Streamed {
  e2e::Run run;
  std::vector<std::string> lines;
  std::vector<JsonObject> objects;  // those lines that parse

  std::vector<JsonObject> of(const std::string& kind) const {
    std::vector<JsonObject> out;
    for (const JsonObject& o : objects)
      if (std::get<std::string>(o.at("result")) == kind) out.push_back(o);
    return out;
  }
};

Streamed run_streamed(const std::string& program, const std::string& keys, bool shot = false) {
  e2e::Options o;
  o.program = program;
  o.keys = keys;
  o.shot = shot;
  o.dir = e2e::make_temp_dir();
  o.extra_args = {"--results", o.dir + "/results.jsonl"};
  Streamed s;
  s.run = e2e::run(o);
  std::ifstream in(o.dir + "/results.jsonl");
  for (std::string line; std::getline(in, line);) {
    s.lines.push_back(line);
    if (auto parsed = test_support::parse_json_line(line)) s.objects.push_back(*parsed);
  }
  return s;
}

double number(const JsonObject& o, const std::string& name) {
  const auto it = o.find(name);
  if (it == o.end() || !std::holds_alternative<double>(it->second)) return NAN;
  return std::get<double>(it->second);
}
bool is_null(const JsonObject& o, const std::string& name) {
  const auto it = o.find(name);
  return it != o.end() && std::holds_alternative<JsonNull>(it->second);
}
std::string text(const JsonObject& o, const std::string& name) {
  const auto it = o.find(name);
  if (it == o.end() || !std::holds_alternative<std::string>(it->second)) return "(none)";
  return std::get<std::string>(it->second);
}

double rel(double measured, double truth) {
  return std::fabs(measured / truth - 1);
}

class ResultsE2e : public ::testing::TestWithParam<std::string> {
 protected:
  std::string program_name() const { return GetParam().substr(GetParam().find_last_of('/') + 1); }
};

// Free air, then the added mass: the box is shown after each run, so two
// lines; the first knows nothing of the load yet.
TEST_P(ResultsE2e, ThieleSmallReadsTheBenchsDriver) {
  const Streamed s = run_streamed(GetParam(), kFullAuto);
  EXPECT_TRUE(s.run.starting("notice ").empty());
  ASSERT_EQ(s.objects.size(), s.lines.size()) << "every line is JSON";
  const auto ts = s.of("thiele_small");
  ASSERT_EQ(ts.size(), 2u);

  const JsonObject& free_air = ts[0];
  for (const char* unknown :
       {"vas_l", "fs_loaded_hz", "mms_g", "cms_mm_per_n", "bl_tm", "rms_kg_per_s"})
    EXPECT_TRUE(is_null(free_air, unknown)) << unknown;
  EXPECT_LT(rel(number(free_air, "fs_hz"), kFs), 0.02);

  const JsonObject& t = ts[1];
  EXPECT_EQ(text(t, "program"), program_name());
  EXPECT_EQ(number(t, "rate_hz"), 1920);
  EXPECT_EQ(number(t, "points"), 4096);
  EXPECT_EQ(text(t, "input"), "PROBE2");
  EXPECT_EQ(text(t, "title"), "");
  struct Check {
    const char* name;
    double truth, tolerance;
  } checks[] = {
      {"fs_hz", kFs, 0.02},
      {"qts", kQts, 0.05},
      {"qes", kQes, 0.05},
      {"qms", kQms, 0.05},
      {"re_ohm", kRe, 0.03},
      {"le_mh", 0.5, 0.10},
      {"vas_l", kVasLitres, 0.10},
      {"fs_loaded_hz", kFs * std::sqrt(20 / (20 + 28.59)), 0.02},
      {"sd_cm2", kSd * 1e4, 1e-6},
      {"mms_g", kMmsKg * 1000, 0.10},
      {"cms_mm_per_n", kCms * 1000, 0.10},
      {"bl_tm", kBl, 0.10},
      {"rms_kg_per_s", kRms, 0.10},
      {"ebp_hz", kFs / kQes, 0.05},
      {"added_mass_g", 28.59, 1e-6},
      {"diameter_cm", 6.5 * 2.54, 1e-6},
      {"reference_ohm", 10, 0},
  };
  for (const Check& c : checks)
    EXPECT_LE(rel(number(t, c.name), c.truth), c.tolerance)
        << c.name << " " << number(t, c.name) << " against " << c.truth;
  EXPECT_EQ(std::get<bool>(t.at("re_fixed")), false);
  EXPECT_EQ(text(t, "vas_method"), "mass");
  EXPECT_TRUE(is_null(t, "box_l"));

  // The values are those the box shows, unrounded: fs[5], Qts[5], R_e[4].
  const auto box = s.run.starting("text 146 49 f  = ");
  ASSERT_FALSE(box.empty());
  char shown[16];
  std::snprintf(shown, sizeof shown, "%5.2f", number(t, "fs_hz"));
  EXPECT_NE(box.back().find(std::string("f  = ") + shown + " Hz"), std::string::npos) << box.back();
}

// The accuracy table of the documentation, printed as its rows: full_Auto,
// Normal then Loaded at the low rate, 4096 points, on the bench's driver by
// MLS with the added mass and with a 20-litre box, by impulses, and with a
// lossy voice coil (L2 1 mH parallel R2 3 ohm on top of Le), its Re
// extracted and fixed at the ohmmeter's 6.0. Every row meets the aims (fs 2 %,
// Qts 5 %, Re 3 %, Vas 10 %), except impulse mode's Qts and Re.
TEST_P(ResultsE2e, AccuracyRowsOfTheDriverAnalysis) {
  const std::string litres20 = "*MTMBL{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}20{Enter}";
  const std::string lossy = "{sim l2_mh=1}{sim r2_ohm=3}";
  const std::string fixed = "MTSDD6{Enter}*";
  const std::string mass = "MTAN{sim added_mass_g=28.59}*MTAL";
  struct Row {
    const char* name;
    std::string keys;
    bool aims;
  } rows[] = {
      {"MLS, added mass", kSetup + mass, true},
      {"MLS, closed box", kSetup + "MTAN" + litres20 + "{sim box_l=20}*MTAL", true},
      {"impulses, added mass", "{F3}{F2}{F2}{F2}" + mass, false},
      {"lossy coil, MLS, added mass", lossy + kSetup + mass, true},
      {"lossy coil, Re fixed at 6.0", lossy + kSetup + fixed + mass, true},
  };
  const auto cell = [](double v, double truth, const char* format) {
    char text[48];
    std::snprintf(text, sizeof text, format, v, 100 * (v / truth - 1));
    return std::string(text);
  };
  std::printf("| run | fs | Qts | Re | Qes | Qms | Le | fs loaded | Vas | Mms | Bl |\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Streamed s = run_streamed(GetParam(), row.keys);
    const auto ts = s.of("thiele_small");
    ASSERT_EQ(ts.size(), 2u);
    const JsonObject& t = ts[1];
    const double fs = number(t, "fs_hz"), qts = number(t, "qts"), re = number(t, "re_ohm");
    const double vas = number(t, "vas_l");
    const double fs_loaded = number(t, "fs_loaded_hz");
    const double true_fs_loaded = text(t, "vas_method") == "box"
                                      ? kFs * std::sqrt(1 + kVasLitres / 20)
                                      : kFs * std::sqrt(20 / (20 + 28.59));
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.name,
                cell(fs, kFs, "%.2f Hz (%+.1f %%)").c_str(),
                cell(qts, kQts, "%.3f (%+.1f %%)").c_str(),
                cell(re, kRe, "%.2f ohm (%+.1f %%)").c_str(),
                cell(number(t, "qes"), kQes, "%.3f (%+.1f %%)").c_str(),
                cell(number(t, "qms"), kQms, "%.3f (%+.1f %%)").c_str(),
                cell(number(t, "le_mh"), 0.5, "%.2f mH (%+.0f %%)").c_str(),
                cell(fs_loaded, true_fs_loaded, "%.2f Hz (%+.1f %%)").c_str(),
                cell(vas, kVasLitres, "%.1f l (%+.1f %%)").c_str(),
                cell(number(t, "mms_g"), kMmsKg * 1000, "%.2f g (%+.1f %%)").c_str(),
                cell(number(t, "bl_tm"), kBl, "%.2f T m (%+.1f %%)").c_str());
    EXPECT_LT(rel(fs, kFs), 0.02) << fs;
    EXPECT_LT(rel(vas, kVasLitres), 0.10) << vas;
    if (!row.aims) continue;
    EXPECT_LT(rel(qts, kQts), 0.05) << qts;
    EXPECT_LT(rel(re, kRe), 0.03) << re;
  }
}

// The box's other method: V_as from the box, and Mms and Cms from it.
TEST_P(ResultsE2e, ClosedBoxGivesTheSameDriver) {
  const std::string litres20 = "*MTMBL{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}20{Enter}";
  const Streamed s = run_streamed(GetParam(), kSetup + "MTAN" + litres20 + "{sim box_l=20}*MTAL");
  const auto ts = s.of("thiele_small");
  ASSERT_EQ(ts.size(), 2u);
  const JsonObject& t = ts[1];
  EXPECT_EQ(text(t, "vas_method"), "box");
  EXPECT_LT(rel(number(t, "box_l"), 20), 1e-3);
  EXPECT_TRUE(is_null(t, "added_mass_g"));
  EXPECT_LT(rel(number(t, "vas_l"), kVasLitres), 0.10) << number(t, "vas_l");
  EXPECT_LT(rel(number(t, "mms_g"), kMmsKg * 1000), 0.10) << number(t, "mms_g");
  EXPECT_LT(rel(number(t, "bl_tm"), kBl), 0.10) << number(t, "bl_tm");
}

// The distance, calibrated by PROBE1, reads the bench's microphone at 1 m
// (with the analyzer's 345 m/s against the bench's 344) as the box shows it,
// and each showing is one more line.
TEST_P(ResultsE2e, DistanceOnceForEachShowing) {
  const std::string measure = "{sim reflection_m=20}{F2}{F4}AC*TFSY*{F4}{F4}AC*TFC";
  const std::string markers = "{F5}1000{Enter}{F6}10000{Enter}";
  const Streamed s = run_streamed(GetParam(), measure + markers + "*DSMD*DSMD");
  ASSERT_EQ(s.objects.size(), s.lines.size());
  const auto d = s.of("acoustic_distance");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NEAR(number(d[0], "distance_cm"), 100 * 345.0 / 344, 1.0);
  EXPECT_NEAR(number(d[0], "distance_in"), number(d[0], "distance_cm") / 2.54, 0.01);
  EXPECT_NEAR(number(d[0], "excess_delay_ms"), number(d[0], "distance_cm") / 34.5, 1e-4);
  EXPECT_NEAR(number(d[0], "marker1_hz"), 1000, 30);  // the nearest bin, 60 Hz apart
  EXPECT_NEAR(number(d[0], "marker2_hz"), 10000, 30);
  EXPECT_EQ(number(d[0], "rate_hz"), 61440);
  EXPECT_EQ(number(d[0], "points"), 1024);
  EXPECT_EQ(text(d[0], "input"), "MIC");
  const auto shown = s.run.starting("text 147 63 acoustic distance = ");
  ASSERT_EQ(shown.size(), 2u);
  char cm[16];
  std::snprintf(cm, sizeof cm, "%5.1f", number(d[1], "distance_cm"));
  EXPECT_NE(shown[1].find(std::string("= ") + cm + "cm"), std::string::npos) << shown[1];
}

// What the program cannot stand behind is flagged where it is shown, never
// by a notice (which would end the script), and is null in the stream: a
// load forgotten (the fit's fs moves by noise only), a resonance below six
// bins of the high rate, a distance the 1024-point record aliases.
TEST_P(ResultsE2e, FlaggedResultsAreNullInTheStream) {
  const std::string litres20 = "*MTMBL{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}20{Enter}";
  const std::vector<std::string> mechanics = {"vas_l", "mms_g", "cms_mm_per_n", "bl_tm",
                                              "rms_kg_per_s"};
  std::vector<std::string> free_air = {"fs_hz", "qms", "qes", "qts", "re_ohm", "le_mh", "ebp_hz"};
  free_air.insert(free_air.end(), mechanics.begin(), mechanics.end());
  struct Case {
    const char* name;
    std::string keys, kind, shown;
    std::vector<std::string> nulls, numbers;
  } cases[] = {
      {"mass forgotten",
       kSetup + "MTAN*MTAL",
       "thiele_small",
       "text 118 99                     error!",
       mechanics,
       {"fs_hz", "fs_loaded_hz", "ebp_hz"}},
      {"box forgotten",
       kSetup + "MTAN" + litres20 + "*MTAL",
       "thiele_small",
       "text 118 99                     error!",
       mechanics,
       {"fs_hz", "fs_loaded_hz"}},
      {"20 Hz at the high rate",
       "{sim fs_hz=20}{F2}{F2}{F2}AM*MTAN",
       "thiele_small",
       "text 118 99   error! resonance below 6 bins: use the LOW rate (F3)",
       free_air,
       {"sd_cm2"}},
      {"5 m in 1024 points",
       "{sim distance_m=5}{sim reflection_m=20}{F2}AC*TF" +
           std::string("{F5}1000{Enter}{F6}10000{Enter}*DSMD"),
       "acoustic_distance",
       "text 147 73  error! beyond this record: more points",
       {"distance_cm", "distance_in", "excess_delay_ms"},
       {"marker1_hz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Streamed s = run_streamed(GetParam(), c.keys);
    EXPECT_TRUE(s.run.starting("notice ").empty());
    EXPECT_TRUE(s.run.has(c.shown));
    const auto lines = s.of(c.kind);
    ASSERT_FALSE(lines.empty());
    for (const std::string& name : c.nulls) EXPECT_TRUE(is_null(lines.back(), name)) << name;
    for (const std::string& name : c.numbers)
      EXPECT_TRUE(std::isfinite(number(lines.back(), name))) << name;
  }
}

// The bench's driver impedance at f: Re + j w Le + Bl^2 / Zm.
std::complex<double> true_impedance(double f_hz) {
  const double w = 2 * std::numbers::pi * f_hz;
  const std::complex<double> j(0, 1);
  const std::complex<double> zm = kRms + j * w * kMmsKg + 1.0 / (j * w * kCms);
  return kRe + j * w * 0.5e-3 + kBl * kBl / zm;
}

// The low-rate impedance with the markers around the resonance, as the
// README's first impedance: the readout's f0 is the bench's resonance, the
// values at the markers are the bench's impedance, and both equivalent
// circuits give that impedance back.
TEST_P(ResultsE2e, ImpedanceReadoutWithF0AndTheEquivalentCircuits) {
  const Streamed s =
      run_streamed(GetParam(), kSetup + "MI{S-F8}15{Enter}{F5}40{Enter}{F6}50{Enter}");
  ASSERT_EQ(s.objects.size(), s.lines.size());
  const auto z = s.of("impedance_readout");
  ASSERT_FALSE(z.empty());
  const JsonObject& r = z.back();
  EXPECT_EQ(number(r, "rate_hz"), 1920);
  EXPECT_EQ(text(r, "input"), "PROBE2");
  EXPECT_LT(rel(number(r, "f0_hz"), kFs), 0.02) << number(r, "f0_hz");
  std::printf("f0 between the markers at 40 and 50 Hz: %.2f Hz\n", number(r, "f0_hz"));
  for (const std::string m : {"marker1_", "marker2_"}) {
    SCOPED_TRACE(m);
    const double f = number(r, m + "hz"), w = 2 * std::numbers::pi * f;
    const std::complex<double> truth = true_impedance(f);
    const std::complex<double> shown =
        std::polar(number(r, m + "ohm"), number(r, m + "deg") * std::numbers::pi / 180);
    EXPECT_LT(std::abs(shown / truth - 1.0), 0.02) << f << " Hz: " << shown << " against " << truth;
    const std::complex<double> j(0, 1);
    const bool capacitive = number(r, m + "deg") < 0;
    EXPECT_EQ(is_null(r, m + "ls_h"), capacitive);
    EXPECT_EQ(is_null(r, m + "cs_f"), !capacitive);
    const std::complex<double> series =
        number(r, m + "rs_ohm") +
        (capacitive ? 1.0 / (j * w * number(r, m + "cs_f")) : j * w * number(r, m + "ls_h"));
    const std::complex<double> parallel_admittance =
        1.0 / number(r, m + "rp_ohm") +
        (capacitive ? j * w * number(r, m + "cp_f") : 1.0 / (j * w * number(r, m + "lp_h")));
    EXPECT_LT(std::abs(series / shown - 1.0), 1e-4) << series;
    EXPECT_LT(std::abs(1.0 / parallel_admittance / shown - 1.0), 1e-4) << parallel_admittance;
  }
}

// Each readout drawn is one line, a redraw of the same readout again: the
// readout line (its texts at (7, 334)) and the cursor readouts of the prompt
// line as the marker dialogs show them, in the impulse, response and
// impedance displays.
TEST_P(ResultsE2e, EveryReadoutShownIsOneLine) {
  const std::string keys = "AC*{F6}{Left}{Left}{Enter}TF{F5}{Right}{Enter}" + kSetup +
                           "MI{F5}40{Enter}{F6}{Right}{Right}{Right}{Enter}";
  const Streamed s = run_streamed(GetParam(), keys);
  EXPECT_TRUE(s.run.starting("notice ").empty());
  ASSERT_EQ(s.objects.size(), s.lines.size());
  std::size_t readouts = 0, cursors = 0;
  for (const JsonObject& o : s.objects) {
    const std::string kind = text(o, "result");
    readouts += kind.ends_with("_readout");
    cursors += kind.ends_with("_cursor");
  }
  EXPECT_EQ(readouts, s.run.starting("text 7 334 ").size());
  std::size_t prompt_readouts = 0;
  for (const std::string& l : s.run.starting("text 0 30 "))
    prompt_readouts += l.find("Hz: ") != std::string::npos || l.starts_with("text 0 30 #");
  EXPECT_EQ(cursors, prompt_readouts);
  EXPECT_GE(s.of("time_cursor").size(), 2u);
  EXPECT_GE(s.of("freq_cursor").size(), 2u);
  EXPECT_GE(s.of("impedance_cursor").size(), 4u);
  EXPECT_FALSE(s.of("freq_readout").empty());
  // A cursor line carries the readout's fields, with the prefix cursor_.
  for (const JsonObject& o : s.of("freq_cursor")) EXPECT_EQ(text(o, "curve"), "response");

  // The time readout's values are its text's: marker 2 two samples back from 512 at 61440 Hz.
  const auto times = s.of("time_readout");
  const auto moved = std::find_if(times.begin(), times.end(), [](const JsonObject& o) {
    return number(o, "marker2_sample") == 510;
  });
  ASSERT_NE(moved, times.end());
  const JsonObject& t = *moved;
  EXPECT_NEAR(number(t, "delta_ms"), 509 / 61.44, 1e-4);
  EXPECT_NEAR(number(t, "delta_m"), 509 / 61440.0 * 344, 1e-5);
}

// The stream is written beside the screen: with it or without, every pixel
// and every event is the same, in both programs.
TEST_P(ResultsE2e, ScreenAndLogAreTheSameWithAndWithout) {
  const std::string keys = kFullAuto +
                           "{F5}{Right}{Enter}{S-F8}15{Enter}*{F3}{sim reflection_m=20}" +
                           "AC*TF{F5}1000{Enter}{F6}10000{Enter}*DSMD";
  e2e::Options o;
  o.program = GetParam();
  o.keys = keys;
  const e2e::Run without = e2e::run(o);
  const Streamed with = run_streamed(GetParam(), keys, true);
  EXPECT_EQ(with.run.exit_code, without.exit_code);
  EXPECT_EQ(with.run.log, without.log);
  EXPECT_TRUE(with.run.shot.rgb == without.shot.rgb) << "the same screen";
  EXPECT_EQ(without.shot.width, 640);
  EXPECT_EQ(with.of("thiele_small").size(), 2u);
  EXPECT_EQ(with.of("acoustic_distance").size(), 1u);
  EXPECT_FALSE(with.of("impedance_cursor").empty());
}

// A second run appends; a file that cannot be opened is a bad option.
TEST_P(ResultsE2e, AppendsAndRefusesAFileItCannotOpen) {
  const std::string dir = e2e::make_temp_dir();
  std::vector<std::size_t> lines;
  for (int i = 0; i < 2; ++i) {
    e2e::Options o;
    o.program = GetParam();
    o.keys = "{sim reflection_m=20}AC*TF*DSMD";
    o.shot = false;
    o.dir = dir;
    o.extra_args = {"--results", "r.jsonl"};
    e2e::run(o);
    std::ifstream in(dir + "/r.jsonl");
    lines.push_back(0);
    for (std::string line; std::getline(in, line);) ++lines.back();
  }
  EXPECT_GT(lines[0], 0u);
  EXPECT_EQ(lines[1], 2 * lines[0]);

  e2e::Options o;
  o.program = GetParam();
  o.keys = "Q";
  o.shot = false;
  o.extra_args = {"--results", "/no/such/folder/r.jsonl"};
  const e2e::Run r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.stderr_text, program_name() +
                               ": --results: cannot open /no/such/folder/r.jsonl: No such file or "
                               "directory\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, ResultsE2e, ::testing::Values(kProgram87, kProgram48));

}  // namespace
