// Driver analysis: the Thiele/Small fit to the impedance curve and the
// acoustic distance, their results and the plots and boxes that show them.
// Their setup lives with the blocks (dsp/blocks.h), where the files keep it
// with the impedance data and in the configuration file.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "dsp/blocks.h"

namespace driver {

using ::driver_settings;
using ::DriverSettings;

// Why a run's fit cannot be stood behind: the box says "error!" and the
// results stream has null for what follows from it.
enum class FitFlag {
  none,
  no_resonance,  // the sanity rule caught a fit that found no resonance
  unresolved,    // f_s lies below six bins: the rate and size cannot tell it
};
inline constexpr int kFewestResonanceBins = 6;

// The rate and size a run's impedance was measured at.
struct RunData {
  bool high_rate = false;
  int points = 0;
};

// The fits made since "newDriver": the free-air (normal) run and the run with
// the cone loaded by the added mass or the closed box.
struct DriverResults {
  bool normal_done = false;
  bool loaded_done = false;
  real fs_hz = 0;
  real qes = 0;
  real qms = 0;
  real qts = 0;
  real re_ohm = 0;
  real le_mh = 0;
  bool re_fixed = false;  // R_e came from the DC resistance setting
  real fs_loaded_hz = 0;
  real qes_loaded = 0;
  real vas_ft3 = 0;  // when both runs are done
  FitFlag normal_flag = FitFlag::none;
  FitFlag loaded_flag = FitFlag::none;
  RunData normal_data, loaded_data;
  // Both runs done: the load moved f_s by more than the noise moves it.
  bool shift_told = true;
};
extern DriverResults driver_results;

// Three standard deviations of the fit's f_s over ten noise seeds of the
// simulated bench at this rate and size, as a share of f_s: a load that moves
// f_s by less cannot be told from noise.
double fs_noise_share(const RunData& run);
// V_as, and every mechanical value with it, can be stood behind: both runs
// resolved their resonance, the load moved it by more than noise, and V_as
// came out positive (the added mass lowered f_s, the box raised it enough).
bool vas_known(const DriverResults& r);

inline constexpr double kCubicFeetPerLitre = 0.0353;
inline constexpr double kOuncesPerGram = 0.035;
inline constexpr double kCmPerInch = 2.54;
inline constexpr int kEvaluationCap = 400;

// One fit of the resonance model, in the block's normalised units (ohms divided
// by the reference resistor).
struct TsFit {
  wide fs_hz = 30;
  wide qes = 0.5;
  wide re = 0;   // R_e
  wide res = 0;  // R_es, the height of the resonance above R_e
  wide le = 0;   // voice-coil inductance, henries / reference resistor
  int evaluations = 0;
};

// The real part of R_e + R_es || L || C at bin a of bin step df_hz.
wide model_real(const TsFit& fit, wide df_hz, int a);

// Fits the model to the impedance block, fills its upper half (bin N/2 + i)
// with the fitted impedance and returns the fit before the sanity rule. A
// dc_resistance_ohm above 0 fixes R_e.
TsFit fit_impedance(ComplexBlock& block, wide rate_hz, wide dc_resistance_ohm);

enum class ExtractResult {
  done,
  no_impedance_data,  // "no valid Z data!"
};
// The Extract command without its display: fits the impedance block, stores
// the normal (free-air) or loaded run's results and V_as once both are done.
ExtractResult extract_ts(bool normal);

// "newDriver": both runs forgotten, R_e extracted from the data again.
void new_driver();

// Group delay between bins a and a + 1 of the frequency block, milliseconds.
wide group_delay_ms(const ComplexBlock& block, int a);

// The acoustic distance without its display: the excess of the measured group
// delay over the minimum-phase group delay, averaged between the frequency
// markers, in ms. The response keeps its measured phase (its magnitudes are the
// minimum-phase ones). Returns 0 for an empty marker range.
wide excess_delay_ms();
// The delay the impulse itself tells, to a sample: the peak of the response
// brought back to time, in ms from the start of the stretch it came from.
wide impulse_delay_ms(const ComplexBlock& block);
// Whether the excess delay is the impulse's, not one aliased by a whole record.
bool distance_told(wide excess_ms, wide impulse_ms, const ComplexBlock& block);
inline constexpr double kSpeedOfSoundMs = 345;
inline constexpr double kInchesPerMetre = 39.37;

// --- the results stream ------------------------------------------------------------
// What a Thiele/Small result carries beyond the box, from the box's values
// and the cone diameter; NaN (written null) where the runs made so far do not
// tell it: V_as and every mechanical value need both runs and vas_known, EBP
// a resolved free-air run.
struct DerivedParameters {
  double sd_cm2 = NAN;
  double vas_l = NAN;
  double mms_g = NAN;
  double cms_mm_per_n = NAN;
  double bl_tm = NAN;
  double rms_kg_per_s = NAN;
  double ebp_hz = NAN;
};
DerivedParameters derived_parameters(const DriverResults& r, const DriverSettings& s);
// The air constant rho c^2 of the box's V_as formula, 2090 in its units (cubic
// feet from square inches and grams); in pascals about 142 kPa.
inline constexpr double kAirStiffnessBoxUnits = 2090;

// The results stream's lines of the result box and of the acoustic distance.
void report_ts_result();
void report_distance(wide excess_ms, wide metres, bool told);

// --- drawing ----------------------------------------------------------------------
// One text of the result box, at (x, y) inside it.
struct BoxText {
  int x, y;
  std::string text;
};
// The texts the result box shows for the runs made so far.
std::vector<BoxText> result_box_texts();
// The impedance display with the fitted curve over it: magnitude, and its phase dashed.
void show_fitted_curve();
// The results of the runs made so far, in their box at the top of the plot area.
void draw_result_box();
// Display, Show, More, Distance: the response with the distance in its box.
void acoustic_distance();

}  // namespace driver
