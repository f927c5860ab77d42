// The 48-bit software real of the `analyzer` build.
//
// Six bytes in the same layout the data files use: byte 0 the biased exponent
// (bias 129, 0 means zero), bytes 1..5 the 39-bit fraction with the sign in the
// top bit of byte 5. Every operation rounds its result to the 40-bit mantissa,
// underflows to zero and has no infinities or NaNs; an overflow saturates at the
// largest magnitude and raises a sticky flag that the file writers report.
//
// The conversions to and from double are the hot path of the whole build (every
// operation is a double operation between two of them), so they are inline and
// move bits instead of calling frexp and ldexp.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

class Real48 {
 public:
  constexpr Real48() = default;
  Real48(double v) { *this = from_double(v); }  // NOLINT: reals mix freely with literals
  Real48(int v) : Real48(static_cast<double>(v)) {}
  Real48(long v) : Real48(static_cast<double>(v)) {}
  Real48(long long v) : Real48(static_cast<double>(v)) {}
  Real48(unsigned v) : Real48(static_cast<double>(v)) {}
  Real48(unsigned long v) : Real48(static_cast<double>(v)) {}
  Real48(long double v) : Real48(static_cast<double>(v)) {}
  Real48(float v) : Real48(static_cast<double>(v)) {}

  // Exact: a 40-bit mantissa and an 8-bit exponent fit a double.
  double to_double() const {
    const std::uint64_t bits = load();
    const std::uint64_t e = bits & 0xFF;
    if (e == 0) return 0.0;
    // Fraction bits 8..46, sign bit 47; the double's exponent is e - 129 + 1023.
    const std::uint64_t fraction = (bits >> 8) & kFractionMask;
    const std::uint64_t sign = (bits >> 47) & 1;
    return std::bit_cast<double>((sign << 63) | ((e + std::uint64_t{kExponentShift}) << 52) |
                                 (fraction << 13));
  }
  explicit operator double() const { return to_double(); }
  explicit operator float() const { return static_cast<float>(to_double()); }
  explicit operator long double() const { return to_double(); }

  // A real's exponent e is the double exponent e + kExponentShift; rounding
  // to bit 40 of the mantissa adds kHalfUnit and clears kDroppedBits (the
  // four-lane code rounds with the same constants).
  static constexpr std::int64_t kExponentShift = 1023 - 129;
  static constexpr std::uint64_t kHalfUnit = std::uint64_t{1} << 12;
  static constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 13) - 1;

  // Rounds to nearest (ties away from zero) at bit 40 of the mantissa.
  static Real48 from_double(double v) {
    const std::uint64_t rounded = rounded_bits(v);
    const std::uint64_t sign = rounded >> 63;
    const std::int64_t e = real_exponent(rounded);
    if (holds_real_exponent(rounded)) [[likely]] {
      Real48 r;
      r.store(static_cast<std::uint64_t>(e) | (((rounded >> 13) & kFractionMask) << 8) |
              (sign << 47));
      return r;
    }
    return out_of_range(v);
  }
  // The bits of v rounded as from_double rounds, still a double's: adding
  // half of the 40-bit unit to the magnitude bits rounds ties away from zero,
  // and a carry out of the mantissa raises the exponent by itself.
  static std::uint64_t rounded_bits(double v) {
    return (std::bit_cast<std::uint64_t>(v) + kHalfUnit) & ~kDroppedBits;
  }
  // Whether rounded bits are a real's value as they stand: neither zero nor
  // too small, too large, infinite or NaN.
  static bool holds_real_exponent(std::uint64_t rounded) {
    const std::int64_t e = real_exponent(rounded);
    return e >= 1 && e <= 255;
  }
  static Real48 from_bytes(const std::array<std::uint8_t, 6>& b);
  std::array<std::uint8_t, 6> bytes() const { return b_; }

  // Sticky: set when a result was too large and saturated.
  static bool overflowed() { return overflow_seen; }
  static void clear_overflow() { overflow_seen = false; }

  friend Real48 operator+(Real48 a, Real48 b) { return from_double(a.to_double() + b.to_double()); }
  friend Real48 operator-(Real48 a, Real48 b) { return from_double(a.to_double() - b.to_double()); }
  friend Real48 operator*(Real48 a, Real48 b) { return from_double(a.to_double() * b.to_double()); }
  friend Real48 operator/(Real48 a, Real48 b);
  Real48 operator-() const {
    Real48 r = *this;
    if (r.b_[0] != 0) r.b_[5] ^= 0x80;
    return r;
  }
  Real48 operator+() const { return *this; }
  Real48& operator+=(Real48 o) { return *this = *this + o; }
  Real48& operator-=(Real48 o) { return *this = *this - o; }
  Real48& operator*=(Real48 o) { return *this = *this * o; }
  Real48& operator/=(Real48 o) { return *this = *this / o; }

  friend bool operator==(Real48 a, Real48 b) { return a.to_double() == b.to_double(); }
  friend auto operator<=>(Real48 a, Real48 b) { return a.to_double() <=> b.to_double(); }

 private:
  static constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 39) - 1;
  static std::int64_t real_exponent(std::uint64_t double_bits) {
    return static_cast<std::int64_t>((double_bits >> 52) & 0x7FF) - kExponentShift;
  }
  static inline bool overflow_seen = false;

  // The six bytes as the low 48 bits of an integer, byte 0 lowest (the
  // layout is little-endian in files and in memory alike). Four bytes and
  // two, not one six-byte copy: the compiler builds that one in memory and
  // reads it back whole, and the read waits for the writes.
  std::uint64_t load() const {
    static_assert(std::endian::native == std::endian::little);
    std::uint32_t low = 0;
    std::uint16_t high = 0;
    std::memcpy(&low, b_.data(), 4);
    std::memcpy(&high, b_.data() + 4, 2);
    return low | (std::uint64_t{high} << 32);
  }
  void store(std::uint64_t v) {
    const auto low = static_cast<std::uint32_t>(v);
    const auto high = static_cast<std::uint16_t>(v >> 32);
    std::memcpy(b_.data(), &low, 4);
    std::memcpy(b_.data() + 4, &high, 2);
  }
  // Zero, the values too small for a real (they underflow to zero), NaN
  // (there is none to give: zero), and the values too large, which saturate.
  static Real48 out_of_range(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const std::uint64_t biased = (bits >> 52) & 0x7FF;
    const bool nan = biased == 0x7FF && (bits & ((std::uint64_t{1} << 52) - 1)) != 0;
    if (nan || biased <= std::uint64_t{kExponentShift} + 1) return Real48{};
    return saturated(bits >> 63);
  }
  // The largest magnitude, with the sticky flag raised.
  static Real48 saturated(std::uint64_t sign) {
    overflow_seen = true;
    Real48 r;
    r.store(255 | (kFractionMask << 8) | (sign << 47));
    return r;
  }

  std::array<std::uint8_t, 6> b_{};
};
static_assert(sizeof(Real48) == 6, "the 48-bit real is six bytes in memory as in files");
// The run-time library of the software real: each result rounded to 40 bits.
Real48 sqrt(Real48 x);
Real48 sin(Real48 x);
Real48 cos(Real48 x);
Real48 atan(Real48 x);
Real48 exp(Real48 x);
Real48 log(Real48 x);
Real48 log10(Real48 x);
Real48 fabs(Real48 x);
Real48 abs(Real48 x);
Real48 floor(Real48 x);
Real48 trunc(Real48 x);
Real48 round(Real48 x);
Real48 pow(Real48 x, Real48 y);
Real48 atan2(Real48 y, Real48 x);
