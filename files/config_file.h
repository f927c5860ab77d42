// The configuration file (KCF): 342 records, 2052 bytes, the settings that
// persist between runs. The same layout in both programs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "dsp/dsp.h"
#include "files/codec.h"

namespace files {

inline constexpr int kConfigRecords = 342;
inline constexpr int kConfigCoreRecords = 195;   // a file may end after these...
inline constexpr int kConfigMacroRecords = 325;  // ...or after the macros

struct UserMacroSlot {
  std::string text;
  std::string name;
};

// Every field of the file, in file order, with the program's start-up values.
struct ConfigRecords {
  real waterfall_high_ms = 3;
  real waterfall_low_ms = 200;
  real high_rate_hz = 61440;
  real low_rate_hz = 1920;
  real oscillator_hz = 2457600;
  DriverSettings driver;
  real smoothing_ratio = 1;
  real time_gain = 1;
  real frequency_gain_db = 0;
  real phase_delay_ms = 0;
  real reference_resistor_ohms = 10;
  real probe_resistance_ohms = 47500;
  real mic_attenuation_db = 0;
  real probe_attenuation_db = 0;
  bool mls_mode = false;
  bool trigger_on = false;
  bool trigger_rising = true;
  bool mouse_enabled = true;
  bool use_spl = false;  // stored inverted: "SPL display off"
  std::string mic_name_entered = "MIC";
  std::string cal_file_name = "STANDARD";
  std::string mic_name_in_use = "NONE";
  std::uint8_t waterfall_steps = 45;
  std::uint8_t smoothing = 0;
  std::uint16_t input_selection = 0;
  std::uint16_t rate_selection = 0;
  std::uint16_t delay_unit = 2;
  std::int16_t module_port = 0x378;
  std::int16_t status_port = 0x379;
  std::uint16_t lower_edge_hz = 20;
  std::uint16_t upper_edge_hz = 20000;
  std::int16_t lowest_plotted_bin = 1;
  std::int16_t highest_plotted_bin = 255;
  std::int16_t frequency_marker1 = 5, frequency_marker2 = 120;
  std::int16_t impedance_marker1 = 5, impedance_marker2 = 120;
  std::int16_t db_per_division = 5;
  std::uint16_t ohms_per_division = 10;
  std::uint16_t record_size = 512;
  std::uint16_t window_type = 0;
  std::uint16_t module_lpt = 1;
  std::uint16_t impulse_averages[3] = {15, 5, 5};
  std::uint16_t mls_averages[3] = {1, 1, 1};
  std::uint16_t auto_window_type = 0;
  std::uint16_t auto_cal_source = 0;
  std::uint16_t printer_lpt = 1;
  std::uint16_t print_config = 10;
  std::uint16_t marker1_sample = 1, marker2_sample = 512;
  std::uint16_t nominal_spl = 87;
  std::array<UserMacroSlot, 5> macros;
  std::array<std::uint16_t, 16> palette{};
  std::uint16_t background = 0;
  // Set by a load: the file held these sections (else they kept their values).
  bool has_macros = true;
  bool has_palette = true;
};

Encoded encode_config(const ConfigRecords& c);
// Starts from `current` and overwrites what the file holds. A file shorter than
// 195 records, or ending inside the macro or palette section, is refused. Values
// that would break the program keep their current value: a rate or clock not
// above 0, an input selection above 2, a rate selection above 1, a record size
// not a power of two in 256..4096, a window type above 6, an LPT number outside 1..3,
// time markers outside the record (after the corrections of marker 1 of 0 and
// marker 2 below marker 1). Also: probe resistance and reference resistor not
// above 0 become 47500 and 10, a nominal SPL below 2 becomes 87.
Decoded<ConfigRecords> decode_config(std::span<const std::uint8_t> bytes,
                                     const ConfigRecords& current);

// The module port after a load: LPT1 takes the BIOS base address; LPT2 and LPT3
// the BIOS address when it is above 631, else the stored base stays. The status
// port is base + 1. `bios` holds the BIOS table's LPT1..LPT3 addresses.
void resolve_module_port(ConfigRecords& c, const std::array<std::uint16_t, 3>& bios);

}  // namespace files
