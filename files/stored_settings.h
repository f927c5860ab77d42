// The settings the spectrum files (FR2, ZF2) store, most of them kept in the
// configuration file too. Each is described once: where its owner keeps it,
// and how a value read from a file is taken. The plot scales, markers,
// frequency edges and T/S setup are taken only where the program can draw and
// use them (scales in range, bins within the blocks, a lower edge of at least
// 1 below the upper, an added mass of at least 0.01 g, a box volume above 0);
// the measurement settings as they are stored.
#pragma once

#include <string>

#include "dsp/dsp.h"

namespace files {

template <class T>
struct StoredSetting {
  T (*current)();
  void (*take)(T value);
};

struct FrequencyEdges {
  int lower_hz = 20;
  int upper_hz = 20000;
};
// Edges a load takes: 1 <= lower < upper (the plots take their logarithm).
bool usable_edges(FrequencyEdges edges);

// A closed box of nothing, or less, gives no equivalent volume: the volume a
// file brings is then not taken, and the load says so as a typed one is refused.
inline constexpr const char* kBoxVolumeOutOfRange = "BOX VOLUME OUT OF RANGE";
// The notice for what a file's T/S setup could not set; "" when all was taken.
std::string kept_setup_notice(const DriverSettings& from_file);

namespace stored {

extern const StoredSetting<int> db_per_division;
extern const StoredSetting<int> ohms_per_division;
extern const StoredSetting<int> frequency_marker1_bins;
extern const StoredSetting<int> frequency_marker2_bins;
extern const StoredSetting<int> impedance_marker1_bins;
extern const StoredSetting<int> impedance_marker2_bins;
extern const StoredSetting<FrequencyEdges> frequency_edges;
extern const StoredSetting<DriverSettings> driver_setup;
extern const StoredSetting<real> frequency_gain_db;
extern const StoredSetting<real> phase_delay_ms;
extern const StoredSetting<real> reference_resistor_ohms;
extern const StoredSetting<int> window_type;
extern const StoredSetting<int> gate_length_samples;
extern const StoredSetting<real> gate_start_time_s;
// A spectrum file holds only the code: taking it sets the step factor too,
// and a code that is no smoothing choice keeps the current one.
extern const StoredSetting<int> smoothing;
extern const StoredSetting<bool> use_spl;

}  // namespace stored
}  // namespace files
