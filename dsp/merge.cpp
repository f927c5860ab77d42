// Merge: a low-rate and a high-rate response joined in the merge buffer at a
// crossover, responses pasted above or below a marker edge or summed with the
// part of their rate, and the joined result turned back into a response.
//
// Parts and responses may come from different point counts, so every index
// into the buffer and the response is bounded by what that part or response
// holds: a part simply ends where its data end.
#include <algorithm>
#include <cmath>

#include "dsp/dsp.h"
#include "dsp/private/wide_math.h"

MergeCurve merge_curve;

namespace {

constexpr double kLowRateBelowHz = 10000;
constexpr int kPartLastBin = kMergeHighBase - 1;  // each part holds bins 0 .. 2047
constexpr double kClearedCrossoverHz = 625;
constexpr double kLowOnlyCrossoverHz = 700;
constexpr double kAboveEverythingHz = 21000;
constexpr double kFixedTopHz = 30720;
constexpr double kShownTopHz = 20900;

// The working values of one compose.
struct Compose {
  bool fix = false;
  bool low = false;  // the response is a low-rate one
  int s = 0;         // the response's point count
  wide rate = 0;     // the response's rate
  wide gain = 1;     // 10^(frequency gain / 20)
  wide delay_s = 0;
  int m_low = 1, m_response_low = 1, m_high = 1, m_response_high = 1;
};

Complex* buffer() {
  return impedance_block.bin;
}

// R(k): response bin k turned by the phase delay and scaled by the gain;
// nothing from the half-rate bin on (where the magnitude cache begins).
WideComplex response_at(const Compose& c, int k) {
  if (k < 0 || k >= c.s / 2) return {};
  const wide f = wide(k) * c.rate / wide(c.s);
  const WideComplex v = apply_delay(widen(frequency_block.bin[k]), c.delay_s, f);
  return {v.re * c.gain, v.im * c.gain};
}

WideComplex low_part(int j) {
  return j >= 0 && j <= kPartLastBin ? widen(buffer()[j]) : WideComplex{};
}

WideComplex high_part(int k) {
  return k >= 0 && k <= kPartLastBin ? widen(buffer()[kMergeHighBase + k]) : WideComplex{};
}

void emit(const Compose& c, int b, wide f_hz, WideComplex value) {
  if (c.fix && b >= 0 && b < 2 * kMergeHighBase) buffer()[b] = narrow(value);
  if (merge_curve.count < kMaxPoints) {
    merge_curve.point[merge_curve.count++] = {real(f_hz), narrow(value)};
  }
}

// The first index o >= 1 with o * step >= end. A step so fine that no index
// of a part gets there (a configuration's rate far below any measurement's)
// gives an index past every part instead of one an int cannot hold.
int first_index_at(wide end, wide step) {
  using std::trunc;
  constexpr int kPastEveryPart = 1 << 30;
  if (!(end > wide(0))) return 1;
  const double q = to_double(trunc(end / step));
  if (!(q < kPastEveryPart)) return kPastEveryPart;
  int o = q < 1 ? 1 : static_cast<int>(q);
  while (wide(o) * step < end) ++o;
  return o;
}

// The last running index of a part: within the buffer when read at index
// o * m, and below half the point count its spacing comes from.
int last_index(int m, int spacing_points) {
  return std::min(kPartLastBin / std::max(m, 1), spacing_points / 2 - 1);
}

}  // namespace

void merge_enter() {
  merge_state.response_high_rate = wide(settings.high_rate) / wide(3) < wide(frequency_block.rate);
  if (!merge_state.response_high_rate &&
      wide(merge_state.paste_edge_hz) > wide(kClearedCrossoverHz)) {
    merge_state.paste_edge_hz = kClearedCrossoverHz;
  }
}

void merge_clear() {
  for (int i = 0; i < 2 * kMergeHighBase; ++i) buffer()[i] = Complex{};
  merge_state.n_low = kMaxPoints;
  merge_state.n_high = kMaxPoints;
  merge_state.low_part_present = false;
  merge_state.high_part_present = false;
  merge_state.crossover_hz = kClearedCrossoverHz;
  merge_state.in_use = true;
  settings.impedance_data_present = false;
}

void merge_compose(bool with_response, bool paste, bool fix) {
  using dsp_math::exp_w;
  merge_curve.count = 0;
  MergeState& ms = merge_state;
  Compose c;
  c.fix = fix;
  c.s = frequency_block.point_count;
  c.rate = frequency_block.rate;
  c.low = c.rate < wide(kLowRateBelowHz);
  c.gain = exp_w(wide(settings.frequency_gain) / wide(20) * wide(2.302585092994045684L));
  c.delay_s = wide(settings.phase_delay) / wide(1000);
  const bool r = with_response && c.s > 0;
  const bool r_low = r && c.low;
  const bool r_high = r && !c.low;
  const wide edge = ms.paste_edge_hz;

  // 1. Local copies of the parts; a response alone sets where it ends. Only a
  // fixed compose stores the crossover (step 10), so a preview leaves it alone.
  bool low_present = ms.low_part_present;
  bool high_present = ms.high_part_present;
  wide x = ms.crossover_hz;
  if (r_low && !high_present) x = kLowOnlyCrossoverHz;
  if (r_high && !low_present) x = wide(real(c.rate / wide(c.s)));
  if (r_low && paste && edge > x) x = edge;

  // 2. Index steps between parts and responses of different point counts.
  if (r_low) {
    if (c.s < ms.n_low) c.m_low = ms.n_low / c.s;
    if (ms.n_low < c.s) c.m_response_low = c.s / ms.n_low;
  }
  if (r_high) {
    if (c.s < ms.n_high) c.m_high = ms.n_high / c.s;
    if (ms.n_high < c.s) c.m_response_high = c.s / ms.n_high;
  }

  // 3. The low part's spacing.
  const int low_points = r_low && c.s < ms.n_low ? c.s : ms.n_low;
  const wide low_step = wide(settings.low_rate) / wide(low_points);
  if (r_low) low_present = true;
  if (r_high) high_present = true;
  const int low_last = last_index(c.m_low, low_points);

  // 4. Region A: the low part below the join.
  const wide end_a = r && paste && edge < x ? edge : x;
  int o = low_present ? 1 : first_index_at(end_a, low_step);
  while (o <= low_last && wide(o) * low_step < end_a) {
    WideComplex v = low_part(o * c.m_low);
    if (r_low && paste && (!ms.paste_above || edge > x)) {
      v = response_at(c, o * c.m_response_low);
      if (fix) ms.low_part_present = true;
    } else if (r_low && !paste) {
      v = complex_add(v, response_at(c, o * c.m_response_low));
    }
    emit(c, o, wide(o) * low_step, v);
    ++o;
  }

  // 5. A high-rate response pasted below the crossover moves the join down.
  if (r_high && paste && fix && !(edge > x)) x = edge;

  // 6. Region B: the low part up to the crossover.
  if (!(r_high && edge < x)) {
    while (o <= low_last && wide(o) * low_step < x) {
      WideComplex v;
      if (r_low && paste && ms.paste_above) {
        v = response_at(c, o * c.m_response_low);
        if (fix) ms.low_part_present = true;
      } else {
        v = low_part(o * c.m_low);
      }
      emit(c, o, wide(o) * low_step, v);
      ++o;
    }
  }

  // 7. On to the high part, at the frequency reached.
  wide f = wide(o) * low_step;
  if (!(high_present || (r_high && paste))) f = kAboveEverythingHz;
  const int high_points = r_high && c.s < ms.n_high ? c.s : ms.n_high;
  const wide high_step = wide(settings.high_rate) / wide(high_points);
  const int high_last = last_index(c.m_high, high_points);
  o = first_index_at(f, high_step);

  // 8. Region C: the high part below the paste edge or the crossover.
  const wide end_c = r_high && paste ? edge : x;
  while (o <= high_last && wide(o) * high_step < end_c) {
    WideComplex v;
    if (r_high && paste && !ms.paste_above) {
      v = response_at(c, o * c.m_response_high);
      if (fix) ms.high_part_present = true;
    } else {
      v = high_part(o * c.m_high);
    }
    emit(c, kMergeHighBase + o, wide(o) * high_step, v);
    ++o;
  }

  // 9. Region D: the high part to the top.
  const wide end_d = fix ? kFixedTopHz : kShownTopHz;
  while (o <= high_last && wide(o) * high_step <= end_d) {
    WideComplex v = high_part(o * c.m_high);
    if (r_high && paste && ms.paste_above) {
      v = response_at(c, o * c.m_response_high);
      if (fix) ms.high_part_present = true;
    } else if (r_high && !paste) {
      v = complex_add(v, response_at(c, o * c.m_response_high));
    }
    emit(c, kMergeHighBase + o, wide(o) * high_step, v);
    ++o;
  }

  // 10. A fixed part now has the response's spacing.
  if (fix) {
    if (r_low && c.s < ms.n_low) ms.n_low = static_cast<std::int16_t>(c.s);
    ms.crossover_hz = real(x);
    if (r_high && c.s < ms.n_high) ms.n_high = static_cast<std::int16_t>(c.s);
  }
}

void merge_adjust_crossover() {
  MergeState& ms = merge_state;
  const wide edge = ms.paste_edge_hz;
  const wide crossover = ms.crossover_hz;
  if (!ms.response_high_rate && edge > crossover) ms.crossover_hz = ms.paste_edge_hz;
  if (ms.response_high_rate && edge < crossover) ms.crossover_hz = ms.paste_edge_hz;
}

bool merge_to_response() {
  const MergeState& ms = merge_state;
  if (!ms.low_part_present && !ms.high_part_present) return false;
  ComplexBlock& f = frequency_block;
  const int n = ms.n_high;
  f.point_count = ms.n_high;
  f.rate = settings.high_rate;
  using std::trunc;
  const int c = static_cast<int>(
      to_double(trunc(wide(n) * wide(ms.crossover_hz) / wide(settings.high_rate))));
  const int m = (ms.n_low * 32) / n;
  // Below the crossover the low part, re-sampled to the high-rate spacing, as
  // far as the low part reaches; the high part above.
  for (int i = 0; i <= n / 2; ++i) {
    WideComplex v;
    if (i <= c && i * m <= kPartLastBin) {
      v = low_part(i * m);
    } else {
      v = high_part(i);
    }
    f.bin[i] = narrow(v);
  }
  settings.gate_length = static_cast<std::uint16_t>(n);
  settings.frequency_data_present = true;
  f.calibrated = 1;
  update_magnitude_cache(f);
  return true;
}
