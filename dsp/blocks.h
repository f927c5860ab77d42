// The measurement data blocks and the measurement settings.
//
// All measured and computed data live in these few blocks, allocated once at
// start-up and never freed or resized; every operation works on them in place.
// Field order and element types are what the data files mirror.
#pragma once

#include <cstdint>
#include <string>

#include "dsp/real.h"

inline constexpr int kMaxPoints = 4096;      // largest record size and FFT size
inline constexpr int kRecordSamples = 4095;  // samples one acquisition delivers
inline constexpr int kBins = 4097;

struct Complex {
  real re = 0;
  real im = 0;
};

// Samples are numbered from 1: sample[1] .. sample[4096]; sample[0] is unused.
struct TimeBlock {
  real sample[kMaxPoints + 1];
};

// The frequency, impedance and cal blocks share this layout.
struct ComplexBlock {
  real rate_hz = 0;               // of the time record the spectrum came from
  std::uint8_t calibrated = 0;    // the calibration has been divided out
  std::int16_t point_count = -1;  // FFT size N in use; -1 before first use
  Complex bin[kBins];

  // The magnitude cache: |X(i)| of bin i lives in the real field of bin 4095 - i.
  real& cached_magnitude(int i) { return bin[4095 - i].re; }
  real cached_magnitude(int i) const { return bin[4095 - i].re; }
};

// Entry q: the microphone's response at q * high rate / 4096, q = 0..2048.
struct MicTable {
  Complex entry[2049];
};

// Work arrays of the MLS deconvolution (the acquisition's: acquire::mls_work).
struct MlsWork {
  std::int16_t raw[kRecordSamples];
  std::int32_t hadamard[kMaxPoints];
  std::uint16_t input_permutation[kRecordSamples];   // P
  std::uint16_t output_permutation[kRecordSamples];  // Q
};

// Input codes of time and frequency data.
enum InputCode : std::uint8_t {
  input_mic = 0,  // MIC, to be corrected for the microphone
  input_probe1 = 1,
  input_probe2 = 2,
  input_mic_uncorrected = 3,
  input_mic_corrected = 4,
};

struct MeasurementSettings {
  std::uint16_t record_size = 512;   // SIZE: 256, 512, 1024, 2048, 4096
  std::int16_t rate_selection = 0;   // 0 high, 1 low
  std::int16_t input_selection = 0;  // 0 MIC, 1 PROBE1, 2 PROBE2
  real oscillator_hz = 2457600;
  real high_rate_hz = 61440;
  real low_rate_hz = 1920;
  real sample_rate_hz = 61440;       // rate of the data now in the time block
  std::uint16_t marker1_sample = 1;  // the gate, in samples
  std::uint16_t marker2_sample = 512;
  std::uint16_t window_type = 0;  // 0 none .. 6; above 6 treated as 0
  real time_gain = 1.0;
  real frequency_gain_db = 0;
  real phase_delay_ms = 0;
  real gate_start_s = 0;  // where the gate of the last FFT started
  std::uint16_t gate_length_samples = 0;
  std::uint16_t valid_length = 512;
  std::uint8_t time_input_code = 2;
  std::uint8_t frequency_input_code = 2;
  std::uint8_t impedance_input_code = 2;  // of the probe record the impedance came from
  std::uint8_t time_calibrated = 0;
  bool mls_mode = false;
  bool trigger_on = false;
  bool trigger_rising = true;
  std::int16_t trigger_level_counts = 0;
  std::uint16_t impulse_averages[3] = {15, 5, 5};
  std::uint16_t mls_averages[3] = {1, 1, 1};
  std::uint16_t delay_unit = 2;
  std::uint16_t module_port = 0x378;
  real reference_resistor_ohms = 10;
  real probe_resistance_ohms = 47500;
  bool frequency_data_present = false;
  bool impedance_data_present = false;
  bool cal_present = false;
  bool mic_table_loaded = false;
  real frequency_step_hz = 0;  // rate / N of the block last prepared

  // How responses are presented: fractional-octave smoothing of the magnitude.
  std::uint8_t smoothing = 0;  // 0 none, 1 octave, 2 half, 3 third, 6 sixth, 12 twelfth
  real smoothing_ratio = 1.0;  // 2^(1/(2 * smoothing)), 1 without smoothing

  // Sound-pressure scaling of microphone data corrected for the microphone.
  std::uint16_t spl_reference_db = 87;  // nominal level, dB SPL, of the top grid line
  real mic_attenuation_db = 0;
  real probe_attenuation_db = 0;
  bool use_spl = false;
  real mic_sensitivity_db = 0.07;  // from the microphone file
  real spl_offset_db = -0.07;      // mic attenuation - probe attenuation - sensitivity
};

// The Thiele/Small setup of the driver analysis: how the equivalent volume is
// measured and the driver's known constants, kept with the impedance data and
// in the configuration file.
struct DriverSettings {
  real diameter_in = 6.5;       // effective diameter
  real added_mass_g = 28.59;    // at least 0.01 g
  bool vas_added_mass = true;   // false: closed box
  real dc_resistance_ohms = 0;  // 0 = extract from the data
  real box_volume_ft3 = 0.5;
};

// The merge buffer's own state; the buffer is the impedance block's storage.
struct MergeState {
  bool in_use = false;  // set by Clear, cleared by an impedance calculation
  bool low_part_present = false;
  bool high_part_present = false;
  std::int16_t n_low = 4096;
  std::int16_t n_high = 4096;
  real crossover_hz = 480;
  real paste_edge_hz = 480;
  bool paste_above = true;
  bool response_high_rate = false;  // worked out on entering the Merge menu
};

// The global blocks (owned by the signal-processing subsystem).
extern TimeBlock time_block;
extern ComplexBlock frequency_block;
extern ComplexBlock impedance_block;
extern ComplexBlock cal_block;
extern MicTable mic_table;
extern MeasurementSettings settings;
extern MergeState merge_state;
extern DriverSettings driver_settings;
