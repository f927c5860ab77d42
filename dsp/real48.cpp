#include "dsp/real48.h"

#include <cmath>
#include <cstring>

namespace {

bool overflow_seen = false;

constexpr int kBias = 129;
constexpr int kFractionBits = 39;

}  // namespace

double Real48::to_double() const {
  if (b_[0] == 0) return 0.0;
  std::uint64_t f = (static_cast<std::uint64_t>(b_[5] & 0x7F) << 32) |
                    (static_cast<std::uint64_t>(b_[4]) << 24) |
                    (static_cast<std::uint64_t>(b_[3]) << 16) |
                    (static_cast<std::uint64_t>(b_[2]) << 8) | b_[1];
  double m = 1.0 + std::ldexp(static_cast<double>(f), -kFractionBits);
  double v = std::ldexp(m, b_[0] - kBias);
  return (b_[5] & 0x80) ? -v : v;
}

Real48 Real48::from_double(double v) {
  Real48 r;
  if (v == 0.0 || std::isnan(v)) return r;
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  int e2 = 0;
  double m = std::frexp(a, &e2);  // a = m * 2^e2, m in [0.5, 1)
  // mantissa with the leading one: 40 bits
  std::uint64_t mant = 0;
  if (std::isinf(a)) {
    e2 = 1000;
  } else {
    double scaled = std::ldexp(m, 40);  // in [2^39, 2^40)
    double whole = std::floor(scaled);
    mant = static_cast<std::uint64_t>(whole);
    if (scaled - whole >= 0.5) ++mant;  // ties away from zero
    if (mant >> 40) {
      mant >>= 1;
      ++e2;
    }
  }
  int e = e2 - 1 + kBias;  // value = 1.f * 2^(e2-1)
  if (e <= 0) return r;    // underflow to zero
  if (e > 255) {
    overflow_seen = true;
    e = 255;
    mant = (std::uint64_t{1} << 40) - 1;
  }
  std::uint64_t f = mant & ((std::uint64_t{1} << kFractionBits) - 1);
  r.b_[0] = static_cast<std::uint8_t>(e);
  r.b_[1] = static_cast<std::uint8_t>(f);
  r.b_[2] = static_cast<std::uint8_t>(f >> 8);
  r.b_[3] = static_cast<std::uint8_t>(f >> 16);
  r.b_[4] = static_cast<std::uint8_t>(f >> 24);
  r.b_[5] = static_cast<std::uint8_t>(((f >> 32) & 0x7F) | (neg ? 0x80 : 0));
  return r;
}

Real48 Real48::from_bytes(const std::array<std::uint8_t, 6>& b) {
  Real48 r;
  r.b_ = b;
  if (r.b_[0] == 0) r.b_ = {};  // a zero exponent is zero, whatever follows
  return r;
}

bool Real48::overflowed() { return overflow_seen; }
void Real48::clear_overflow() { overflow_seen = false; }

Real48 operator/(Real48 a, Real48 b) {
  double d = b.to_double();
  if (d == 0.0) {
    // No infinities: a division by zero saturates like any overflow.
    overflow_seen = true;
    double n = a.to_double();
    if (n == 0.0) return Real48{};
    return Real48::from_double(n < 0 ? -HUGE_VAL : HUGE_VAL);
  }
  return Real48::from_double(a.to_double() / d);
}

Real48 Real48::operator-() const {
  Real48 r = *this;
  if (r.b_[0] != 0) r.b_[5] ^= 0x80;
  return r;
}

namespace {
// Library functions outside their domain give 0, as there is no NaN to give.
Real48 real48_result(double v) { return std::isnan(v) ? Real48{} : Real48::from_double(v); }
}  // namespace

Real48 sqrt(Real48 x) { return real48_result(std::sqrt(x.to_double())); }
Real48 sin(Real48 x) { return real48_result(std::sin(x.to_double())); }
Real48 cos(Real48 x) { return real48_result(std::cos(x.to_double())); }
Real48 atan(Real48 x) { return real48_result(std::atan(x.to_double())); }
Real48 exp(Real48 x) { return real48_result(std::exp(x.to_double())); }
Real48 log(Real48 x) { return real48_result(std::log(x.to_double())); }
Real48 log10(Real48 x) { return real48_result(std::log10(x.to_double())); }
Real48 fabs(Real48 x) { return real48_result(std::fabs(x.to_double())); }
Real48 abs(Real48 x) { return fabs(x); }
Real48 floor(Real48 x) { return real48_result(std::floor(x.to_double())); }
Real48 trunc(Real48 x) { return real48_result(std::trunc(x.to_double())); }
Real48 round(Real48 x) { return real48_result(std::round(x.to_double())); }
Real48 pow(Real48 x, Real48 y) { return real48_result(std::pow(x.to_double(), y.to_double())); }
Real48 atan2(Real48 y, Real48 x) { return real48_result(std::atan2(y.to_double(), x.to_double())); }
