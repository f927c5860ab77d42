// The driver analysis in the results stream: the Thiele/Small result with
// what follows from it and the cone's area, and the acoustic distance.
#include <cmath>
#include <numbers>

#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"
#include "platform/platform.h"

namespace driver {

namespace {

constexpr double kGramsPerKilogram = 1000;
constexpr double kMillimetresPerMetre = 1000;

// Every mechanical value follows from M_ms: from the frequency shift the added
// mass makes, or from the compliance the box's V_as gives (in the box's units,
// s^2/g from cubic feet, square inches and grams).
double moving_mass_g(const DriverResults& r, const DriverSettings& s, double sd_in2) {
  const double fs = to_double(r.fs_hz), fsl = to_double(r.fs_loaded_hz);
  // Resonance goes as 1 / sqrt(mass), so (fs / fsl)^2 is the loaded mass over the bare one. With
  // 30 Hz, 24 Hz and 28.59 g added, the shift is 0.5625 and the moving mass 50.8 g. Without a drop
  // in frequency the result is negative or infinite, which the caller rejects.
  if (s.vas_added_mass) {
    const double shift = (fs / fsl) * (fs / fsl) - 1;
    return to_double(s.added_mass_g) / shift;
  }
  // Compliance and resonance together fix the mass. A V_as of 1 ft^3, a 6.5 inch cone and 30 Hz
  // give about 65 g.
  const double w = 2 * std::numbers::pi * fs;
  const double cms = to_double(r.vas_ft3) / (kAirStiffnessBoxUnits * sd_in2 * sd_in2);
  return 1 / (w * w * cms);
}

}  // namespace

// Fills the result in stages, and each early return leaves the later values NaN. The cone area
// needs only the diameter, ebp_hz the normal run, and the rest both runs.
DerivedParameters derived_parameters(const DriverResults& r, const DriverSettings& s) {
  DerivedParameters d;
  const double diameter_in = to_double(s.diameter_in);
  const double sd_in2 = std::numbers::pi * diameter_in * diameter_in / 4;
  d.sd_cm2 = sd_in2 * kCmPerInch * kCmPerInch;
  const double fs = to_double(r.fs_hz), qes = to_double(r.qes);
  if (r.normal_done) d.ebp_hz = fs / qes;
  if (!r.normal_done || !r.loaded_done) return d;
  // Set before the mass is checked, so the volume is still given when the mechanical values are
  // withheld.
  d.vas_l = to_double(r.vas_ft3) / kCubicFeetPerLitre;

  const double mms_g = moving_mass_g(r, s, sd_in2);
  if (!std::isfinite(mms_g) || !(mms_g > 0)) return d;  // no physical driver behind the fit
  // From here on the mass is in kilograms, which makes the results SI. The motor strength is Q_es
  // = w M R_e / Bl^2 solved for Bl: 50.8 g at 30 Hz with 6 ohms and a Q_es of 0.5 gives about 10.7
  // T m.
  const double w = 2 * std::numbers::pi * fs;
  const double mms_kg = mms_g / kGramsPerKilogram;
  d.mms_g = mms_g;
  d.cms_mm_per_n = kMillimetresPerMetre / (w * w * mms_kg);
  d.bl_tm = std::sqrt(w * mms_kg * to_double(r.re_ohm) / qes);
  d.rms_kg_per_s = w * mms_kg / to_double(r.qms);
  return d;
}

void report_ts_result() {
  if (!platform::results_wanted()) return;
  const DriverResults& r = driver_results;
  const DriverSettings& s = driver_settings;
  const ComplexBlock& z = impedance_block;
  platform::ResultLine line = display::result_line("thiele_small", to_double(z.rate_hz),
                                                   z.point_count, settings.impedance_input_code);
  // A missing run is written as null under the same name, so its default zeros can't pass for
  // measurements and the line keeps the same fields in every state.
  const auto of_run = [&line](bool done, std::string_view name, real value) {
    if (done)
      line.number(name, to_double(value));
    else
      line.null(name);
  };
  of_run(r.normal_done, "fs_hz", r.fs_hz);
  of_run(r.normal_done, "qms", r.qms);
  of_run(r.normal_done, "qes", r.qes);
  of_run(r.normal_done, "qts", r.qts);
  of_run(r.normal_done, "re_ohm", r.re_ohm);
  of_run(r.normal_done, "le_mh", r.le_mh);
  const DerivedParameters d = derived_parameters(r, s);
  line.number("vas_l", d.vas_l);
  of_run(r.loaded_done, "fs_loaded_hz", r.fs_loaded_hz);
  line.number("sd_cm2", d.sd_cm2);
  line.number("mms_g", d.mms_g);
  line.number("cms_mm_per_n", d.cms_mm_per_n);
  line.number("bl_tm", d.bl_tm);
  line.number("rms_kg_per_s", d.rms_kg_per_s);
  line.number("ebp_hz", d.ebp_hz);
  // The rest of what the box shows.
  if (r.normal_done)
    line.flag("re_fixed", r.re_fixed);
  else
    line.null("re_fixed");
  line.text("vas_method", s.vas_added_mass ? "mass" : "box");
  // Exactly one of the two loading values is written as a number; the other is null, according to
  // the method.
  of_run(s.vas_added_mass, "added_mass_g", s.added_mass_g);
  of_run(!s.vas_added_mass, "box_l", real(wide(s.box_volume_ft3) / wide(kCubicFeetPerLitre)));
  line.number("diameter_cm", kCmPerInch * to_double(s.diameter_in));
  line.number("reference_ohm", to_double(settings.reference_resistor_ohms));
  platform::write_result(line);
}

void report_distance(wide excess_ms, wide metres) {
  if (!platform::results_wanted()) return;
  const ComplexBlock& f = frequency_block;
  platform::ResultLine line = display::result_line("acoustic_distance", to_double(f.rate_hz),
                                                   f.point_count, settings.frequency_input_code);
  // The markers are bin numbers, so they need the bin width: at 61440 Hz and 512 points bin 10 is
  // 1200 Hz. An unused block, with a count of -1, reports 0 Hz instead of dividing.
  const wide step_hz = f.point_count > 0 ? wide(f.rate_hz) / wide(f.point_count) : wide(0);
  line.number("distance_cm", to_double(metres * wide(100)));
  line.number("distance_in", to_double(wide(kInchesPerMetre) * metres));
  line.number("excess_delay_ms", to_double(excess_ms));
  line.number("marker1_hz", to_double(wide(display::view.frequency_marker1) * step_hz));
  line.number("marker2_hz", to_double(wide(display::view.frequency_marker2) * step_hz));
  platform::write_result(line);
}

}  // namespace driver
