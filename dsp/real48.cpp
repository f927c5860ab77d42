/*
 * Division, the library functions and loading from raw bytes for the software real. Operands widen
 * to double exactly, the standard library computes, and from_double rounds the result to 40 bits,
 * raising the shared sticky flag when it saturates.
 */
#include "dsp/real48.h"

#include <cmath>

Real48 Real48::from_bytes(const std::array<std::uint8_t, 6>& b) {
  Real48 r;
  r.b_ = b;
  // to_double reads such bytes as zero anyway; clearing them keeps bytes() from returning a stray
  // fraction or sign.
  if (r.b_[0] == 0) r.b_ = {};  // a zero exponent is zero, whatever follows
  return r;
}

Real48 operator/(Real48 a, Real48 b) {
  double d = b.to_double();
  if (d == 0.0) {
    // No infinities: a division by zero saturates like any overflow.
    Real48::overflow_seen = true;
    double n = a.to_double();
    // Zero over zero gives zero, but the flag raised above stays set.
    if (n == 0.0) return Real48{};
    return Real48::from_double(n < 0 ? -HUGE_VAL : HUGE_VAL);
  }
  return Real48::from_double(a.to_double() / d);
}

namespace {
// Library functions outside their domain give 0, as there is no NaN to give.
Real48 real48_result(double v) {
  // Only NaN becomes a quiet 0, as for sqrt(-1); an infinity, as from log(0), saturates and raises
  // the flag.
  return std::isnan(v) ? Real48{} : Real48::from_double(v);
}
}  // namespace

Real48 sqrt(Real48 x) {
  return real48_result(std::sqrt(x.to_double()));
}
Real48 sin(Real48 x) {
  return real48_result(std::sin(x.to_double()));
}
Real48 cos(Real48 x) {
  return real48_result(std::cos(x.to_double()));
}
Real48 atan(Real48 x) {
  return real48_result(std::atan(x.to_double()));
}
Real48 exp(Real48 x) {
  return real48_result(std::exp(x.to_double()));
}
Real48 log(Real48 x) {
  return real48_result(std::log(x.to_double()));
}
Real48 log10(Real48 x) {
  return real48_result(std::log10(x.to_double()));
}
Real48 fabs(Real48 x) {
  return real48_result(std::fabs(x.to_double()));
}
Real48 abs(Real48 x) {
  return fabs(x);
}
Real48 floor(Real48 x) {
  return real48_result(std::floor(x.to_double()));
}
Real48 trunc(Real48 x) {
  return real48_result(std::trunc(x.to_double()));
}
// Halves go away from zero: 2.5 gives 3, -2.5 gives -3.
Real48 round(Real48 x) {
  return real48_result(std::round(x.to_double()));
}
Real48 pow(Real48 x, Real48 y) {
  return real48_result(std::pow(x.to_double(), y.to_double()));
}
Real48 atan2(Real48 y, Real48 x) {
  return real48_result(std::atan2(y.to_double(), x.to_double()));
}
