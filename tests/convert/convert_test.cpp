// The converter's pieces: curves read from other tools' text, sampled into
// the analyzer's bins, and the file's export back to text.
#include "convert/convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "dsp/dsp.h"

namespace {

using convert::Curve;
using convert::CurveKind;
using convert::CurvePoint;

double level_db(const Complex& c) {
  return 10 * std::log10(to_double(c.re) * to_double(c.re) + to_double(c.im) * to_double(c.im));
}
double phase_deg(const Complex& c) {
  return std::atan2(to_double(c.im), to_double(c.re)) * 180 / std::numbers::pi;
}

TEST(ConvertText, SkipsCommentsAndHeadersAsToolsWriteThem) {
  const std::string text =
      "* Measurement data measured by a tool\r\n"
      "* Freq(Hz) SPL(dB) Phase(degrees)\r\n"
      "\"Freq\"\t\"dB\"\t\"Phase\"\r\n"
      "# another comment\n"
      "\n"
      "0 80 0\n"  // a DC line
      "20.0\t85.5\t-12.5\n"
      "40, 86, 10\n"
      "8e1;  87 ; 20 ; extra columns are ignored\n"
      "+160 88 30\n";
  const auto c = convert::read_curve_text(text, CurveKind::frequency);
  ASSERT_TRUE(c.ok()) << c.error;
  ASSERT_EQ(c.value.points.size(), 4u);
  EXPECT_DOUBLE_EQ(c.value.points[0].hz, 20.0);
  EXPECT_DOUBLE_EQ(c.value.points[0].value, 85.5);
  EXPECT_DOUBLE_EQ(c.value.points[0].phase_deg, -12.5);
  EXPECT_DOUBLE_EQ(c.value.points[2].hz, 80.0);
  EXPECT_DOUBLE_EQ(c.value.points[2].phase_deg, 20.0);
  EXPECT_DOUBLE_EQ(c.value.points[3].hz, 160.0);
  EXPECT_DOUBLE_EQ(c.value.points[3].phase_deg, 30.0);
  EXPECT_TRUE(c.value.has_phase);
  EXPECT_TRUE(c.value.notes.empty());
}

// A comma between digits is a decimal mark when blanks, tabs or semicolons
// part the fields; elsewhere it parts them.
TEST(ConvertText, DecimalCommasAndCommaSeparatedFields) {
  const std::string text =
      "20,5;80,25;-10,5\n"
      "30,5\t81,5\t-9\n"
      "40,5 82,5 -8,25\n"
      "50,83,-7\n"
      "60, 84, -6\n";
  const auto c = convert::read_curve_text(text, CurveKind::frequency);
  ASSERT_TRUE(c.ok()) << c.error;
  const std::vector<std::array<double, 3>> expected = {
      {20.5, 80.25, -10.5}, {30.5, 81.5, -9}, {40.5, 82.5, -8.25}, {50, 83, -7}, {60, 84, -6}};
  ASSERT_EQ(c.value.points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(c.value.points[i].hz, expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(c.value.points[i].value, expected[i][1]) << i;
    EXPECT_DOUBLE_EQ(c.value.points[i].phase_deg, expected[i][2]) << i;
  }
}

TEST(ConvertText, BadLinesAreRefusedByNumber) {
  struct Case {
    CurveKind kind;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {CurveKind::frequency, "* c\n20 80 0\n40 abc 0\n", "line 3: not a number: \"abc\""},
      {CurveKind::frequency, "20 80 0\n40 80 nan\n", "line 2: not a number: \"nan\""},
      {CurveKind::frequency, "20 80 0\n40 80 inf\n", "line 2: not a number: \"inf\""},
      {CurveKind::frequency, "20 80 0\n40\n", "line 2: a frequency without a level"},
      {CurveKind::impedance, "20 8 0\n40\n", "line 2: a frequency without ohms"},
      {CurveKind::frequency, "20 80 0\n-40 80 0\n", "line 2: a negative frequency"},
      {CurveKind::frequency, "20 80 0\n40 80 0\n30 80 0\n",
       "line 3: frequency 30 Hz after 40 Hz (frequencies must increase)"},
      {CurveKind::frequency, "20 80 0\n20 80 0\n",
       "line 2: frequency 20 Hz after 20 Hz (frequencies must increase)"},
      {CurveKind::impedance, "20 8 0\n40 0 0\n", "line 2: an impedance of 0 ohm (must be above 0)"},
      {CurveKind::impedance, "20 -8 0\n40 8 0\n",
       "line 1: an impedance of -8 ohm (must be above 0)"},
      {CurveKind::frequency, "20 700 0\n40 701 0\n", "line 2: a level of 701 dB (700 at most)"},
      {CurveKind::impedance, "20 1e31 0\n40 8 0\n",
       "line 1: an impedance of 1e+31 ohm (1e+30 at most)"},
      {CurveKind::frequency, "20 80 -2e9\n40 80 0\n",
       "line 1: a phase of -2e+09 degrees (1e+09 at most either way)"},
      {CurveKind::frequency, "* only a header\nFreq dB Phase\n",
       "fewer than two data lines (frequency, dB, phase)"},
      {CurveKind::impedance, "20 8 0\n", "fewer than two data lines (frequency, ohm, phase)"},
      {CurveKind::frequency, std::string("20 80 0\n40 80 0\0", 16), "not a text file"},
  };
  for (const Case& c : cases) {
    const auto r = convert::read_curve_text(c.text, c.kind);
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

Curve curve(CurveKind kind, std::initializer_list<CurvePoint> points) {
  return Curve{kind, points, true, {}};
}

// Bins of the grid with the levels as they are.
convert::FileSetup at(convert::Grid grid, std::string title = "") {
  return {grid, std::move(title), {}, {}};
}

// Level and phase straight lines in log frequency come out exactly on every
// bin between the points; outside them the end points hold.
TEST(ConvertBins, InterpolatesInLogFrequencyAndHoldsTheEnds) {
  // 6 dB and 30 degrees per octave from 100 Hz to 1600 Hz.
  const Curve c = curve(CurveKind::frequency, {{100, 60, 0}, {1600, 84, 120}});
  const auto f = convert::curve_to_spectrum(c, at({61440, 4096}, "SLOPE"));
  ASSERT_TRUE(f.ok()) << f.error;
  ASSERT_EQ(f.value.bins.size(), 2049u);
  EXPECT_EQ(f.value.point_count, 4096);
  EXPECT_EQ(to_double(f.value.rate_hz), 61440.0);
  EXPECT_EQ(f.value.lower_edge_hz, 100);
  EXPECT_EQ(f.value.upper_edge_hz, 1600);
  EXPECT_TRUE(f.value.calibrated);
  EXPECT_EQ(f.value.input_code, input_mic_uncorrected);
  EXPECT_EQ(f.value.title, "SLOPE");
  EXPECT_EQ(to_double(f.value.bins[0].re), 0.0);
  EXPECT_EQ(to_double(f.value.bins[0].im), 0.0);
  for (int k = 1; k <= 2048; ++k) {
    const double hz = k * 15.0;
    const double octaves = std::log2(std::clamp(hz, 100.0, 1600.0) / 100);
    ASSERT_NEAR(level_db(f.value.bins[k]), 60 + 6 * octaves, 1e-4) << k;
    ASSERT_NEAR(phase_deg(f.value.bins[k]), 30 * octaves, 1e-3) << k;
  }
}

TEST(ConvertBins, PhaseIsInterpolatedAcrossItsWrap) {
  // 170 degrees, then -170: twenty degrees on, not 340 back.
  auto c = convert::read_curve_text("100 0 170\n400 0 -170\n", CurveKind::frequency);
  ASSERT_TRUE(c.ok());
  const auto f = convert::curve_to_spectrum(c.value, at({1920, 4096}, ""));
  ASSERT_TRUE(f.ok());
  // 200 Hz, the octave's middle, is bin 426.67: take bin 427 (200.16 Hz).
  const double expected = 170 + 20 * std::log2(427 * 1920.0 / 4096 / 100) / 2;
  EXPECT_NEAR(std::fmod(phase_deg(f.value.bins[427]) + 360, 360), expected, 1e-3);
}

TEST(ConvertBins, ImpedanceBlockHoldsZOverTheReferenceResistor) {
  const Curve c = curve(CurveKind::impedance, {{10, 6, 0}, {1000, 60, 90}});
  const auto f = convert::curve_to_spectrum(c, at({1920, 512}, "Z"));
  ASSERT_TRUE(f.ok()) << f.error;
  EXPECT_TRUE(f.value.impedance_layout);
  EXPECT_EQ(f.value.input_code, input_probe2);
  EXPECT_EQ(to_double(f.value.impedance.reference_resistor_ohms), 10.0);
  // Bin 27 (101.25 Hz): |Z| on the log-log line from 6 to 60 ohm over two decades.
  const double hz = 27 * 1920.0 / 512;
  const double ohms = 6 * std::pow(10.0, std::log10(hz / 10) / 2);
  const Complex& b = f.value.bins[27];
  EXPECT_NEAR(std::sqrt(std::pow(to_double(b.re), 2) + std::pow(to_double(b.im), 2)) * 10, ohms,
              ohms * 1e-5);
  EXPECT_NEAR(phase_deg(b), 90 * std::log10(hz / 10) / 2, 1e-3);
}

TEST(ConvertBins, ACurveBetweenTwoBinsIsRefused) {
  const Curve c = curve(CurveKind::frequency, {{20000, 0, 0}, {25000, 0, 0}});
  const auto f = convert::curve_to_spectrum(c, at({1920, 256}, ""));
  EXPECT_EQ(f.error,
            "its range 20000 to 25000 Hz holds no bin of 256 points at 1920 Hz (bins every 7.5 Hz "
            "up to 960 Hz)");
  const Curve narrow = curve(CurveKind::frequency, {{106, 0, 0}, {119, 0, 0}});
  EXPECT_FALSE(convert::curve_to_spectrum(narrow, at({61440, 4096}, "")).ok());  // bins at 105, 120
  const Curve one_bin = curve(CurveKind::frequency, {{100, 0, 0}, {120, 0, 0}});
  EXPECT_TRUE(convert::curve_to_spectrum(one_bin, at({61440, 4096}, "")).ok());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    out.push_back(text.substr(at, end - at));
    at = end == text.npos ? text.size() : end + 2;
  }
  return out;
}

// The export takes the file's own gain and delay, and the sound pressure
// scaling only for microphone-corrected data with the switch on.
TEST(ConvertExport, LevelsTakeTheFilesGainOrItsSplScaling) {
  const Curve c = curve(CurveKind::frequency, {{100, 0, 0}, {1000, 0, 0}});
  auto f = convert::curve_to_spectrum(c, at({61440, 4096})).value;
  f.lower_edge_hz = 100;
  f.upper_edge_hz = 200;
  f.frequency.frequency_gain_db = 3;
  auto text = convert::spectrum_to_text(f);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(lines_of(text.value).front(), "105.000  3.000  0.00");
  f.use_spl = true;
  f.spl_offset = -0.94;
  EXPECT_EQ(convert::spectrum_to_text(f).value, text.value);  // not microphone-corrected data
  f.input_code = input_mic_corrected;
  EXPECT_EQ(lines_of(convert::spectrum_to_text(f).value).front(), "105.000  92.00  0.00");
  f.rate_hz = 0;
  EXPECT_FALSE(convert::spectrum_to_text(f).ok());
}

// The export spans what the plot spans after the load: the file's edges
// widened to whole decade steps, at most 30 kHz, or the default 20 Hz to 20 kHz
// where a load would not take them.
TEST(ConvertExport, SpansTheEdgesAsTheRetrievedPlotWidensThem) {
  struct Case {
    int lower_hz, upper_hz;
    std::string first, last;
    std::size_t lines;
  };
  const Case cases[] = {
      {10, 40000, "15.0000", "30000.0", 2000}, {24, 24000, "30.0000", "30000.0", 1999},
      {110, 135, "105.000", "195.000", 7},     {0, 20000, "30.0000", "19995.0", 1332},
      {500, 400, "30.0000", "19995.0", 1332},
  };
  const Curve c = curve(CurveKind::frequency, {{10, 0, 0}, {40000, 0, 0}});
  auto f = convert::curve_to_spectrum(c, at({61440, 4096})).value;
  for (const Case& k : cases) {
    f.lower_edge_hz = k.lower_hz;
    f.upper_edge_hz = k.upper_hz;
    const auto lines = lines_of(convert::spectrum_to_text(f).value);
    ASSERT_EQ(lines.size(), k.lines) << k.lower_hz << " " << k.upper_hz;
    EXPECT_EQ(lines.front().substr(0, lines.front().find(' ')), k.first);
    EXPECT_EQ(lines.back().substr(0, lines.back().find(' ')), k.last);
  }
}

}  // namespace
