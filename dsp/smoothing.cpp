// Smoothing, delay and level scaling: how a stored spectrum is presented.
#include <algorithm>

#include "dsp/dsp.h"
#include "dsp/private/wide_math.h"

using namespace dsp_math;

namespace {

struct SmoothingChoice {
  int smoothing;
  double ratio;  // 2^(1/(2 smoothing)): the span is one fraction of an octave wide
};
constexpr SmoothingChoice kSmoothingChoices[] = {
    {0, 1.0},
    {1, 1.41421356237309504880},   // 2^(1/2)
    {2, 1.18920711500272106672},   // 2^(1/4)
    {3, 1.12246204830937298143},   // 2^(1/6)
    {6, 1.05946309435929526456},   // 2^(1/12)
    {12, 1.02930223664349207050},  // 2^(1/24)
};

// Under this, a magnitude counts as nothing: -100 dB.
constexpr double kPowerFloor = 1e-12;

}  // namespace

bool set_smoothing(int smoothing) {
  for (const SmoothingChoice& c : kSmoothingChoices) {
    if (c.smoothing != smoothing) continue;
    bool changed = settings.smoothing != smoothing;
    settings.smoothing = static_cast<std::uint8_t>(smoothing);
    settings.smoothing_ratio = c.ratio;
    return changed;
  }
  return false;
}

wide smoothed_power(const ComplexBlock& block, int a, bool smoothed) {
  const wide floor_power = wide(kPowerFloor);
  if (settings.smoothing == 0 || !smoothed) {
    wide m = block.cached_magnitude(a);
    return std::max(m * m, floor_power);
  }
  const wide ratio = settings.smoothing_ratio;
  const long hi = trunc_int(wide(a) * ratio);
  const long lo = trunc_int(wide(a) / ratio);
  const long top = std::min<long>(block.point_count / 2, kMaxPoints / 2);
  wide sum = 0;
  int count = 0;
  for (long i = std::max(lo, 1L); i <= hi && i < top; ++i) {
    sum = sum + wide(block.cached_magnitude(static_cast<int>(i)));
    ++count;
  }
  // A span without any bin of the band (bin 0) has no magnitude to show.
  if (count == 0) return floor_power;
  wide m = sum / wide(count);
  return std::max(m * m, floor_power);
}

wide level_db_of_power(wide power) {
  if (power < wide(1e-10)) return wide(-100);
  return wide(10) * log10_w(power);
}

bool spl_scaling_applies() {
  return settings.use_spl && settings.frequency_input_code == input_mic_corrected;
}

wide level_offset_db(bool spl_scaling) {
  if (spl_scaling) return wide(92.94) + wide(settings.spl_offset_db);
  return settings.frequency_gain;
}

wide bin_level_db(const ComplexBlock& block, int bin, bool spl_scaling, bool smoothed) {
  return level_db_of_power(smoothed_power(block, bin, smoothed)) + level_offset_db(spl_scaling);
}

WideComplex apply_delay(WideComplex value, wide delay_s, wide f_hz) {
  if (delay_s == wide(0)) return value;
  wide magnitude = abs_w(value.re) + abs_w(value.im) > wide(1e15)
                       ? wide(1e15)
                       : sqrt_w(value.re * value.re + value.im * value.im);
  wide phase = complex_angle(value) + two_pi() * f_hz * delay_s;
  return {magnitude * cos_w(phase), magnitude * sin_w(phase)};
}

wide complex_angle(WideComplex value) {
  if (abs_w(value.re) < wide(1e-15)) return value.im >= wide(0) ? pi() / wide(2) : -pi() / wide(2);
  wide angle = atan_w(value.im / value.re);
  if (value.re < wide(0)) angle = value.im >= wide(0) ? angle + pi() : angle - pi();
  return angle;
}
