// The commands that change the measurement settings and the driver setup:
// the one place outside the operations of this folder that writes them.
#include "dsp/dsp.h"

// Stores what callers pass into the shared settings, driver_settings and mic_table, which the
// measuring, drawing and file code read later. Nothing is recomputed or redrawn here, and apart
// from the input index of set_averages no argument is range-checked, so callers must pass usable
// values. A waterfall run works on a copy taken by waterfall_start, and waterfall_commit writes
// that copy back, so a change made between the two is lost.
void set_record_size(std::uint16_t n) {
  settings.record_size = n;
}

void set_rate_selection(std::int16_t selection) {
  settings.rate_selection = selection;
}

void set_input_selection(std::int16_t input) {
  settings.input_selection = input;
}

// Steps through 0, 1, 2 and round again: from 2, (2 + 1) % 3 gives 0.
void select_next_input() {
  settings.input_selection = static_cast<std::int16_t>((settings.input_selection + 1) % 3);
}

void set_module_clock(real oscillator_hz, real high_rate, real low_rate) {
  settings.oscillator_hz = oscillator_hz;
  settings.high_rate_hz = high_rate;
  settings.low_rate_hz = low_rate;
}

// Neither order nor record size is checked; waterfall_start pulls marker 2 back to record_size - 1
// in its own copy when it lies past the record.
void set_time_markers(std::uint16_t marker1, std::uint16_t marker2) {
  settings.marker1_sample = marker1;
  settings.marker2_sample = marker2;
}

void set_window_type(std::uint16_t window) {
  settings.window_type = window;
}

void set_time_gain(real gain) {
  settings.time_gain = gain;
}

// Added to levels by level_offset_db only while SPL scaling is off.
void set_frequency_gain(real gain_db) {
  settings.frequency_gain_db = gain_db;
}

void set_phase_delay(real delay_ms) {
  settings.phase_delay_ms = delay_ms;
}

void set_gate_start_time(real start_s) {
  settings.gate_start_s = start_s;
}

void set_gate_length(std::uint16_t samples) {
  settings.gate_length_samples = samples;
}

void set_sample_rate(real rate_hz) {
  settings.sample_rate_hz = rate_hz;
}

void set_valid_length(std::uint16_t samples) {
  settings.valid_length = samples;
}

// Kept as a number: waterfall slices get the calibration block applied only while this is 0.
void set_time_calibrated(bool calibrated) {
  settings.time_calibrated = calibrated ? 1 : 0;
}

void set_time_input_code(std::uint8_t code) {
  settings.time_input_code = code;
}

void set_frequency_input_code(std::uint8_t code) {
  settings.frequency_input_code = code;
}

void set_impedance_input_code(std::uint8_t code) {
  settings.impedance_input_code = code;
}

void set_mls_mode(bool on) {
  settings.mls_mode = on;
}

void set_trigger_on(bool on) {
  settings.trigger_on = on;
}

void set_trigger_rising(bool rising) {
  settings.trigger_rising = rising;
}

void set_trigger_level_counts(std::int16_t level) {
  settings.trigger_level_counts = level;
}

void set_averages(bool mls, int input, std::uint16_t records) {
  // An input outside 0..2 would index past the three entries, so the call changes nothing.
  if (input < 0 || input > 2) return;
  (mls ? settings.mls_averages : settings.impulse_averages)[input] = records;
}

void set_delay_unit(std::uint16_t unit) {
  settings.delay_unit = unit;
}

void set_module_port(std::uint16_t data_register) {
  settings.module_port = data_register;
}

void set_reference_resistor(real ohms) {
  settings.reference_resistor_ohms = ohms;
}

void set_probe_resistance(real ohms) {
  settings.probe_resistance_ohms = ohms;
}

void set_frequency_data_present(bool present) {
  settings.frequency_data_present = present;
}

void set_impedance_data_present(bool present) {
  settings.impedance_data_present = present;
}

void set_cal_present(bool present) {
  settings.cal_present = present;
}

void take_mic_table(const MicTable& table, const real* sensitivity_db) {
  mic_table = table;
  settings.mic_table_loaded = true;
  // A null pointer means no sensitivity was given; the previous value stays.
  if (sensitivity_db != nullptr) settings.mic_sensitivity_db = *sensitivity_db;
}

// Only the flag drops; the table's contents stay in mic_table.
void forget_mic_table() {
  settings.mic_table_loaded = false;
}

void set_spl_reference(std::uint16_t level_db) {
  settings.spl_reference_db = level_db;
}

void set_mic_attenuation(real db) {
  settings.mic_attenuation_db = db;
}

void set_probe_attenuation(real db) {
  settings.probe_attenuation_db = db;
}

void set_use_spl(bool on) {
  settings.use_spl = on;
}

void set_spl_offset(real db) {
  settings.spl_offset_db = db;
}

// Takes the pair as stored, without the table lookup of set_smoothing, so the two must agree: code
// 3 goes with about 1.12246. smoothing_span gives empty spans for a ratio outside 1e-6..1e6.
void restore_smoothing(std::uint8_t code, real ratio) {
  settings.smoothing = code;
  settings.smoothing_ratio = ratio;
}

void set_vas_by_added_mass(bool added_mass) {
  driver_settings.vas_added_mass = added_mass;
}

void set_box_volume(real ft3) {
  driver_settings.box_volume_ft3 = ft3;
}

void set_added_mass(real grams) {
  driver_settings.added_mass_g = grams;
}

void set_effective_diameter(real inches) {
  driver_settings.diameter_in = inches;
}

void set_dc_resistance(real ohms) {
  driver_settings.dc_resistance_ohms = ohms;
}

// Replaces every field at once, including those set singly before.
void set_driver_setup(const DriverSettings& setup) {
  driver_settings = setup;
}
