/*
 * Converts numbers to and from six-byte records and streams them in file order. Byte 0 is the
 * exponent, bytes 1 to 5 hold 39 fraction bits from low to high, and the top bit of byte 5 is the
 * sign. ANALYZER_REAL48 selects whether reals keep their 48 bits or pass through a float. Writer
 * and reader do not stop at an error: they set a flag that stays set and carry on with zeros, so a
 * caller can process a whole file and test the flags once before using the result.
 */
#include "files/record_file.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace files {

// extended_to_record takes all 64 significand bits as an integer and rounds from them; a narrower
// type would already have rounded.
static_assert(LDBL_MANT_DIG == 64, "the analyzer87 conversions need the 80-bit extended type");

namespace {

constexpr int kBias = 129;
constexpr int kFractionBits = 39;

std::int32_t clamp_to_int(long double v) {
  constexpr long double lo = std::numeric_limits<std::int32_t>::min();
  constexpr long double hi = std::numeric_limits<std::int32_t>::max();
  // Written as a negation so that NaN also lands here; converting it, or a value out of range, to
  // an integer is undefined.
  if (!(v >= lo)) return std::numeric_limits<std::int32_t>::min();
  if (v > hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Exactly the constants the writers add; in analyzer they are 48-bit reals.
long double guard_fraction(Guard g) {
  switch (g) {
    case Guard::tenth:
      return 0.1L;
    case Guard::hundredth:
      return 0.01L;
    case Guard::thousandth:
      return 0.001L;
  }
  return 0.1L;
}

// Each value is above 0.5 and truncates to 1, so the flag reads as set by either test.
long double flag_true_value(FlagKind k) {
  switch (k) {
    case FlagKind::a:
      return 1.01L;
    case FlagKind::b:
      return 1.1L;
    case FlagKind::c:
      return 1.0L;
  }
  return 1.0L;
}

}  // namespace

long double record_to_extended(const Record& b) {
  if (b[0] == 0) return 0.0L;
  std::uint64_t f =
      (static_cast<std::uint64_t>(b[5] & 0x7F) << 32) | (static_cast<std::uint64_t>(b[4]) << 24) |
      (static_cast<std::uint64_t>(b[3]) << 16) | (static_cast<std::uint64_t>(b[2]) << 8) | b[1];
  // Restores the leading 1 that the record leaves out. For 1.0 the exponent byte is 129 and f is
  // 0, giving 2^39 scaled by 2^-39.
  std::uint64_t mantissa = (std::uint64_t{1} << kFractionBits) | f;
  long double v = std::ldexp(static_cast<long double>(mantissa), b[0] - kBias - kFractionBits);
  return (b[5] & 0x80) ? -v : v;
}

bool extended_to_record(long double v, Record& out) {
  if (std::isnan(v) || std::isinf(v)) return false;
  if (v == 0.0L) {
    out = {};
    return true;
  }
  bool negative = std::signbit(v);
  int e2 = 0;
  long double m = std::frexp(std::fabs(v), &e2);  // v = m * 2^e2, m in [0.5, 1)
  int exponent = e2 - 1 + kBias;
  // Below 2^-128 the value quietly becomes zero, since an exponent byte of 0 means zero; only the
  // upper end is an error.
  if (exponent <= 0) {
    out = {};
    return true;
  }
  if (exponent > 255) return false;
  auto significand = static_cast<std::uint64_t>(std::ldexp(m, 64));  // explicit leading 1 in bit 63
  std::uint64_t mantissa = (significand >> 24) + ((significand >> 23) & 1);
  // Rounding up forty 1 bits carries into bit 40. Halving and raising the exponent restores the
  // form, and may push a value just below 2^127 out of range.
  if (mantissa >> 40) {
    mantissa >>= 1;
    if (++exponent > 255) return false;
  }
  std::uint64_t f = mantissa & ((std::uint64_t{1} << kFractionBits) - 1);
  out[0] = static_cast<std::uint8_t>(exponent);
  out[1] = static_cast<std::uint8_t>(f);
  out[2] = static_cast<std::uint8_t>(f >> 8);
  out[3] = static_cast<std::uint8_t>(f >> 16);
  out[4] = static_cast<std::uint8_t>(f >> 24);
  // -1.5 has f = 2^38, so this byte is 0x40 with the sign added, 0xC0, after an exponent byte of
  // 129.
  out[5] = static_cast<std::uint8_t>(((f >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return true;
}

float record_to_float(const Record& r) {
  return static_cast<float>(record_to_extended(r));
}

bool fits_the_files(long double v) {
  constexpr long double kBeyond = 0x1p127L;
  if (!(std::fabs(v) < kBeyond)) return false;  // NaN too
#ifdef ANALYZER_REAL48
  // Rounded to 40 bits a value just below 2^127 reaches it.
  const std::uint64_t rounded = Real48::rounded_bits(static_cast<double>(v));
  return Real48::holds_real_exponent(rounded) || std::fabs(v) < 1.0L;
#else
  // Compared after the cast, because a value just below 2^127 can round up to it as a float.
  return std::fabs(static_cast<float>(v)) < static_cast<float>(kBeyond);
#endif
}

bool float_path_record(long double v, Record& out) {
  Record first;
  if (!extended_to_record(v, first)) return false;
  // This second conversion can fail where the first passed, when the float rounds up to 2^127.
  return extended_to_record(static_cast<long double>(record_to_float(first)), out);
}

// --- writer --------------------------------------------------------------------------

void RecordWriter::append(const Record& r) {
  bytes_.insert(bytes_.end(), r.begin(), r.end());
}

void RecordWriter::write_value(long double v) {
#ifdef ANALYZER_REAL48
  append(Real48(static_cast<double>(v)).bytes());
#else
  Record r{};
  // On overflow r is still zero and is appended anyway, so later records keep their places.
  if (!float_path_record(v, r)) overflowed_ = true;
  append(r);
#endif
}

void RecordWriter::write_real(real v) {
#ifdef ANALYZER_REAL48
  append(v.bytes());
#else
  write_value(static_cast<long double>(v));
#endif
}

// 5 with a tenth is stored as 5.1 and truncates back to 5. -5 becomes -4.9, which truncates to -4,
// so fields that can be negative need read_rounded.
void RecordWriter::write_guarded(long n, Guard g) {
#ifdef ANALYZER_REAL48
  // Summed in the program's own arithmetic, as every other real.
  append((Real48(n) + Real48(static_cast<double>(guard_fraction(g)))).bytes());
#else
  write_value(static_cast<long double>(n) + guard_fraction(g));
#endif
}

void RecordWriter::write_flag(bool on, FlagKind kind) {
  write_value(on ? flag_true_value(kind) : 0.0L);
}

void RecordWriter::write_text_group(std::string_view text) {
  std::string chars(text.substr(0, kTextGroupChars));
  chars.resize(kTextGroupChars, ' ');
  bytes_.insert(bytes_.end(), chars.begin(), chars.end());
}

// --- reader --------------------------------------------------------------------------

bool RecordReader::next(Record& r) {
  if (at_end()) {
    // The position stays put, so each later read fails too and gives zero.
    failed_ = true;
    r = {};
    return false;
  }
  for (int i = 0; i < kRecordBytes; ++i) r[i] = bytes_[pos_ + i];
  pos_ += kRecordBytes;
  return true;
}

long double RecordReader::next_value() {
  Record r;
  next(r);
  return record_to_extended(r);  // exact, and the same value Real48 holds
}

real RecordReader::read_real() {
  Record r;
  next(r);
#ifdef ANALYZER_REAL48
  return Real48::from_bytes(r);  // every record is a 48-bit real
#else
  const float v = record_to_float(r);
  // The value is still returned; the caller has to check too_large().
  if (!fits_the_files(v)) too_large_ = true;
  return v;
#endif
}

std::int32_t RecordReader::read_int() {
  return clamp_to_int(std::trunc(next_value()));
}

std::int32_t RecordReader::read_rounded() {
  return clamp_to_int(std::round(next_value()));
}

bool RecordReader::read_flag() {
  return next_value() > 0.5L;
}

std::string RecordReader::read_text_group() {
  std::string text;
  for (int i = 0; i < kTextGroupRecords; ++i) {
    Record r;
    next(r);
    text.append(reinterpret_cast<const char*>(r.data()), r.size());
  }
  // A group cut short by the end of the file is dropped whole, as is any text read after an
  // earlier failure.
  if (failed_) return {};
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void RecordReader::skip(int records) {
  Record r;
  for (int i = 0; i < records; ++i) next(r);
}

}  // namespace files
