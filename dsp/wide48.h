// What the `analyzer` build computes in: a 48-bit real held in a double.
//
// Every value is exactly one a Real48 can hold, and every operation rounds
// its result as Real48's own operations do (to 40 bits, ties away from zero,
// underflow to zero, saturation with the sticky flag), so results are the
// same bit for bit; only the six-byte packing between operations is gone,
// which is what made the software real slow. Stored values stay Real48.
#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>

#include "dsp/real48.h"

class Wide48 {
 public:
  constexpr Wide48() = default;
  Wide48(double v) : v_(rounded(v)) {}  // NOLINT: as freely as the number types it stands for
  Wide48(int v) : Wide48(static_cast<double>(v)) {}
  Wide48(long v) : Wide48(static_cast<double>(v)) {}
  Wide48(long long v) : Wide48(static_cast<double>(v)) {}
  Wide48(unsigned v) : Wide48(static_cast<double>(v)) {}
  Wide48(unsigned long v) : Wide48(static_cast<double>(v)) {}
  Wide48(long double v) : Wide48(static_cast<double>(v)) {}
  Wide48(float v) : Wide48(static_cast<double>(v)) {}
  Wide48(Real48 r) : v_(r.to_double()) {}  // NOLINT: exact

  operator Real48() const { return Real48::from_double(v_); }  // NOLINT: exact
  double to_double() const { return v_; }
  explicit operator double() const { return v_; }
  explicit operator float() const { return static_cast<float>(v_); }
  explicit operator long double() const { return v_; }

  friend Wide48 operator+(Wide48 a, Wide48 b) { return Wide48(a.v_ + b.v_); }
  friend Wide48 operator-(Wide48 a, Wide48 b) { return Wide48(a.v_ - b.v_); }
  friend Wide48 operator*(Wide48 a, Wide48 b) { return Wide48(a.v_ * b.v_); }
  friend Wide48 operator/(Wide48 a, Wide48 b) {
    if (b.v_ != 0) [[likely]]
      return Wide48(a.v_ / b.v_);
    return Wide48(static_cast<Real48>(a) / static_cast<Real48>(b));  // saturates, raises the flag
  }
  Wide48 operator-() const { return exact(v_ == 0 ? 0.0 : -v_); }
  Wide48 operator+() const { return *this; }
  Wide48& operator+=(Wide48 o) { return *this = *this + o; }
  Wide48& operator-=(Wide48 o) { return *this = *this - o; }
  Wide48& operator*=(Wide48 o) { return *this = *this * o; }
  Wide48& operator/=(Wide48 o) { return *this = *this / o; }
  friend bool operator==(Wide48 a, Wide48 b) { return a.v_ == b.v_; }
  friend auto operator<=>(Wide48 a, Wide48 b) { return a.v_ <=> b.v_; }

  // A stored real and a wide one meet in the wide type, as a float meets a
  // long double in the other build.
  template <std::same_as<Real48> R>
  friend Wide48 operator+(Wide48 a, R b) {
    return a + Wide48(b);
  }
  template <std::same_as<Real48> R>
  friend Wide48 operator+(R a, Wide48 b) {
    return Wide48(a) + b;
  }
  template <std::same_as<Real48> R>
  friend Wide48 operator-(Wide48 a, R b) {
    return a - Wide48(b);
  }
  template <std::same_as<Real48> R>
  friend Wide48 operator-(R a, Wide48 b) {
    return Wide48(a) - b;
  }
  template <std::same_as<Real48> R>
  friend Wide48 operator*(Wide48 a, R b) {
    return a * Wide48(b);
  }
  template <std::same_as<Real48> R>
  friend Wide48 operator*(R a, Wide48 b) {
    return Wide48(a) * b;
  }
  template <std::same_as<Real48> R>
  friend Wide48 operator/(Wide48 a, R b) {
    return a / Wide48(b);
  }
  template <std::same_as<Real48> R>
  friend Wide48 operator/(R a, Wide48 b) {
    return Wide48(a) / b;
  }
  template <std::same_as<Real48> R>
  friend bool operator==(Wide48 a, R b) {
    return a == Wide48(b);
  }
  template <std::same_as<Real48> R>
  friend auto operator<=>(Wide48 a, R b) {
    return a <=> Wide48(b);
  }

  // A double that is already a 48-bit real's value.
  static Wide48 exact(double v) {
    Wide48 w;
    w.v_ = v;
    return w;
  }

 private:
  // The value Real48::from_double(v) holds, without packing it: the same bit
  // arithmetic on the double's own bits.
  static double rounded(double v) {
    const std::uint64_t bits = Real48::rounded_bits(v);
    if (Real48::holds_real_exponent(bits)) [[likely]]
      return std::bit_cast<double>(bits);
    return Real48::from_double(v).to_double();
  }

  double v_ = 0;
};

// The run-time library, each result rounded as Real48's.
namespace wide48_detail {
inline Wide48 result(double v) {
  return std::isnan(v) ? Wide48() : Wide48(v);
}
}  // namespace wide48_detail
inline Wide48 sqrt(Wide48 x) {
  return wide48_detail::result(std::sqrt(x.to_double()));
}
inline Wide48 sin(Wide48 x) {
  return wide48_detail::result(std::sin(x.to_double()));
}
inline Wide48 cos(Wide48 x) {
  return wide48_detail::result(std::cos(x.to_double()));
}
inline Wide48 atan(Wide48 x) {
  return wide48_detail::result(std::atan(x.to_double()));
}
inline Wide48 exp(Wide48 x) {
  return wide48_detail::result(std::exp(x.to_double()));
}
inline Wide48 log(Wide48 x) {
  return wide48_detail::result(std::log(x.to_double()));
}
inline Wide48 log10(Wide48 x) {
  return wide48_detail::result(std::log10(x.to_double()));
}
inline Wide48 fabs(Wide48 x) {
  return Wide48::exact(std::fabs(x.to_double()));
}
inline Wide48 abs(Wide48 x) {
  return fabs(x);
}
inline Wide48 floor(Wide48 x) {
  return wide48_detail::result(std::floor(x.to_double()));
}
inline Wide48 trunc(Wide48 x) {
  return wide48_detail::result(std::trunc(x.to_double()));
}
inline Wide48 round(Wide48 x) {
  return wide48_detail::result(std::round(x.to_double()));
}
inline Wide48 pow(Wide48 x, Wide48 y) {
  return wide48_detail::result(std::pow(x.to_double(), y.to_double()));
}
inline Wide48 atan2(Wide48 y, Wide48 x) {
  return wide48_detail::result(std::atan2(y.to_double(), x.to_double()));
}
