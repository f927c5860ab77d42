// The impedance of a device in series with the reference resistor, from a probe
// record across the device and a cal record across the source.
#include "dsp/dsp.h"
#include "dsp/private/wide_math.h"

using namespace dsp_math;

bool probe_resistance_acceptable(wide ohms) {
  return wide(2200) < ohms && ohms < wide(1010000);
}

ImpedanceResult calc_impedance() {
  progress.show_busy("CALC-ING");
  const int n = settings.record_size;
  const ComplexBlock& c = cal_block;
  bool fits = c.point_count >= n && rates_compatible(c.rate_hz, settings.sample_rate_hz) &&
              settings.cal_present;
  if (!fits) return ImpedanceResult::incompatible_cal;
  if (!(wide(settings.reference_resistor_ohms) > wide(0))) return ImpedanceResult::bad_reference;

  // The impedance overwrites the merge buffer; a refused calculation leaves the
  // buffer, and so the merge state, as they were.
  merge_state.in_use = false;
  ComplexBlock& z = impedance_block;
  const int r = c.point_count / n;
  z.point_count = static_cast<std::int16_t>(n);
  z.rate_hz = settings.sample_rate_hz;
  const wide half = wide(0.5);
  for (int k = 1; k <= n; ++k) z.bin[k - 1] = {real(half * wide(time_block.sample[k])), real(0)};
  z.bin[4095].re = real(half * wide(time_block.sample[4095]));
  fft(z);

  // z = a x / (a - x): x is the device-to-reference ratio seen at the probe, and
  // the second division takes the probe's shunt R_t from in parallel with it.
  const wide a = (wide(settings.probe_resistance_ohms) + wide(kProbeShuntOhms)) /
                 wide(settings.reference_resistor_ohms);
  const WideComplex a_c{a, wide(0)};
  for (int i = 1; i <= n / 2 - 2; ++i) {
    WideComplex v = widen(z.bin[i]);
    WideComplex x = complex_divide(v, complex_subtract(widen(c.bin[i * r]), v));
    WideComplex y = complex_divide(x, complex_subtract(a_c, x));
    z.bin[i] = narrow({a * y.re, a * y.im});
  }
  settings.impedance_input_code = settings.time_input_code;
  settings.impedance_data_present = true;
  return ImpedanceResult::done;
}
