// Calibration, the transfer product and the microphone correction.
#include "dsp/dsp.h"
#include "dsp/private/on_settings.h"
#include "dsp/private/wide_math.h"

using namespace dsp_math;

namespace {

// Falls from 1 at 90 % of the (mirrored) band to 0 at bin N/2 - 1: the falling
// tenth of the Bingham window laid over the top of the band, so the division by
// a cal that has no signal near half the rate does not blow up the noise there.
wide cal_taper(int n, int i) {
  wide d = wide(n / 2 + i);
  wide e = wide(n - 1);
  if (d < wide(0.9) * e) return wide(1);
  return wide(0.5) + wide(0.5) * cos_w(wide(10) * pi() * (d - wide(0.9) * e) / e);
}

// The microphone's response at low-rate bin q of a response of size n. Low-rate
// bins are 32 times narrower than the table's, so g = n / 128 bins share one
// table step; below the first step the first entry stands.
struct LowRateWalk {
  int g;
  int p = 0;
  WideComplex next(int q) {
    if (g * (p + 1) < q) ++p;
    if (p == 0) return widen(mic_table.entry[1]);
    wide wa = wide(g * (p + 1) - q) / wide(g);
    wide wb = wide(q - g * p) / wide(g);
    WideComplex lo = widen(mic_table.entry[p]);
    WideComplex hi = widen(mic_table.entry[p + 1]);
    return {lo.re * wa + hi.re * wb, lo.im * wa + hi.im * wb};
  }
};

void divide_bin(ComplexBlock& f, int i, WideComplex by) {
  f.bin[i] = narrow(complex_divide(widen(f.bin[i]), by));
}

}  // namespace

void apply_cal(ComplexBlock& f, const ComplexBlock& c) {
  apply_cal(settings, f, c);
}

void apply_cal(MeasurementSettings& s, ComplexBlock& f, const ComplexBlock& c) {
  progress.show_busy("CAL-ING");
  const int n = f.point_count;
  const int r = c.point_count / n;
  if (abs_w(wide(c.bin[0].re)) > wide(1e-15))
    f.bin[0].re = real(wide(f.bin[0].re) / wide(c.bin[0].re));
  for (int i = 1; i <= n / 2 - 1; ++i) {
    WideComplex v = complex_divide(widen(f.bin[i]), widen(c.bin[i * r]));
    wide w = cal_taper(n, i);
    f.bin[i] = narrow({v.re * w, v.im * w});
    if (i % 128 == 0) progress.advance_spinner();
  }
  if (s.mic_table_loaded && s.frequency_input_code == input_mic) {
    apply_mic_correction(s, f);
  } else {
    update_magnitude_cache(s, f);
  }
}

CalResult cal_command() {
  if (!settings.frequency_data_present) return CalResult::no_frequency_data;
  ComplexBlock& f = frequency_block;
  const ComplexBlock& c = cal_block;
  bool fits = f.point_count > 0 && c.point_count >= f.point_count && f.calibrated == 0 &&
              settings.cal_present && rates_compatible(c.rate_hz, f.rate_hz);
  if (!fits) return CalResult::incompatible;
  apply_cal(f, cal_block);
  if (settings.frequency_input_code == input_mic && settings.mic_table_loaded)
    settings.frequency_input_code = input_mic_corrected;
  f.calibrated = 1;
  return CalResult::done;
}

void copy_response_to_cal() {
  cal_block = frequency_block;
  settings.cal_present = true;
}

void update_spl_offset() {
  update_spl_offset(settings);
}

void update_spl_offset(MeasurementSettings& s) {
  s.spl_offset_db =
      wide(s.mic_attenuation_db) - wide(s.probe_attenuation_db) - wide(s.mic_sensitivity_db);
}

void apply_mic_correction(ComplexBlock& f) {
  apply_mic_correction(settings, f);
}

void apply_mic_correction(MeasurementSettings& s, ComplexBlock& f) {
  update_spl_offset(s);
  progress.show_busy("mic-cor");
  const int n = f.point_count;
  if (n >= 128 && wide(f.rate_hz) > wide(10000)) {
    const int entry_step = 4096 / n;
    for (int i = 1; i <= n / 2 - 1; ++i) divide_bin(f, i, widen(mic_table.entry[i * entry_step]));
  } else if (n >= 128) {
    LowRateWalk walk{n * 32 / 4096};
    for (int q = 1; q <= n / 2 - 1; ++q) divide_bin(f, q, walk.next(q));
  }
  s.frequency_input_code = input_mic_corrected;
  update_magnitude_cache(s, f);
}

bool transfer_allowed() {
  return transfer_allowed(settings, frequency_block, cal_block);
}

bool transfer_allowed(const MeasurementSettings& s, const ComplexBlock& f, const ComplexBlock& c) {
  return s.frequency_data_present && s.cal_present && f.point_count > 0 &&
         c.point_count >= f.point_count && abs_w(wide(c.rate_hz) - wide(f.rate_hz)) < wide(1000);
}

bool transfer_magnitudes(ComplexBlock& product) {
  if (!transfer_allowed()) return false;
  transfer_magnitudes(frequency_block, cal_block, product);
  return true;
}

void transfer_magnitudes(const ComplexBlock& f, const ComplexBlock& c, ComplexBlock& product) {
  product = f;
  const int n = product.point_count;
  const int r = c.point_count / n;
  for (int i = 1; i <= n / 2 - 1; ++i) {
    WideComplex p = complex_multiply(widen(product.bin[i]), widen(c.bin[i * r]));
    product.cached_magnitude(i) = real(sqrt_w(p.re * p.re + p.im * p.im));
  }
}
