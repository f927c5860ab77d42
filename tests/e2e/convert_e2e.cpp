// analyzer-convert end to end: curves written as other tools write them
// become files both analyzers retrieve and overlay, survive the way back to
// text, and bad input is refused with a message and no file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "support/json_line.h"
#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

const std::string kConvert = ANALYZER_CONVERT_PATH;
const std::string kProgram87 = ANALYZER87_PATH;
const std::string kProgram48 = ANALYZER48_PATH;

using Response = std::function<std::complex<double>(double hz)>;

// A woofer's response: a second-order high pass at 60 Hz and a first-order
// low pass at 8 kHz, 85 dB in the pass band.
std::complex<double> woofer(double hz) {
  const std::complex<double> s(0, hz / 60);
  return std::pow(10.0, 85 / 20.0) * s * s / (s * s + s / 0.7 + 1.0) /
         std::complex<double>(1, hz / 8000);
}

// A driver's impedance: Re and Le in series with the motional resonance at
// 45 Hz (Qms 3, Qes 0.45), the bench's default driver.
std::complex<double> driver(double hz) {
  const double re = 6, le = 0.5e-3, fs = 45, qms = 3, qes = 0.45;
  const double res = re * qms / qes;
  const std::complex<double> x(0, hz / fs - fs / hz);
  const std::complex<double> motional = res / (1.0 + qms * x);
  return re + std::complex<double>(0, 2 * std::numbers::pi * hz * le) + motional;
}

double degrees(std::complex<double> z) {
  return std::arg(z) * 180 / std::numbers::pi;
}

// The curve as a measurement program exports it: a comment, a header, then
// 400 points from 10 Hz to top_hz, tab separated, CR LF.
std::string tool_text(const Response& r, bool impedance, double top_hz = 24000) {
  std::ostringstream out;
  out << "* exported by a measurement program\r\n";
  out << (impedance ? "Freq(Hz)\tZ(ohm)\tPhase(deg)\r\n" : "Freq(Hz)\tSPL(dB)\tPhase(deg)\r\n");
  for (int i = 0; i < 400; ++i) {
    const double hz = 10 * std::pow(top_hz / 10, i / 399.0);
    const std::complex<double> v = r(hz);
    const double value = impedance ? std::abs(v) : 20 * std::log10(std::abs(v));
    char line[96];
    std::snprintf(line, sizeof line, "%.5f\t%.6f\t%.5f\r\n", hz, value, degrees(v));
    out << line;
  }
  return out.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const fs::path& path) {
  const auto bytes = e2e::file_bytes(path);
  return {bytes.begin(), bytes.end()};
}

struct Line {
  double hz, value, phase;
};
std::vector<Line> lines_of(const std::string& text) {
  std::vector<Line> out;
  std::istringstream in(text);
  Line l{};
  while (in >> l.hz >> l.value >> l.phase) out.push_back(l);
  return out;
}

// "" when the texts are the same, else the first line where they part.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool more_a = static_cast<bool>(std::getline(ia, la));
    const bool more_b = static_cast<bool>(std::getline(ib, lb));
    if (!more_a && !more_b) return "";
    if (more_a != more_b || la != lb)
      return "line " + std::to_string(n) + ": [" + (more_a ? la : "") + "] [" + (more_b ? lb : "") +
             "]";
  }
}

double phase_error(double a, double b) {
  return std::abs(std::remainder(a - b, 360.0));
}

e2e::Command convert(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv{kConvert};
  argv.insert(argv.end(), args.begin(), args.end());
  return e2e::run_command(argv, dir);
}

struct RoundTrip {
  std::string name;
  Response response;
  bool impedance;
  std::string text_ext, file_ext;
};

class ConvertRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Text to file and back: every bin within the curve's range, each within
// 0.1 dB and 1 degree of the curve the text came from.
TEST_P(ConvertRoundTrip, ASmoothCurveSurvivesTheWayThereAndBack) {
  const RoundTrip& t = GetParam();
  const std::string dir = e2e::make_temp_dir();
  write_text(fs::path(dir) / ("curve" + t.text_ext), tool_text(t.response, t.impedance));
  const auto there = convert({"--rate", "61440", "curve" + t.text_ext, "CURVE" + t.file_ext}, dir);
  ASSERT_EQ(there.exit_code, 0) << there.stderr_text;
  EXPECT_EQ(there.stderr_text, "");
  const auto back = convert({"CURVE" + t.file_ext, "back" + t.text_ext}, dir);
  ASSERT_EQ(back.exit_code, 0) << back.stderr_text;
  const std::vector<Line> lines = lines_of(read_text(fs::path(dir) / ("back" + t.text_ext)));
  // 61440 Hz and 4096 points: bins every 15 Hz, from 15 Hz to 30 kHz, the
  // curve's 10 Hz .. 24 kHz as the plot widens it; above 24 kHz the bins hold
  // the curve's last point.
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_DOUBLE_EQ(lines.front().hz, 15.0);
  EXPECT_DOUBLE_EQ(lines.back().hz, 30000.0);
  double worst_db = 0, worst_deg = 0;
  for (const Line& l : lines) {
    if (l.hz > 24000) break;
    const std::complex<double> truth = t.response(l.hz);
    const double db = t.impedance ? 20 * std::log10(l.value / std::abs(truth))
                                  : l.value - 20 * std::log10(std::abs(truth));
    worst_db = std::max(worst_db, std::abs(db));
    worst_deg = std::max(worst_deg, phase_error(l.phase, degrees(truth)));
  }
  EXPECT_LT(worst_db, 0.1);
  EXPECT_LT(worst_deg, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Curves, ConvertRoundTrip,
                         ::testing::Values(RoundTrip{"frd", woofer, false, ".frd", ".FR2"},
                                           RoundTrip{"zma", driver, true, ".zma", ".ZF2"}),
                         [](const auto& param_info) { return param_info.param.name; });

class ConvertedFile : public ::testing::TestWithParam<std::string> {};

// Both programs retrieve the converted files; what analyzer87 then exports
// is, byte for byte, what the converter gives back. The plot widens the
// response's 10 Hz .. 24 kHz to 10 Hz .. 30 kHz, and both exports follow it.
TEST_P(ConvertedFile, IsRetrievedAndExportedAsTheConverterWritesIt) {
  const std::string dir = e2e::make_temp_dir();
  write_text(fs::path(dir) / "woofer.frd", tool_text(woofer, false, 24000));
  write_text(fs::path(dir) / "driver.zma", tool_text(driver, true, 20000));
  ASSERT_EQ(convert({"woofer.frd", "WOOFER.FR2"}, dir).exit_code, 0);
  ASSERT_EQ(convert({"--rate", "1920", "--points", "512", "--title", "Driver in free air",
                     "driver.zma", "DRIVER.ZF2"},
                    dir)
                .exit_code,
            0);
  const auto r = e2e::run_keys(
      GetParam(), "FRFWOOFER{Enter}SFAEXPORT{Enter}FRZDRIVER{Enter}SZAEXPORT{Enter}", dir);
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_TRUE(r.has("create EXPORT.FRD"));
  EXPECT_TRUE(r.has("create EXPORT.ZMA"));
  // The titles: the input's name, and the one given.
  EXPECT_TRUE(r.has("text 0 30 woofer"));
  EXPECT_TRUE(r.has("text 0 30 Driver in free air"));
  if (GetParam() != kProgram87) return;  // analyzer rounds the first bin's half up
  ASSERT_EQ(convert({"WOOFER.FR2", "woofer-back.frd"}, dir).exit_code, 0);
  ASSERT_EQ(convert({"DRIVER.ZF2", "driver-back.zma"}, dir).exit_code, 0);
  EXPECT_EQ(first_difference(read_text(fs::path(dir) / "EXPORT.FRD"),
                             read_text(fs::path(dir) / "woofer-back.frd")),
            "");
  EXPECT_EQ(first_difference(read_text(fs::path(dir) / "EXPORT.ZMA"),
                             read_text(fs::path(dir) / "driver-back.zma")),
            "");
  const auto f = lines_of(read_text(fs::path(dir) / "woofer-back.frd"));
  ASSERT_EQ(f.size(), 2000u);
  EXPECT_DOUBLE_EQ(f.back().hz, 30000.0);
  // The low rate's bins every 3.75 Hz, from the curve's 10 Hz up.
  const auto z = lines_of(read_text(fs::path(dir) / "driver-back.zma"));
  ASSERT_FALSE(z.empty());
  EXPECT_DOUBLE_EQ(z.front().hz, 11.25);
}

// An overlay reads the converted file as a trace: a flat -2.5 dB response
// is a line half way between the 0 dB and -5 dB grid lines.
TEST_P(ConvertedFile, IsDrawnAsAnOverlayTrace) {
  const std::string dir = e2e::make_temp_dir();
  write_text(fs::path(dir) / "flat.frd", "20 -2.5 0\n20000 -2.5 0\n");
  ASSERT_EQ(convert({"flat.frd", "FLAT.FR2"}, dir).exit_code, 0);
  e2e::Options o;
  o.program = GetParam();
  o.keys = "DOCA2FLAT{Enter}O*DOG";
  o.dir = dir;
  const auto r = e2e::run(o);
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_TRUE(r.has("text 267 249 file FLAT:"));
  ASSERT_TRUE(r.has("text 9 92   0dB"));
  ASSERT_TRUE(r.has("text 9 143  -5"));
  std::vector<int> rows;
  for (int y = 41; y < 244; ++y) {
    int white = 0;
    for (int x = 8; x < 633; ++x) white += r.shot.at(x, y) == 0xFFFFFF;
    if (white > 500) rows.push_back(y);
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(rows[0], (92 + 143) / 2.0, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Programs, ConvertedFile, ::testing::Values(kProgram87, kProgram48));

// What analyzer87 saves as FR2 the converter exports exactly as analyzer87
// exports the response in memory.
TEST(Convert, AMeasuredResponseExportsAsTheAnalyzerExportsIt) {
  const auto r = e2e::run_keys(kProgram87, "AC{Esc}TF{Esc}FSFFTEST{Enter}{Enter}FSFATEST{Enter}");
  ASSERT_EQ(r.exit_code, 3) << r.stderr_text;
  ASSERT_EQ(convert({"TEST.FR2", "converted.frd"}, r.dir).exit_code, 0);
  const std::string analyzer = read_text(fs::path(r.dir) / "TEST.FRD");
  EXPECT_GT(analyzer.size(), 1000u);
  EXPECT_EQ(first_difference(read_text(fs::path(r.dir) / "converted.frd"), analyzer), "");
}

struct Refusal {
  std::string name;
  std::vector<std::string> args;
  std::string input;  // written as the first file argument when not empty
  int exit_code;
  std::string message;
};

class ConvertRefuses : public ::testing::TestWithParam<Refusal> {};

// Every refusal: one line on stderr that starts with the program's name,
// the exit code, and no file beside the input (no output, no temporary).
TEST_P(ConvertRefuses, WithAMessageAndNoFile) {
  const Refusal& t = GetParam();
  const std::string dir = e2e::make_temp_dir();
  if (!t.input.empty()) write_text(fs::path(dir) / t.args[t.args.size() - 2], t.input);
  const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  const auto c = convert(t.args, dir);
  EXPECT_EQ(c.exit_code, t.exit_code);
  EXPECT_EQ(c.stderr_text, "analyzer-convert: " + t.message + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), before);
}

const std::string kGood = "20 80 0\n20000 80 0\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertRefuses,
    ::testing::Values(
        Refusal{"no_files", {}, "", 2, "needs IN and OUT (see --help)"},
        Refusal{"unknown_option",
                {"--fast", "a.frd", "A.FR2"},
                "",
                2,
                "unknown option --fast (see --help)"},
        Refusal{"across_kinds",
                {"a.frd", "A.ZF2"},
                kGood,
                2,
                "cannot convert a.frd to A.ZF2: FRD to FR2, ZMA to ZF2, FR2 to FRD or ZF2 to ZMA; "
                "--from frd or --from zma says what IN holds (see --help)"},
        Refusal{"unknown_extension",
                {"a.txt", "A.FR2"},
                kGood,
                2,
                "cannot convert a.txt to A.FR2: FRD to FR2, ZMA to ZF2, FR2 to FRD or ZF2 to ZMA; "
                "--from frd or --from zma says what IN holds (see --help)"},
        Refusal{"rate_out_of_range",
                {"--rate", "50", "a.frd", "A.FR2"},
                kGood,
                2,
                "--rate 50: a whole number of Hz from 100 to 1000000 (see --help)"},
        Refusal{"rate_not_whole",
                {"--rate=61440.5", "a.frd", "A.FR2"},
                kGood,
                2,
                "--rate 61440.5: a whole number of Hz from 100 to 1000000 (see --help)"},
        Refusal{"points_not_a_size",
                {"--points", "1000", "a.frd", "A.FR2"},
                kGood,
                2,
                "--points 1000: one of 256, 512, 1024, 2048, 4096 (see --help)"},
        Refusal{"option_without_value",
                {"a.frd", "A.FR2", "--title"},
                kGood,
                2,
                "--title needs a value (see --help)"},
        Refusal{
            "rate_for_a_file",
            {"--rate", "1920", "A.FR2", "a.frd"},
            "x",
            2,
            "--from, --rate, --points and --title apply to FRD and ZMA input only (see --help)"},
        Refusal{"from_what",
                {"--from", "txt", "a.txt", "A.FR2"},
                kGood,
                2,
                "--from txt: frd or zma (see --help)"},
        Refusal{"name_the_analyzer_cannot_open",
                {"a.frd", "LONGNAMEFILE.FR2"},
                kGood,
                2,
                "LONGNAMEFILE.FR2: the analyzer opens only 8.3 names (at most 8 characters "
                "before the dot) (see --help)"},
        Refusal{"driver_setup_for_a_response",
                {"--mass-g", "8", "a.frd", "A.FR2"},
                kGood,
                2,
                "--mass-g, --diameter-cm, --re-ohm and --box-l apply to ZMA input only (see "
                "--help)"},
        Refusal{"levels_for_an_impedance",
                {"--shift-db", "10", "a.zma", "A.ZF2"},
                kGood,
                2,
                "--levels and --shift-db apply to FRD input only (see --help)"},
        Refusal{"mass_and_box",
                {"--mass-g", "8", "--box-l", "20", "a.zma", "A.ZF2"},
                kGood,
                2,
                "--mass-g and --box-l: the loaded run has a mass or a box, not both (see --help)"},
        Refusal{"mass_below_what_counts",
                {"--mass-g", "0", "a.zma", "A.ZF2"},
                kGood,
                2,
                "--mass-g 0: grams from 0.01 to 1000000 (see --help)"},
        Refusal{"missing_input",
                {"gone.frd", "GONE.FR2"},
                "",
                1,
                "cannot read gone.frd: No such file or directory"},
        Refusal{"bad_number",
                {"a.frd", "A.FR2"},
                "* header\n20 80 0\n40 8O 0\n",
                1,
                "a.frd: line 3: not a number: \"8O\""},
        Refusal{"no_data",
                {"a.zma", "A.ZF2"},
                "Freq Z Phase\n",
                1,
                "a.zma: fewer than two data lines (frequency, ohm, phase)"},
        Refusal{"no_bin_in_range",
                {"--rate", "1920", "a.frd", "A.FR2"},
                "2000 80 0\n4000 80 0\n",
                1,
                "a.frd: its range 2000 to 4000 Hz holds no bin of 4096 points at 1920 Hz (bins "
                "every 0.46875 Hz up to 960 Hz)"},
        Refusal{"a_line_without_its_phase",
                {"a.frd", "A.FR2"},
                "20 80 -10\n630 80\n1000 80 -40\n",
                1,
                "a.frd: line 2: no phase (line 1 has one)"},
        Refusal{"level_beyond_the_file",
                {"a.frd", "A.FR2"},
                "20 80 0\n40 800 0\n",
                1,
                "a.frd: line 2: a level of 800 dB (700 at most)"},
        Refusal{"corrupt_file",
                {"A.FR2", "a.frd"},
                std::string(600, '\x9a'),
                1,
                "A.FR2: invalid file format: point count not 4..4096"},
        Refusal{"short_file",
                {"A.ZF2", "a.zma"},
                std::string(30, '\x81'),
                1,
                "A.ZF2: invalid file format: file ends too early"},
        Refusal{"output_folder_missing",
                {"a.frd", "nowhere/A.FR2"},
                kGood,
                1,
                "cannot write nowhere/A.FR2: No such file or directory"}),
    [](const auto& param_info) { return param_info.param.name; });

// An existing output is kept unless --force is given, and a failed
// conversion with --force still leaves it as it was.
TEST(Convert, AnExistingOutputIsReplacedOnlyWhenForcedAndOnlyByAWholeFile) {
  const std::string dir = e2e::make_temp_dir();
  write_text(fs::path(dir) / "a.frd", kGood);
  write_text(fs::path(dir) / "bad.frd", "20 80 0\n10 80 0\n");
  write_text(fs::path(dir) / "A.FR2", "keep");
  auto c = convert({"a.frd", "A.FR2"}, dir);
  EXPECT_EQ(c.exit_code, 1);
  EXPECT_EQ(c.stderr_text, "analyzer-convert: A.FR2 exists (--force replaces it)\n");
  c = convert({"--force", "bad.frd", "A.FR2"}, dir);
  EXPECT_EQ(c.exit_code, 1);
  EXPECT_EQ(read_text(fs::path(dir) / "A.FR2"), "keep");
  c = convert({"--force", "a.frd", "A.FR2"}, dir);
  EXPECT_EQ(c.exit_code, 0) << c.stderr_text;
  // 14 header records, 2049 bins, title, input code, stamp, SPL offset and switch.
  EXPECT_EQ(fs::file_size(fs::path(dir) / "A.FR2"), (14 + 2 * 2049 + 13 + 1 + 13 + 2) * 6u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

// A measurement program's .txt export, headed by its conditions: --from says
// what it holds, and the conditions line is a header.
TEST(Convert, AToolsTextExportIsTakenWithFrom) {
  const std::string dir = e2e::make_temp_dir();
  write_text(fs::path(dir) / "export.txt", "1 m, 2.83 V\r\n" + tool_text(woofer, false, 20000));
  const auto c = convert({"--from", "frd", "export.txt", "EXPORT.FR2"}, dir);
  EXPECT_EQ(c.exit_code, 0);
  EXPECT_EQ(c.stderr_text,
            "analyzer-convert: export.txt: line 1: \"1 m, 2.83 V\" taken as a header\n"
            "analyzer-convert: export.txt: rate 61440 Hz (the high rate) for a frequency "
            "response; --rate sets another\n");
  const auto r = e2e::run_keys(kProgram87, "FRFEXPORT{Enter}", dir);
  EXPECT_TRUE(r.starting("notice ").empty());
  EXPECT_TRUE(r.has("text 0 30 export"));
}

TEST(Convert, PointsAboveHalfTheRateAreLeftOutWithANote) {
  const std::string dir = e2e::make_temp_dir();
  write_text(fs::path(dir) / "a.frd", kGood);
  const auto c = convert({"--rate", "1920", "--points", "256", "a.frd", "A.FR2"}, dir);
  EXPECT_EQ(c.exit_code, 0);
  EXPECT_EQ(c.stderr_text,
            "analyzer-convert: a.frd: the points above 960 Hz (half the rate) are left out\n");
  EXPECT_EQ(fs::file_size(fs::path(dir) / "A.FR2"), (14 + 2 * 129 + 13 + 1 + 13 + 2) * 6u);
}

// --- a woofer from other tools: its fit, at the rate it needs, with its setup

// A woofer's impedance (Re and Le in series with the motional resonance) in
// free air, or with `added_g` on its cone: the resonance falls and both Qs
// rise by the root of the moving mass's growth.
struct Woofer {
  double re = 5.6, le_h = 0.6e-3, fs = 40, qms = 4, qes = 0.5, mms_g = 14, diameter_cm = 13;
  std::complex<double> ohms(double hz, double added_g = 0) const {
    const double grow = std::sqrt((mms_g + added_g) / mms_g);
    const double f = fs / grow, qm = qms * grow, res = re * qms / qes;
    const std::complex<double> x(0, hz / f - f / hz);
    return re + std::complex<double>(0, 2 * std::numbers::pi * hz * le_h) + res / (1.0 + qm * x);
  }
  // What the fit's V_as works out from the true values, in litres.
  double vas_l() const {
    const double d_in = diameter_cm / 2.54;
    const double ft3 = std::pow(std::numbers::pi * d_in * d_in, 2) * 2090 /
                       std::pow(2 * std::numbers::pi * fs, 2) / mms_g / 16;
    return ft3 / 0.0353;
  }
};

// 386 points from 10 Hz to 20 kHz, as a measurement program exports them.
std::string woofer_text(const Woofer& w, double added_g, bool with_phase) {
  std::ostringstream out;
  out << "Freq(Hz)\tZ(ohm)" << (with_phase ? "\tPhase(deg)" : "") << "\r\n";
  for (int i = 0; i < 386; ++i) {
    const double hz = 10 * std::pow(2000.0, i / 385.0);
    const std::complex<double> z = w.ohms(hz, added_g);
    char line[96];
    std::snprintf(line, sizeof line, with_phase ? "%.4f\t%.5f\t%.4f\r\n" : "%.4f\t%.5f\r\n", hz,
                  std::abs(z), degrees(z));
    out << line;
  }
  return out.str();
}

using Results = std::map<std::string, double>;

// Free air retrieved and fitted, then the loaded file retrieved and fitted:
// the last Thiele/Small result of the results stream, its numbers.
Results fit_of(const std::string& program, const std::string& dir, const std::string& free_air,
               const std::string& loaded) {
  e2e::Options o;
  o.program = program;
  o.dir = dir;
  o.shot = false;
  o.keys = "FRZ" + free_air + "{Enter}*MTEN*FRZ" + loaded + "{Enter}*MTEL";
  o.extra_args = {"--results", "ts.jsonl"};
  const auto r = e2e::run(o);
  EXPECT_TRUE(r.starting("notice ").empty()) << r.starting("notice ").front();
  Results out;
  std::ifstream in(fs::path(dir) / "ts.jsonl");
  for (std::string line; std::getline(in, line);) {
    const auto result = test_support::parse_json_line(line);
    if (!result || std::get<std::string>(result->at("result")) != "thiele_small") continue;
    for (const auto& [name, value] : *result)
      if (std::holds_alternative<double>(value)) out[name] = std::get<double>(value);
  }
  return out;
}

double rel(double measured, double truth) {
  return std::abs(measured / truth - 1);
}

class ConvertedWoofer : public ::testing::TestWithParam<std::string> {};

// Converted with only its setup given, the woofer gets the low rate and its
// fit reads the model; the file's mass and diameter make its V_as. Without
// phases the minimum phase of the magnitude fits within 5 % of that.
TEST_P(ConvertedWoofer, FitsAsTheModelWithTheSetupItCarries) {
  const Woofer w;
  const std::string dir = e2e::make_temp_dir();
  for (const bool with_phase : {true, false}) {
    write_text(fs::path(dir) / (with_phase ? "free.zma" : "free2.zma"),
               woofer_text(w, 0, with_phase));
    write_text(fs::path(dir) / (with_phase ? "loaded.zma" : "loaded2.zma"),
               woofer_text(w, 8, with_phase));
  }
  for (const char* name : {"free", "loaded", "free2", "loaded2"}) {
    const auto c = convert({"--mass-g", "8", "--diameter-cm", "13", std::string(name) + ".zma",
                            std::string(name) + ".ZF2"},
                           dir);
    ASSERT_EQ(c.exit_code, 0) << c.stderr_text;
    EXPECT_NE(c.stderr_text.find("rate 1920 Hz (the low rate): the impedance peaks at "),
              std::string::npos)
        << c.stderr_text;
    EXPECT_EQ(c.stderr_text.find("minimum phase") != std::string::npos,
              std::string(name).back() == '2')
        << c.stderr_text;
  }
  const Results fit = fit_of(GetParam(), dir, "FREE", "LOADED");
  ASSERT_FALSE(fit.empty());
  EXPECT_EQ(fit.at("rate_hz"), 1920);
  EXPECT_LT(rel(fit.at("fs_hz"), w.fs), 0.02) << fit.at("fs_hz");
  EXPECT_LT(rel(fit.at("fs_loaded_hz"), w.fs * std::sqrt(14.0 / 22)), 0.02);
  EXPECT_LT(rel(fit.at("qes"), w.qes), 0.05) << fit.at("qes");
  EXPECT_LT(rel(fit.at("qms"), w.qms), 0.05) << fit.at("qms");
  EXPECT_LT(rel(fit.at("re_ohm"), w.re), 0.03) << fit.at("re_ohm");
  EXPECT_NEAR(fit.at("added_mass_g"), 8, 1e-4);
  EXPECT_LT(rel(fit.at("vas_l"), w.vas_l()), 0.10) << fit.at("vas_l") << " of " << w.vas_l();
  EXPECT_LT(rel(fit.at("mms_g"), w.mms_g), 0.10) << fit.at("mms_g");
  const Results derived = fit_of(GetParam(), dir, "FREE2", "LOADED2");
  ASSERT_FALSE(derived.empty());
  for (const char* name : {"fs_hz", "qes", "qms", "re_ohm"})
    EXPECT_LT(rel(derived.at(name), fit.at(name)), 0.05)
        << name << " " << derived.at(name) << " against " << fit.at(name);
}

INSTANTIATE_TEST_SUITE_P(Programs, ConvertedWoofer, ::testing::Values(kProgram87, kProgram48));

// --- responses in dB SPL: in view with every setting at its default

// Pixels of `colour` inside the band's rows, right of its level labels.
int pixels_in(const e2e::Png& shot, std::uint32_t colour, int top, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = 60; x < 630; ++x) n += shot.at(x, y) == colour;
  return n;
}

struct Loudness {
  std::string name;
  double passband_db;
  std::string title;  // as the legend shows it
};

class ConvertedResponse : public ::testing::TestWithParam<std::tuple<Loudness, std::string>> {};

// Retrieved, the response is drawn inside the magnitude band (a curve off the
// scale would be cut away above it or run along its bottom edge); as an
// overlay trace over nothing in memory, inside the overlay's band.
TEST_P(ConvertedResponse, IsInViewRetrievedAndAsAnOverlayTrace) {
  const auto& [t, program] = GetParam();
  const std::string dir = e2e::make_temp_dir();
  const double gain = std::pow(10.0, (t.passband_db - 85) / 20);
  write_text(fs::path(dir) / "resp.frd",
             tool_text([gain](double hz) { return gain * woofer(hz); }, false, 20000));
  const auto c = convert({"resp.frd", "RESP.FR2"}, dir);
  ASSERT_EQ(c.exit_code, 0) << c.stderr_text;
  e2e::Options o;
  o.program = program;
  o.dir = dir;
  o.keys = "FRFRESP{Enter}";
  const auto retrieved = e2e::run(o);
  EXPECT_TRUE(retrieved.starting("notice ").empty());
  EXPECT_TRUE(retrieved.has("text 9 219  87dB SPL")) << "SPL scaling, 87 dB SPL at the top line";
  // The magnitude band: 183..323, its top grid line at 218.
  EXPECT_GT(pixels_in(retrieved.shot, e2e::ega(60), 185, 321), 400);
  o.keys = "DOCA2RESP{Enter}O*DOG";
  const auto overlay = e2e::run(o);
  EXPECT_TRUE(overlay.starting("notice ").empty());
  EXPECT_TRUE(overlay.has("text 11 259 " + t.title));
  // The band 40..244 above the legend.
  EXPECT_GT(pixels_in(overlay.shot, 0xFFFFFF, 42, 241), 400);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ConvertedResponse,
    ::testing::Combine(::testing::Values(Loudness{"at_85_dB", 85, "resp"},
                                         Loudness{"at_138_dB", 138, "resp [50 dB low]"},
                                         Loudness{"at_75_dB", 75, "resp [10 dB high]"}),
                       ::testing::Values(kProgram87, kProgram48)),
    [](const auto& param_info) {
      return std::get<0>(param_info.param).name +
             (std::get<1>(param_info.param) == kProgram87 ? "_87" : "_48");
    });

}  // namespace
