// The bench's physics: a loudspeaker driver behind the reference resistor of
// the impedance jig, the probe input across it, and the sound it makes at the
// microphone with one reflection. Everything is an analytic transfer function
// of the source voltage, sampled on a fine frequency grid and brought to the
// time domain by an inverse FFT.
#include "simulator/private/bench.h"

#include <cmath>
#include <numbers>

namespace simulator {

namespace {

using cd = std::complex<double>;
constexpr double kInchM = 0.0254;

struct Driver {
  double re, le, bl2, bl, mass, rms, compliance, sd;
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

cd impedance_of(const Driver& d, double w) {
  return cd(d.re, w * d.le) + d.bl2 * mechanical_admittance(d, w);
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
cd antialias_filter(double w, double rate_hz) {
  constexpr int kOrder = 8;
  const double wc = 2 * std::numbers::pi * 0.3 * rate_hz;
  const cd s(0, w / wc);
  cd h = 1;
  for (int k = 1; k <= kOrder; ++k) {
    const cd pole = std::polar(1.0, std::numbers::pi * (2 * k + kOrder - 1) / (2 * kOrder));
    h *= -pole / (s - pole);
  }
  return h;
}

}  // namespace

double mic_counts_per_volt() {
  const double db_re_20upa = -20 * std::log10(20e-6);  // the level of 1 Pa
  return kProbeCountsPerVolt * 1000 / kMicFileReferenceMvPa *
         std::pow(10, (db_re_20upa - kSplConstantDb) / 20);
}

double mic_counts_per_pascal(const BenchParameters& p) {
  return mic_counts_per_volt() * p.mic_mv_pa / 1000;
}

cd driver_impedance(const BenchParameters& p, double w) {
  return impedance_of(driver_of(p), w);
}

cd input_response(const BenchParameters& p, BenchInput input, double w) {
  const Driver d = driver_of(p);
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

std::vector<double> sampled_response(const BenchParameters& p, BenchInput input, double rate_hz) {
  constexpr int n = kResponseLength;
  std::vector<cd> spectrum(n);
  for (int k = 0; k <= n / 2; ++k) {
    const double w = 2 * std::numbers::pi * k * rate_hz / n;
    spectrum[k] = input_response(p, input, w) * antialias_filter(w, rate_hz);
  }
  spectrum[n / 2] = spectrum[n / 2].real();  // a real signal's Nyquist bin is real
  for (int k = 1; k < n / 2; ++k) spectrum[n - k] = std::conj(spectrum[k]);
  fft(spectrum, true);
  std::vector<double> h(n);
  for (int i = 0; i < n; ++i) h[i] = spectrum[i].real();
  return h;
}

void fft(std::vector<std::complex<double>>& x, bool inverse) {
  const std::size_t n = x.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
    const cd step = std::polar(1.0, angle);
    for (std::size_t i = 0; i < n; i += len) {
      cd twiddle = 1;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const cd a = x[i + k];
        const cd b = x[i + k + len / 2] * twiddle;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
        twiddle *= step;
      }
    }
  }
  if (inverse) {
    for (auto& v : x) v /= static_cast<double>(n);
  }
}

}  // namespace simulator
