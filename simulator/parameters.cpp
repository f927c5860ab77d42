// Bench parameters by name: the table of names, units and ranges, NAME=VALUE
// files and single changes during a run.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/host_setup.h"
#include "simulator/private/bench.h"

namespace simulator {

namespace {

// One row of the table. The member pointer lets a single loop in set_bench_parameter check and
// store any numeric parameter, and range_text is what a refusal prints, so it has to change
// together with low and high.
struct ParameterSpec {
  std::string_view name;
  double BenchParameters::*field;
  double low, high;  // accepted range, inclusive
  bool whole;        // a whole number
  std::string_view range_text;
};

// The range check is inclusive, so a strict lower bound needs a small positive low; 1e-10 is
// refused just as 0 is.
constexpr double kTiny = 1e-9;  // stands for "above zero"

// Every field here is a double, flags and counts included; whole is what keeps those integral.
// mic_ir has no row because its value is a file path, which set_mic_ir handles.
constexpr ParameterSpec kParameters[] = {
    {"re_ohm", &BenchParameters::re_ohm, 0.01, 1000, false, "0.01 to 1000"},
    {"le_mh", &BenchParameters::le_mh, 0, 100, false, "0 to 100"},
    {"fs_hz", &BenchParameters::fs_hz, 5, 5000, false, "5 to 5000"},
    {"qms", &BenchParameters::qms, 0.1, 100, false, "0.1 to 100"},
    {"qes", &BenchParameters::qes, 0.05, 100, false, "0.05 to 100"},
    {"mms_g", &BenchParameters::mms_g, 0.01, 10000, false, "0.01 to 10000"},
    {"diameter_in", &BenchParameters::diameter_in, 0.5, 40, false, "0.5 to 40"},
    {"added_mass_g", &BenchParameters::added_mass_g, 0, 10000, false, "0 to 10000"},
    {"box_l", &BenchParameters::box_l, 0, 10000, false, "0 to 10000"},
    {"distance_m", &BenchParameters::distance_m, 0.05, 20, false, "0.05 to 20"},
    {"ref_ohm", &BenchParameters::ref_ohm, 0.01, 100000, false, "0.01 to 100000"},
    {"probe_ohm", &BenchParameters::probe_ohm, 0, 1e7, false, "0 to 10000000"},
    {"noise_counts", &BenchParameters::noise_counts, 0, 1000, false, "0 to 1000"},
    {"seed", &BenchParameters::seed, 0, 4294967295.0, true, "a whole number 0 to 4294967295"},
    {"oscillator_hz", &BenchParameters::oscillator_hz, 100000, 20e6, false, "100000 to 20000000"},
    {"dead", &BenchParameters::dead, 0, 1, true, "0 or 1"},
    {"reflection_m", &BenchParameters::reflection_m, 0, 100, false, "0 to 100"},
    {"reflection_gain", &BenchParameters::reflection_gain, -1, 1, false, "-1 to 1"},
    {"impulse_v", &BenchParameters::impulse_v, kTiny, 100, false, "above 0 up to 100"},
    {"mls_v", &BenchParameters::mls_v, kTiny, 100, false, "above 0 up to 100"},
    {"mic_mv_pa", &BenchParameters::mic_mv_pa, 0, 10000, false, "0 to 10000"},
    {"busy_polls", &BenchParameters::busy_polls, 1, 1e7, true, "a whole number 1 to 10000000"},
    {"dead_after", &BenchParameters::dead_after, 0, 4294967295.0, true,
     "a whole number 0 to 4294967295"},
    {"l2_mh", &BenchParameters::l2_mh, 0, 100, false, "0 to 100"},
    {"r2_ohm", &BenchParameters::r2_ohm, 0.01, 1000, false, "0.01 to 1000"},
};

// The result is a view into s, so it lives no longer than the text behind it. Blank input gives an
// empty view, and stripping \r lets files with CRLF line ends read the same.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// The whole text must be one finite number. value may already be overwritten when this returns
// false ("12abc" stores 12 before the end check fails), so callers use it only on true.
bool parse_number(std::string_view text, double& value) {
  text = trim(text);
  // from_chars accepts a minus sign but no leading plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars also reads "inf" and "nan", which isfinite turns away.
  return !text.empty() && ec == std::errc() && ptr == end && std::isfinite(value);
}

// Calls take(line, number) for each line of the text, numbered from 1, until
// one returns false; whether all were taken.
template <class Take>
bool each_line(std::string_view text, Take take) {
  int number = 1;
  for (std::size_t at = 0; at < text.size(); ++number) {
    // A last line without a newline makes find return npos, which min cuts to the text's size. For
    // "a\nb" the lines start at 0 and 2, then at becomes 4 and the loop ends; a final newline adds
    // no empty line.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    if (!take(text.substr(at, end - at), number)) return false;
    at = end + 1;
  }
  return true;
}

// The file's text, refused unread when it is too large to be a bench's.
bool read_text(std::string_view what, const std::string& path, std::string& text,
               std::string& error) {
  std::string why;
  if (platform::read_input_file(path, text, why)) return true;
  // A reason that starts with "cannot read" is replaced by one naming the path; other reasons pass
  // through as given.
  error = std::string(what) + ": " +
          (why.starts_with("cannot read") ? "cannot read '" + path + "'" : why);
  return false;
}

// One number per line, with # comments and blank lines skipped. counts is replaced only once the
// whole file has parsed.
bool read_mic_ir(const std::string& path, std::vector<double>& counts, std::string& error) {
  std::string all;
  if (!read_text("mic_ir", path, all, error)) return false;
  std::vector<double> samples;
  const bool read = each_line(all, [&](std::string_view line, int number) {
    const std::string_view text = trim(line.substr(0, line.find('#')));
    if (text.empty()) return true;
    double v = 0;
    if (!parse_number(text, v)) {
      error = "mic_ir: '" + path + "' line " + std::to_string(number) +
              ": not a number: " + std::string(text);
      return false;
    }
    samples.push_back(v);
    return true;
  });
  if (!read) return false;
  // An empty response means that no file is in use, so a file without samples is refused instead
  // of silently switching back to the computed response.
  if (samples.empty()) {
    error = "mic_ir: '" + path + "' holds no samples";
    return false;
  }
  counts = std::move(samples);
  return true;
}

bool set_mic_ir(BenchParameters& p, std::string_view value, std::string& error,
                std::string_view base_dir) {
  const std::string text(trim(value));
  if (text.empty() || text == "none") {
    p.mic_ir.clear();
    p.mic_ir_counts.clear();
    return true;
  }
  std::filesystem::path path(text);
  // A relative path counts from base_dir; without one it is left as it stands.
  if (path.is_relative() && !base_dir.empty()) path = std::filesystem::path(base_dir) / path;
  std::vector<double> counts;
  if (!read_mic_ir(path.string(), counts, error)) return false;
  // Both members change together and only after a successful read, so a refused file leaves the
  // previous response in force.
  p.mic_ir = path.string();
  p.mic_ir_counts = std::move(counts);
  return true;
}

}  // namespace

// On refusal p is left as it was and error holds the reason.
bool set_bench_parameter(BenchParameters& p, std::string_view name, std::string_view value,
                         std::string& error, std::string_view base_dir) {
  name = trim(name);
  if (name == "mic_ir") return set_mic_ir(p, value, error, base_dir);
  for (const ParameterSpec& what : kParameters) {
    if (what.name != name) continue;
    double v = 0;
    // The range is tested only after a successful parse. Whole numbers are judged by value, not
    // spelling: "2.0" passes, "2.5" does not.
    const bool ok = parse_number(value, v) && v >= what.low && v <= what.high &&
                    (!what.whole || v == std::floor(v));
    if (!ok) {
      error = "bad value '" + std::string(trim(value)) + "' for " + std::string(name) + " (" +
              std::string(what.range_text) + ")";
      return false;
    }
    p.*what.field = v;
    return true;
  }
  error = "unknown parameter '" + std::string(name) + "'";
  return false;
}

// Lines are applied in order, so a later line for the same name wins. The first bad line stops the
// reading with the earlier ones already stored in p, so a caller should drop p on false.
bool read_bench_file(BenchParameters& p, const std::string& path, std::string& error) {
  std::string all;
  if (!read_text("sim", path, all, error)) return false;
  // Lets a mic_ir path be given relative to the parameter file; a bare file name yields an empty
  // directory, which set_mic_ir ignores.
  const std::string base_dir = std::filesystem::path(path).parent_path().string();
  return each_line(all, [&](std::string_view line, int number) {
    const std::string_view text = trim(line.substr(0, line.find('#')));
    if (text.empty()) return true;
    // Only the first equals sign splits the line, so a path may contain others: "mic_ir=a=b.txt"
    // names a=b.txt. It cannot contain #, which was cut off above.
    const auto equals = text.find('=');
    std::string why;
    if (equals == std::string_view::npos) {
      why = "expected NAME=VALUE";
    } else if (set_bench_parameter(p, text.substr(0, equals), text.substr(equals + 1), why,
                                   base_dir)) {
      return true;
    }
    error = "sim: '" + path + "' line " + std::to_string(number) + ": " + why;
    return false;
  });
}

}  // namespace simulator
