/*
 * Checks how reals, guarded integers, flags and text groups are packed into bytes and read back.
 * Most tests write through a RecordWriter, then compare its bytes as hex or hand them to a
 * RecordReader, which must be asked for the values in the order they were written. The expected
 * bytes depend on kReal48Build where the two builds differ in precision. The conversion tests skip
 * writer and reader and call the functions between long double, float and record directly, at
 * rounding steps and range ends.
 */
#include "files/record_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dsp/real48.h"
#include "files_test_util.h"

namespace {

using files::FlagKind;
using files::Guard;
using files::Record;
using files::RecordReader;
using files::RecordWriter;
using files_test::hex;

// Takes a plain function pointer, so the lambdas in the table must not capture anything. Each call
// starts a fresh writer, so no case sees another's bytes.
std::string written(void (*write)(RecordWriter&)) {
  RecordWriter w;
  write(w);
  return hex(w.bytes());
}

TEST(RecordFile, EachBuildWritesItsOwnBytes) {
  // Byte 0 is the exponent, 0x81 standing for 2^0. The mantissa follows from its low byte to its
  // high one, and the sign is the top bit of the last byte. So 10000 = 1.2207 * 2^13 has exponent
  // 0x81 + 13 = 0x8E. The analyzer87 column has zeros in bytes 1 and 2 because a float fills only
  // the upper 23 mantissa bits.
  struct Case {
    void (*write)(RecordWriter&);
    const char* analyzer;
    const char* analyzer87;
  } cases[] = {
      {[](RecordWriter& w) { w.write_real(real(0.1)); }, "7D CD CC CC CC 4C", "7D 00 00 CD CC 4C"},
      {[](RecordWriter& w) { w.write_guarded(512, Guard::tenth); }, "8A 66 66 66 06 00",
       "8A 00 00 66 06 00"},
      {[](RecordWriter& w) { w.write_real(real(-1.0)); }, "81 00 00 00 00 80", "81 00 00 00 00 80"},
      {[](RecordWriter& w) { w.write_real(real(10000.0)); }, "8E 00 00 00 40 1C",
       "8E 00 00 00 40 1C"},
      {[](RecordWriter& w) { w.write_flag(true, FlagKind::c); }, "81 00 00 00 00 00",
       "81 00 00 00 00 00"},
      {[](RecordWriter& w) { w.write_flag(false, FlagKind::a); }, "00 00 00 00 00 00",
       "00 00 00 00 00 00"},
      {[](RecordWriter& w) { w.write_flag(true, FlagKind::a); }, "81 7B 14 AE 47 01",
       "81 00 00 AE 47 01"},
      {[](RecordWriter& w) { w.write_flag(true, FlagKind::b); }, "81 CD CC CC CC 0C",
       "81 00 00 CD CC 0C"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.write), kReal48Build ? c.analyzer : c.analyzer87);
}

// A guard adds a small fraction before writing, 512 becoming 512.1, so that a stored value
// slightly off still truncates to the integer meant. Negative numbers need the rounding read,
// because the fraction moves them towards zero.
TEST(RecordFile, GuardedIntegersReadBackByTruncation) {
  RecordWriter w;
  w.write_guarded(512, Guard::tenth);
  w.write_guarded(20000, Guard::thousandth);
  w.write_guarded(4, Guard::hundredth);
  w.write_guarded(-5, Guard::tenth);
  w.write_guarded(65535, Guard::tenth);
  RecordReader r(w.bytes());
  EXPECT_EQ(r.read_int(), 512);
  EXPECT_EQ(r.read_int(), 20000);
  EXPECT_EQ(r.read_int(), 4);
  EXPECT_EQ(r.read_rounded(), -5);  // -4.9: truncation would give -4
  EXPECT_EQ(r.read_int(), 65535);
  EXPECT_TRUE(r.at_end());
  EXPECT_FALSE(r.failed());
}

TEST(RecordFile, ReadersAcceptAnyTrueValueByTheirRule) {
  RecordWriter w;
  for (double v : {1.01, 1.1, 1.0, 0.51, 0.5, 0.0}) w.write_real(real(v));
  RecordReader r(w.bytes());
  // 0.51 is true and 0.5 is false, so the limit lies above one half. The values written for a true
  // flag, 1.01, 1.1 and 1.0, all pass.
  bool expected[] = {true, true, true, true, false, false};
  for (bool e : expected) EXPECT_EQ(r.read_flag(), e);
}

// The exponent byte alone decides: with 0 there, the mantissa bits and the sign bit in the last
// byte are ignored.
TEST(RecordFile, ZeroExponentReadsAsZero) {
  std::uint8_t bytes[] = {0, 1, 2, 3, 4, 0xFF};
  RecordReader r(bytes);
  EXPECT_EQ(to_double(r.read_real()), 0.0);
  EXPECT_EQ(files::record_to_extended({0, 1, 2, 3, 4, 0xFF}), 0.0L);
}

TEST(RecordFile, TextGroupIsSeventyEightRawBlankPaddedCharacters) {
  RecordWriter w;
  w.write_text_group("abc");
  w.write_text_group("ends in blanks   ");
  w.write_text_group(std::string(100, 'x'));
  w.write_text_group("");
  // Four groups take exactly 4 * 78 bytes, so no length byte is stored. The text of 100 characters
  // is cut to 78, and blanks at the end of a text cannot be told from padding, so reading drops
  // them.
  ASSERT_EQ(w.bytes().size(), 4u * 78);
  EXPECT_EQ(std::string(w.bytes().begin(), w.bytes().begin() + 78), "abc" + std::string(75, ' '));
  RecordReader r(w.bytes());
  EXPECT_EQ(r.read_text_group(), "abc");
  EXPECT_EQ(r.read_text_group(), "ends in blanks");
  EXPECT_EQ(r.read_text_group(), std::string(78, 'x'));
  EXPECT_EQ(r.read_text_group(), "");
}

TEST(RecordFile, ReadingPastTheEndFailsAndGivesZero) {
  std::uint8_t bytes[] = {0x81, 0, 0, 0, 0, 0, 0x81, 0, 0};  // one record and a partial one
  RecordReader r(bytes);
  EXPECT_EQ(to_double(r.read_real()), 1.0);
  // Three bytes remain, but less than a whole record counts as the end. The failure is set only by
  // the next read, so at_end can be tested without spoiling the reader.
  EXPECT_TRUE(r.at_end());
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.read_int(), 0);
  EXPECT_TRUE(r.failed());
}

// The analyzer87 conversions are plain functions: checked here in both builds.
Record ext(long double v) {
  Record r{};
  // An ASSERT cannot be used in a function that returns a value, so a refused number is reported
  // here and the record is returned anyway.
  EXPECT_TRUE(files::extended_to_record(v, r)) << static_cast<double>(v);
  return r;
}

TEST(Analyzer87Conversion, RoundsByTheFirstDroppedBitOnly) {
  EXPECT_EQ(hex(ext(0.1L)), "7D CD CC CC CC 4C");
  // The mantissa stores 39 bits, so near 1.0 the last one kept is 2^-39 and the first one dropped
  // is 2^-40. Here that bit is set and the stored mantissa goes up by one.
  EXPECT_EQ(hex(ext(1.0L + std::ldexp(1.0L, -40))),
            "81 01 00 00 00 00");  // a tie goes away from zero
  EXPECT_EQ(hex(ext(-1.0L - std::ldexp(1.0L, -40))), "81 01 00 00 00 80");
  // The 2^-40 bit is clear, so the lower bits are dropped however many are set.
  EXPECT_EQ(hex(ext(1.0L + std::ldexp(1.0L, -41) + std::ldexp(1.0L, -63))), "81 00 00 00 00 00");
  // A carry out of the mantissa moves the exponent.
  EXPECT_EQ(hex(ext(2.0L - std::ldexp(1.0L, -41))), "82 00 00 00 00 00");
}

TEST(Analyzer87Conversion, RangeEnds) {
  // Exponent byte 0x81 - 128 = 1, the smallest that is not read as zero.
  EXPECT_EQ(hex(ext(std::ldexp(1.0L, -128))), "01 00 00 00 00 00");
  EXPECT_EQ(hex(ext(std::ldexp(1.0L, -129))), "00 00 00 00 00 00");   // exponent 0: zero, no error
  EXPECT_EQ(hex(ext(-std::ldexp(1.0L, -140))), "00 00 00 00 00 00");  // sign dropped
  Record r{};
  // 2^127 would need the exponent 0x81 + 127 = 256, which does not fit a byte.
  EXPECT_FALSE(files::extended_to_record(std::ldexp(1.0L, 127), r));
  // The value itself is below 2^127, but rounding carries it up to that limit. The range must
  // therefore be judged after rounding.
  EXPECT_FALSE(
      files::extended_to_record((2.0L - std::ldexp(1.0L, -41)) * std::ldexp(1.0L, 126), r));
  EXPECT_FALSE(files::extended_to_record(INFINITY, r));
  EXPECT_TRUE(files::extended_to_record((2.0L - std::ldexp(1.0L, -39)) * std::ldexp(1.0L, 126), r));
  EXPECT_EQ(hex(r), "FF FF FF FF FF 7F");
}

TEST(Analyzer87Conversion, RecordToExtendedIsExact) {
  Record r = {0x81, 0x01, 0, 0, 0, 0x80};
  // The lowest mantissa bit is worth 2^-39 at exponent 0x81, and the 0x80 in the last byte makes
  // the value negative.
  EXPECT_EQ(files::record_to_extended(r), -(1.0L + std::ldexp(1.0L, -39)));
  EXPECT_EQ(files::record_to_extended({0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}),
            static_cast<long double>(Real48(0.1).to_double()));
}

TEST(Analyzer87Conversion, FilesPassBetweenTheBuilds) {
  // analyzer87 writes through a float; analyzer reads those bytes exactly.
  for (long double v : {0.1L, 512.1L, -3.14159L, 61440.0L, 1e-30L, 1.5e38L}) {
    Record r87{};
    ASSERT_TRUE(files::float_path_record(v, r87));
    EXPECT_EQ(Real48::from_bytes(r87).to_double(), static_cast<double>(static_cast<float>(v)))
        << (double)v;
    // In the hex text each byte takes three characters, so position 3, length 5 covers bytes 1 and
    // 2.
    EXPECT_EQ(hex(r87).substr(3, 5), "00 00") << "low 16 mantissa bits are zero";
    // analyzer writes all 40 bits; analyzer87 reads them to the nearest float.
    Record r48 = Real48(static_cast<double>(v)).bytes();
    EXPECT_EQ(files::record_to_float(r48), static_cast<float>(v)) << (double)v;
  }
  // A value of 2^127 or more cannot leave analyzer87.
  Record r{};
  // 3e38 fits a float, whose limit is about 3.4e38, but lies above 2^127, about 1.7e38.
  EXPECT_FALSE(files::float_path_record(3e38L, r));
}

TEST(RecordFile, Analyzer87ReportsAnOverflowInsteadOfStopping) {
  RecordWriter w;
  w.write_real(real(1.0));
  EXPECT_FALSE(w.overflowed());
  if (!kReal48Build) {
    // The same value goes through the writer here, which remembers the failure in a flag that a
    // caller can query after writing.
    w.write_real(real(3e38));
    EXPECT_TRUE(w.overflowed());
  }
}

}  // namespace
