// The global blocks and settings, and the arithmetic every processing step shares.
#include "dsp/blocks.h"

#include <algorithm>

#include "dsp/dsp.h"
#include "dsp/private/on_settings.h"
#include "dsp/private/wide_math.h"

using dsp_math::abs_w;
using dsp_math::sqrt_w;

TimeBlock time_block;
ComplexBlock frequency_block;
ComplexBlock impedance_block;
ComplexBlock cal_block;
MicTable mic_table;
MeasurementSettings settings;
MergeState merge_state;
DriverSettings driver_settings;
Progress progress;

// Resets by assigning default-constructed values to the existing globals. driver_settings and
// progress are not touched and keep what they hold.
void allocate_blocks() {
  time_block = TimeBlock{};
  time_block.sample[1] = 1.0;
  time_block.sample[2] = 1.0;
  time_block.sample[3] = 0.05;
  frequency_block = ComplexBlock{};
  impedance_block = ComplexBlock{};
  cal_block = ComplexBlock{};
  mic_table = MicTable{};
  settings = MeasurementSettings{};
  merge_state = MergeState{};
}

void update_magnitude_cache(ComplexBlock& block) {
  update_magnitude_cache(settings, block);
}

void update_magnitude_cache(MeasurementSettings& s, ComplexBlock& block) {
  update_magnitude_cache(s, block, kMaxPoints / 2);
}

// The early return protects the division. The step is always that of the whole block, even when
// last_bin limits how many magnitudes are cached.
void update_magnitude_cache(MeasurementSettings& s, ComplexBlock& block, int last_bin) {
  if (block.point_count <= 0) return;
  s.frequency_step_hz = wide(block.rate_hz) / wide(block.point_count);
  cache_magnitudes(block, last_bin);
}

void cache_magnitudes(ComplexBlock& block) {
  cache_magnitudes(block, kMaxPoints / 2);
}

void cache_magnitudes(ComplexBlock& block, int last_bin) {
  int n = block.point_count;
  if (n <= 0) return;
  // The cache must stay below bin 4095 and above the spectrum's lower half.
  int last = std::min({n / 2 - 1, kMaxPoints / 2 - 1, last_bin});
  // Bin 0 gets no cached magnitude. At N = 4096, bins 1 to 2047 are cached in bins 4094 down to
  // 2048, which overwrites real parts of the upper half but leaves the lower half intact.
  for (int i = 1; i <= last; ++i) {
    wide re = block.bin[i].re;
    wide im = block.bin[i].im;
    wide p = abs_w(re) + abs_w(im) < wide(0.0001) ? wide(0) : re * re + im * im;
    block.cached_magnitude(i) = real(sqrt_w(p));
  }
}

// Bin 0 and the upper half keep their signs.
void invert_polarity() {
  ComplexBlock& f = frequency_block;
  for (int i = 1; i < f.point_count / 2; ++i) {
    f.bin[i].re = -f.bin[i].re;
    f.bin[i].im = -f.bin[i].im;
  }
  update_magnitude_cache(f);
}

wide bin_power(const ComplexBlock& block, int i) {
  wide re = block.bin[i].re;
  wide im = block.bin[i].im;
  wide sum = abs_w(re) + abs_w(im);
  // The limits are tested before squaring, so a zero bin yields 1e-30 and a logarithm of the
  // result stays finite.
  if (sum < wide(1e-15)) return wide(1e-30);
  if (sum > wide(1e15)) return wide(1e30);
  return re * re + im * im;
}

WideComplex complex_add(WideComplex a, WideComplex b) {
  return {a.re + b.re, a.im + b.im};
}

WideComplex complex_subtract(WideComplex a, WideComplex b) {
  return {a.re - b.re, a.im - b.im};
}

WideComplex complex_multiply(WideComplex a, WideComplex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + b.re * a.im};
}

// Multiplies by the conjugate of b: (-5 + 10i) / (3 + 4i) has d = 25 and gives 1 + 2i.
WideComplex complex_divide(WideComplex a, WideComplex b) {
  wide d = b.re * b.re + b.im * b.im;
  if (d < wide(1e-15)) d = wide(1e-15);
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

bool rates_compatible(wide a_hz, wide b_hz) {
  if (a_hz == b_hz) return true;
  // Two zero rates have already matched above; this keeps a single zero out of the division.
  if (b_hz == wide(0)) return false;
  // The ratio is taken against b: 61440 against 61400 is about 1.0007 and passes, against 61300
  // about 1.0023 and fails.
  wide ratio = a_hz / b_hz;
  return wide(0.999) < ratio && ratio < wide(1.001);
}
