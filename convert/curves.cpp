// Curves as text, and curves as the analyzer's bins.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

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
  const double t = std::log(hz / a.hz) / std::log(b.hz / a.hz);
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

files::Decoded<Curve> read_curve_text(std::string_view text, CurveKind kind) {
  files::Decoded<Curve> d;
  d.value.kind = kind;
  if (text.find('\0') != text.npos) return {{}, "not a text file"};
  std::size_t line_number = 0;
  std::size_t start = 0;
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
      line = decimal_points;
    }
    const std::vector<std::string_view> fields =
        fields_of(line, decimal_commas ? kSeparatorsBesideDecimalCommas : kSeparators);
    CurvePoint p;
    if (fields.empty() || !parse_number(fields[0], p.hz)) continue;  // a comment or a header
    if (fields.size() < 2)
      return {{},
              at_line(line_number, kind == CurveKind::frequency ? "a frequency without a level"
                                                                : "a frequency without ohms")};
    for (std::size_t i = 1; i < std::min<std::size_t>(fields.size(), 3); ++i) {
      double& v = i == 1 ? p.value : p.phase_deg;
      if (!parse_number(fields[i], v))
        return {{}, at_line(line_number, "not a number: \"" + std::string(fields[i]) + "\"")};
    }
    if (const std::string e = out_of_range(p, kind); !e.empty())
      return {{}, at_line(line_number, e)};
    if (p.hz == 0) continue;  // a DC line: the bins start above it
    if (!d.value.points.empty() && !(p.hz > d.value.points.back().hz))
      return {{},
              at_line(line_number, "frequency " + shown(p.hz) + " Hz after " +
                                       shown(d.value.points.back().hz) +
                                       " Hz (frequencies must increase)")};
    d.value.points.push_back(p);
  }
  if (d.value.points.size() < 2)
    return {{},
            "fewer than two data lines (frequency, " +
                std::string(kind == CurveKind::frequency ? "dB" : "ohm") + ", phase)"};
  unwrap_phases(d.value.points);
  return d;
}

bool valid_rate(long rate_hz) {
  return rate_hz >= kMinRateHz && rate_hz <= kMaxRateHz;
}

files::Decoded<files::SpectrumFile> curve_to_spectrum(const Curve& curve, const Grid& grid,
                                                      std::string_view title) {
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
  f.input_code = f.impedance_layout ? input_probe2 : input_mic_uncorrected;
  f.lower_edge_hz = static_cast<int>(std::clamp(std::ceil(low), 1.0, 65534.0));
  f.upper_edge_hz = static_cast<int>(std::clamp(std::floor(high), f.lower_edge_hz + 1.0, 65535.0));
  f.title = std::string(title.substr(0, std::min<std::size_t>(title.size(), 78)));
  f.bins.assign(half + 1, Complex{});
  const double reference_ohm = to_double(f.impedance.reference_resistor_ohms);
  for (int k = 1; k <= half; ++k)
    f.bins[k] = bin_value(sample_at(curve, k * step), curve.kind, reference_ohm);
  return d;
}

files::Decoded<std::string> spectrum_to_text(const files::SpectrumFile& f) {
  if (!(f.rate_hz > real(0)))
    return {{},
            "the file's rate is " + shown(to_double(f.rate_hz)) + " Hz: no frequencies to write"};
  static ComplexBlock block;  // 32 kB and more: not on the stack
  block = ComplexBlock{};
  files::spectrum_block_of(f, block);  // as a load leaves it
  files::ExportSettings s;
  s.lower_edge_hz = f.lower_edge_hz;
  s.upper_edge_hz = f.upper_edge_hz;
  s.step_hz = static_cast<real>(wide(f.rate_hz) / wide(f.point_count));
  if (f.impedance_layout) {
    s.reference_resistor_ohms = f.impedance.reference_resistor_ohms;
    return {files::encode_zma(block, s), {}};
  }
  // Sound pressure scaling holds for microphone data corrected for the
  // microphone with the switch on, as on the screen after the load.
  const bool spl = f.input_code == input_mic_corrected && f.has_use_spl && f.use_spl;
  s.level_offset_db = spl ? wide(92.94) + wide(f.spl_offset) : wide(f.frequency.frequency_gain_db);
  s.phase_delay_ms = f.frequency.phase_delay_ms;
  return {files::encode_frd(block, s), {}};
}

}  // namespace convert
