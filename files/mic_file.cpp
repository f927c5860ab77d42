/*
 * Turns the text of a microphone file into a correction table in one upward walk over the grid,
 * pulling points from the text only as they are needed. PointReader returns a point for each data
 * line and hands quoted lines to scan_sensitivity, which writes into the same MicFile the decoder
 * is filling. Lines after the point that fills the last entry are not read, so a sensitivity given
 * there has no effect. Decoding leaves the program's settings alone; commit_mic_file passes the
 * result on.
 */
#include "files/mic_file.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include "files/private/number_text.h"
#include "files/record_file.h"

namespace files {

namespace {

using std::cos;
using std::log;
using std::pow;
using std::sin;

constexpr std::size_t kLineChars = 78;
constexpr int kGridEntries = 2048;

bool number_char(char c) {
  return c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e' || (c >= '0' && c <= '9');
}

// A number beyond what the build's reals hold does not convert.
bool convert(std::string_view run, long double& v) {
  std::string text(run);
  // A lone "." becomes "0." and reads as 0, where parse_decimal would refuse it bare.
  if (!text.empty() && text[0] == '.') text = "0" + text;
  return detail::parse_decimal(text, v) && fits_the_files(v);
}

struct MicPoint {
  wide frequency = 1;
  wide level = 100;
  wide phase = 360;
};

// "... 12.6 mV ..." in a line holding a double quote: the number that ends
// before each M-V pair (never starting in column 1) sets the sensitivity.
void scan_sensitivity(std::string_view line, MicFile& file) {
  for (std::size_t m = 1; m + 1 < line.size(); ++m) {
    if ((line[m] != 'M' && line[m] != 'm') || (line[m + 1] != 'V' && line[m + 1] != 'v')) continue;
    // Walks back from the M to the number's end, then to its start: "12.6 mV" yields 12.6. Both
    // walks stop at index 1, so column 1 is never part of the number.
    std::size_t end = m;
    while (end > 1 && !number_char(line[end - 1])) --end;
    std::size_t start = end;
    while (start > 1 && number_char(line[start - 1])) --start;
    long double s = 0;
    if (start == end || !convert(line.substr(start, end - start), s) || !(s > 0)) continue;
    // 20 log10(x) as 20 / ln 10 times ln x: 12.6 mV gives 8.68589 * ln 2, about 6.02 dB.
    file.sensitivity_db = real(wide(8.68589) * log(wide(s) / wide(6.3)));
    file.sensitivity_found = true;
  }
}

class PointReader {
 public:
  PointReader(std::string_view text, MicFile& file) : text_(text), file_(file) {
    if (std::size_t z = text_.find('\x1A'); z != std::string_view::npos) text_ = text_.substr(0, z);
  }
  bool invalid() const { return invalid_; }

  // The next data line's point; nothing at the end of the file or once invalid.
  std::optional<MicPoint> next() {
    while (!invalid_ && !text_.empty()) {
      std::size_t nl = text_.find('\n');
      std::string_view line = text_.substr(0, nl);
      text_.remove_prefix(nl == std::string_view::npos ? text_.size() : nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Cut before the quote test, so a quote past column 78 does not make a header line.
      line = line.substr(0, kLineChars);
      if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
      if (line.find('"') != std::string_view::npos) {
        scan_sensitivity(line, file_);
        continue;
      }
      return parse(line);
    }
    return std::nullopt;
  }

 private:
  std::optional<MicPoint> parse(std::string_view line) {
    // Level 100 and phase 360 fail the tests below, so a missing column shows by its leftover
    // default.
    wide values[3] = {1, 100, 360};
    int count = 0;
    std::size_t i = 0;
    while (i < line.size() && count < 3) {
      if (!number_char(line[i])) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < line.size() && number_char(line[j])) ++j;
      long double v = 0;
      if (!convert(line.substr(i, j - i), v)) return fail();
      values[count++] = wide(v);
      i = j;
    }
    MicPoint p{values[0], values[1], values[2]};
    if (p.phase > wide(181)) p.phase = 0;   // no phase column: 0 degrees
    if (p.level > wide(99)) return fail();  // no level column
    return p;
  }
  std::optional<MicPoint> fail() {
    invalid_ = true;
    return std::nullopt;
  }
  std::string_view text_;
  MicFile& file_;
  bool invalid_ = false;
};

Complex correction(wide level_db, wide phase_deg) {
  wide r = pow(wide(10), level_db / wide(20));
  wide phi = phase_deg * wide(std::numbers::pi / 180);
  return {real(r * cos(phi)), real(r * sin(phi))};
}

}  // namespace

Decoded<MicFile> decode_mic_file(std::string_view text, real high_rate_hz) {
  Decoded<MicFile> d;
  MicFile& file = d.value;
  PointReader points(text, file);
  auto bin_hz = [&](int q) { return wide(q) * wide(high_rate_hz) / wide(4096); };

  std::optional<MicPoint> p = points.next();
  if (!p) return {{}, kBadMicFile};
  MicPoint current = *p;
  int q = 1;
  for (; q <= kGridEntries && bin_hz(q) < current.frequency; ++q)
    file.table.entry[q] = correction(current.level, current.phase);
  while (q <= kGridEntries) {
    MicPoint previous = current;
    p = points.next();
    if (!p) break;
    current = *p;
    // q never moves back, so a point lower in frequency than the one before fills nothing and only
    // starts the next stretch.
    for (; q <= kGridEntries && current.frequency >= bin_hz(q); ++q) {
      wide span = previous.frequency - current.frequency;
      if (span == wide(0)) {
        file.table.entry[q] = correction(current.level, current.phase);
        continue;
      }
      // span and t are both zero or negative, and the signs cancel: from 100 Hz at 0 dB to 200 Hz
      // at 6 dB, the entry at 150 Hz has t = -0.5 and level 0 + (0 - 6) * -0.5 = 3 dB.
      wide t = (bin_hz(q) - previous.frequency) / span;
      file.table.entry[q] = correction(previous.level + (previous.level - current.level) * t,
                                       previous.phase + (previous.phase - current.phase) * t);
    }
  }
  // next() gives nothing both at the end of the text and on a bad line; the two are told apart
  // here, before the last point is held to the top of the grid.
  if (points.invalid()) return {{}, kBadMicFile};
  for (; q <= kGridEntries; ++q) file.table.entry[q] = correction(current.level, current.phase);
  file.table.entry[0] = Complex{};
  return d;
}

std::size_t largest_mic_file() {
  constexpr std::size_t kLines = 4 * kGridEntries, kLongestLine = 255 + 2;
  return kLines * kLongestLine;
}

void commit_mic_file(const MicFile& file) {
  take_mic_table(file.table, file.sensitivity_found ? &file.sensitivity_db : nullptr);
}

}  // namespace files
