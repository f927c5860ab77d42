/*
 * Turns a time record into lines of text and back, and writes spectrum blocks as columns of
 * frequency, level or ohms, and phase. The time format has no labels: a value is known only by its
 * line, so the encoder and the decoder must keep the same order. Decoding runs through a line
 * reader that remembers its first error, which lets the decoder read many values and ask about
 * failure afterwards. The three exports share one loop over the bins between the plot edges and
 * differ only in the columns they add.
 */
#include "files/text_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "files/private/number_text.h"
#include "files/record_file.h"
#include "screen/screen.h"

namespace files {

namespace {

// One spelling for both number types: std for long double, Real48's own by ADL.
using std::floor;
using std::log;
using std::sqrt;
using std::trunc;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kLineChars = 78;

// "d.ddddE+XX" from printf, rebuilt with a blank for a positive sign and the
// exponent padded to the build's width.
std::string full_real_text(const char* printed, int exponent_digits) {
  std::string s(printed);
  std::string sign = " ";
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  std::size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  char exp_sign = s[e + 1];
  // printf writes at least two exponent digits, so 61440 arrives as 6.14400000000000e+04; padded
  // to four digits it leaves as 6.14400000000000E+0004 behind a blank.
  std::string digits = s.substr(e + 2);
  while (static_cast<int>(digits.size()) < exponent_digits) digits = "0" + digits;
  return sign + mantissa + "E" + exp_sign + digits;
}

void add_line(std::string& out, std::string_view line) {
  out += line;
  out += kLineEnd;
}

// The lines of a text file: LF or CR LF ends, a Ctrl-Z ends the file.
std::vector<std::string_view> split_lines(std::string_view text) {
  if (std::size_t z = text.find('\x1A'); z != std::string_view::npos) text = text.substr(0, z);
  std::vector<std::string_view> lines;
  // A line end closes a line and opens none: "a" CR LF gives one line, not two. The decoder
  // depends on this, since it takes any further line as a sign that the title, stamp or tail
  // follows.
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The first number of a line, the rest of the line skipped.
std::string_view first_token(std::string_view line) {
  std::size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  line.remove_prefix(b);
  return line.substr(0, line.find_first_of(" \t"));
}

std::string bad_line(std::size_t line_number) {
  return "invalid file format: no number in line " + std::to_string(line_number);
}

// Hands out one line per call and converts it. After the first error nothing more is consumed,
// every reader returns zero or empty text, and later errors do not replace the message. A caller
// may therefore read on, but must look at error() before it uses the values. The lines are views
// into the text given, which has to outlive the reader.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : lines_(split_lines(text)) {}
  bool at_end() const { return next_ >= lines_.size(); }
  const std::string& error() const { return error_; }

  long integer() {
    long v = 0;
    // take() has already moved next_ past the line, so next_ is its number counted from 1.
    if (take() && !detail::parse_integer(first_token(current_), v)) fail(bad_line(next_));
    return error_.empty() ? v : 0;
  }
  // A number this build could not write back is refused as a save would refuse it.
  real number() {
    const long double v = any_number();
    if (!fits_the_files(v)) fail(kValueTooLargeToLoad);
    return error_.empty() ? real(v) : real(0);
  }
  // The rate must be one the build holds, and above 0.
  real rate() {
    const long double v = any_number();
    // Written as a negated "above 0" so that a rate that is not a number is refused as well, since
    // every comparison with it is false.
    if (error_.empty() && !(v > 0 && fits_the_files(v))) fail(kBadRate);
    return error_.empty() ? real(v) : real(0);
  }
  std::string text() {
    if (!take()) return {};
    return std::string(current_.substr(0, kLineChars));
  }

 private:
  long double any_number() {
    long double v = 0;
    if (take() && !detail::parse_decimal(first_token(current_), v)) fail(bad_line(next_));
    return error_.empty() ? v : 0;
  }
  bool take() {
    if (!error_.empty()) return false;
    if (at_end()) {
      fail(kEndsEarly);
      return false;
    }
    current_ = lines_[next_++];
    return true;
  }
  void fail(std::string e) {
    if (error_.empty()) error_ = std::move(e);
  }
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
  std::string_view current_;
  std::string error_;
};

wide first_bin_rounding(wide x) {
#ifdef ANALYZER_REAL48
  return floor(x + wide(0.5));  // halves up
#else
  return std::nearbyint(x);  // the coprocessor's default: halves to even
#endif
}

struct FrequencyFields {
  wide level_db;
  wide phase_deg;
};

FrequencyFields frequency_fields(const ComplexBlock& b, int i, wide f, const ExportSettings& s) {
  // The factor is 10 / ln 10, which makes this 10 times the decimal logarithm of the power: a
  // power of 100 gives 20 dB before the offset.
  wide level = wide(4.342944819) * log(bin_power(b, i)) + s.level_offset_db;
  wide phase = phase_degrees(widen(b.bin[i]), f, wide(s.phase_delay_ms));
  return {level, phase};
}

struct ImpedanceFields {
  wide ohms;
  wide phase_deg;
};

ImpedanceFields impedance_fields(const ComplexBlock& b, int i, wide f, const ExportSettings& s) {
  wide p = bin_power(b, i);
  // The bin's magnitude is the impedance as a multiple of the reference resistor: a power of 0.64
  // with 10 ohms gives 0.8 * 10 = 8 ohms.
  wide ohms = p > wide(0) ? sqrt(p) * wide(s.reference_resistor_ohms) : wide(0);
  // The phase delay setting is left out here and zero passed instead; it applies to the frequency
  // response alone.
  return {ohms, phase_degrees(widen(b.bin[i]), f, wide(0))};
}

std::string fmt(wide x, int width) {
  return screen::format_real(to_double(x), width);
}

template <class Line>
std::string export_lines(int point_count, const ExportSettings& s, Line line) {
  std::string out;
  // An empty range comes back as 0 to -1, so the loop does not run and the export is an empty
  // text.
  BinRange r = export_bins(s.lower_edge_hz, s.upper_edge_hz, s.step_hz, point_count);
  for (int i = r.first; i <= r.last; ++i) {
    wide f = wide(i) * wide(s.step_hz);
    add_line(out, fmt(f, 7) + "  " + line(i, f));
  }
  return out;
}

}  // namespace

std::string format_full_real(real x) {
  char buf[48];
#ifdef ANALYZER_REAL48
  std::snprintf(buf, sizeof buf, "%.10e", to_double(x));
  return full_real_text(buf, 2);
#else
  std::snprintf(buf, sizeof buf, "%.14Le", static_cast<long double>(x));
  return full_real_text(buf, 4);
#endif
}

// Writes four header lines, the samples, then title, input code, stamp, both markers and the gain.
// The tail is written whatever the has_ flags say. Text is cut at 78 characters, which with CR LF
// makes 80 bytes, and an empty title still takes up its line so that the lines after it keep their
// places.
std::string encode_time_text(const TimeFile& f) {
  std::string out;
  add_line(out, std::to_string(f.point_count));
  add_line(out, std::to_string(std::min(f.valid_length, f.point_count)));
  add_line(out, format_full_real(f.sample_rate_hz));
  add_line(out, f.calibrated ? "1" : "0");
  for (int k = 0; k < f.point_count; ++k) {
    // The header promises point_count samples, so a shorter vector is filled up with zeros.
    real s = k < static_cast<int>(f.samples.size()) ? f.samples[k] : real(0);
    add_line(out, screen::format_real(to_double(s), 8));
  }
  add_line(out, std::string_view(f.title).substr(0, kLineChars));
  add_line(out, std::to_string(f.input_code));
  add_line(out, std::string_view(f.stamp).substr(0, kLineChars));
  add_line(out, std::to_string(f.marker1));
  add_line(out, std::to_string(f.marker2));
  add_line(out, format_full_real(f.time_gain));
  return out;
}

Decoded<TimeFile> decode_time_text(std::string_view text) {
  LineReader in(text);
  Decoded<TimeFile> d;
  TimeFile& f = d.value;
  f.point_count = static_cast<int>(in.integer());
  f.valid_length = static_cast<int>(in.integer());
  f.sample_rate_hz = in.rate();
  f.calibrated = in.integer() == 1;
  if (!in.error().empty()) return {{}, in.error()};
  // This has to come before the resize: it limits the count read from the file to 1 through
  // kMaxPoints.
  if (std::string e = check_time_file(f); !e.empty()) return {{}, e};
  f.samples.resize(f.point_count);
  for (auto& s : f.samples) s = in.number();
  // The end is asked for only where a file may stop. Once a title line is there the input code
  // must follow, and a file that stops between the two fails as ending early; the same holds
  // within the three tail lines.
  f.has_title = !in.at_end();
  f.input_code = 3;
  if (f.has_title) {
    f.title = in.text();
    f.input_code = static_cast<int>(in.integer());
  }
  f.has_stamp = f.has_title && !in.at_end();
  if (f.has_stamp) f.stamp = in.text();
  f.has_tail = f.has_stamp && !in.at_end();
  f.marker1 = 1;
  f.marker2 = f.valid_length;
  f.time_gain = 1;
  if (f.has_tail) {
    f.marker1 = static_cast<int>(in.integer());
    f.marker2 = static_cast<int>(in.integer());
    f.time_gain = in.number();
  }
  if (!in.error().empty()) return {{}, in.error()};
  // Checked a second time because the markers were not yet read at the first check.
  if (std::string e = check_time_file(f); !e.empty()) return {{}, e};
  // As in a compact file: a gate that ends before it starts is no record's.
  if (!markers_in_order(f)) return {{}, kMarkersOutOfOrder};
  return d;
}

std::size_t largest_time_text_file() {
  // With 4096 points this is (4096 + 10) * 257 = 1055242 bytes.
  constexpr std::size_t kOtherLines = 10, kLongestLine = 255 + kLineEnd.size();
  return (kMaxPoints + kOtherLines) * kLongestLine;
}

BinRange export_bins(int lower_hz, int upper_hz, real step_hz, int point_count) {
  if (!(step_hz > real(0))) return {};
  const wide step = wide(step_hz);
  // For a lower edge of 20 Hz and a step of 15 Hz this is 20 / 15 + 0.5 = 1.83, rounded to bin 2
  // at 30 Hz. An edge that falls on a bin can differ between the builds: 30 / 15 + 0.5 = 2.5 gives
  // bin 3 with ANALYZER_REAL48 and bin 2 without.
  const double first = to_double(first_bin_rounding(wide(lower_hz) / step + wide(0.5)));
  const double last = to_double(trunc(wide(upper_hz) / step));
  // For 4096 points the last bin exported is 2046.
  const int highest = point_count / 2 - 2;
  // Compared as reals: with a step far below a hertz the edges lie beyond any
  // bin number an int holds.
  if (!(first <= last) || first > highest) return {};
  return {static_cast<int>(first), last < highest ? static_cast<int>(last) : highest};
}

std::string encode_frd(const ComplexBlock& b, const ExportSettings& s) {
  return export_lines(b.point_count, s, [&](int i, wide f) {
    FrequencyFields v = frequency_fields(b, i, f, s);
    return fmt(v.level_db, 5) + "  " + fmt(v.phase_deg, 4);
  });
}

std::string encode_zma(const ComplexBlock& z, const ExportSettings& s) {
  return export_lines(z.point_count, s, [&](int i, wide f) {
    ImpedanceFields v = impedance_fields(z, i, f, s);
    return fmt(v.ohms, 4) + "  " + fmt(v.phase_deg, 4);
  });
}

// The range comes from the frequency block, yet the same index reads both blocks, so
// zfr_compatible must hold before this is called.
std::string encode_zfr(const ComplexBlock& z, const ComplexBlock& b, const ExportSettings& s) {
  return export_lines(b.point_count, s, [&](int i, wide f) {
    ImpedanceFields zv = impedance_fields(z, i, f, s);
    FrequencyFields fv = frequency_fields(b, i, f, s);
    return fmt(zv.ohms, 4) + "  " + fmt(zv.phase_deg, 4) + "  " + fmt(fv.level_db, 5) + "  " +
           fmt(fv.phase_deg, 4);
  });
}

bool zfr_compatible(const ComplexBlock& z, const ComplexBlock& b) {
  if (z.point_count != b.point_count || !(z.rate_hz > real(0))) return false;
  // An F rate of 61440 goes with a Z rate of 40000, as 1.536 truncates to 1. A Z rate of 30720
  // gives 2, and one above the F rate gives 0; both are refused.
  return to_double(trunc(wide(b.rate_hz) / wide(z.rate_hz))) == 1.0;
}

}  // namespace files
