// The converter's pieces: curves read from other tools' text, sampled into
// the analyzer's bins, and the file's export back to text.
#include "convert/convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

#include "dsp/dsp.h"

namespace {

using convert::Curve;
using convert::CurveKind;
using convert::CurvePoint;

double level_db(const Complex& c) {
  return 10 * std::log10(to_double(c.re) * to_double(c.re) + to_double(c.im) * to_double(c.im));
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
  // In the fourth line nothing else parts the fields, so 50,83,-7 is three fields. The fifth has
  // blanks, but a blank rather than a digit follows each comma, so its commas separate too.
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

// A line without its phase among lines with one would get 0 there; a file
// without any phase is a magnitude curve.
TEST(ConvertText, PhasesOnEveryLineOrOnNone) {
  struct Case {
    std::string text;
    std::string error;
    bool has_phase;
  };
  const Case cases[] = {
      {"20 80 -10\n630 80\n1000 80 -40\n", "line 2: no phase (line 1 has one)", true},
      {"0 80\n20 80\n630 80 -35\n1000 80 -40\n", "line 2: no phase (line 3 has one)", true},
      {"0 80\n20 80 -10\n630 80 -35\n", "", true},  // a DC line is left out whole
      {"20 80\n630 80\n1000 80\n", "", false},
  };
  for (const Case& c : cases) {
    const auto r = convert::read_curve_text(c.text, CurveKind::frequency);
    EXPECT_EQ(r.error, c.error) << c.text;
    if (r.ok()) {
      EXPECT_EQ(r.value.has_phase, c.has_phase) << c.text;
    }
  }
}

// Measurement tools head the data with the conditions ("1 m, 2.83 V"):
// taken as a header before the first data line, with a note; an error after it.
TEST(ConvertText, AConditionsLineBeforeTheDataIsAHeader) {
  auto r = convert::read_curve_text("1 m, 2.83 V\r\n20 80 0\r\n40 81 0\r\n", CurveKind::frequency);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.value.points.size(), 2u);
  ASSERT_EQ(r.value.notes.size(), 1u);
  EXPECT_EQ(r.value.notes[0], "line 1: \"1 m, 2.83 V\" taken as a header");
  r = convert::read_curve_text("20 80 0\n1 m, 2.83 V\n40 81 0\n", CurveKind::frequency);
  EXPECT_EQ(r.error, "line 2: not a number: \"m\"");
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

// A driver's impedance: Re and Le in series with the motional resonance.
std::complex<double> driver_ohms(double hz, double fs = 45) {
  const double re = 6, le = 0.5e-3, qms = 3, qes = 0.45;
  const std::complex<double> x(0, hz / fs - fs / hz);
  return re + std::complex<double>(0, 2 * std::numbers::pi * hz * le) +
         re * qms / qes / (1.0 + qms * x);
}

// A first-order low pass at 1 kHz, 80 dB in its pass band.
std::complex<double> low_pass(double hz) {
  return 1e4 / std::complex<double>(1, hz / 1000);
}

// Points log spaced from 10 Hz to 20 kHz, as text; dB (or ohms) and, when
// asked, the phase.
std::string curve_text(const std::function<std::complex<double>(double)>& r, bool impedance,
                       bool with_phase) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    const double hz = 10 * std::pow(2000.0, i / 299.0);
    const std::complex<double> v = r(hz);
    char line[96];
    std::snprintf(line, sizeof line, with_phase ? "%.5f %.6f %.5f\n" : "%.5f %.6f\n", hz,
                  impedance ? std::abs(v) : 20 * std::log10(std::abs(v)),
                  std::arg(v) * 180 / std::numbers::pi);
    text += line;
  }
  return text;
}

// Without phases each bin takes the minimum phase of the magnitude, which
// for a low pass and for a driver's impedance is their own phase.
TEST(ConvertBins, AMagnitudeCurveGetsTheMinimumPhaseOfItsMagnitude) {
  struct Case {
    const char* name;
    std::function<std::complex<double>(double)> response;
    bool impedance;
    convert::Grid grid;
    double from_hz, to_hz, within_deg;
  };
  const Case cases[] = {
      // The response's bins go on past its last point, its level held to
      // there: the phase drifts off towards the top, as a band-limited one does.
      {"low pass", low_pass, false, {61440, 4096}, 50, 1000, 3.0},
      // The impedance goes on past the bins: its rise there is in the phase.
      {"driver", [](double hz) { return driver_ohms(hz); }, true, {1920, 4096}, 20, 900, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto curve =
        convert::read_curve_text(curve_text(c.response, c.impedance, false),
                                 c.impedance ? CurveKind::impedance : CurveKind::frequency);
    ASSERT_TRUE(curve.ok()) << curve.error;
    ASSERT_FALSE(curve.value.has_phase);
    const auto f = convert::curve_to_spectrum(curve.value, at(c.grid, "NAME"));
    ASSERT_TRUE(f.ok()) << f.error;
    EXPECT_EQ(f.value.title, "NAME [minimum phase]");
    const double step = double(c.grid.rate_hz) / c.grid.points;
    double worst = 0;
    for (int k = int(c.from_hz / step) + 1; k * step <= c.to_hz; ++k)
      worst = std::max(worst, std::abs(phase_deg(f.value.bins[k]) -
                                       std::arg(c.response(k * step)) * 180 / std::numbers::pi));
    EXPECT_LT(worst, c.within_deg);
  }
}

// The low rate for a woofer's impedance, whose resonance the high rate's
// 15 Hz bins cannot resolve; the high rate for everything else.
TEST(ConvertRate, TheLowRateForAResonanceBelow200Hz) {
  struct Case {
    const char* name;
    CurveKind kind;
    std::function<std::complex<double>(double)> response;
    int rate_hz;
    std::string why;
  };
  const auto at_fs = [](double fs) { return [fs](double hz) { return driver_ohms(hz, fs); }; };
  const Case cases[] = {
      // Its voice coil's 63 ohm at 20 kHz top the resonance's 46: the peak is the resonance.
      {"woofer", CurveKind::impedance, at_fs(45), 1920,
       "rate 1920 Hz (the low rate): the impedance peaks at 44.8 Hz, below 200 Hz, where the "
       "high rate's bins are too coarse for a fit; --rate sets another"},
      {"tweeter", CurveKind::impedance, at_fs(800), 61440,
       "rate 61440 Hz (the high rate): the impedance peaks at 792 Hz, not below 200 Hz; --rate "
       "sets another"},
      {"coil", CurveKind::impedance,
       [](double hz) { return std::complex<double>(6, 2 * std::numbers::pi * hz * 1e-3); }, 61440,
       "rate 61440 Hz (the high rate): the impedance has no resonance peak; --rate sets another"},
      {"response", CurveKind::frequency, low_pass, 61440,
       "rate 61440 Hz (the high rate) for a frequency response; --rate sets another"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto curve = convert::read_curve_text(
        curve_text(c.response, c.kind == CurveKind::impedance, true), c.kind);
    ASSERT_TRUE(curve.ok()) << curve.error;
    std::string why;
    EXPECT_EQ(convert::chosen_rate_hz(curve.value, why), c.rate_hz);
    EXPECT_EQ(why, c.why);
  }
}

// Levels go where the default plot shows them: dB SPL under SPL scaling (87
// dB SPL at the top grid line), plain dB with 0 dB there; a curve beyond the
// band's top three divisions moves by whole 10 dB steps.
TEST(ConvertLevels, PlacedInTheDefaultPlot) {
  struct Case {
    double loudest_db;
    convert::Levels levels;
    std::optional<double> shift_db;
    bool spl;
    double placed_shift_db;
  };
  using L = convert::Levels;
  const Case cases[] = {
      {90, L::automatic, {}, true, 0},    {92, L::automatic, {}, true, 0},
      {77, L::automatic, {}, true, 0},    {138, L::automatic, {}, true, 50},
      {93, L::automatic, {}, true, 10},   {75, L::automatic, {}, true, -10},
      {30, L::automatic, {}, true, -60},  {29, L::automatic, {}, false, 30},
      {-2.5, L::automatic, {}, false, 0}, {-40, L::automatic, {}, false, -40},
      {90, L::db, {}, false, 90},         {10, L::spl, {}, true, -80},
      {138, L::automatic, 0.0, true, 0},  {90, L::automatic, 12.5, true, 12.5},
  };
  for (const Case& c : cases) {
    // The loudest point between 20 Hz and 20 kHz: the louder one at 25 kHz is not looked at.
    const Curve r = curve(CurveKind::frequency,
                          {{20, c.loudest_db - 6, 0}, {1000, c.loudest_db, 0}, {25000, 200, 0}});
    const convert::LevelPlacement p = convert::place_levels(r, c.levels, c.shift_db);
    EXPECT_EQ(p.spl, c.spl) << c.loudest_db;
    EXPECT_EQ(p.shift_db, c.placed_shift_db) << c.loudest_db;
  }
}

// An FRD in dB SPL becomes corrected microphone data with the SPL switch on:
// retrieved, its export (and the plot's readout) reads its levels in dB SPL;
// a level shift reads in them, and the title says so.
TEST(ConvertLevels, SplDataReadsInDbSplAfterTheLoad) {
  struct Case {
    double level_db;
    std::string title, exported;
  };
  const Case cases[] = {{86.25, "W", "86.25"}, {138, "W [50 dB low]", "88.00"}};
  for (const Case& c : cases) {
    const Curve r = curve(CurveKind::frequency, {{100, c.level_db, 0}, {1000, c.level_db, 0}});
    convert::FileSetup setup = at({61440, 4096}, "W");
    setup.levels = convert::place_levels(r, convert::Levels::automatic);
    const auto f = convert::curve_to_spectrum(r, setup);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.value.input_code, input_mic_corrected);
    EXPECT_TRUE(f.value.use_spl);
    EXPECT_EQ(f.value.title, c.title);
    // With the switch off the gain keeps 87 dB SPL at the 0 dB line.
    EXPECT_NEAR(to_double(f.value.frequency.frequency_gain_db), 92.94 - 0.07 - 87, 1e-5);
    const auto back = files::decode_spectrum(files::encode_spectrum(f.value).bytes,
                                             files::SpectrumKind::frequency);
    ASSERT_TRUE(back.ok());
    const std::string line = lines_of(convert::spectrum_to_text(back.value).value).front();
    EXPECT_EQ(line, "105.000  " + c.exported + "  0.00");
  }
}

// Curves at the ends of what the reader takes still make a file at every
// grid: frequencies 600 decades apart, levels far below the band's loudest
// point beside one at the file's limit, with and without phases.
TEST(ConvertBins, ExtremeCurvesStillMakeAWholeFile) {
  const std::string texts[] = {"1e-300 5\n1e300 6\n", "20 -1e300\n40 -1e300\n50000 700\n",
                               "20 -1e300 0\n40 -1e300 0\n50000 700 0\n"};
  for (const std::string& text : texts) {
    for (const CurveKind kind : {CurveKind::frequency, CurveKind::impedance}) {
      const auto c = convert::read_curve_text(text, kind);
      if (!c.ok()) continue;  // an impedance below 0 ohm
      for (const convert::Grid grid : {convert::Grid{61440, 4096}, convert::Grid{1000000, 4096}}) {
        convert::FileSetup setup = at(grid);
        setup.levels = convert::place_levels(c.value, convert::Levels::automatic);
        const auto f = convert::curve_to_spectrum(c.value, setup);
        ASSERT_TRUE(f.ok()) << text << f.error;
        EXPECT_TRUE(files::encode_spectrum(f.value).ok()) << text << grid.rate_hz;
      }
    }
  }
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
