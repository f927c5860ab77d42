// Real record files: six-byte records, each one 48-bit real or six raw
// characters, with no header, no count and no padding.
//
// Both programs write the same bytes. analyzer keeps its reals in this very
// encoding and copies records unchanged; analyzer87 converts at the file
// boundary exactly as its run-time library did, so its files carry at most
// 24 significant bits. The analyzer87 conversions are plain functions on
// long double and float, usable (and tested) from either build.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/real.h"

namespace files {

using Record = std::array<std::uint8_t, 6>;
inline constexpr int kRecordBytes = 6;
inline constexpr int kTextGroupRecords = 13;
inline constexpr int kTextGroupChars = 78;

// --- the analyzer87 conversions -------------------------------------------------
// Record to extended: exact; a zero exponent byte gives +0.0.
long double record_to_extended(const Record& r);
// Extended to record: the top 40 significand bits rounded by adding the first
// dropped bit (ties away from zero, no sticky bits); zero for an exponent of 0
// or less. Returns false, leaving `out` alone, when the value is beyond the
// 48-bit range (and for infinities and NaNs).
bool extended_to_record(long double v, Record& out);
// Record to a 32-bit float: exact to extended, then nearest-even.
float record_to_float(const Record& r);
// What analyzer87 writes for a value: to 48 bits, back to extended, rounded to
// a float, and that float to 48 bits. False on overflow.
bool float_path_record(long double v, Record& out);

// Whether this build can hold v and write it back: analyzer87 rounds it to a
// float, analyzer to a 48-bit real, and either must stay below 2^127, where
// the 48-bit range ends. A value read that fails this could be shown but
// never saved again. Values too small for the build hold as zero.
bool fits_the_files(long double v);

// --- field kinds -------------------------------------------------------------------
// The fraction a guarded integer is stored with, so that the truncating reader
// never sees a value a hair below the integer.
enum class Guard { tenth, hundredth, thousandth };
// The true value of a flag: kind A 1.01, kind B 1.1, kind C 1.0.
enum class FlagKind { a, b, c };

class RecordWriter {
 public:
  void write_real(real v);
  void write_guarded(long n, Guard g);
  void write_flag(bool on, FlagKind kind);
  // 78 raw characters: cut or padded with blanks, no conversion.
  void write_text_group(std::string_view text);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // analyzer87 met a value beyond the 48-bit range; the save must be abandoned.
  bool overflowed() const { return overflowed_; }

 private:
  void append(const Record& r);
  void write_value(long double v);  // through the build's conversion
  std::vector<std::uint8_t> bytes_;
  bool overflowed_ = false;
};

class RecordReader {
 public:
  explicit RecordReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  real read_real();
  std::int32_t read_int();        // truncated toward zero
  std::int32_t read_rounded();    // nearest integer (signed guarded integers)
  bool read_flag();               // greater than 0.5
  std::string read_text_group();  // trailing blanks removed
  void skip(int records);

  // Fewer than six bytes left: a trailing partial record is not a record.
  bool at_end() const { return bytes_.size() - pos_ < kRecordBytes; }
  // A read went past the end: the file ended early. Such reads give zero.
  bool failed() const { return failed_; }
  // A real was read that this build holds but could not write back (analyzer87:
  // a record that rounds to a float of 2^127 or more).
  bool too_large() const { return too_large_; }
  int records_left() const { return static_cast<int>((bytes_.size() - pos_) / kRecordBytes); }

 private:
  bool next(Record& r);
  long double next_value();  // exact in both builds
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  bool too_large_ = false;
};

}  // namespace files
