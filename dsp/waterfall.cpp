// The spectra of a waterfall (cumulative spectral decay): one gated FFT per
// slice, each gate starting later in the record and ending at marker 2.
#include <algorithm>
#include <cmath>

#include "dsp/dsp.h"
#include "dsp/private/on_settings.h"

namespace {

constexpr int kStackPixels = 140;

}  // namespace

WaterfallGeometry waterfall_geometry(int steps, wide length_ms, wide rate_hz) {
  using std::trunc;
  WaterfallGeometry g;
  g.pixel_step = steps > 0 ? kStackPixels / steps : 0;
  if (g.pixel_step < 1) g.pixel_step = 1;
  // No record to take slices from: a rate a file could not bring.
  if (!(rate_hz > wide(0)) || !std::isfinite(to_double(rate_hz))) return g;
  const wide p = g.pixel_step;
  // k as a real first: a long span at a high rate needs more samples between
  // two slices than an int holds.
  wide k = trunc(p * length_ms * rate_hz / wide(140000) - wide(0.01)) + wide(1);
  if (!(k >= wide(1))) k = 1;
  g.shown_ms = k * wide(140000) / rate_hz / p;
  if (!std::isfinite(to_double(g.shown_ms))) g.shown_ms = 0;
  // Any step past the record leaves every slice but the first empty, as the
  // step itself would.
  g.sample_step = to_double(k) > kMaxPoints ? kMaxPoints + 1 : static_cast<int>(to_double(k));
  // Slice n starts at o = n k, and o / rate * 1000 <= L' = k * 140000 / rate / p
  // is n * p <= 140 exactly: whole-pixel stacks end with a slice on L'.
  g.slice_count = kStackPixels / g.pixel_step + 1;
  return g;
}

void waterfall_start(WaterfallRun& run) {
  run.settings = settings;
  run.spectrum = frequency_block;
  MeasurementSettings& s = run.settings;
  if (s.record_size < s.marker2_sample)
    s.marker2_sample = static_cast<std::uint16_t>(s.record_size - 1);
  s.frequency_data_present = false;
  s.gate_length_samples =
      static_cast<std::uint16_t>(std::max(s.marker2_sample - s.marker1_sample, 0));
  run.spectrum.rate_hz = s.sample_rate_hz;
  scale_samples(s, run.scaled);
  run.level_top_bin = kMaxPoints / 2;
  run.cache_partial = false;
}

void waterfall_commit(WaterfallRun& run) {
  if (run.cache_partial) cache_magnitudes(run.spectrum);
  run.cache_partial = false;
  frequency_block = run.spectrum;
  settings = run.settings;
}

wide waterfall_slice_spectrum(WaterfallRun& run, int offset, bool use_cal) {
  MeasurementSettings& s = run.settings;
  const int first = s.marker1_sample + offset;
  if (!(first < s.marker2_sample)) return 0;
  // The calibration caches every magnitude afresh; an uncalibrated slice
  // only those its levels read.
  const bool cal = use_cal && s.time_calibrated == 0;
  run.spectrum.point_count = static_cast<std::int16_t>(s.record_size);  // the smoothing's band
  const int cached_top = cal ? 0 : smoothing_reach(s, run.spectrum, run.level_top_bin);
  gated_fft(s, run.spectrum, first, s.marker2_sample, &run.scaled, cached_top);
  run.cache_partial = !cal && cached_top < kMaxPoints / 2;
  if (cal) apply_cal(s, run.spectrum, cal_block);
  const int gate = s.gate_length_samples > 0 ? s.gate_length_samples : 1;
  return wide(s.sample_rate_hz) / wide(gate) / wide(1.1);
}

void waterfall_levels_db(const WaterfallRun& run, int first, int last, wide* level_db) {
  const MeasurementSettings& s = run.settings;
  const bool spl = spl_scaling_applies(s);
  const wide offset = level_offset_db(s, spl);
  smoothed_powers(s, run.spectrum, first, last, level_db);
  for (int i = 0; i <= last - first; ++i) {
    wide level = level_db_of_power(level_db[i]);
    if (spl) level = level - wide(s.spl_reference_db);
    level_db[i] = offset + level;
  }
}
