// The converter's command line and files: the input read whole, the output
// written to a temporary file beside it and renamed into place only when
// complete, so a failed or interrupted conversion leaves no partial file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "convert/convert.h"
#include "platform/host.h"

namespace convert {

namespace {

constexpr const char* kProgram = "analyzer-convert";
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText =
    "usage: analyzer-convert [OPTIONS] IN OUT\n"
    "Converts a frequency response or an impedance between the text that other\n"
    "tools read and write and the analyzer's full files; the extensions say which:\n"
    "  IN.FRD -> OUT.FR2   frequency, dB, phase  -> full frequency file\n"
    "  IN.ZMA -> OUT.ZF2   frequency, ohm, phase -> full impedance file\n"
    "  IN.FR2 -> OUT.FRD, IN.ZF2 -> OUT.ZMA: the analyzer's own text export\n"
    "Options (text to file only):\n"
    "  --rate HZ      sample rate of the bins, 100..1000000 (default 61440)\n"
    "  --points N     FFT size: 256, 512, 1024, 2048 or 4096 (default 4096)\n"
    "  --title TEXT   the data title (default: IN's name without its extension)\n"
    "Options:\n"
    "  --force        replace OUT when it exists\n"
    "  --help, --version\n";

enum class Format { frd, zma, fr2, zf2 };
struct FormatName {
  std::string_view extension;
  Format format;
};
constexpr FormatName kFormats[] = {
    {"frd", Format::frd}, {"zma", Format::zma}, {"fr2", Format::fr2}, {"zf2", Format::zf2}};

// The conversions there are: text to file and file to text, never across kinds.
struct Pairing {
  Format in, out;
  bool from_text;
  CurveKind kind;
};
constexpr Pairing kPairings[] = {{Format::frd, Format::fr2, true, CurveKind::frequency},
                                 {Format::zma, Format::zf2, true, CurveKind::impedance},
                                 {Format::fr2, Format::frd, false, CurveKind::frequency},
                                 {Format::zf2, Format::zma, false, CurveKind::impedance}};

struct Options {
  std::optional<long> rate_hz;
  std::optional<long> points;
  std::optional<std::string> title;
  bool force = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

int fail(const std::string& message, int code = kFailed) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return code;
}

std::string lower_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

std::optional<Format> format_of(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == path.npos || (slash != path.npos && dot < slash)) return std::nullopt;
  const std::string extension = lower_case(std::string_view(path).substr(dot + 1));
  for (const FormatName& f : kFormats) {
    if (f.extension == extension) return f.format;
  }
  return std::nullopt;
}

bool parse_long(std::string_view text, long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool set_rate(std::string_view value, Options& o, std::string& error) {
  long n = 0;
  if (!parse_long(value, n) || !valid_rate(n)) {
    error = "--rate " + std::string(value) + ": a whole number of Hz from " +
            std::to_string(kMinRateHz) + " to " + std::to_string(kMaxRateHz);
    return false;
  }
  o.rate_hz = n;
  return true;
}

bool set_points(std::string_view value, Options& o, std::string& error) {
  long n = 0;
  if (!parse_long(value, n) || n > kMaxPoints || !files::valid_record_size(static_cast<int>(n))) {
    error = "--points " + std::string(value) + ": one of 256, 512, 1024, 2048, 4096";
    return false;
  }
  o.points = n;
  return true;
}

bool set_title(std::string_view value, Options& o, std::string&) {
  o.title = std::string(value);
  return true;
}

struct Flag {
  std::string_view name;
  bool Options::*field;
};
constexpr Flag kFlags[] = {
    {"--force", &Options::force}, {"--help", &Options::help}, {"--version", &Options::version}};

using Setter = bool (*)(std::string_view value, Options& o, std::string& error);
struct ValueOption {
  std::string_view name;
  Setter set;
};
constexpr ValueOption kValueOptions[] = {
    {"--rate", set_rate}, {"--points", set_points}, {"--title", set_title}};

// "--name value" or "--name=value"; false with the message on a bad one.
bool parse_options(std::span<const std::string_view> args, Options& o, std::string& error) {
  bool files_only = false;  // after "--" every argument is a file
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (files_only || !arg.starts_with("--")) {
      o.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      files_only = true;
      continue;
    }
    const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                   [&](const Flag& f) { return f.name == arg; });
    if (flag != std::end(kFlags)) {
      o.*(flag->field) = true;
      continue;
    }
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const auto option = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                     [&](const ValueOption& v) { return v.name == name; });
    if (option == std::end(kValueOptions)) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    if (eq == arg.npos && i + 1 == args.size()) {
      error = std::string(name) + " needs a value";
      return false;
    }
    const std::string_view value = eq != arg.npos ? arg.substr(eq + 1) : args[++i];
    if (!option->set(value, o, error)) return false;
  }
  return true;
}

bool read_input(const std::string& path, std::string& bytes, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot read " + path + ": it is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool write_output(const std::string& path, std::string_view bytes, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == path.npos ? std::string() : path.substr(0, slash + 1);
  const int failed = platform::write_replacing(
      path, dir + ".analyzer-convert-XXXXXX",
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (failed != 0) error = "cannot write " + path + ": " + std::strerror(failed);
  return failed == 0;
}

// The input's name without folder and extension, in the characters the
// analyzer's screen shows.
std::string default_title(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = path.substr(slash == path.npos ? 0 : slash + 1);
  name = name.substr(0, name.rfind('.'));
  for (char& c : name) {
    if (c < 32 || c > 126) c = '?';
  }
  return name;
}

files::Decoded<std::string> text_to_file(const std::string& in, const std::string& bytes,
                                         CurveKind kind, const Options& o) {
  const auto curve = read_curve_text(bytes, kind);
  if (!curve.ok()) return {{}, curve.error};
  Grid grid;
  if (o.rate_hz) grid.rate_hz = static_cast<int>(*o.rate_hz);
  if (o.points) grid.points = static_cast<int>(*o.points);
  const auto file = curve_to_spectrum(curve.value, grid, o.title ? *o.title : default_title(in));
  if (!file.ok()) return {{}, file.error};
  const double top = curve.value.points.back().hz;
  if (top > grid.rate_hz / 2.0)
    std::fprintf(stderr, "%s: %s: the points above %g Hz (half the rate) are left out\n", kProgram,
                 in.c_str(), grid.rate_hz / 2.0);
  const files::Encoded encoded = files::encode_spectrum(file.value);
  if (!encoded.ok()) return {{}, encoded.error};
  return {std::string(encoded.bytes.begin(), encoded.bytes.end()), {}};
}

files::Decoded<std::string> file_to_text(const std::string& bytes, CurveKind kind) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  const auto file =
      files::decode_spectrum(data, kind == CurveKind::frequency ? files::SpectrumKind::frequency
                                                                : files::SpectrumKind::impedance);
  if (!file.ok()) return {{}, file.error};
  return spectrum_to_text(file.value);
}

struct Conversion {
  std::string error;   // empty when OUT was written
  bool usage = false;  // the command line asked for what cannot be
};

Conversion convert_paths(const std::string& in, const std::string& out, const Options& o) {
  const std::optional<Format> from = format_of(in), to = format_of(out);
  const Pairing* pairing = nullptr;
  for (const Pairing& p : kPairings) {
    if (from && to && p.in == *from && p.out == *to) pairing = &p;
  }
  if (pairing == nullptr)
    return {"cannot convert " + in + " to " + out +
                ": FRD to FR2, ZMA to ZF2, FR2 to FRD or ZF2 to ZMA (see --help)",
            true};
  if (!pairing->from_text && (o.rate_hz || o.points || o.title))
    return {"--rate, --points and --title apply to FRD and ZMA input only", true};
  struct stat st {};
  if (!o.force && ::stat(out.c_str(), &st) == 0) return {out + " exists (--force replaces it)"};
  std::string bytes, error;
  if (!read_input(in, bytes, error)) return {error};
  const auto converted = pairing->from_text ? text_to_file(in, bytes, pairing->kind, o)
                                            : file_to_text(bytes, pairing->kind);
  if (!converted.ok()) return {in + ": " + converted.error};
  if (!write_output(out, converted.value, error)) return {error};
  return {};
}

}  // namespace

int run_convert(std::span<const std::string_view> args) {
  Options o;
  std::string error;
  if (!parse_options(args, o, error)) return fail(error + " (see --help)", kUsage);
  if (o.help) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (o.version) {
    std::printf("%s %s\n", kProgram, ANALYZER_VERSION);
    return 0;
  }
  if (o.files.size() != 2) return fail("needs IN and OUT (see --help)", kUsage);
  const Conversion done = convert_paths(o.files[0], o.files[1], o);
  return done.error.empty() ? 0 : fail(done.error, done.usage ? kUsage : kFailed);
}

std::string convert_file(const std::string& in, const std::string& out) {
  const Conversion done = convert_paths(in, out, Options{});
  return done.error;
}

}  // namespace convert
