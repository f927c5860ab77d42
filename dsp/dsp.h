// Signal processing: the data blocks and every computation on them.
//
// All operations work in place on the global blocks and settings of blocks.h.
// Arithmetic is done in `wide` and rounded to `real` when stored, so the same
// code serves both builds. Nothing here draws, asks or shows a notice: the
// commands return what happened and the menus tell the user.
#pragma once

#include <string_view>
#include <type_traits>

#include "dsp/blocks.h"

// ---------------------------------------------------------------------------
// Progress

// What long computations and acquisitions show while they run: the busy word
// in the status box, the spinner beside it, and the busy word taken down. The
// display fills these in at start-up; until then they show nothing.
struct Progress {
  void (*show_busy)(std::string_view word) = [](std::string_view) {};
  void (*advance_spinner)() = [] {};
  void (*clear_busy)() = [] {};
};
extern Progress progress;

// ---------------------------------------------------------------------------
// The measurement settings
//
// Every folder reads `settings`; it changes only through these commands (and
// the operations below that set what they compute). Each stores what it is
// given: the menus, the files and the configuration check the ranges they take.

// What one of these commands takes: the tables that give a stored value back
// through its command convert to it.
template <class Command>
struct SettingArgument;
template <class A>
struct SettingArgument<void (*)(A)> {
  using type = std::remove_cvref_t<A>;
};

void set_record_size(std::uint16_t n);
void set_rate_selection(std::int16_t selection);  // 0 high, 1 low
void set_input_selection(std::int16_t input);     // 0 MIC, 1 PROBE1, 2 PROBE2
void select_next_input();                         // MIC, PROBE1, PROBE2, MIC ...
// The module clock and the two rates it gives.
void set_module_clock(real oscillator_hz, real high_rate, real low_rate);
void set_time_markers(std::uint16_t marker1, std::uint16_t marker2);
void set_window_type(std::uint16_t window);
void set_time_gain(real gain);
void set_frequency_gain(real gain_db);
void set_phase_delay(real delay_ms);
void set_gate_start_time(real start_s);
void set_gate_length(std::uint16_t samples);
// What the time data are: their rate, last meaningful sample, calibrated
// flag and input code.
void set_sample_rate(real rate_hz);
void set_valid_length(std::uint16_t samples);
void set_time_calibrated(bool calibrated);
void set_time_input_code(std::uint8_t code);
void set_frequency_input_code(std::uint8_t code);
void set_impedance_input_code(std::uint8_t code);
void set_mls_mode(bool on);
void set_trigger_on(bool on);
void set_trigger_rising(bool rising);
void set_trigger_level_counts(std::int16_t level);
void set_averages(bool mls, int input, std::uint16_t records);
void set_delay_unit(std::uint16_t unit);
void set_module_port(std::uint16_t data_register);
void set_reference_resistor(real ohms);
void set_probe_resistance(real ohms);
void set_frequency_data_present(bool present);
void set_impedance_data_present(bool present);
void set_cal_present(bool present);
// The mic correction table filled from a microphone file, with the
// sensitivity the file gave (kept otherwise); or no table at all.
void take_mic_table(const MicTable& table, const real* sensitivity_db);
void forget_mic_table();
void set_spl_reference(std::uint16_t level_db);
void set_mic_attenuation(real db);
void set_probe_attenuation(real db);
void set_use_spl(bool on);
void set_spl_offset(real db);
// The smoothing code and its ratio as the configuration stored them (the
// menu's choice goes through set_smoothing).
void restore_smoothing(std::uint8_t code, real ratio);

// The Thiele/Small setup, as the menus set it and the files bring it.
void set_vas_by_added_mass(bool added_mass);
void set_box_volume(real ft3);
void set_added_mass(real grams);
void set_effective_diameter(real inches);
void set_dc_resistance(real ohms);  // 0: extracted from the data
void set_driver_setup(const DriverSettings& setup);

// ---------------------------------------------------------------------------
// Shared operations

// A complex value while it is being computed on.
struct WideComplex {
  wide re = 0;
  wide im = 0;
};

inline WideComplex widen(const Complex& c) {
  return {wide(c.re), wide(c.im)};
}
inline Complex narrow(const WideComplex& c) {
  return {real(c.re), real(c.im)};
}

// At start-up, before anything touches data: zeroes and marks every block
// (time samples 1.0, 1.0, 0.05 then 0; bins zero; point counts -1; not
// calibrated) and sets every setting, and the merge state, to its default.
void allocate_blocks();

// Sets the frequency step to rate / N, then stores |X(i)| of bins 1 .. N/2 - 1
// into the real field of bin 4095 - i (0 when |re| + |im| < 0.0001).
// A block whose point count is not in use (<= 0) is left alone.
void update_magnitude_cache(ComplexBlock& block);
// The same cache alone, for a copy of a block that is only drawn (the frequency
// step stays the one of the data).
void cache_magnitudes(ComplexBlock& block);
// The cache of bins 1 .. last_bin alone (no further than the whole cache).
void cache_magnitudes(ComplexBlock& block, int last_bin);

// re^2 + im^2 of bin i, held between 1e-30 and 1e30 by the sum |re| + |im|.
wide bin_power(const ComplexBlock& block, int i);

WideComplex complex_add(WideComplex a, WideComplex b);
WideComplex complex_subtract(WideComplex a, WideComplex b);  // a - b
WideComplex complex_multiply(WideComplex a, WideComplex b);
// a / b with the denominator |b|^2 raised to 1e-15: any value over (0, 0) is (0, 0).
WideComplex complex_divide(WideComplex a, WideComplex b);

// a = b, or within 0.1 % of each other.
bool rates_compatible(wide a_hz, wide b_hz);

// ---------------------------------------------------------------------------
// FFT, IFFT, windows and gating

// Gates time samples marker1 .. marker2 (windowed, times time gain / 2, held or
// zero padded to the record size) into bins 0 .. of the frequency block; sets
// the gate length and resets a window type above 6.
void gate_into_frequency_block(int marker1, int marker2);

// The response of samples first .. last of the record: the frequency block
// takes the record's size, rate and calibration, is gated, transformed and
// its magnitudes cached, and takes the record's input code.
void gated_fft(int first, int last);

// In place over bins 0 .. N - 1, N = the block's point count (a power of two,
// 4 .. 4096). The forward transform is unscaled; the inverse divides only the
// real parts by N. Both advance the busy spinner once per stage.
void fft(ComplexBlock& block);
void ifft(ComplexBlock& block);
// The same on a bare array of n bins (n a power of two, 4 .. 4096).
void fft(Complex* bins, int n);
void ifft(Complex* bins, int n);

// Burns the level factor and the phase delay into the spectrum and rebuilds its
// negative-frequency half; clears the bin at half the rate and the phase delay.
void prepare_for_ifft(ComplexBlock& block);

// Transform/Fft without its display: gates, transforms and caches the frequency
// block from the time block; frequency data present afterwards. The caller
// shows the response.
void run_fft();

// Transform/Ifft without its display: returns false and changes nothing when no
// frequency data are present (the menu shows "Nothing to IFFT! "); otherwise the
// time block, record size, rate, markers and gains are set from the spectrum and
// the caller shows the time view.
bool run_ifft();

// Phase in degrees, in (-180, 180], of a bin value at f_hz with a pure delay of
// delay_ms removed.
wide phase_degrees(WideComplex value, wide f_hz, wide delay_ms);

// ---------------------------------------------------------------------------
// Smoothing, delay and level scaling

// Sets the smoothing (0, 1, 2, 3, 6 or 12; anything else is ignored) and its
// ratio. Returns true when the choice changed, so the menu can redraw.
bool set_smoothing(int smoothing);

// Power of bin a as every magnitude plot and readout uses it: the squared
// cached magnitude, or (with `smoothed` and a smoothing chosen) the squared
// mean of the cached magnitudes over the smoothing span; never below 1e-12.
// The calibration and microphone curves are shown unsmoothed.
wide smoothed_power(const ComplexBlock& block, int a, bool smoothed = true);
// The same powers for bins first .. last at once, power[k - first] for bin k,
// in time linear in the bins (a whole curve costs what one wide span would).
void smoothed_powers(const ComplexBlock& block, int first, int last, wide* power,
                     bool smoothed = true);
// The same with the smoothing of the given settings (a drawing's copy of them).
wide smoothed_power(const MeasurementSettings& s, const ComplexBlock& block, int a,
                    bool smoothed = true);
void smoothed_powers(const MeasurementSettings& s, const ComplexBlock& block, int first, int last,
                     wide* power, bool smoothed = true);
// The highest bin whose cached magnitude the smoothed powers of bins up to
// `last` read.
int smoothing_reach(const MeasurementSettings& s, const ComplexBlock& block, int last);

// 10 log10 of a power, -100 dB when it is below 1e-10.
wide level_db_of_power(wide power);

// Frequency input code 4 with the use-SPL switch on. (The display adds: and not
// the microphone curve itself.)
bool spl_scaling_applies();
bool spl_scaling_applies(const MeasurementSettings& s);

// The level in dB SPL of a full-scale bin of corrected microphone data, before
// the SPL offset.
inline constexpr double kSplBaseDb = 92.94;
// What the plots, readouts and text files add to a level: the frequency gain,
// or under SPL scaling kSplBaseDb plus the SPL offset.
wide level_offset_db(bool spl_scaling);
wide level_offset_db(const MeasurementSettings& s, bool spl_scaling);

// Level of bin `bin` in dB with the level offset added. Under SPL scaling the
// magnitude plots still subtract the SPL reference themselves.
wide bin_level_db(const ComplexBlock& block, int bin, bool spl_scaling, bool smoothed = true);
wide bin_level_db(const MeasurementSettings& s, const ComplexBlock& block, int bin,
                  bool spl_scaling, bool smoothed = true);

// The value turned by 2 pi f delay (its magnitude limited to 1e15 when
// |re| + |im| > 1e15); a delay of exactly 0 returns it unchanged.
WideComplex apply_delay(WideComplex value, wide delay_s, wide f_hz);

// Shift-F9: the response's polarity turned over (bins 1 .. N/2 - 1 negated).
void invert_polarity();

// Four-quadrant angle in radians; +-pi/2 by the sign of im when |re| < 1e-15.
wide complex_angle(WideComplex value);

// ---------------------------------------------------------------------------
// Calibration, transfer and microphone correction

// Divides F by C bin by bin (C bin i * (N_cal div N)), tapers the top tenth of
// the band, then applies the microphone correction when the frequency input
// code is 0 and the mic table is loaded, else refreshes F's magnitude cache.
void apply_cal(ComplexBlock& f, const ComplexBlock& c);

enum class CalResult {
  done,
  no_frequency_data,  // "no frequency response data to cal!"
  incompatible,       // "cal incompatible, gone, or not needed. "
};
// Transform/Cal without its notices and display.
CalResult cal_command();

// Set_cal's copy, after the user agreed: the whole frequency block (header,
// bins, magnitude cache) into the cal block; cal present. The menu asks first
// (and asks again when the time gain is not exactly 1.0).
void copy_response_to_cal();

// Divides F by the mic correction table (directly at the high rate, interpolated
// at the low rate), sets the SPL offset and the frequency input code 4.
void apply_mic_correction(ComplexBlock& f);

// The SPL offset: mic attenuation - probe attenuation - mic sensitivity.
void update_spl_offset();

// Frequency data and cal present, N_cal >= N and rates less than 1000 Hz apart.
bool transfer_allowed();
bool transfer_allowed(const MeasurementSettings& s, const ComplexBlock& f, const ComplexBlock& c);
// The frequency block copied into `product`, whose magnitude cache then holds
// |F(i) * C(i r)|: what the display shows of the product. The blocks are
// untouched. False (nothing done) when not allowed.
bool transfer_magnitudes(ComplexBlock& product);
// The same of a response and a calibration that transfer_allowed accepts.
void transfer_magnitudes(const ComplexBlock& f, const ComplexBlock& c, ComplexBlock& product);

// ---------------------------------------------------------------------------
// Impedance

// The shunt of the probe input: probe resistance + 2210 ohms.
inline constexpr double kProbeShuntOhms = 2210;

// 2200 < ohms < 1010000 ("PROBE RESISTANCE OUT OF RANGE" otherwise).
bool probe_resistance_acceptable(wide ohms);

enum class ImpedanceResult {
  done,
  incompatible_cal,  // "Incompatible or nonexistent cal! "
  bad_reference,     // the reference resistor is not above 0
};
// Transform/calcZ without its notices and display: the impedance block from the
// time block (the probe record) and the cal block.
ImpedanceResult calc_impedance();

// ---------------------------------------------------------------------------
// Minimum phase

// Replaces the response of bins 1 .. N/2 - 1 by the minimum-phase response of
// the same magnitude (through the real cepstrum); bins 0 and N/2 are cleared.
void minimum_phase(ComplexBlock& block);

// Transform/H without its display: false when no frequency data are present
// ("Frequency Response Block is empty!"), else minimum_phase and the cache.
bool run_minimum_phase();

// ---------------------------------------------------------------------------
// Merge: the low part (bins 0 .. 2047) and the high part (high bin k at bin
// 2048 + k) of the merge buffer, which is the impedance block's storage.

inline constexpr int kMergeHighBase = 2048;

// One point of a composed merge curve, in the order it was composed.
struct MergePoint {
  real f_hz = 0;
  Complex value;
};
struct MergeCurve {
  int count = 0;
  MergePoint point[kMaxPoints];
};
// What the last merge_compose produced, for the display to draw.
extern MergeCurve merge_curve;

// Entering the Merge menu: whether the response is a high-rate one; a
// low-rate response limits the paste edge to 625 Hz.
void merge_enter();
// Abovemkr1 and Belowmkr2: the next paste goes above or below this frequency.
void set_paste_edge(bool above, real edge_hz);
// Both parts zeroed and absent, N_low = N_high = 4096, crossover 625 Hz, in
// use; the impedance data are gone.
void merge_clear();
// Joins the low part, the high part and (with_response) the frequency block's
// response, pasted (paste) or summed, with the frequency gain and phase delay.
// Only fix writes the buffer and the parts' state; every call fills merge_curve.
void merge_compose(bool with_response, bool paste, bool fix);
// After a fixed paste: a low-rate response raises the crossover to the paste
// edge when the edge lies above it, a high-rate one lowers it to a lower edge.
void merge_adjust_crossover();
// To_response_data: the merged result into the frequency block as one
// high-rate response. False, changing nothing, when neither part is present.
bool merge_to_response();

// ---------------------------------------------------------------------------
// Waterfall: gated spectra of gates that start later and later, all ending at
// marker 2.

struct WaterfallGeometry {
  int pixel_step = 1;   // p: how much lower each slice is drawn
  int sample_step = 1;  // k: samples between the starts of two slices (at most 4097)
  wide shown_ms = 0;    // L': the span the slices actually cover
  int slice_count = 0;  // offsets 0, k, 2k, ... while offset / rate * 1000 <= L'
};
// steps 2 .. 179 (anything below 1 pixel step counts as 1), length in ms.
// At most 141 slices; none for a rate that is not finite and above 0.
WaterfallGeometry waterfall_geometry(int steps, wide length_ms, wide rate_hz);

// Time samples 1 .. kMaxPoints times a gain, sample[0] standing for any
// sample outside the block (nothing, times the gain).
struct ScaledSamples {
  real sample[kMaxPoints + 1] = {};
};

// A run's own copy of what it changes: the frequency block is its working
// buffer, and the settings its slices set. The data in memory stay as they
// are until a finished run commits; a stopped one changes nothing.
struct WaterfallRun {
  ComplexBlock spectrum;
  MeasurementSettings settings;
  // Every time sample times the run's gain, as an unwindowed gate takes it:
  // the same for every slice, so worked out once per run.
  ScaledSamples scaled;
  // The highest bin whose level the run asks for: a slice caches the
  // magnitudes its levels read, and only the committed spectrum all of them.
  int level_top_bin = kMaxPoints / 2;
  bool cache_partial = false;
};
// Before a run: the copy taken, marker 2 inside the record, the gate from
// marker 1 to marker 2, frequency data absent (the spectrum is the buffer);
// the time record must not change until the run ends (its samples are scaled
// here, once, for the unwindowed gates).
void waterfall_start(WaterfallRun& run);
// After a finished run: the frequency block and the settings as the run left
// them (frequency data absent, marker 2 inside the record).
void waterfall_commit(WaterfallRun& run);

// The spectrum of the slice starting `offset` samples after marker 1, in the
// run's spectrum; calibrated when use_cal and the data are not. Returns the
// lowest usable frequency of the slice, or 0 for an empty slice (the gate has
// reached marker 2), when the spectrum holds no new slice.
wide waterfall_slice_spectrum(WaterfallRun& run, int offset, bool use_cal);
// The level offset plus the slice's level in dB (-100 dB below a power of
// 1e-10), less the SPL reference under SPL scaling, of bins first .. last:
// level_db[i - first] for bin i.
void waterfall_levels_db(const WaterfallRun& run, int first, int last, wide* level_db);
