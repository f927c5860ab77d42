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
  bool paste = false;  // false: sum
  bool fix = false;
  bool low_response = false;   // a low-rate response takes part
  bool high_response = false;  // a high-rate response takes part
  int response_points = 0;
  wide response_rate = 0;
  wide gain = 1;  // 10^(frequency gain / 20)
  wide delay_s = 0;
  wide edge_hz = 0;  // the paste edge
  // Where the low part gives way to the high part. Only a fixed compose
  // stores it as the crossover, so a preview leaves that alone.
  wide join_hz = 0;
  // The parts shown: those the buffer holds and the one the response makes.
  bool low_shown = false;
  bool high_shown = false;
};

// One part of the buffer as a compose walks it: a running index whose
// frequency is index * step, read from the buffer and the response at their
// own spacing.
struct PartWalk {
  int buffer_base = 0;      // 0 for the low part, kMergeHighBase for the high part
  wide step_hz = 0;         // the spacing of the running index
  int buffer_stride = 1;    // buffer bins per index: the part is finer than the response
  int response_stride = 1;  // response bins per index: the response is finer than the part
  int last_index = 0;
  bool MergeState::*present = nullptr;  // what a fixed paste of the response sets
};

Complex* buffer() {
  return impedance_block.bin;
}

// R(k): response bin k turned by the phase delay and scaled by the gain;
// nothing from the half-rate bin on (where the magnitude cache begins).
WideComplex response_at(const Compose& compose, int k) {
  if (k < 0 || k >= compose.response_points / 2) return {};
  const wide f = wide(k) * compose.response_rate / wide(compose.response_points);
  const WideComplex v = apply_delay(widen(frequency_block.bin[k]), compose.delay_s, f);
  return {v.re * compose.gain, v.im * compose.gain};
}

WideComplex part_bin(int base, int bin) {
  return bin >= 0 && bin <= kPartLastBin ? widen(buffer()[base + bin]) : WideComplex{};
}

WideComplex low_part(int bin) {
  return part_bin(0, bin);
}

WideComplex high_part(int bin) {
  return part_bin(kMergeHighBase, bin);
}

void emit(const Compose& compose, int buffer_bin, wide f_hz, WideComplex value) {
  if (compose.fix && buffer_bin >= 0 && buffer_bin < 2 * kMergeHighBase)
    buffer()[buffer_bin] = narrow(value);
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
// * stride, and below half the point count its spacing comes from.
int last_index(int buffer_stride, int spacing_points) {
  return std::min(kPartLastBin / std::max(buffer_stride, 1), spacing_points / 2 - 1);
}

// The response's point count, rate, gain and delay, the parts present and the
// join: with a response, a low-rate one and no high part ends at 700 Hz, a
// high-rate one and no low part starts at its first bin, and a low-rate paste
// above the crossover reaches to its edge.
Compose start_compose(bool with_response, bool paste, bool fix) {
  using dsp_math::exp_w;
  const MergeState& ms = merge_state;
  Compose compose;
  compose.paste = paste;
  compose.fix = fix;
  compose.response_points = frequency_block.point_count;
  compose.response_rate = frequency_block.rate_hz;
  compose.gain = exp_w(wide(settings.frequency_gain_db) / wide(20) * wide(2.302585092994045684L));
  compose.delay_s = wide(settings.phase_delay_ms) / wide(1000);
  const bool response = with_response && compose.response_points > 0;
  const bool low_rate = compose.response_rate < wide(kLowRateBelowHz);
  compose.low_response = response && low_rate;
  compose.high_response = response && !low_rate;
  compose.edge_hz = ms.paste_edge_hz;
  compose.join_hz = ms.crossover_hz;
  if (compose.low_response && !ms.high_part_present) compose.join_hz = kLowOnlyCrossoverHz;
  if (compose.high_response && !ms.low_part_present)
    compose.join_hz = wide(real(compose.response_rate / wide(compose.response_points)));
  if (compose.low_response && paste && compose.edge_hz > compose.join_hz)
    compose.join_hz = compose.edge_hz;
  compose.low_shown = ms.low_part_present || compose.low_response;
  compose.high_shown = ms.high_part_present || compose.high_response;
  return compose;
}

// A part of `part_points` points at `rate`; a response of its rate with a
// different point count sets the spacing to the coarser of the two, and the
// finer one is read at a stride.
PartWalk walk_part(const Compose& compose, int buffer_base, int part_points, bool response_of_part,
                   wide rate, bool MergeState::*present) {
  PartWalk walk;
  walk.buffer_base = buffer_base;
  walk.present = present;
  const int response_points = compose.response_points;
  if (response_of_part) {
    if (response_points < part_points) walk.buffer_stride = part_points / response_points;
    if (part_points < response_points) walk.response_stride = response_points / part_points;
  }
  const int spacing_points =
      response_of_part && response_points < part_points ? response_points : part_points;
  walk.step_hz = rate / wide(spacing_points);
  walk.last_index = last_index(walk.buffer_stride, spacing_points);
  return walk;
}

// What a region of a part shows: the part as the buffer holds it, the
// response in its place, or the two added.
enum class Take { part, response, sum };

Take take_in_region(bool response_of_part, bool paste, bool pasted_here, bool summed_here) {
  if (!response_of_part) return Take::part;
  if (paste) return pasted_here ? Take::response : Take::part;
  return summed_here ? Take::sum : Take::part;
}

WideComplex composed_value(const Compose& compose, const PartWalk& walk, int index, Take take) {
  const WideComplex in_part = part_bin(walk.buffer_base, index * walk.buffer_stride);
  switch (take) {
    case Take::part:
      break;
    case Take::response:
      if (compose.fix) merge_state.*walk.present = true;
      return response_at(compose, index * walk.response_stride);
    case Take::sum:
      return complex_add(in_part, response_at(compose, index * walk.response_stride));
  }
  return in_part;
}

enum class Until { below_end, through_end };

// Emits the points of a part from `index` on while its frequency stays below
// (or reaches) `end_hz`; returns the index after the last one.
int compose_region(const Compose& compose, const PartWalk& walk, int index, wide end_hz,
                   Until until, Take take) {
  auto within = [&](int i) {
    const wide f = wide(i) * walk.step_hz;
    return until == Until::below_end ? f < end_hz : f <= end_hz;
  };
  for (; index <= walk.last_index && within(index); ++index) {
    emit(compose, walk.buffer_base + index, wide(index) * walk.step_hz,
         composed_value(compose, walk, index, take));
  }
  return index;
}

// The low part: below the paste edge when a paste ends there, then on to the
// join. Returns the frequency it reached.
wide compose_low_part(Compose& compose) {
  const MergeState& ms = merge_state;
  const PartWalk low = walk_part(compose, 0, ms.n_low, compose.low_response,
                                 wide(settings.low_rate_hz), &MergeState::low_part_present);
  const bool pasting = compose.paste && (compose.low_response || compose.high_response);
  const wide below_edge_hz =
      pasting && compose.edge_hz < compose.join_hz ? compose.edge_hz : compose.join_hz;
  int index = compose.low_shown ? 1 : first_index_at(below_edge_hz, low.step_hz);
  index =
      compose_region(compose, low, index, below_edge_hz, Until::below_end,
                     take_in_region(compose.low_response, compose.paste,
                                    !ms.paste_above || compose.edge_hz > compose.join_hz, true));
  // A high-rate response pasted below the crossover moves the join down.
  if (compose.high_response && compose.paste && compose.fix && !(compose.edge_hz > compose.join_hz))
    compose.join_hz = compose.edge_hz;
  if (!(compose.high_response && compose.edge_hz < compose.join_hz)) {
    index =
        compose_region(compose, low, index, compose.join_hz, Until::below_end,
                       take_in_region(compose.low_response, compose.paste, ms.paste_above, false));
  }
  return wide(index) * low.step_hz;
}

// The high part, from the frequency the low part reached (or from above
// everything when no high part is shown): below the paste edge of a
// high-rate paste or the join, then to the top.
void compose_high_part(const Compose& compose, wide reached_hz) {
  const MergeState& ms = merge_state;
  const PartWalk high = walk_part(compose, kMergeHighBase, ms.n_high, compose.high_response,
                                  wide(settings.high_rate_hz), &MergeState::high_part_present);
  if (!compose.high_shown) reached_hz = kAboveEverythingHz;
  int index = first_index_at(reached_hz, high.step_hz);
  const wide below_edge_hz =
      compose.high_response && compose.paste ? compose.edge_hz : compose.join_hz;
  index =
      compose_region(compose, high, index, below_edge_hz, Until::below_end,
                     take_in_region(compose.high_response, compose.paste, !ms.paste_above, false));
  compose_region(compose, high, index, compose.fix ? kFixedTopHz : kShownTopHz, Until::through_end,
                 take_in_region(compose.high_response, compose.paste, ms.paste_above, true));
}

// A fixed part now has the response's spacing, and the join is the crossover.
void store_fixed_parts(const Compose& compose) {
  MergeState& ms = merge_state;
  if (compose.low_response && compose.response_points < ms.n_low)
    ms.n_low = static_cast<std::int16_t>(compose.response_points);
  ms.crossover_hz = real(compose.join_hz);
  if (compose.high_response && compose.response_points < ms.n_high)
    ms.n_high = static_cast<std::int16_t>(compose.response_points);
}

}  // namespace

void merge_enter() {
  merge_state.response_high_rate =
      wide(settings.high_rate_hz) / wide(3) < wide(frequency_block.rate_hz);
  if (!merge_state.response_high_rate &&
      wide(merge_state.paste_edge_hz) > wide(kClearedCrossoverHz)) {
    merge_state.paste_edge_hz = kClearedCrossoverHz;
  }
}

void set_paste_edge(bool above, real edge_hz) {
  merge_state.paste_above = above;
  merge_state.paste_edge_hz = edge_hz;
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
  merge_curve.count = 0;
  Compose compose = start_compose(with_response, paste, fix);
  const wide reached_hz = compose_low_part(compose);
  compose_high_part(compose, reached_hz);
  if (fix) store_fixed_parts(compose);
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
  ComplexBlock& response = frequency_block;
  const int points = ms.n_high;
  response.point_count = ms.n_high;
  response.rate_hz = settings.high_rate_hz;
  using std::trunc;
  const int last_low_bin = static_cast<int>(
      to_double(trunc(wide(points) * wide(ms.crossover_hz) / wide(settings.high_rate_hz))));
  const int low_stride = (ms.n_low * 32) / points;
  // Below the crossover the low part, re-sampled to the high-rate spacing, as
  // far as the low part reaches; the high part above.
  for (int i = 0; i <= points / 2; ++i) {
    WideComplex v;
    if (i <= last_low_bin && i * low_stride <= kPartLastBin) {
      v = low_part(i * low_stride);
    } else {
      v = high_part(i);
    }
    response.bin[i] = narrow(v);
  }
  settings.gate_length_samples = static_cast<std::uint16_t>(points);
  settings.frequency_data_present = true;
  response.calibrated = 1;
  update_magnitude_cache(response);
  return true;
}
