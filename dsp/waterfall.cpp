// The spectra of a waterfall (cumulative spectral decay): one gated FFT per
// slice, each gate starting later in the record and ending at marker 2.
#include <algorithm>
#include <cmath>

#include "dsp/dsp.h"

namespace {

constexpr int kStackPixels = 140;

// What a run changes, kept so that an aborted run changes nothing.
struct KeptState {
  ComplexBlock frequency;
  MeasurementSettings settings;
};
KeptState kept;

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

void waterfall_begin() {
  kept.frequency = frequency_block;
  kept.settings = settings;
  if (settings.record_size < settings.marker2) {
    settings.marker2 = static_cast<std::uint16_t>(settings.record_size - 1);
  }
  settings.frequency_data_present = false;
  settings.gate_length =
      static_cast<std::uint16_t>(std::max(settings.marker2 - settings.marker1, 0));
  frequency_block.rate_hz = settings.sample_rate_hz;
}

void waterfall_restore() {
  frequency_block = kept.frequency;
  settings = kept.settings;
}

wide waterfall_slice_spectrum(int offset, bool use_cal) {
  const int first = settings.marker1 + offset;
  if (!(first < settings.marker2)) return 0;
  gated_fft(first, settings.marker2);
  ComplexBlock& f = frequency_block;
  if (use_cal && f.calibrated == 0) apply_cal(f, cal_block);
  const int gate = settings.gate_length > 0 ? settings.gate_length : 1;
  return wide(settings.sample_rate_hz) / wide(gate) / wide(1.1);
}

void waterfall_levels_db(int first, int last, wide* level_db) {
  const bool spl = spl_scaling_applies();
  const wide offset = level_offset_db(spl);
  smoothed_powers(frequency_block, first, last, level_db);
  for (int i = 0; i <= last - first; ++i) {
    wide level = level_db_of_power(level_db[i]);
    if (spl) level = level - wide(settings.spl_reference_db);
    level_db[i] = offset + level;
  }
}
