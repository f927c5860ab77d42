// The converter's command line and files: the input read whole, the output
// written to a temporary file beside it and renamed into place only when
// complete, so a failed or interrupted conversion leaves no partial file.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "convert/convert.h"
#include "platform/host.h"

namespace convert {

namespace {

// Turns a command line into a request, carries out one conversion and reports it as an exit
// status. run_convert has parse_options fill an Options through the option tables, then hands the
// Request inside to convert_file. That finds the pairing of input and output formats, refuses
// options the pairing cannot take, and converts the whole input in memory through text_to_file or
// file_to_text. Errors travel as strings, empty meaning success, so each step must be checked
// before its result is used. OUT is written in the last step, after everything that can refuse the
// job.
constexpr const char* kProgram = "analyzer-convert";
// Exit status for a conversion that was attempted and failed, such as unreadable input or an OUT
// that exists without --force. kUsage is for a command line that has to be changed: a bad option,
// a wrong number of files or a pair of formats with no conversion.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The limits and names here are written out by hand, so a change to a setter's range, to kFormats
// or to kPairings needs the matching change in this text.
constexpr const char* kUsageText =
    "usage: analyzer-convert [OPTIONS] IN OUT\n"
    "Converts a frequency response or an impedance between the text that other\n"
    "tools read and write and the analyzer's full files; the extensions say which:\n"
    "  IN.FRD -> OUT.FR2   frequency, dB, phase  -> full frequency file\n"
    "  IN.ZMA -> OUT.ZF2   frequency, ohm, phase -> full impedance file\n"
    "  IN.FR2 -> OUT.FRD, IN.ZF2 -> OUT.ZMA: the analyzer's own text export\n"
    "OUT.FR2 and OUT.ZF2 need an 8.3 name (at most 8 characters before the dot).\n"
    "Options (text to file only):\n"
    "  --from frd|zma  what IN holds, whatever its extension (a tool's .txt)\n"
    "  --rate HZ       sample rate of the bins, 100..1000000 (default: 1920 for an\n"
    "                  impedance peaking below 200 Hz, else 61440)\n"
    "  --points N      FFT size: 256, 512, 1024, 2048 or 4096 (default 4096)\n"
    "  --title TEXT    the data title (default: IN's name without its extension)\n"
    "Options (FRD to FR2):\n"
    "  --levels spl|db the levels are dB SPL, or plain dB (default: dB SPL when\n"
    "                  the loudest point from 20 Hz to 20 kHz is 30 dB or more)\n"
    "  --shift-db DB   show every level DB lower (default: 0, or the step of 10 dB\n"
    "                  that brings the loudest point into the default plot)\n"
    "Options (ZMA to ZF2, the Thiele/Small setup that File, Retrieve sets):\n"
    "  --mass-g G      the added mass of the loaded run, grams (default 28.59)\n"
    "  --diameter-cm CM  the cone's effective diameter (default 16.51 cm, 6.5 in)\n"
    "  --re-ohm OHM    the measured voice-coil resistance (default: from the curve)\n"
    "  --box-l L       the closed box of the loaded run, litres (the box method)\n"
    "Options:\n"
    "  --force         replace OUT when it exists\n"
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
  // True when IN is text. It selects text_to_file over file_to_text, lets the text-only options
  // through and makes OUT subject to the 8.3 name rule.
  bool from_text;
  CurveKind kind;
};
// convert_file looks for the row with both formats and refuses the request when there is none.
// IN.FRD with OUT.ZF2 matches no row, since a frequency response cannot become an impedance.
constexpr Pairing kPairings[] = {{Format::frd, Format::fr2, true, CurveKind::frequency},
                                 {Format::zma, Format::zf2, true, CurveKind::impedance},
                                 {Format::fr2, Format::frd, false, CurveKind::frequency},
                                 {Format::zf2, Format::zma, false, CurveKind::impedance}};

std::string lower_case(std::string_view s) {
  std::string out(s);
  // Only the ASCII letters change, whatever the locale: 'A' is 65 and becomes 97, 'a'. Bytes
  // outside A to Z stay as they are.
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

std::optional<Format> format_named(std::string_view extension) {
  const std::string lower = lower_case(extension);
  for (const FormatName& f : kFormats) {
    if (f.extension == lower) return f.format;
  }
  return std::nullopt;
}

// The part after the last slash, or the whole path when it has none; a path that ends in a slash
// gives an empty name.
std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.substr(slash == path.npos ? 0 : slash + 1);
}

std::optional<Format> format_of(const std::string& path) {
  // The folders are cut off first so that a dot in one is not taken for an extension:
  // "runs.frd/data" has no format. With several dots the last one counts, so "a.b.FRD" is read as
  // frd.
  const std::string name = file_name_of(path);
  const std::size_t dot = name.rfind('.');
  if (dot == name.npos) return std::nullopt;
  return format_named(std::string_view(name).substr(dot + 1));
}

// --- the command line ----------------------------------------------------------------

struct Options {
  Request request;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

bool parse_long(std::string_view text, long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must take up the whole text, so "4096x", " 4096" and "+4096" are all refused. A
  // partly read number such as the 48 of "48k" may already be in value, so callers must look at
  // the result first.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool parse_double(std::string_view text, double& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan" as numbers, hence the finite test. It also means that the
  // range comparisons in the setters never meet a NaN, which would pass them all.
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() &&
         std::isfinite(value);
}

bool refuse(std::string_view name, std::string_view value, const std::string& what,
            std::string& error) {
  // Returns false every time, so that a setter can report and fail in one return statement. A rate
  // of 50 gives "--rate 50: a whole number of Hz from ...".
  error = std::string(name) + " " + std::string(value) + ": " + what;
  return false;
}

bool set_rate(std::string_view value, Options& o, std::string& error) {
  long n = 0;
  if (!parse_long(value, n) || !valid_rate(n))
    return refuse("--rate", value,
                  "a whole number of Hz from " + std::to_string(kMinRateHz) + " to " +
                      std::to_string(kMaxRateHz),
                  error);
  o.request.rate_hz = static_cast<int>(n);
  return true;
}

bool set_points(std::string_view value, Options& o, std::string& error) {
  long n = 0;
  if (!parse_long(value, n) || n > kMaxPoints || !files::valid_record_size(static_cast<int>(n)))
    return refuse("--points", value, "one of 256, 512, 1024, 2048, 4096", error);
  o.request.points = static_cast<int>(n);
  return true;
}

bool set_title(std::string_view value, Options& o, std::string&) {
  o.request.title = std::string(value);
  return true;
}

bool set_from(std::string_view value, Options& o, std::string& error) {
  const std::optional<Format> f = format_named(value);
  // An unknown name gives an empty optional, which differs from both formats and so is refused by
  // the same test as fr2 and zf2, which are known names but not text.
  if (f != Format::frd && f != Format::zma) return refuse("--from", value, "frd or zma", error);
  o.request.from = f == Format::frd ? CurveKind::frequency : CurveKind::impedance;
  return true;
}

bool set_levels(std::string_view value, Options& o, std::string& error) {
  // Either case is taken, as for the format names, but the message quotes the value as it was
  // typed.
  const std::string v = lower_case(value);
  if (v != "spl" && v != "db") return refuse("--levels", value, "spl or db", error);
  o.request.levels = v == "spl" ? Levels::spl : Levels::db;
  return true;
}

bool set_shift(std::string_view value, Options& o, std::string& error) {
  double db = 0;
  constexpr double kMostDb = 700;  // as far as a level may lie
  if (!parse_double(value, db) || std::abs(db) > kMostDb)
    return refuse("--shift-db", value, "dB from -700 to 700", error);
  o.request.shift_db = db;
  return true;
}

// A driver's quantity: a number from `least` up, at most `most`.
template <std::optional<double> Request::*Field>
bool set_quantity(std::string_view name, std::string_view value, Options& o, std::string& error,
                  double least, double most, const char* what) {
  double v = 0;
  // Both limits are themselves allowed. The field is set only after the checks, so a refused value
  // leaves the request as it was.
  if (!parse_double(value, v) || v < least || v > most) return refuse(name, value, what, error);
  o.request.*Field = v;
  return true;
}

bool set_mass(std::string_view value, Options& o, std::string& error) {
  return set_quantity<&Request::added_mass_g>("--mass-g", value, o, error, 0.01, 1e6,
                                              "grams from 0.01 to 1000000");
}
bool set_diameter(std::string_view value, Options& o, std::string& error) {
  return set_quantity<&Request::diameter_cm>("--diameter-cm", value, o, error, 0.1, 1000,
                                             "centimetres from 0.1 to 1000");
}
bool set_re(std::string_view value, Options& o, std::string& error) {
  // The one driver quantity that may be 0. The field then holds a value rather than being empty,
  // so has_driver_setup still counts it as given and refuses it for anything but ZMA input.
  return set_quantity<&Request::dc_resistance_ohms>(
      "--re-ohm", value, o, error, 0, 1e6, "ohms from 0 (taken from the curve) to 1000000");
}
bool set_box(std::string_view value, Options& o, std::string& error) {
  return set_quantity<&Request::box_volume_l>("--box-l", value, o, error, 0.01, 1e6,
                                              "litres from 0.01 to 1000000");
}

// A switch without a value. The field is reached through a function because the switches live at
// different depths: force inside the request, help and version in Options itself.
struct Flag {
  std::string_view name;
  bool* (*field)(Options&);
};
constexpr Flag kFlags[] = {{"--force", [](Options& o) { return &o.request.force; }},
                           {"--help", [](Options& o) { return &o.help; }},
                           {"--version", [](Options& o) { return &o.version; }}};

using Setter = bool (*)(std::string_view value, Options& o, std::string& error);
// An option with a value. A new one needs a setter, a row in kValueOptions and, when it suits only
// some pairings, a test in misplaced_options.
struct ValueOption {
  std::string_view name;
  Setter set;
};
constexpr ValueOption kValueOptions[] = {{"--rate", set_rate},     {"--points", set_points},
                                         {"--title", set_title},   {"--from", set_from},
                                         {"--levels", set_levels}, {"--shift-db", set_shift},
                                         {"--mass-g", set_mass},   {"--diameter-cm", set_diameter},
                                         {"--re-ohm", set_re},     {"--box-l", set_box}};

// "--name value" or "--name=value"; false with the message on a bad one.
bool parse_options(std::span<const std::string_view> args, Options& o, std::string& error) {
  bool files_only = false;  // after "--" every argument is a file
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Only two dashes make an option: "-x" or a lone "-" is taken as a file name. Options and
    // files may come in any order.
    if (files_only || !arg.starts_with("--")) {
      o.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      files_only = true;
      continue;
    }
    // Flags are compared with the whole argument, before any split at "=". "--force=1" therefore
    // matches no flag, and as it is no value option either, it ends as an unknown option.
    const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                   [&](const Flag& f) { return f.name == arg; });
    if (flag != std::end(kFlags)) {
      *flag->field(o) = true;
      continue;
    }
    // The first "=" divides name from value, so "--title=a=b" sets the title "a=b". Without one,
    // substr takes the argument to its end as the name.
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
    // Without "=" the next argument is used up as the value, whatever it looks like: "--title
    // --force" sets the title to "--force" and forces nothing. "--title=" gives an empty value,
    // which is still a title given.
    const std::string_view value = eq != arg.npos ? arg.substr(eq + 1) : args[++i];
    if (!option->set(value, o, error)) return false;
  }
  return true;
}

// --- the files -----------------------------------------------------------------------

bool read_input(const std::string& path, std::string& bytes, std::string& error) {
  struct stat st {};
  // A folder is tested for separately because opening one as a stream can succeed and fail only at
  // the first read, which would give no clear message. A failed stat is passed over here, as the
  // open below reports the reason.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "cannot read " + path + ": it is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // Stream buffer iterators copy every byte, white space included; together with the binary mode
  // this keeps FR2 and ZF2 data intact.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

bool write_output(const std::string& path, std::string_view bytes, std::string& error) {
  const std::size_t slash = path.rfind('/');
  // The folder keeps its slash, so "out/A.FR2" puts the temporary file at
  // "out/.analyzer-convert-XXXXXX"; a bare name puts it in the current folder. Being in OUT's own
  // folder keeps the rename within one file system, which rename requires.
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
  std::string name = file_name_of(path);
  // Only the last extension goes: "woofer.v2.frd" gives "woofer.v2". Without a dot, rfind gives
  // npos and the whole name stays.
  name = name.substr(0, name.rfind('.'));
  for (char& c : name) {
    // Works whether char is signed or not: a byte above 127 is either negative and below 32, or
    // above 126. A two-byte UTF-8 letter becomes two question marks.
    if (c < 32 || c > 126) c = '?';
  }
  return name;
}

// --- the conversions -----------------------------------------------------------------

struct Converted {
  std::string bytes;
  std::string error;
};

std::string shown(double v) {
  char buf[32];
  // Six significant digits without trailing zeros: half of 61440 shows as "30720", and half of the
  // highest rate, 500000, still has no exponent.
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool has_driver_setup(const Request& r) {
  // Tests whether each value was given, not whether it is nonzero.
  return r.added_mass_g || r.diameter_cm || r.dc_resistance_ohms || r.box_volume_l;
}

// The setup as the analyzer's own prompts take it: centimetres / 2.54 for the
// diameter, 0.0353 cubic feet a litre for the box, which makes the box method.
DriverSettings driver_setup_of(const Request& r) {
  DriverSettings s;
  // Values not given keep the defaults of DriverSettings. For those given, 16.51 cm becomes 6.5
  // inches and a box of 20 litres 0.706 cubic feet.
  if (r.added_mass_g) s.added_mass_g = real(*r.added_mass_g);
  if (r.diameter_cm) s.diameter_in = real(*r.diameter_cm / 2.54);
  if (r.dc_resistance_ohms) s.dc_resistance_ohms = real(*r.dc_resistance_ohms);
  if (r.box_volume_l) {
    s.box_volume_ft3 = real(0.0353 * *r.box_volume_l);
    s.vas_added_mass = false;
  }
  return s;
}

void note_level_shift(const LevelPlacement& placed, const Request& r, Outcome& outcome) {
  // A shift the user asked for needs no explanation, and neither does one of zero; only a shift
  // chosen for the user is announced.
  if (r.shift_db || placed.shift_db == 0) return;
  // A positive shift means that levels are shown lower: 20 reads as "20 dB low", -20 as "20 dB
  // high". The sign goes into the word, so the number is printed without it.
  const std::string low = placed.shift_db > 0 ? "low" : "high";
  outcome.notes.push_back("its loudest point, " + shown(placed.loudest.value) + " dB at " +
                          shown(placed.loudest.hz) +
                          " Hz, lies off the plot's default scale: every level is shown " +
                          shown(std::abs(placed.shift_db)) + " dB " + low +
                          ", and so read (the title says so; --shift-db 0 keeps the levels)");
}

Converted text_to_file(const std::string& bytes, CurveKind kind, const Request& r,
                       Outcome& outcome) {
  const auto curve = read_curve_text(bytes, kind);
  if (!curve.ok()) return {{}, curve.error};
  const Curve& c = curve.value;
  // The reader's own notes go first, ahead of those on the rate, the levels and the phase, so they
  // appear in the order of the work.
  outcome.notes.insert(outcome.notes.end(), c.notes.begin(), c.notes.end());
  FileSetup setup;
  if (r.rate_hz) {
    setup.grid.rate_hz = *r.rate_hz;
  } else {
    std::string why;
    // A rate picked from the curve is always reported with its reason, since it decides how far up
    // the file reaches and the user did not name it.
    setup.grid.rate_hz = chosen_rate_hz(c, why);
    outcome.notes.push_back(why);
  }
  if (r.points) setup.grid.points = *r.points;
  setup.title = r.title ? *r.title : default_title(r.in);
  // Each kind fills only its own part of the setup: levels for a frequency response, driver values
  // for an impedance. misplaced_options has already refused options meant for the other kind.
  if (kind == CurveKind::frequency) {
    setup.levels = place_levels(c, r.levels, r.shift_db);
    note_level_shift(setup.levels, r, outcome);
  } else {
    setup.driver_setup = driver_setup_of(r);
  }
  if (!c.has_phase)
    outcome.notes.push_back(
        "no phase in the file: each bin takes the minimum phase of the magnitude (the title "
        "says so)");
  const auto file = curve_to_spectrum(c, setup);
  if (!file.ok()) return {{}, file.error};
  // Takes the last point as the highest frequency, which relies on the curve being in rising order
  // with at least one point. At a rate of 61440 a curve up to 40000 Hz gets the note, as the file
  // ends at 30720 Hz.
  const double top = c.points.back().hz;
  if (top > setup.grid.rate_hz / 2.0)
    outcome.notes.push_back("the points above " + shown(setup.grid.rate_hz / 2.0) +
                            " Hz (half the rate) are left out");
  const files::Encoded encoded = files::encode_spectrum(file.value);
  if (!encoded.ok()) return {{}, encoded.error};
  return {std::string(encoded.bytes.begin(), encoded.bytes.end()), {}};
}

Converted file_to_text(const std::string& bytes, CurveKind kind) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  const auto file =
      files::decode_spectrum(data, kind == CurveKind::frequency ? files::SpectrumKind::frequency
                                                                : files::SpectrumKind::impedance);
  if (!file.ok()) return {{}, file.error};
  const auto text = spectrum_to_text(file.value);
  // Passes on both text and error unchecked; convert_file tests the error before it touches the
  // text.
  return {text.value, text.error};
}

Outcome bad_request(const std::string& message) {
  // The flag makes run_convert add the hint at --help and exit with kUsage instead of kFailed.
  Outcome o;
  o.error = message;
  o.bad_request = true;
  return o;
}

// What the request asks that its pairing cannot take; empty when nothing.
std::string misplaced_options(const Request& r, const Pairing& p) {
  // Run once the pairing is known, because the same option can be right for one and wrong for
  // another. The first conflict found is the one reported.
  if (!p.from_text && (r.rate_hz || r.points || r.title || r.from))
    return "--from, --rate, --points and --title apply to FRD and ZMA input only";
  const bool frequency_text = p.from_text && p.kind == CurveKind::frequency;
  if (!frequency_text && (r.levels != Levels::automatic || r.shift_db))
    return "--levels and --shift-db apply to FRD input only";
  const bool impedance_text = p.from_text && p.kind == CurveKind::impedance;
  if (!impedance_text && has_driver_setup(r))
    return "--mass-g, --diameter-cm, --re-ohm and --box-l apply to ZMA input only";
  if (r.added_mass_g && r.box_volume_l)
    return "--mass-g and --box-l: the loaded run has a mass or a box, not both";
  return {};
}

}  // namespace

Outcome convert_file(const Request& r) {
  // --from wins over the extension, so "data.txt" with --from zma counts as ZMA. An unknown
  // extension leaves the optional empty, which equals no format in the table and ends in the
  // refusal below.
  const std::optional<Format> from =
      r.from ? (*r.from == CurveKind::frequency ? Format::frd : Format::zma) : format_of(r.in);
  const std::optional<Format> to = format_of(r.out);
  const auto pairing = std::find_if(std::begin(kPairings), std::end(kPairings),
                                    [&](const Pairing& p) { return p.in == from && p.out == to; });
  if (pairing == std::end(kPairings))
    return bad_request("cannot convert " + r.in + " to " + r.out +
                       ": FRD to FR2, ZMA to ZF2, FR2 to FRD or ZF2 to ZMA; --from frd or "
                       "--from zma says what IN holds");
  if (const std::string e = misplaced_options(r, *pairing); !e.empty()) return bad_request(e);
  // The analyzer's names are DOS names: a longer one is cut to another file.
  if (pairing->from_text && !platform::fits_8_3(file_name_of(r.out)))
    return bad_request(r.out + ": the analyzer opens only 8.3 names (at most 8 characters " +
                       "before the dot)");
  Outcome outcome;
  struct stat st {};
  // Checked before the input is read, so a refusal costs no work. A stat that fails for another
  // reason, such as a missing folder, counts as not existing and is left for write_output to
  // report.
  if (!r.force && ::stat(r.out.c_str(), &st) == 0) {
    outcome.error = r.out + " exists (--force replaces it)";
    return outcome;
  }
  std::string bytes;
  if (!read_input(r.in, bytes, outcome.error)) return outcome;
  const Converted converted = pairing->from_text ? text_to_file(bytes, pairing->kind, r, outcome)
                                                 : file_to_text(bytes, pairing->kind);
  // Returning here leaves an existing OUT untouched even with --force, as nothing has been written
  // yet.
  if (!converted.error.empty()) {
    outcome.error = r.in + ": " + converted.error;
    return outcome;
  }
  // The result can be ignored because a failure also fills outcome.error, which the caller tests.
  write_output(r.out, converted.bytes, outcome.error);
  return outcome;
}

int run_convert(std::span<const std::string_view> args) {
  Options o;
  std::string error;
  auto say = [](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  };
  // Parsing comes before --help and --version are looked at, so a bad option is an error even
  // beside --help. An option given twice keeps its last value.
  if (!parse_options(args, o, error)) {
    say(error + " (see --help)");
    return kUsage;
  }
  if (o.help) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (o.version) {
    std::printf("%s %s\n", kProgram, ANALYZER_VERSION);
    return 0;
  }
  // Counted after --help and --version, which work without files.
  if (o.files.size() != 2) {
    say("needs IN and OUT (see --help)");
    return kUsage;
  }
  o.request.in = o.files[0];
  o.request.out = o.files[1];
  const Outcome outcome = convert_file(o.request);
  if (outcome.ok()) {
    // Notes go to standard error and only after success; a failed conversion prints its error
    // alone.
    for (const std::string& note : outcome.notes) say(o.request.in + ": " + note);
    return 0;
  }
  say(outcome.bad_request ? outcome.error + " (see --help)" : outcome.error);
  return outcome.bad_request ? kUsage : kFailed;
}

}  // namespace convert
