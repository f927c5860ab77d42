// The 48-bit software real of the `analyzer` build.
//
// Six bytes in the same layout the data files use: byte 0 the biased exponent
// (bias 129, 0 means zero), bytes 1..5 the 39-bit fraction with the sign in the
// top bit of byte 5. Every operation rounds its result to the 40-bit mantissa,
// underflows to zero and has no infinities or NaNs; an overflow saturates at the
// largest magnitude and raises a sticky flag that the file writers report.
#pragma once

#include <array>
#include <cstdint>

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
  double to_double() const;
  explicit operator double() const { return to_double(); }
  explicit operator float() const { return static_cast<float>(to_double()); }
  explicit operator long double() const { return to_double(); }

  // Rounds to nearest (ties away from zero) at bit 40 of the mantissa.
  static Real48 from_double(double v);
  static Real48 from_bytes(const std::array<std::uint8_t, 6>& b);
  std::array<std::uint8_t, 6> bytes() const { return b_; }

  // Sticky: set when a result was too large and saturated.
  static bool overflowed();
  static void clear_overflow();

  friend Real48 operator+(Real48 a, Real48 b) { return from_double(a.to_double() + b.to_double()); }
  friend Real48 operator-(Real48 a, Real48 b) { return from_double(a.to_double() - b.to_double()); }
  friend Real48 operator*(Real48 a, Real48 b) { return from_double(a.to_double() * b.to_double()); }
  friend Real48 operator/(Real48 a, Real48 b);
  Real48 operator-() const;
  Real48 operator+() const { return *this; }
  Real48& operator+=(Real48 o) { return *this = *this + o; }
  Real48& operator-=(Real48 o) { return *this = *this - o; }
  Real48& operator*=(Real48 o) { return *this = *this * o; }
  Real48& operator/=(Real48 o) { return *this = *this / o; }

  friend bool operator==(Real48 a, Real48 b) { return a.to_double() == b.to_double(); }
  friend auto operator<=>(Real48 a, Real48 b) { return a.to_double() <=> b.to_double(); }

 private:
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
