// Elementary functions on `wide`, one spelling for both builds.
//
// In analyzer87 these are the long double overloads of the standard library;
// in analyzer the 48-bit real's own run-time library (found by argument-
// dependent lookup), whose every result is rounded to 40 bits.
#pragma once

#include <cmath>

#include "dsp/real.h"

namespace dsp_math {

inline constexpr long double kPi = 3.14159265358979323846264338327950288L;

inline wide pi() {
  return wide(kPi);
}
inline wide two_pi() {
  return wide(2.0L * kPi);
}

inline wide sqrt_w(wide x) {
  using std::sqrt;
  return sqrt(x);
}
inline wide sin_w(wide x) {
  using std::sin;
  return sin(x);
}
inline wide cos_w(wide x) {
  using std::cos;
  return cos(x);
}
inline wide atan_w(wide x) {
  using std::atan;
  return atan(x);
}
inline wide exp_w(wide x) {
  using std::exp;
  return exp(x);
}
inline wide log_w(wide x) {
  using std::log;
  return log(x);
}
inline wide log10_w(wide x) {
  using std::log10;
  return log10(x);
}
inline wide pow_w(wide x, wide y) {
  using std::pow;
  return pow(x, y);
}
inline wide abs_w(wide x) {
  return x < wide(0) ? -x : x;
}

// Integer part towards zero (a truncation); rounding half away from zero.
inline long trunc_int(wide x) {
  return static_cast<long>(std::trunc(to_double(x)));
}
inline long round_int(wide x) {
  return std::lround(to_double(x));
}

}  // namespace dsp_math
