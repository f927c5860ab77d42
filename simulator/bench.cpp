// The bench's physics: a loudspeaker driver behind the reference resistor of
// the impedance jig, the probe input across it, and the sound it makes at the
// microphone with one reflection. Everything is an analytic transfer function
// of the source voltage, sampled on a fine frequency grid and brought to the
// time domain by an inverse FFT.
#include "simulator/private/bench.h"

#include <array>
#include <cmath>
#include <numbers>

namespace simulator {

namespace {

using cd = std::complex<double>;
constexpr double kInchM = 0.0254;

struct Driver {
  double re, le, l2, r2, bl2, bl, mass, rms, compliance, sd;
};

// The mechanical side from the electrical parameters: Bl from Qes, the
// suspension from fs with the free-air moving mass, then the added mass and
// the box air spring, which shift fs and the Qs of the mounted driver.
Driver driver_of(const BenchParameters& p) {
  const double ws = 2 * std::numbers::pi * p.fs_hz;
  const double mms = p.mms_g / 1000;
  const double radius = p.diameter_in * kInchM / 2;
  Driver d{};
  d.re = p.re_ohm;
  d.le = p.le_mh / 1000;
  d.l2 = p.l2_mh / 1000;
  d.r2 = p.r2_ohm;
  d.sd = std::numbers::pi * radius * radius;
  d.bl2 = ws * mms * p.re_ohm / p.qes;
  d.bl = std::sqrt(d.bl2);
  d.mass = mms + p.added_mass_g / 1000;
  d.rms = ws * mms / p.qms;
  double spring = ws * ws * mms;  // 1 / Cms
  if (p.box_l > 0) {
    const double vb = p.box_l / 1000;
    spring += kAirDensity * kSoundSpeed * kSoundSpeed * d.sd * d.sd / vb;
  }
  d.compliance = 1 / spring;
  return d;
}

// Cone velocity per newton: jwC / (1 - w^2 M C + jw R C); 0 at DC.
cd mechanical_admittance(const Driver& d, double w) {
  const cd jwc(0, w * d.compliance);
  return jwc / (cd(1 - w * w * d.mass * d.compliance, 0) + jwc * d.rms);
}

// The coil's losses: j w L2 || R2, whose real part grows with frequency.
cd coil_losses(const Driver& d, double w) {
  const cd jwl2(0, w * d.l2);
  return jwl2 * d.r2 / (jwl2 + d.r2);
}

cd impedance_of(const Driver& d, double w) {
  return cd(d.re, w * d.le) + coil_losses(d, w) + d.bl2 * mechanical_admittance(d, w);
}

cd parallel(cd a, cd b) {
  return a * b / (a + b);
}

// The driver's share of the source voltage, the probe input across it.
cd divider(const BenchParameters& p, cd ze) {
  const cd load = parallel(ze, cd(p.probe_ohm + kProbeInputOhm, 0));
  return load / (p.ref_ohm + load);
}

cd delayed(double w, double path_m) {
  return std::polar(1.0, -w * path_m / kSoundSpeed);
}

cd mic_pressure(const BenchParameters& p, const Driver& d, double w) {
  const cd ze = impedance_of(d, w);
  const cd current = divider(p, ze) / ze;
  const cd velocity = d.bl * current * mechanical_admittance(d, w);
  // A small source radiating into half space: p = jw rho Sd u / (2 pi r).
  const cd source = cd(0, w) * kAirDensity * d.sd * velocity / (2 * std::numbers::pi);
  cd paths = delayed(w, p.distance_m) / p.distance_m;
  if (p.reflection_m > p.distance_m)
    paths += p.reflection_gain * delayed(w, p.reflection_m) / p.reflection_m;
  return source * paths;
}

// The converter's anti-alias filter: 8th-order Butterworth at 0.3 x the rate,
// some 35 dB down at half the rate. Without it the sampled responses would
// not be causal (an ideal cut at half the rate rings on both sides).
// Its poles lie on the unit circle in conjugate pairs, so it is the product
// of four sections 1 / (s^2 + d s + 1) with the damping d = -2 Re(pole); the
// dampings are worked out once, not at every frequency.
constexpr int kFilterSections = 4;

const std::array<double, kFilterSections>& section_dampings() {
  static const std::array<double, kFilterSections> dampings = [] {
    constexpr int kOrder = 2 * kFilterSections;
    std::array<double, kFilterSections> d{};
    for (int k = 1; k <= kFilterSections; ++k)
      d[k - 1] = -2 * std::cos(std::numbers::pi * (2 * k + kOrder - 1) / (2 * kOrder));
    return d;
  }();
  return dampings;
}

cd antialias_filter(double w, double rate_hz) {
  const double x = w / (2 * std::numbers::pi * 0.3 * rate_hz);  // s = jx
  cd denominator = 1;
  for (double d : section_dampings()) denominator *= cd(1 - x * x, d * x);
  return std::conj(denominator) / std::norm(denominator);  // |denominator|^2 = 1 + x^16
}

cd response_of(const BenchParameters& p, const Driver& d, BenchInput input, double w) {
  switch (input) {
    case BenchInput::none:
      return 0;
    case BenchInput::probe1:
      return kProbeCountsPerVolt;
    case BenchInput::probe2:
      return kProbeCountsPerVolt * divider(p, impedance_of(d, w));
    case BenchInput::mic:
      return mic_counts_per_pascal(p) * mic_pressure(p, d, w);
  }
  return 0;
}

// e^(+j 2 pi k / N) for k < N/2, N the longest transform this thread has
// asked for; a shorter one takes every (N/n)th entry. Each entry comes from
// the sine and cosine themselves rather than from a running product.
const std::vector<cd>& twiddles(std::size_t n) {
  thread_local std::vector<cd> table;
  if (2 * table.size() < n) {
    table.resize(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
      table[k] =
          std::polar(1.0, 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
  }
  return table;
}

// The real signal of n samples whose spectrum has the bins 0..n/2 given (the
// others are their conjugates), through a complex transform of half the
// length: the even samples come out as its real parts, the odd ones as its
// imaginary parts.
std::vector<double> real_inverse_fft(const std::vector<cd>& half) {
  const std::size_t m = half.size() - 1;  // n / 2
  const std::vector<cd>& table = twiddles(2 * m);
  const std::size_t stride = table.size() / m;
  std::vector<cd> z(m);
  for (std::size_t k = 0; k < m; ++k) {
    const cd upper = std::conj(half[m - k]);  // bin k + n/2
    const cd even = (half[k] + upper) / 2.0;
    const cd odd = (half[k] - upper) / 2.0 * table[k * stride];  // e^(j 2 pi k / n)
    z[k] = even + cd(0, 1) * odd;
  }
  fft(z, true);
  std::vector<double> x(2 * m);
  for (std::size_t i = 0; i < m; ++i) {
    x[2 * i] = z[i].real();
    x[2 * i + 1] = z[i].imag();
  }
  return x;
}

}  // namespace

double mic_counts_per_volt() {
  static const double gain = [] {
    const double db_re_20upa = -20 * std::log10(20e-6);  // the level of 1 Pa
    return kProbeCountsPerVolt * 1000 / kMicFileReferenceMvPa *
           std::pow(10, (db_re_20upa - kSplConstantDb) / 20);
  }();
  return gain;
}

double mic_counts_per_pascal(const BenchParameters& p) {
  return mic_counts_per_volt() * p.mic_mv_pa / 1000;
}

cd driver_impedance(const BenchParameters& p, double w) {
  return impedance_of(driver_of(p), w);
}

cd input_response(const BenchParameters& p, BenchInput input, double w) {
  return response_of(p, driver_of(p), input, w);
}

std::vector<double> sampled_response(const BenchParameters& p, BenchInput input, double rate_hz) {
  constexpr int n = kResponseLength;
  const Driver d = driver_of(p);
  std::vector<cd> half(n / 2 + 1);
  for (int k = 0; k <= n / 2; ++k) {
    const double w = 2 * std::numbers::pi * k * rate_hz / n;
    half[k] = response_of(p, d, input, w) * antialias_filter(w, rate_hz);
  }
  half[n / 2] = half[n / 2].real();  // a real signal's Nyquist bin is real
  return real_inverse_fft(half);
}

std::vector<double> card_input_response(const BenchParameters& p, BenchInput input, double rate_hz,
                                        int delay_frames) {
  constexpr int n = kResponseLength;
  constexpr double kFlatTo = 0.40, kClosedAt = 0.48;  // fractions of the rate
  const Driver d = driver_of(p);
  std::vector<cd> half(n / 2 + 1);
  for (int k = 0; k <= n / 2; ++k) {
    const double f = static_cast<double>(k) / n;  // fraction of the rate
    if (f >= kClosedAt) break;
    const double w = 2 * std::numbers::pi * f * rate_hz;
    const double edge =
        f <= kFlatTo
            ? 1.0
            : 0.5 * (1 + std::cos(std::numbers::pi * (f - kFlatTo) / (kClosedAt - kFlatTo)));
    half[k] = response_of(p, d, input, w) * edge *
              std::polar(1.0, -2 * std::numbers::pi * f * delay_frames);
  }
  return real_inverse_fft(half);
}

void fft(std::vector<std::complex<double>>& x, bool inverse) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  const std::vector<cd>& table = twiddles(n);
  const std::size_t table_n = 2 * table.size();
  const double sign = inverse ? 1 : -1;  // the inverse turns the other way
  // The values as the pairs of doubles a complex is made of: packing the
  // parts back into complex numbers went through memory, and each butterfly
  // waited for it.
  double* const parts = reinterpret_cast<double*>(x.data());
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t half = len / 2, stride = table_n / len;
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < half; ++k) {
        // The product written out: std::complex's checks for infinities
        // cost more than the butterfly itself.
        const cd w = table[k * stride];
        const double w_im = sign * w.imag();
        double* const a = parts + 2 * (i + k);
        double* const b = parts + 2 * (i + k + half);
        const double re = b[0] * w.real() - b[1] * w_im;
        const double im = b[0] * w_im + b[1] * w.real();
        const double a_re = a[0], a_im = a[1];
        a[0] = a_re + re;
        a[1] = a_im + im;
        b[0] = a_re - re;
        b[1] = a_im - im;
      }
    }
  }
  if (inverse) {
    for (auto& v : x) v /= static_cast<double>(n);
  }
}

}  // namespace simulator
