// The acoustic distance: the measured response's group delay minus that of its
// minimum-phase version is the time sound took from the source to the microphone.
#include <cmath>
#include <numbers>

#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"

namespace driver {

namespace {

using std::fabs;

const wide kPi = wide(std::numbers::pi);

wide phase_radians(const ComplexBlock& block, int a, wide df_hz) {
  return phase_degrees(widen(block.bin[a]), wide(a) * df_hz, wide(0)) * kPi / wide(180);
}

wide bin_step_hz(const ComplexBlock& block) {
  return wide(block.rate_hz) / wide(block.point_count);
}

// Mean group delay over bins lo .. hi - 1; 0 for an empty range.
wide mean_group_delay_ms(const ComplexBlock& block, int lo, int hi) {
  if (hi <= lo) return 0;
  wide sum = 0;
  for (int a = lo; a < hi; ++a) sum = sum + group_delay_ms(block, a);
  return sum / wide(hi - lo);
}

real saved_phase[kMaxPoints / 2 + 1];  // radians of bins 0 .. N/2
Complex impulse[kMaxPoints];           // the response brought back to time

}  // namespace

wide impulse_delay_ms(const ComplexBlock& block) {
  const int n = block.point_count;
  if (n < 4 || n > kMaxPoints) return 0;
  for (int i = 0; i <= n / 2; ++i) impulse[i] = block.bin[i];
  for (int i = 1; i < n / 2; ++i) impulse[n - i] = {block.bin[i].re, real(-wide(block.bin[i].im))};
  ifft(impulse, n);
  int peak = 0;
  for (int k = 1; k < n; ++k)
    if (fabs(wide(impulse[k].re)) > fabs(wide(impulse[peak].re))) peak = k;
  return wide(peak) / wide(block.rate_hz) * wide(1000);
}

bool distance_told(wide excess_ms, wide impulse_ms, const ComplexBlock& block) {
  // The phase of neighbouring bins repeats every turn, so the group delay is
  // known only to a whole record (1 / bin step); the impulse tells which.
  const wide record_ms = wide(block.point_count) / wide(block.rate_hz) * wide(1000);
  return fabs(excess_ms - impulse_ms) <= record_ms / wide(2);
}

wide group_delay_ms(const ComplexBlock& block, int a) {
  const wide df = bin_step_hz(block);
  const wide pa = phase_radians(block, a, df), pb = phase_radians(block, a + 1, df);
  // A rise of more than a quarter turn between neighbours is a wrap, not a lead.
  const wide d = pb - pa <= kPi / wide(2) ? pa - pb : pa + wide(2) * kPi - pb;
  return d / (wide(2) * kPi * df) * wide(1000);
}

wide excess_delay_ms() {
  ComplexBlock& f = frequency_block;
  const int n = f.point_count;
  if (n < 4 || n > kMaxPoints) return 0;
  const int half = n / 2;
  const wide df = bin_step_hz(f);
  for (int i = 0; i <= half; ++i) saved_phase[i] = real(phase_radians(f, i, df));

  int lo = display::view.frequency_marker1, hi = display::view.frequency_marker2;
  if (lo > hi) std::swap(lo, hi);
  if (hi > half) hi = half;  // group_delay_ms reads bin a + 1
  const wide measured = mean_group_delay_ms(f, lo, hi);
  minimum_phase(f);
  const wide minimum = mean_group_delay_ms(f, lo, hi);

  using std::cos, std::sin, std::sqrt;
  for (int i = 0; i <= half; ++i) {
    const WideComplex z = widen(f.bin[i]);
    const wide m = sqrt(z.re * z.re + z.im * z.im);
    const wide phi = saved_phase[i];
    f.bin[i] = {real(m * cos(phi)), real(m * sin(phi))};
  }
  update_magnitude_cache(f);
  return hi > lo ? measured - minimum : wide(0);
}

}  // namespace driver
