// The Thiele/Small fit: a parallel resonance R_es || L || C on top of R_e,
// fitted to the real part of the impedance by coordinate searches over f_s and
// Q_es, then the inductance from what the model leaves of the reactance.
#include "driver/driver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/dsp.h"

namespace driver {

DriverResults driver_results;

namespace {

using std::fabs;

const wide kTwoPi = wide(2 * std::numbers::pi);

int round_bin(wide v) {
  return static_cast<int>(std::lround(to_double(v)));
}

// Bins i with lo <= i <= hi that the block holds below half the rate.
struct BinRange {
  int lo = 1;
  int hi = 0;
};

BinRange clamp_range(int lo, int hi, int half) {
  BinRange r{lo < 1 ? 1 : lo, hi > half - 1 ? half - 1 : hi};
  return r;
}

// lo from the lower edge (rounded up half a bin), hi from the upper edge.
BinRange range_of(wide lo_hz, wide hi_hz, wide rate_hz, int n) {
  const wide bins = wide(n) / rate_hz;
  return clamp_range(round_bin(lo_hz * bins + wide(0.5)), round_bin(hi_hz * bins), n / 2);
}

// One fit in progress: the block, its bin step and the search state.
struct Search {
  ComplexBlock& block;
  wide rate_hz;
  wide df_hz;
  int half;
  TsFit fit;
  BinRange range;
  wide best_error = 0;
  bool keep_going = true;
  bool follow_fs = true;  // the first pass moves the fit range with f_s

  void update_range() {
    range = range_of(fit.fs_hz / wide(2), wide(2) * fit.fs_hz, rate_hz, 2 * half);
  }

  // Sum of |Re z - model| / f over the fit range; leaves the model in the upper half.
  wide evaluate() {
    if (follow_fs) update_range();
    wide error = 0;
    for (int i = range.lo; i <= range.hi; ++i) {
      const wide m = model_real(fit, df_hz, i);
      block.bin[half + i].re = real(m);
      error = error + fabs(wide(block.bin[i].re) - m) / (wide(i) * df_hz);
    }
    ++fit.evaluations;
    if (fit.evaluations > kEvaluationCap) keep_going = false;
    if (fit.evaluations % 11 == 0) progress.advance_spinner();
    return error;
  }

  void step_while_better(wide& p, wide factor, bool up) {
    keep_going = true;
    while (keep_going) {
      p = up ? p * factor : p / factor;
      const wide error = evaluate();
      if (error < best_error)
        best_error = error;
      else
        keep_going = false;
    }
    p = up ? p / factor : p * factor;  // the last step made it worse: take it back
  }

  // Up while it improves, then down while it improves.
  void search(wide& p, wide factor) {
    step_while_better(p, factor, true);
    step_while_better(p, factor, false);
    keep_going = true;
  }
};

// Search factors of passes 1, 2 and 3.
constexpr double kFsFactors[3] = {1.004, 1.001, 1.0003};
constexpr double kQesFactors[3] = {1.02, 1.005, 1.002};

void peak_search(Search& s) {
  const bool high = s.rate_hz >= wide(10000);
  const BinRange r = high ? range_of(wide(20), wide(3500), s.rate_hz, 2 * s.half)
                          : range_of(wide(4), wide(500), s.rate_hz, 2 * s.half);
  wide smallest = 1e9, largest = 0;
  for (int i = r.lo; i <= r.hi; ++i) {
    const wide z = s.block.bin[i].re;
    if (z < smallest) smallest = z;
    if (z > largest) {
      largest = z;
      s.fit.fs_hz = wide(i) * s.df_hz;
    }
  }
  s.fit.re = smallest;
  s.fit.res = largest;  // R_es once R_e is settled
}

// What the model leaves of the reactance is the voice coil's inductance; the
// upper half then holds the whole fitted impedance over the range.
void fit_inductance(Search& s, wide block_rate_hz) {
  const BinRange r = range_of(wide(5), block_rate_hz > wide(10000) ? wide(9000) : wide(550),
                              s.rate_hz, 2 * s.half);
  const TsFit& fit = s.fit;
  const wide l = fit.re / (fit.qes * kTwoPi * fit.fs_hz);
  wide sum = 0;
  for (int i = r.lo; i <= r.hi; ++i) {
    const wide f = wide(i) * s.df_hz;
    const wide x = f / fit.fs_hz;
    const wide wl = kTwoPi * f * l;
    const wide big_f = fit.res * (wide(1) - x * x);
    s.block.bin[s.half + i].re = real(model_real(fit, s.df_hz, i));
    const wide d = big_f * big_f + wl * wl;
    const wide reactance = d > wide(0) ? fit.res * (fit.res * wl) * (wide(1) - x * x) / d : wide(0);
    s.block.bin[s.half + i].im = real(reactance);
    sum = sum + (wide(s.block.bin[i].im) - reactance) / (kTwoPi * f);
  }
  const int count = r.hi - r.lo + 1;
  s.fit.le = count > 0 ? sum / wide(count) : wide(0);
  for (int i = r.lo; i <= r.hi; ++i) {
    Complex& b = s.block.bin[s.half + i];
    b.im = real(wide(b.im) + kTwoPi * wide(i) * s.df_hz * s.fit.le);
  }
}

}  // namespace

wide model_real(const TsFit& fit, wide df_hz, int a) {
  const wide f = wide(a) * df_hz;
  const wide x = f / fit.fs_hz;
  const wide wl = kTwoPi * f * (fit.re / (fit.qes * kTwoPi * fit.fs_hz));
  const wide big_f = fit.res * (wide(1) - x * x);
  const wide d = big_f * big_f + wl * wl;
  // A fit without a resonance (R_es and L both 0) is just R_e.
  return d > wide(0) ? fit.re + fit.res * wl * wl / d : fit.re;
}

TsFit fit_impedance(ComplexBlock& block, wide rate_hz, wide dc_resistance_ohm) {
  const int n = block.point_count;
  Search s{block, rate_hz, rate_hz / wide(n), n / 2, TsFit{}, BinRange{}};
  peak_search(s);
  // A file may bring a reference resistor of 0: then a measured Re cannot be
  // put in the impedance's units, and the search's own is kept.
  if (dc_resistance_ohm > wide(0) && wide(settings.reference_resistor_ohms) > wide(0))
    s.fit.re = dc_resistance_ohm / wide(settings.reference_resistor_ohms);
  s.fit.res = s.fit.res - s.fit.re;

  s.best_error = s.evaluate();
  s.search(s.fit.qes, wide(kQesFactors[0]));
  for (int j = 0; j < 3; ++j) {
    s.follow_fs = j == 0;
    s.search(s.fit.fs_hz, wide(kFsFactors[j]));
    s.search(s.fit.qes, wide(kQesFactors[j]));
  }
  fit_inductance(s, wide(block.rate_hz));
  return s.fit;
}

ExtractResult extract_ts(bool normal) {
  // Without data no run counts as done: the box would show stale results.
  if (!settings.impedance_data_present || impedance_block.point_count < 4)
    return ExtractResult::no_impedance_data;
  DriverResults& r = driver_results;
  (normal ? r.normal_done : r.loaded_done) = true;

  const RunData data{wide(impedance_block.rate_hz) >= wide(10000), impedance_block.point_count};
  const wide rate = data.high_rate ? wide(settings.high_rate_hz) : wide(settings.low_rate_hz);
  const bool fixed = driver_settings.dc_resistance_ohms > real(0);
  TsFit fit = fit_impedance(impedance_block, rate,
                            fixed ? wide(driver_settings.dc_resistance_ohms) : wide(0));

  FitFlag flag = FitFlag::none;
  if (fit.qes < wide(0.01) || fit.re < wide(0.01)) {  // degenerate: no resonance found
    fit.qes = 1000;
    fit.re = 1;
    fit.fs_hz = 1;
    flag = FitFlag::no_resonance;
  } else if (fit.fs_hz < wide(kFewestResonanceBins) * rate / wide(data.points)) {
    flag = FitFlag::unresolved;
  }
  (normal ? r.normal_flag : r.loaded_flag) = flag;
  (normal ? r.normal_data : r.loaded_data) = data;
  const wide ref = settings.reference_resistor_ohms;
  const wide qms = fit.res / fit.re * fit.qes;
  if (normal) {
    r.fs_hz = real(fit.fs_hz);
    r.qes = real(fit.qes);
    r.qms = real(qms);
    // A curve with no rise above Re has no mechanical Q: Qts goes to 0 with
    // it, where the parallel sum would divide by zero (as it does when a
    // curve that falls below Re makes Qms the negative of Qes).
    const wide inverse_qts = qms == wide(0) ? wide(0) : wide(1) / fit.qes + wide(1) / qms;
    r.qts = inverse_qts == wide(0) ? real(0) : real(wide(1) / inverse_qts);
    r.re_ohm = real(fit.re * ref);
    r.le_mh = real(fit.le * ref * wide(1000));
    r.re_fixed = fixed;
  } else {
    r.fs_loaded_hz = real(fit.fs_hz);
    r.qes_loaded = real(fit.qes);
  }

  if (r.normal_done && r.loaded_done) {
    const wide fs = r.fs_hz, fsl = r.fs_loaded_hz;
    if (driver_settings.vas_added_mass) {
      const wide d = driver_settings.diameter_in;
      const wide area = wide(std::numbers::pi) * d * d;
      const wide w = kTwoPi * fs;
      r.vas_ft3 =
          real(area * area * wide(kAirStiffnessBoxUnits) * ((fs / fsl) * (fs / fsl) - wide(1)) /
               (w * w) / wide(driver_settings.added_mass_g) / wide(16));
    } else {
      r.vas_ft3 = real(((fsl * wide(r.qes_loaded)) / (fs * wide(r.qes)) - wide(1)) *
                       wide(driver_settings.box_volume_ft3));
    }
    const double noise = std::max(fs_noise_share(r.normal_data), fs_noise_share(r.loaded_data));
    r.shift_told = fabs(to_double(fsl / fs) - 1) > noise;
  }
  return ExtractResult::done;
}

double fs_noise_share(const RunData& run) {
  // From scripts/fs_noise.sh, rounded up, the noisier of MLS and impulse mode
  // (impulse mode, with its default averages, everywhere); 256 .. 4096 points.
  constexpr double kLowRate[] = {0.005, 0.007, 0.011, 0.008, 0.008};
  constexpr double kHighRate[] = {0.007, 0.014, 0.018, 0.020, 0.020};
  int size = 0;
  while (size < 4 && (256 << size) < run.points) ++size;
  return (run.high_rate ? kHighRate : kLowRate)[size];
}

bool vas_known(const DriverResults& r) {
  return r.normal_done && r.loaded_done && r.normal_flag == FitFlag::none &&
         r.loaded_flag == FitFlag::none && r.shift_told && r.vas_ft3 > real(0);
}

void new_driver() {
  driver_results.normal_done = false;
  driver_results.loaded_done = false;
  set_dc_resistance(0);
}

}  // namespace driver
