// Gating and windowing, the radix-2 FFT and IFFT, and the Fft and Ifft commands.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "dsp/dsp.h"
#include "dsp/private/bit_reverse.h"
#include "dsp/private/fft48.h"
#include "dsp/private/on_settings.h"
#include "dsp/private/wide_math.h"

using namespace dsp_math;

namespace {

// Time sample i, numbered from 1; outside the block there is nothing to gate.
wide sample_at(int i) {
  return i >= 1 && i <= kMaxPoints ? wide(time_block.sample[i]) : wide(0);
}

// Sample i of `scaled`; outside the block, its stand-in for nothing.
real scaled_at(const ScaledSamples& scaled, int i) {
  return scaled.sample[i >= 1 && i <= kMaxPoints ? i : 0];
}

wide blackman(wide k, wide d) {
  wide u = wide(2) * k / d - wide(1);
  return wide(0.42) + wide(0.5) * cos_w(pi() * u) + wide(0.08) * cos_w(two_pi() * u);
}

wide hamming(wide k, wide d) {
  return wide(0.54) - wide(0.46) * cos_w(two_pi() * k / d);
}

// Cosine tapers over the first and last tenth of the gate, flat between.
wide bingham(wide k, wide d) {
  if (k <= d / wide(10)) return wide(0.5) - wide(0.5) * cos_w(wide(10) * pi() * k / d);
  if (k < wide(0.9) * d) return wide(1);
  return wide(0.5) + wide(0.5) * cos_w(wide(10) * pi() * (k - wide(0.9) * d) / d);
}

using WindowShape = wide (*)(wide k, wide d);
// Window types 1..3 and their half variants 4..6 share these shapes.
constexpr std::array<WindowShape, 3> kWindowShapes = {blackman, hamming, bingham};

bool is_power_of_two_size(int n) {
  return n >= 4 && n <= kMaxPoints && (n & (n - 1)) == 0;
}

// sin(k * 2 pi / n) for k = 0 .. n/4, computed once per size with exactly the
// argument the per-group sine calls would use, so the values are the same.
const std::vector<wide>& sine_table(int n) {
  static std::array<std::vector<wide>, 13> tables;
  int index = 0;
  while ((1 << index) < n) ++index;
  std::vector<wide>& table = tables[index];
  if (table.empty()) {
    wide omega = two_pi() / wide(n);
    int quarter = (n - 1) / 4 + 1;
    table.resize(quarter + 1);
    for (int k = 0; k <= quarter; ++k) table[k] = sin_w(wide(k) * omega);
  }
  return table;
}

#ifdef ANALYZER_REAL48
void transform(Complex* x, int n, bool inverse) {
  if (!is_power_of_two_size(n)) return;
  transform48(x, n, inverse, sine_table(n));
}
#else
// The in-place radix-2 transform. The angle index k walks up to n/4 and back
// within each stage, so only angles between 0 and pi/2 are needed.
void transform(Complex* x, int n, bool inverse) {
  if (!is_power_of_two_size(n)) return;
  const std::vector<wide>& sine = sine_table(n);
  const int quarter = (n - 1) / 4 + 1;
  const int half_n = 2 * quarter;
  bit_reverse(x, n, half_n);

  int span = 1, half = 1, k = 0, k_step = 0, le = 0;
  do {
    le = span;
    span = 2 * le;
    for (int m = 0; m < le; ++m) {
      wide s = inverse ? sine[k] : -sine[k];
      wide c = sine[quarter - k];
      if (m >= half) {
        k -= k_step;
        c = -c;
      } else {
        k += k_step;
      }
      for (int i = m; i <= n - 1; i += span) {
        int j = i + le;
        wide xr = x[j].re, xi = x[j].im;
        wide tr = c * xr - s * xi;
        wide ti = c * xi + s * xr;
        wide ar = x[i].re, ai = x[i].im;
        // Part by part: a whole Complex built first went through memory
        // twice on its way from the coprocessor's registers.
        x[j].re = real(ar - tr);
        x[i].re = real(ar + tr);
        x[j].im = real(ai - ti);
        x[i].im = real(ai + ti);
      }
    }
    progress.advance_spinner();
    half = le;
    k_step = quarter / le;
  } while (le < half_n);

  if (inverse) {
    wide size = wide(n);
    for (int i = 0; i < n; ++i) x[i].re = real(wide(x[i].re) / size);
  }
}
#endif

Complex conjugate(Complex c) {
  return {c.re, -c.im};
}

}  // namespace

void gate_into_frequency_block(int a, int b) {
  gate_into(settings, frequency_block, a, b);
}

void gate_into(MeasurementSettings& s, ComplexBlock& f, int a, int b, const ScaledSamples* scaled) {
  const int n = s.record_size;
  if (a < 1) a = 1;
  if (b <= a) b = a + 1;
  b = std::min(b, a + kMaxPoints);  // every gated sample must have a bin
  const int d = b - a;
  const int end = std::min({n, b, static_cast<int>(s.valid_length)});
  s.gate_length_samples = static_cast<std::uint16_t>(std::max(end - a, 1));
  if (s.window_type > 6) s.window_type = 0;

  const int type = s.window_type;
  const bool windowed = type != 0 && d >= 2;
  const bool half_window = type >= 4;
  const WindowShape shape = windowed ? kWindowShapes[(type - 1) % 3] : nullptr;
  const int middle = (a + b) / 2;
  const wide scale = wide(s.time_gain) / wide(2);

  if (!windowed && scaled != nullptr) {
    for (int i = a; i <= b; ++i) f.bin[i - a] = {scaled_at(*scaled, i), real(0)};
  } else {
    for (int i = a; i <= b; ++i) {
      const wide v = sample_at(i) * scale;
      const bool shaped = windowed && !(half_window && i <= middle);
      f.bin[i - a] = {real(shaped ? v * shape(wide(i - a), wide(d)) : v), real(0)};
    }
  }
  // Unwindowed gates hold their last value; windowed ones end at zero anyway.
  const auto unwindowed = [&](int i) {
    return scaled != nullptr ? scaled_at(*scaled, i) : real(sample_at(i) * scale);
  };
  const Complex pad = windowed ? Complex{} : Complex{unwindowed(b), real(0)};
  for (int i = d + 1; i <= n - 1; ++i) f.bin[i] = pad;
  if (!windowed) f.bin[4095] = {unwindowed(4095), real(0)};
}

void scale_samples(const MeasurementSettings& s, ScaledSamples& scaled) {
  const wide scale = wide(s.time_gain) / wide(2);
  for (int i = 0; i <= kMaxPoints; ++i) scaled.sample[i] = real(sample_at(i) * scale);
}

void fft(Complex* bins, int n) {
  transform(bins, n, false);
}
void ifft(Complex* bins, int n) {
  transform(bins, n, true);
}
void fft(ComplexBlock& block) {
  transform(block.bin, block.point_count, false);
}
void ifft(ComplexBlock& block) {
  transform(block.bin, block.point_count, true);
}

void prepare_for_ifft(ComplexBlock& block) {
  const int n = block.point_count;
  if (!is_power_of_two_size(n)) return;
  const wide step_hz = wide(block.rate_hz) / wide(n);
  settings.frequency_step_hz = step_hz;

  const bool spl = settings.use_spl && settings.frequency_input_code == input_mic_corrected;
  const wide level = spl ? wide(1) : pow_w(wide(10), wide(settings.frequency_gain_db) / wide(20));
  for (int i = 0; i <= n / 2; ++i) {
    block.bin[i] = {real(level * wide(block.bin[i].re)), real(level * wide(block.bin[i].im))};
    block.bin[n - i] = conjugate(block.bin[i]);
  }
  block.bin[n / 2] = {};

  const wide delay_ms = wide(settings.phase_delay_ms) - wide(settings.gate_start_s) * wide(1000);
  if (delay_ms != wide(0)) {
    for (int j = 1; j <= n / 2 - 1; ++j) {
      WideComplex turned =
          apply_delay(widen(block.bin[j]), delay_ms / wide(1000), wide(j) * step_hz);
      block.bin[j] = narrow(turned);
      block.bin[n - j] = conjugate(block.bin[j]);
    }
  }
  settings.phase_delay_ms = 0;
}

void gated_fft(int first, int last) {
  gated_fft(settings, frequency_block, first, last);
}

void gated_fft(MeasurementSettings& s, ComplexBlock& f, int first, int last,
               const ScaledSamples* scaled, int cached_top_bin) {
  f.point_count = static_cast<std::int16_t>(s.record_size);
  f.calibrated = s.time_calibrated;
  f.rate_hz = s.sample_rate_hz;
  gate_into(s, f, first, last, scaled);
  fft(f);
  update_magnitude_cache(s, f, cached_top_bin);
  s.frequency_input_code = s.time_input_code;
}

void run_fft() {
  progress.show_busy("FFT-ING");
  gated_fft(settings.marker1_sample, settings.marker2_sample);
  settings.gate_start_s = (wide(settings.marker1_sample) - wide(1)) / wide(settings.sample_rate_hz);
  settings.frequency_data_present = true;
}

bool run_ifft() {
  if (!settings.frequency_data_present) return false;
  ComplexBlock& f = frequency_block;
  const int n = f.point_count;
  if (!is_power_of_two_size(n)) return false;
  progress.show_busy("IFFT-ING");
  prepare_for_ifft(f);
  ifft(f);

  settings.sample_rate_hz = f.rate_hz;
  settings.record_size = static_cast<std::uint16_t>(n);
  settings.time_calibrated = f.calibrated;
  // The factor 2 undoes the halving of the gate.
  for (int k = 1; k <= n; ++k) time_block.sample[k] = real(wide(2) * wide(f.bin[k - 1].re));
  for (int k = n; k <= kMaxPoints; ++k)
    time_block.sample[k] = real(wide(2) * wide(f.bin[n - 1].re));

  // A gate start from a file may lie anywhere: keep the markers on the record.
  long m1 = round_int(wide(settings.gate_start_s) * wide(settings.sample_rate_hz));
  m1 = std::clamp(m1 == 0 ? 1L : m1, 1L, static_cast<long>(n - 2));
  long m2 = std::min(m1 + static_cast<long>(settings.gate_length_samples), static_cast<long>(n));
  settings.marker1_sample = static_cast<std::uint16_t>(m1);
  settings.marker2_sample = static_cast<std::uint16_t>(m2);
  settings.valid_length = settings.marker2_sample;

  settings.frequency_data_present = false;
  settings.time_input_code = settings.frequency_input_code;
  settings.frequency_gain_db = 0;
  settings.time_gain = 1.0;
  settings.window_type = 0;
  return true;
}

namespace {

// The largest power of two not above x (x >= 1); a little less is harmless.
wide binade_floor(wide x) {
  int exponent = 0;
  std::frexp(to_double(x), &exponent);
  return wide(std::ldexp(1.0, exponent - 1));
}

// What `while (phi > pi) phi = phi - 2 pi;` leaves, bit for bit, in a time that
// does not grow with phi. Within one binade every step takes off the same
// amount (2 pi rounded to the binade's spacing), so the steps that stay in it
// are taken at once, and exactly: each value is a multiple of that spacing
// below twice the binade. A binade whose steps alternate (a tie rounded to
// even) is stepped as the loop steps it.
wide turned_down(wide phi) {
  // Below this a few plain steps cost less than working out a jump.
  constexpr int kFewSteps = 64;
  const wide turn = two_pi();
  while (phi > pi()) {
    const wide after = phi - turn;
    const wide step = phi - after;
    const wide floor = binade_floor(phi);
    if (floor >= wide(kFewSteps) && after - (after - turn) == step) {
      // Two steps short of the binade's floor, so the estimate's rounding
      // never carries a step below it.
      const long steps = static_cast<long>(to_double((phi - floor) / step)) - 2;
      if (steps > 0) {
        phi = phi - wide(steps) * step;
        continue;
      }
    }
    phi = after;
  }
  return phi;
}

}  // namespace

wide phase_degrees(WideComplex value, wide f_hz, wide delay_ms) {
  wide theta;
  if (abs_w(value.re) < wide(1e-15)) {
    theta = value.im >= wide(0) ? pi() / wide(2) : -pi() / wide(2);
  } else {
    theta = atan_w(value.im / value.re);
    if (value.re < wide(0)) theta = theta + pi();
  }
  wide phi = theta + two_pi() * f_hz * delay_ms / wide(1000);
  // A huge delay would take the wrapping loops forever: bring it near first.
  if (abs_w(phi) > wide(1e6))
    phi = wide(std::remainder(to_double(phi), 2.0 * static_cast<double>(kPi)));
  // Subtracting 2 pi while above pi, adding it while below -pi: rounding is
  // the same either side of zero, so the second is the first, mirrored.
  phi = turned_down(phi);
  if (phi < -pi()) phi = -turned_down(-phi);
  return phi * wide(180) / pi();
}
