// Smoothing, delay and level scaling: how a stored spectrum is presented.
#include <algorithm>
#include <cmath>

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

namespace {

// Bins 1 .. top - 1 are the band a span may take.
long band_top(const ComplexBlock& block) {
  return std::min<long>(block.point_count / 2, kMaxPoints / 2);
}

// The smoothing span of bin a: the bins lo .. hi, cut to 1 .. top - 1 (empty
// when lo > hi).
struct Span {
  long lo, hi;
};
// A configuration file stores the ratio beside the code: a damaged one may
// hold 0 or a ratio whose spans no bin number can hold, and then no span
// holds a bin.
constexpr double kWidestRatio = 1e6;
Span smoothing_span(const MeasurementSettings& s, int a, long top) {
  const wide ratio = s.smoothing_ratio;
  if (!(ratio >= wide(1 / kWidestRatio) && ratio <= wide(kWidestRatio))) return {1, 0};
  return {std::max(trunc_int(wide(a) / ratio), 1L), std::min(trunc_int(wide(a) * ratio), top - 1)};
}

// Running sums of the cached magnitudes of bins 1 .. j, each kept as two long
// doubles: the sum, and the rounding error of every addition (found exactly)
// added up. A span's sum, the difference of two of them, so keeps its last bits
// however much larger the magnitudes below the span are.
struct MagnitudeSums {
  long double sum[kMaxPoints / 2] = {};
  long double lost[kMaxPoints / 2] = {};
};
MagnitudeSums sums;

// Sums for j = 0 .. last.
void sum_magnitudes(const ComplexBlock& block, long last) {
  long double s = 0, lost = 0;
  for (long j = 1; j <= last; ++j) {
    const auto m = static_cast<long double>(wide(block.cached_magnitude(static_cast<int>(j))));
    const long double t = s + m;
    const long double m_part = t - s;
    lost += (s - (t - m_part)) + (m - m_part);
    s = t;
    sums.sum[j] = s;
    sums.lost[j] = lost;
  }
}

long double span_sum(const ComplexBlock& block, Span span) {
  const long below = span.lo - 1;
  if (std::isfinite(sums.sum[span.hi])) {
    return (sums.sum[span.hi] - sums.sum[below]) + (sums.lost[span.hi] - sums.lost[below]);
  }
  // Past an overflowed bin (an infinite magnitude) the running sums hold no
  // differences any more; such a span is summed afresh, so it shows what it
  // holds and not what lies below it.
  long double sum = 0;
  for (long i = span.lo; i <= span.hi; ++i) {
    sum += static_cast<long double>(wide(block.cached_magnitude(static_cast<int>(i))));
  }
  return sum;
}

wide power_of_magnitude(wide m) {
  return std::max(m * m, wide(kPowerFloor));
}

}  // namespace

void smoothed_powers(const ComplexBlock& block, int first, int last, wide* power, bool smoothed) {
  smoothed_powers(settings, block, first, last, power, smoothed);
}

void smoothed_powers(const MeasurementSettings& s, const ComplexBlock& block, int first, int last,
                     wide* power, bool smoothed) {
  if (s.smoothing == 0 || !smoothed) {
    for (int a = first; a <= last; ++a) {
      power[a - first] = power_of_magnitude(block.cached_magnitude(a));
    }
    return;
  }
  // The spans move up with the bin, so the last one reaches highest.
  const long top = band_top(block);
  sum_magnitudes(block, std::max(smoothing_span(s, last, top).hi, 0L));
  for (int a = first; a <= last; ++a) {
    const Span span = smoothing_span(s, a, top);
    const long count = span.hi - span.lo + 1;
    // A span without any bin of the band (bin 0) has no magnitude to show.
    power[a - first] = count <= 0 ? wide(kPowerFloor)
                                  : power_of_magnitude(wide(span_sum(block, span)) / wide(count));
  }
}

int smoothing_reach(const MeasurementSettings& s, const ComplexBlock& block, int last) {
  if (s.smoothing == 0) return last;
  return static_cast<int>(std::max(smoothing_span(s, last, band_top(block)).hi, long{last}));
}

wide smoothed_power(const ComplexBlock& block, int a, bool smoothed) {
  return smoothed_power(settings, block, a, smoothed);
}

wide smoothed_power(const MeasurementSettings& s, const ComplexBlock& block, int a, bool smoothed) {
  wide power;
  smoothed_powers(s, block, a, a, &power, smoothed);
  return power;
}

wide level_db_of_power(wide power) {
  if (power < wide(1e-10)) return wide(-100);
  return wide(10) * log10_w(power);
}

bool spl_scaling_applies() {
  return spl_scaling_applies(settings);
}

bool spl_scaling_applies(const MeasurementSettings& s) {
  return s.use_spl && s.frequency_input_code == input_mic_corrected;
}

wide level_offset_db(bool spl_scaling) {
  return level_offset_db(settings, spl_scaling);
}

wide level_offset_db(const MeasurementSettings& s, bool spl_scaling) {
  if (spl_scaling) return wide(kSplBaseDb) + wide(s.spl_offset_db);
  return s.frequency_gain_db;
}

wide bin_level_db(const ComplexBlock& block, int bin, bool spl_scaling, bool smoothed) {
  return bin_level_db(settings, block, bin, spl_scaling, smoothed);
}

wide bin_level_db(const MeasurementSettings& s, const ComplexBlock& block, int bin,
                  bool spl_scaling, bool smoothed) {
  return level_db_of_power(smoothed_power(s, block, bin, smoothed)) +
         level_offset_db(s, spl_scaling);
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
