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

DerivedParameters derived_parameters(const DriverResults& r, const DriverSettings& s) {
  DerivedParameters d;
  const double diameter_in = to_double(s.diameter_in);
  const double sd_in2 = std::numbers::pi * diameter_in * diameter_in / 4;
  d.sd_cm2 = sd_in2 * kCmPerInch * kCmPerInch;
  const double fs = to_double(r.fs_hz), qes = to_double(r.qes);
  if (r.normal_done && r.normal_flag == FitFlag::none) d.ebp_hz = fs / qes;
  if (!vas_known(r)) return d;
  d.vas_l = to_double(r.vas_ft3) / kCubicFeetPerLitre;

  const double mms_g = moving_mass_g(r, s, sd_in2);
  if (!std::isfinite(mms_g) || !(mms_g > 0)) return d;  // no physical driver behind the fit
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
  const DriverResults& results = driver_results;
  const DriverSettings& setup = driver_settings;
  const ComplexBlock& impedance = impedance_block;
  platform::ResultLine line =
      display::result_line("thiele_small", to_double(impedance.rate_hz), impedance.point_count,
                           settings.impedance_input_code);
  const auto number_or_null = [&line](bool known, std::string_view name, real value) {
    if (known)
      line.number(name, to_double(value));
    else
      line.null(name);
  };
  const bool normal = results.normal_done && results.normal_flag == FitFlag::none;
  const bool loaded = results.loaded_done && results.loaded_flag == FitFlag::none;
  number_or_null(normal, "fs_hz", results.fs_hz);
  number_or_null(normal, "qms", results.qms);
  number_or_null(normal, "qes", results.qes);
  number_or_null(normal, "qts", results.qts);
  number_or_null(normal, "re_ohm", results.re_ohm);
  number_or_null(normal, "le_mh", results.le_mh);
  const DerivedParameters derived = derived_parameters(results, setup);
  line.number("vas_l", derived.vas_l);
  number_or_null(loaded, "fs_loaded_hz", results.fs_loaded_hz);
  line.number("sd_cm2", derived.sd_cm2);
  line.number("mms_g", derived.mms_g);
  line.number("cms_mm_per_n", derived.cms_mm_per_n);
  line.number("bl_tm", derived.bl_tm);
  line.number("rms_kg_per_s", derived.rms_kg_per_s);
  line.number("ebp_hz", derived.ebp_hz);
  // The rest of what the box shows. How R_e was found belongs to the free-air
  // run, as R_e does.
  if (results.normal_done)
    line.flag("re_fixed", results.re_fixed);
  else
    line.null("re_fixed");
  line.text("vas_method", setup.vas_added_mass ? "mass" : "box");
  number_or_null(setup.vas_added_mass, "added_mass_g", setup.added_mass_g);
  number_or_null(!setup.vas_added_mass, "box_l",
                 real(wide(setup.box_volume_ft3) / wide(kCubicFeetPerLitre)));
  line.number("diameter_cm", kCmPerInch * to_double(setup.diameter_in));
  line.number("reference_ohm", to_double(settings.reference_resistor_ohms));
  platform::write_result(line);
}

void report_distance(wide excess_ms, wide metres, bool told) {
  if (!platform::results_wanted()) return;
  const ComplexBlock& f = frequency_block;
  platform::ResultLine line = display::result_line("acoustic_distance", to_double(f.rate_hz),
                                                   f.point_count, settings.frequency_input_code);
  const wide step_hz = f.point_count > 0 ? wide(f.rate_hz) / wide(f.point_count) : wide(0);
  const double unknown = NAN;  // a delay aliased by a whole record
  line.number("distance_cm", told ? to_double(metres * wide(100)) : unknown);
  line.number("distance_in", told ? to_double(wide(kInchesPerMetre) * metres) : unknown);
  line.number("excess_delay_ms", told ? to_double(excess_ms) : unknown);
  line.number("marker1_hz", to_double(wide(display::view.frequency_marker1) * step_hz));
  line.number("marker2_hz", to_double(wide(display::view.frequency_marker2) * step_hz));
  platform::write_result(line);
}

}  // namespace driver
