// Curves as text, and curves as the analyzer's bins.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>

#include "convert/convert.h"
#include "dsp/dsp.h"
#include "files/text_files.h"

namespace convert {

namespace {

constexpr std::string_view kSeparators = " \t,;";
constexpr std::string_view kSeparatorsBesideDecimalCommas = " \t;";
// Beyond these a bin would not fit the file's reals (or its phase would not
// stay a number through the unwrapping); no measurement comes near them.
constexpr double kMaxLevelDb = 700;
constexpr double kMaxOhms = 1e30;
constexpr double kMaxPhaseDeg = 1e9;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Tools set in a language that writes "20,5" put blanks, tabs or semicolons
// between the fields and a comma between digits; a comma otherwise parts
// fields ("20,80,0", "20, 80, 0").
bool has_decimal_commas(std::string_view line) {
  const std::size_t first = line.find_first_not_of(kSeparators);
  const std::size_t last = line.find_last_not_of(kSeparators);
  if (first == line.npos) return false;
  const std::string_view inner = line.substr(first, last - first + 1);
  if (inner.find_first_of(kSeparatorsBesideDecimalCommas) == inner.npos) return false;
  for (std::size_t i = 1; i + 1 < inner.size(); ++i) {
    if (inner[i] == ',' && is_digit(inner[i - 1]) && is_digit(inner[i + 1])) return true;
  }
  return false;
}

std::vector<std::string_view> fields_of(std::string_view line, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    i = line.find_first_not_of(separators, i);
    if (i == line.npos) break;
    std::size_t end = line.find_first_of(separators, i);
    if (end == line.npos) end = line.size();
    out.push_back(line.substr(i, end - i));
    i = end;
  }
  return out;
}

// A finite decimal number and nothing else ("1e3", "+5", "-.5"); no "inf",
// no "nan", no hexadecimal.
bool parse_number(std::string_view text, double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string at_line(std::size_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

std::string shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string out_of_range(const CurvePoint& p, CurveKind kind) {
  if (p.hz < 0) return "a negative frequency";
  if (kind == CurveKind::impedance && !(p.value > 0))
    return "an impedance of " + shown(p.value) + " ohm (must be above 0)";
  if (kind == CurveKind::impedance && p.value > kMaxOhms)
    return "an impedance of " + shown(p.value) + " ohm (" + shown(kMaxOhms) + " at most)";
  if (kind == CurveKind::frequency && p.value > kMaxLevelDb)
    return "a level of " + shown(p.value) + " dB (" + shown(kMaxLevelDb) + " at most)";
  if (std::abs(p.phase_deg) > kMaxPhaseDeg)
    return "a phase of " + shown(p.phase_deg) + " degrees (" + shown(kMaxPhaseDeg) +
           " at most either way)";
  return {};
}

// Phases as the tools write them jump by 360 degrees at +-180; taken apart
// from the jumps they interpolate smoothly.
void unwrap_phases(std::vector<CurvePoint>& points) {
  double offset = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double step = points[i].phase_deg + offset - points[i - 1].phase_deg;
    offset -= 360.0 * std::round(step / 360.0);
    points[i].phase_deg += offset;
  }
}

// Level in dB, or the impedance as 20 log10 of its ohms: both interpolate as
// a curve on a logarithmic scale does.
double log_value(const CurvePoint& p, CurveKind kind) {
  return kind == CurveKind::frequency ? p.value : 20.0 * std::log10(p.value);
}

struct Sample {
  double log_value;
  double phase_deg;
};

Sample sample_at(const Curve& curve, double hz) {
  const auto& p = curve.points;
  if (hz <= p.front().hz) return {log_value(p.front(), curve.kind), p.front().phase_deg};
  if (hz >= p.back().hz) return {log_value(p.back(), curve.kind), p.back().phase_deg};
  const auto above = std::upper_bound(p.begin(), p.end(), hz,
                                      [](double f, const CurvePoint& q) { return f < q.hz; });
  const CurvePoint& a = *(above - 1);
  const CurvePoint& b = *above;
  // Logarithms apart: the ratios of frequencies far apart would overflow.
  const double t = (std::log(hz) - std::log(a.hz)) / (std::log(b.hz) - std::log(a.hz));
  const double va = log_value(a, curve.kind), vb = log_value(b, curve.kind);
  return {va + t * (vb - va), a.phase_deg + t * (b.phase_deg - a.phase_deg)};
}

Complex bin_value(const Sample& s, CurveKind kind, double reference_ohm) {
  double magnitude = std::pow(10.0, s.log_value / 20.0);
  if (kind == CurveKind::impedance) magnitude /= reference_ohm;  // the block holds Z / R
  const double radians = s.phase_deg * std::numbers::pi / 180.0;
  return {real(magnitude * std::cos(radians)), real(magnitude * std::sin(radians))};
}

}  // namespace

namespace {

// A data line's level (or ohms) and phase; a message when the line is not one.
std::string read_values(const std::vector<std::string_view>& fields, CurveKind kind, CurvePoint& p,
                        bool& has_phase) {
  if (fields.size() < 2)
    return kind == CurveKind::frequency ? "a frequency without a level"
                                        : "a frequency without ohms";
  has_phase = fields.size() >= 3;
  for (std::size_t i = 1; i < std::min<std::size_t>(fields.size(), 3); ++i) {
    double& v = i == 1 ? p.value : p.phase_deg;
    if (!parse_number(fields[i], v)) return "not a number: \"" + std::string(fields[i]) + "\"";
  }
  return {};
}

std::string quoted_line(std::string_view line) {
  constexpr std::size_t kShown = 40;
  return "\"" + std::string(line.substr(0, kShown)) + (line.size() > kShown ? "...\"" : "\"");
}

}  // namespace

files::Decoded<Curve> read_curve_text(std::string_view text, CurveKind kind) {
  files::Decoded<Curve> d;
  Curve& curve = d.value;
  curve.kind = kind;
  if (text.find('\0') != text.npos) return {{}, "not a text file"};
  std::size_t line_number = 0;
  std::size_t start = 0;
  std::size_t first_with_phase = 0, first_without_phase = 0;  // line numbers, 0 for none
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == text.npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string decimal_points;  // the line with its decimal commas made points
    const bool decimal_commas = has_decimal_commas(line);
    if (decimal_commas) {
      decimal_points = std::string(line);
      std::replace(decimal_points.begin(), decimal_points.end(), ',', '.');
    }
    const std::vector<std::string_view> fields =
        fields_of(decimal_commas ? std::string_view(decimal_points) : line,
                  decimal_commas ? kSeparatorsBesideDecimalCommas : kSeparators);
    CurvePoint p;
    if (fields.empty() || !parse_number(fields[0], p.hz)) continue;  // a comment or a header
    bool has_phase = false;
    if (const std::string e = read_values(fields, kind, p, has_phase); !e.empty()) {
      // Tools head their data with a line of the measurement's conditions.
      if (curve.points.empty()) {
        curve.notes.push_back(at_line(line_number, quoted_line(line) + " taken as a header"));
        continue;
      }
      return {{}, at_line(line_number, e)};
    }
    if (const std::string e = out_of_range(p, kind); !e.empty())
      return {{}, at_line(line_number, e)};
    if (p.hz == 0) continue;  // a DC line: the bins start above it
    if (!curve.points.empty() && !(p.hz > curve.points.back().hz))
      return {{},
              at_line(line_number, "frequency " + shown(p.hz) + " Hz after " +
                                       shown(curve.points.back().hz) +
                                       " Hz (frequencies must increase)")};
    std::size_t& first = has_phase ? first_with_phase : first_without_phase;
    if (first == 0) first = line_number;
    curve.points.push_back(p);
  }
  if (curve.points.size() < 2)
    return {{},
            "fewer than two data lines (frequency, " +
                std::string(kind == CurveKind::frequency ? "dB" : "ohm") + ", phase)"};
  // A phase of 0 where the others were measured would bend the curve there.
  if (first_with_phase != 0 && first_without_phase != 0)
    return {{},
            at_line(first_without_phase,
                    "no phase (line " + std::to_string(first_with_phase) + " has one)")};
  curve.has_phase = first_with_phase != 0;
  unwrap_phases(curve.points);
  return d;
}

bool valid_rate(long rate_hz) {
  return rate_hz >= kMinRateHz && rate_hz <= kMaxRateHz;
}

namespace {

constexpr double kLowRateBelowHz = 200;

// The resonance: the highest point that stands above the points on either
// side (a curve that only rises, as an inductance does, has none).
const CurvePoint* resonance_peak(const Curve& curve) {
  const auto& p = curve.points;
  const CurvePoint* peak = nullptr;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const bool local = p[i].value > p[i - 1].value && p[i].value >= p[i + 1].value;
    if (local && (peak == nullptr || p[i].value > peak->value)) peak = &p[i];
  }
  return peak;
}

std::string rate_name(int rate_hz) {
  return "rate " + std::to_string(rate_hz) + " Hz (the " +
         (rate_hz == kLowRateHz ? "low" : "high") + " rate)";
}

}  // namespace

int chosen_rate_hz(const Curve& curve, std::string& why) {
  constexpr const char* kOther = "; --rate sets another";
  if (curve.kind == CurveKind::frequency) {
    why = rate_name(kHighRateHz) + " for a frequency response" + kOther;
    return kHighRateHz;
  }
  const CurvePoint* peak = resonance_peak(curve);
  if (peak == nullptr) {
    why = rate_name(kHighRateHz) + ": the impedance has no resonance peak" + kOther;
    return kHighRateHz;
  }
  char hz[16];
  std::snprintf(hz, sizeof hz, "%.3g", peak->hz);
  const std::string at = "the impedance peaks at " + std::string(hz) + " Hz";
  if (peak->hz < kLowRateBelowHz) {
    why = rate_name(kLowRateHz) + ": " + at + ", below " + shown(kLowRateBelowHz) +
          " Hz, where the high rate's bins are too coarse for a fit" + kOther;
    return kLowRateHz;
  }
  why =
      rate_name(kHighRateHz) + ": " + at + ", not below " + shown(kLowRateBelowHz) + " Hz" + kOther;
  return kHighRateHz;
}

namespace {

// The default plot: 5 dB a division, the band from a division above the top
// grid line to three below it.
constexpr double kDivisionDb = 5;
constexpr double kLowestSplReferenceDb = 30;
constexpr double kShiftStepDb = 10;

double loudest_anywhere(const Curve& curve) {
  double loudest = -HUGE_VAL;
  for (const CurvePoint& p : curve.points) loudest = std::max(loudest, p.value);
  return loudest;
}

CurvePoint loudest_in_band(const Curve& curve) {
  auto louder = [](const CurvePoint& a, const CurvePoint& b) { return a.value < b.value; };
  std::vector<CurvePoint> in_band;
  std::copy_if(curve.points.begin(), curve.points.end(), std::back_inserter(in_band),
               [](const CurvePoint& p) { return p.hz >= 20 && p.hz <= 20000; });
  const std::vector<CurvePoint>& from = in_band.empty() ? curve.points : in_band;
  return *std::max_element(from.begin(), from.end(), louder);
}

double top_grid_line_db(bool spl) {
  return spl ? double(MeasurementSettings{}.spl_reference_db) : 0.0;
}

}  // namespace

LevelPlacement place_levels(const Curve& curve, Levels levels, std::optional<double> shift_db) {
  LevelPlacement placed;
  placed.loudest = loudest_in_band(curve);
  const double loudest = placed.loudest.value;
  placed.spl =
      levels == Levels::spl || (levels == Levels::automatic && loudest >= kLowestSplReferenceDb);
  if (shift_db) {
    placed.shift_db = *shift_db;
    return placed;
  }
  const double top = top_grid_line_db(placed.spl);
  if (loudest <= top + kDivisionDb && loudest >= top - 2 * kDivisionDb) return placed;
  // The loudest point two dB under the top grid line, give or take half a step.
  placed.shift_db = kShiftStepDb * std::round((loudest - (top - 2)) / kShiftStepDb);
  // A point louder than the band's loudest must still fit the file.
  placed.shift_db = std::max(placed.shift_db, loudest_anywhere(curve) - kMaxLevelDb);
  return placed;
}

namespace {

// Beyond these the logarithms would not fit the number type.
constexpr double kWidestRatio = 1e30;
constexpr double kWidestDb = 600;

// The minimum phase, in radians, of the magnitudes given for bins 1..N/2 - 1
// (bin N/2 takes bin N/2 - 1's), as the analyzer's own Transform, H works it
// out. The magnitudes are taken relative to bin 1, so that the cleared bin 0
// leaves no step in the log magnitude.
std::vector<double> minimum_phase_of(const std::vector<double>& magnitudes, int points) {
  static ComplexBlock block;  // 64 kB: not on the stack
  block = ComplexBlock{};
  block.point_count = static_cast<std::int16_t>(points);
  const int half = points / 2;
  auto ln = [](double m) { return std::log(std::clamp(m, DBL_MIN, DBL_MAX)); };
  const double widest = std::log(kWidestRatio);
  for (int k = 1; k < half; ++k)
    block.bin[k].re =
        real(std::exp(std::clamp(ln(magnitudes[k]) - ln(magnitudes[1]), -widest, widest)));
  minimum_phase(block);
  std::vector<double> phase(half + 1, 0.0);
  for (int k = 1; k <= half; ++k) {
    const Complex& m = block.bin[std::min(k, half - 1)];
    phase[k] = std::atan2(to_double(m.im), to_double(m.re));
  }
  return phase;
}

// The bins end at half the rate, and the transform takes the magnitude as
// mirrored there: what the curve holds above (a voice coil's rising
// impedance) is missing from the phase below. The phase of the difference
// between the curve and that mirror, on a grid wide enough for the whole
// curve, puts it back. Empty when the curve ends within the bins.
std::vector<double> phase_beyond_the_bins(const Curve& curve, const Grid& grid) {
  constexpr int kWidestScale = 1024;
  const double rate = grid.rate_hz;
  int scale = 1;
  while (rate * scale / 2 < curve.points.back().hz && scale < kWidestScale) scale *= 2;
  if (scale == 1) return {};
  const double wide_step = rate * scale / grid.points;
  const int half = grid.points / 2;
  std::vector<double> ratio(half + 1, 1.0);
  for (int k = 1; k < half; ++k) {
    const double hz = k * wide_step;
    double mirrored = std::fmod(hz, rate);
    if (mirrored > rate / 2) mirrored = rate - mirrored;
    const double db = sample_at(curve, hz).log_value - sample_at(curve, mirrored).log_value;
    ratio[k] = std::pow(10.0, std::clamp(db, -kWidestDb, kWidestDb) / 20);
  }
  const std::vector<double> wide = minimum_phase_of(ratio, grid.points);
  // On the file's bins, linearly between the wide grid's (the phase is 0 at DC).
  std::vector<double> out(half + 1, 0.0);
  const double step = rate / grid.points;
  for (int k = 1; k <= half; ++k) {
    const double at = k * step / wide_step;
    const int j = static_cast<int>(at);
    const double t = at - j;
    out[k] = (1 - t) * wide[j] + t * wide[std::min(j + 1, half)];
  }
  return out;
}

// The phase of a magnitude-only curve: the minimum phase of its magnitude.
void take_minimum_phase(const Curve& curve, const Grid& grid, std::vector<Complex>& bins) {
  const int half = grid.points / 2;
  std::vector<double> magnitudes(half + 1, 0.0);
  for (int k = 1; k <= half; ++k)
    magnitudes[k] = std::hypot(to_double(bins[k].re), to_double(bins[k].im));
  std::vector<double> phase = minimum_phase_of(magnitudes, grid.points);
  const std::vector<double> beyond = phase_beyond_the_bins(curve, grid);
  for (int k = 1; k <= half; ++k) {
    const double radians = phase[k] + (beyond.empty() ? 0.0 : beyond[k]);
    bins[k] = {real(magnitudes[k] * std::cos(radians)), real(magnitudes[k] * std::sin(radians))};
  }
}

// The title says what the file's curve is not: a measured phase, its own level.
std::string flagged_title(const std::string& title, bool has_phase, double shift_db) {
  std::string flags;
  if (!has_phase) flags += " [minimum phase]";
  if (shift_db != 0)
    flags += " [" + shown(std::abs(shift_db)) + " dB " + (shift_db > 0 ? "low" : "high") + "]";
  constexpr std::size_t kTitleChars = 78;
  const std::size_t room = kTitleChars - std::min(flags.size(), kTitleChars);
  return title.substr(0, std::min(title.size(), room)) + flags;
}

}  // namespace

files::Decoded<files::SpectrumFile> curve_to_spectrum(const Curve& curve, const FileSetup& setup) {
  const Grid& grid = setup.grid;
  const double step = static_cast<double>(grid.rate_hz) / grid.points;
  const int half = grid.points / 2;
  const double low = curve.points.front().hz, high = curve.points.back().hz;
  const bool bin_inside = std::ceil(low / step) <= std::min(std::floor(high / step), double(half));
  if (!bin_inside)
    return {{},
            "its range " + shown(low) + " to " + shown(high) + " Hz holds no bin of " +
                std::to_string(grid.points) + " points at " + std::to_string(grid.rate_hz) +
                " Hz (bins every " + shown(step) + " Hz up to " + shown(half * step) + " Hz)"};
  files::Decoded<files::SpectrumFile> d;
  files::SpectrumFile& f = d.value;
  f.impedance_layout = curve.kind == CurveKind::impedance;
  f.point_count = grid.points;
  f.rate_hz = real(grid.rate_hz);
  // A finished response: nothing is left to calibrate, and no microphone
  // correction is to be divided out of it again.
  f.calibrated = true;
  f.lower_edge_hz = static_cast<int>(std::clamp(std::ceil(low), 1.0, 65534.0));
  f.upper_edge_hz = static_cast<int>(std::clamp(std::floor(high), f.lower_edge_hz + 1.0, 65535.0));
  const LevelPlacement& levels = setup.levels;
  if (!f.impedance_layout && loudest_anywhere(curve) - levels.shift_db > kMaxLevelDb)
    return {{},
            "shown " + shown(levels.shift_db) + " dB lower, its level of " +
                shown(loudest_anywhere(curve)) + " dB would be " +
                shown(loudest_anywhere(curve) - levels.shift_db) + " dB (" + shown(kMaxLevelDb) +
                " at most)"};
  double below_level_db = 0;  // what the bins hold under the curve's levels
  if (f.impedance_layout) {
    f.input_code = input_probe2;
    f.impedance.setup = setup.driver_setup;
  } else if (levels.spl) {
    // Corrected microphone data with the SPL switch on: the plot adds the
    // SPL base and offset to the bins and puts the default SPL reference on
    // the top grid line. The gain keeps that reference there with the switch
    // off, and in an overlay over data without SPL scaling.
    const MeasurementSettings defaults;
    f.input_code = input_mic_corrected;
    f.use_spl = true;
    f.spl_offset = defaults.spl_offset_db;
    below_level_db = levels.shift_db + kSplBaseDb + to_double(defaults.spl_offset_db);
    f.frequency.frequency_gain_db =
        real(kSplBaseDb + to_double(defaults.spl_offset_db) - top_grid_line_db(true));
  } else {
    f.input_code = input_mic_uncorrected;
    below_level_db = levels.shift_db;
  }
  f.title = flagged_title(setup.title, curve.has_phase, f.impedance_layout ? 0 : levels.shift_db);
  f.bins.assign(half + 1, Complex{});
  const double reference_ohm = to_double(f.impedance.reference_resistor_ohms);
  for (int k = 1; k <= half; ++k) {
    Sample s = sample_at(curve, k * step);
    s.log_value -= below_level_db;
    f.bins[k] = bin_value(s, curve.kind, reference_ohm);
  }
  if (!curve.has_phase) take_minimum_phase(curve, grid, f.bins);
  return d;
}

files::Decoded<std::string> spectrum_to_text(const files::SpectrumFile& f) {
  if (!(f.rate_hz > real(0)))
    return {{},
            "the file's rate is " + shown(to_double(f.rate_hz)) + " Hz: no frequencies to write"};
  static ComplexBlock block;  // 32 kB and more: not on the stack
  block = ComplexBlock{};
  files::spectrum_block_of(f, block);  // as a load leaves it
  const files::ExportSettings s = files::export_after_load(f);
  return {f.impedance_layout ? files::encode_zma(block, s) : files::encode_frd(block, s), {}};
}

}  // namespace convert
