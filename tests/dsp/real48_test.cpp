/*
 * Checks the 48-bit real on fixed examples: exact bytes, a zero exponent, rounding, and both ends
 * of the range. The overflow flag is shared and sticky, so the range test clears it at its start,
 * between its two overflows and at its end.
 */
#include "dsp/real48.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const Real48& r) {
  std::string s;
  char buf[4];
  for (auto b : r.bytes()) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  s.pop_back();
  return s;
}

TEST(Real48, WorkedValuesHaveTheirBytes) {
  // The exponent leads and the mantissa follows, low byte first: 10000 is 1.220703125 * 2^13, so
  // 129 + 13 gives 8E, and 0.220703125 * 128 = 28.25 gives 1C with 40 before it.
  struct Case {
    double value;
    const char* bytes;
  } cases[] = {
      {1.0, "81 00 00 00 00 00"},  {0.5, "80 00 00 00 00 00"},   {10000.0, "8E 00 00 00 40 1C"},
      {0.1, "7D CD CC CC CC 4C"},  {0.01, "7A 71 3D 0A D7 23"},  {0.001, "77 8D 97 6E 12 03"},
      {1.01, "81 7B 14 AE 47 01"}, {1.1, "81 CD CC CC CC 0C"},   {0.0, "00 00 00 00 00 00"},
      {-1.0, "81 00 00 00 00 80"}, {512.1, "8A 66 66 66 06 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(Real48(c.value)), c.bytes) << c.value;
}

TEST(Real48, ZeroExponentIsZeroWhateverFollows) {
  Real48 r = Real48::from_bytes({0, 1, 2, 3, 4, 0xFF});
  EXPECT_EQ(r.to_double(), 0.0);
}

TEST(Real48, ArithmeticRoundsToFortyBits) {
  Real48 third = Real48(1.0) / Real48(3.0);
  double d = third.to_double();
  EXPECT_NE(d, 1.0 / 3.0);
  EXPECT_NEAR(d, 1.0 / 3.0, 1e-12);
  EXPECT_EQ(hex(Real48(0.1) * Real48(10.0)), "81 00 00 00 00 00");
}

TEST(Real48, UnderflowsToZeroAndSaturatesOnOverflow) {
  Real48::clear_overflow();
  EXPECT_EQ((Real48(1e-30) * Real48(1e-30)).to_double(), 0.0);
  EXPECT_FALSE(Real48::overflowed());
  Real48 big = Real48(1e38) * Real48(1e38);
  EXPECT_TRUE(Real48::overflowed());
  // Saturation gives the largest real, just under 2^127 or about 1.7e38.
  EXPECT_GT(big.to_double(), 1.6e38);
  Real48::clear_overflow();
  Real48 q = Real48(1.0) / Real48(0.0);
  EXPECT_TRUE(Real48::overflowed());
  EXPECT_GT(q.to_double(), 1.6e38);
  Real48::clear_overflow();
}

}  // namespace
