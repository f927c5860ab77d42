// The inline conversions of the 48-bit real against the plain library
// formulation (frexp, ldexp, floor) they replaced: every bit must agree, on
// ties, carries out of the mantissa, overflow and underflow as on ordinary values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "dsp/real48.h"
#include "dsp/wide48.h"

namespace {

// The defaults are the encoding of zero with no overflow, so every early return below yields
// exactly that.
struct Reference {
  std::array<std::uint8_t, 6> bytes{};
  bool overflow = false;
};

// Scales the magnitude to a 40-bit integer, rounds it, then packs a biased exponent byte, 39
// fraction bits with the low byte first, and the sign in the top bit of the last byte.
Reference reference_from_double(double v) {
  Reference r;
  // Both zeros and NaN become six zero bytes; the sign of -0.0 is lost.
  if (v == 0.0 || std::isnan(v)) return r;
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  int e2 = 0;
  double m = std::frexp(a, &e2);
  std::uint64_t mant = 0;
  if (std::isinf(a)) {
    // frexp leaves the exponent of an infinity unspecified, so a large one is set here to reach
    // the saturating branch below.
    e2 = 1000;
  } else {
    double scaled = std::ldexp(m, 40);
    double whole = std::floor(scaled);
    mant = static_cast<std::uint64_t>(whole);
    // A tie rounds away from zero, since the sign was taken off first.
    if (scaled - whole >= 0.5) ++mant;
    // Rounding can carry out of 40 bits: 2^40 - 0.5 becomes 2^40, which is halved to 2^39 with the
    // exponent one higher.
    if (mant >> 40) {
      mant >>= 1;
      ++e2;
    }
  }
  // frexp returns a fraction in [0.5, 1), one binary place below the 1.x form. For 1.0, e2 is 1
  // and e is 129.
  int e = e2 - 1 + 129;
  // Tested after rounding, because a carry can lift a value just under the smallest one from
  // exponent 0 to 1. Underflow also drops the sign.
  if (e <= 0) return r;
  if (e > 255) {
    r.overflow = true;
    e = 255;
    mant = (std::uint64_t{1} << 40) - 1;
  }
  // The leading mantissa bit is always 1 here, so it isn't stored; its place holds the sign.
  std::uint64_t f = mant & ((std::uint64_t{1} << 39) - 1);
  r.bytes = {static_cast<std::uint8_t>(e),
             static_cast<std::uint8_t>(f),
             static_cast<std::uint8_t>(f >> 8),
             static_cast<std::uint8_t>(f >> 16),
             static_cast<std::uint8_t>(f >> 24),
             static_cast<std::uint8_t>(((f >> 32) & 0x7F) | (neg ? 0x80 : 0))};
  return r;
}

double reference_to_double(const std::array<std::uint8_t, 6>& b) {
  if (b[0] == 0) return 0.0;
  std::uint64_t f =
      (static_cast<std::uint64_t>(b[5] & 0x7F) << 32) | (static_cast<std::uint64_t>(b[4]) << 24) |
      (static_cast<std::uint64_t>(b[3]) << 16) | (static_cast<std::uint64_t>(b[2]) << 8) | b[1];
  // Exact: the 40 significant bits fit in the 53 of a double.
  double v = std::ldexp(1.0 + std::ldexp(static_cast<double>(f), -39), b[0] - 129);
  return (b[5] & 0x80) ? -v : v;
}

// The flag is sticky, so it is cleared first and then reflects this conversion alone. Doubles are
// compared as bits because == would accept -0.0 for 0.0.
void expect_same(double v) {
  Real48::clear_overflow();
  const Reference want = reference_from_double(v);
  const Real48 got = Real48::from_double(v);
  ASSERT_EQ(got.bytes(), want.bytes) << std::hexfloat << v;
  ASSERT_EQ(Real48::overflowed(), want.overflow) << std::hexfloat << v;
  ASSERT_EQ(std::bit_cast<std::uint64_t>(got.to_double()),
            std::bit_cast<std::uint64_t>(reference_to_double(want.bytes)))
      << std::hexfloat << v;
}

// A 40-bit mantissa m at exponent e, plus a part of the next bit down.
double at_bit_40(std::uint64_t m40, int e, double fraction_of_ulp) {
  // With 40 bits in m40, a double has 13 bits left below them, so multiples of 2^-13 are added
  // without rounding.
  return std::ldexp(static_cast<double>(m40) + fraction_of_ulp, e - 39);
}

TEST(Real48Bits, EdgesOfRoundingAndRange) {
  constexpr std::uint64_t kTop = (std::uint64_t{1} << 40) - 1;
  constexpr std::uint64_t kLow = std::uint64_t{1} << 39;
  // The parts beside 0.5 are the nearest doubles on either side of a tie.
  const double ulp_parts[] = {0.0, 0.25, 0.5 - 0x1p-13, 0.5, 0.5 + 0x1p-13, 0.75, 1.0 - 0x1p-13};
  // The biased exponent is e + 129: -129 gives 0, which underflows unless a carry saves it, and
  // 126 gives 255, which overflows if kTop carries.
  for (int e : {-140, -130, -129, -128, -127, -1, 0, 1, 50, 125, 126, 127, 128})
    for (std::uint64_t m : {kLow, kLow + 1, kLow + 12345, kTop - 1, kTop})
      for (double part : ulp_parts)
        for (double sign : {1.0, -1.0}) expect_same(sign * at_bit_40(m, e, part));
  const double specials[] = {0.0,
                             -0.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             1e-40,
                             1.7e38,
                             1.8e38};
  for (double v : specials) expect_same(v);
}

TEST(Real48Bits, AgreeOnAMillionValuesAndTheirArithmetic) {
  std::mt19937_64 rng(48);
  std::uniform_int_distribution<int> exponent(-160, 160);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  for (int i = 0; i < 1'000'000; ++i) {
    const double a = std::ldexp(mantissa(rng), exponent(rng));
    // The smaller exponent range keeps b well inside the format, while a runs past both ends.
    const double b = std::ldexp(mantissa(rng), exponent(rng) / 4);
    expect_same(a);
    // Operands are first cut to 40 bits, so the sums and products are those that stored values
    // would give.
    const double ra = reference_to_double(reference_from_double(a).bytes);
    const double rb = reference_to_double(reference_from_double(b).bytes);
    for (double result : {ra + rb, ra - rb, ra * rb}) expect_same(result);
    // Raw 64-bit patterns reach every exponent and fraction the double has.
    expect_same(std::bit_cast<double>(rng()));
  }
  Real48::clear_overflow();
}

}  // namespace

namespace {

// The computing type of the 48-bit build against the stored type's own
// operations: the same bits for every result, and the same sticky flag.
TEST(Real48Bits, WideArithmeticIsTheStoredRealsArithmetic) {
  std::mt19937_64 rng(4848);
  std::uniform_int_distribution<int> exponent(-135, 135);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  // The flag is read last, so an overflow raised while converting the result back counts too.
  auto check = [](Real48 want, Wide48 got, bool want_overflow) {
    ASSERT_EQ(static_cast<Real48>(got).bytes(), want.bytes());
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got.to_double()),
              std::bit_cast<std::uint64_t>(want.to_double()));
    ASSERT_EQ(Real48::overflowed(), want_overflow);
  };
  for (int i = 0; i < 300'000; ++i) {
    const Real48 a(std::ldexp(mantissa(rng), exponent(rng)));
    // Every 97th divisor is zero, starting with the first, to cover division by zero.
    const Real48 b(i % 97 == 0 ? 0.0 : std::ldexp(mantissa(rng), exponent(rng)));
    const Wide48 wa(a), wb(b);
    // Lambdas without captures convert to these pointers; the unary operations ignore their second
    // operand to fit the same table.
    struct Op {
      Real48 (*stored)(Real48, Real48);
      Wide48 (*computed)(Wide48, Wide48);
    };
    const Op ops[] = {
        {[](Real48 x, Real48 y) { return x + y; }, [](Wide48 x, Wide48 y) { return x + y; }},
        {[](Real48 x, Real48 y) { return x - y; }, [](Wide48 x, Wide48 y) { return x - y; }},
        {[](Real48 x, Real48 y) { return x * y; }, [](Wide48 x, Wide48 y) { return x * y; }},
        {[](Real48 x, Real48 y) { return x / y; }, [](Wide48 x, Wide48 y) { return x / y; }},
        {[](Real48 x, Real48) { return -x; }, [](Wide48 x, Wide48) { return -x; }},
        {[](Real48 x, Real48) { return sqrt(x); }, [](Wide48 x, Wide48) { return sqrt(x); }},
        {[](Real48 x, Real48 y) { return atan2(x, y); },
         [](Wide48 x, Wide48 y) { return atan2(x, y); }},
    };
    for (const Op& op : ops) {
      Real48::clear_overflow();
      const Real48 want = op.stored(a, b);
      // Saved before the second clear, so each type's overflow is observed separately.
      const bool want_overflow = Real48::overflowed();
      Real48::clear_overflow();
      check(want, op.computed(wa, wb), want_overflow);
    }
    ASSERT_EQ(a < b, wa < wb);
    ASSERT_EQ(a == b, wa == wb);
  }
  Real48::clear_overflow();
}

}  // namespace
