// The spectrum files: full frequency (FR2) and calibration (CAL) in the
// frequency layout, full impedance (ZF2) in the impedance layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dsp/dsp.h"
#include "files/codec.h"
#include "files/text_files.h"

namespace display {
struct LoadedTrace;
}

namespace files {

enum class SpectrumKind { frequency, impedance, calibration };

// Records 1 to 9 of the frequency layout: the settings current at the save.
struct FrequencyHeader {
  int db_per_division = 5;
  int marker1 = 5, marker2 = 120;  // frequency markers, bins
  real frequency_gain_db = 0;
  int smoothing = 0;  // 0, 1, 2, 3, 6, 12
  int gate_length = 0;
  real phase_delay_ms = 0;
  int window_type = 0;
  real gate_start_s = 0;
};

// Records 1 to 8 and 13 of the impedance layout: scale, markers, T/S setup.
struct ImpedanceHeader {
  int ohms_per_division = 10;
  int marker1 = 5, marker2 = 120;  // impedance markers, bins
  DriverSettings setup;
  real reference_resistor_ohms = 10;
};

struct SpectrumFile {
  bool impedance_layout = false;
  FrequencyHeader frequency;
  ImpedanceHeader impedance;
  int lower_edge_hz = 20, upper_edge_hz = 20000;
  int point_count = 0;
  real rate_hz = 0;
  bool calibrated = false;    // frequency layout only
  std::vector<Complex> bins;  // bins 0..N/2
  std::string title;
  int input_code = 2;
  bool has_stamp = true;  // a calibration file is good without it
  std::string stamp;
  bool has_spl_offset = true;
  real spl_offset = 0;
  bool has_use_spl = true;
  bool use_spl = false;  // written 0 in the impedance layout
};

Encoded encode_spectrum(const SpectrumFile& file);
Decoded<SpectrumFile> decode_spectrum(std::span<const std::uint8_t> bytes, SpectrumKind kind);
// The longest file of the kind there is: 4096 points and every trailing record.
std::size_t largest_spectrum_file(SpectrumKind kind);

// What a save writes: the header fields of the layout from the settings
// current now and from the block (its point count, rate, calibrated flag and
// bins), the input code, the SPL offset and switch. The title and the stamp are
// the File commands'.
SpectrumFile capture_spectrum(const ComplexBlock& block, bool impedance_layout);
// Loads (the File menu sets the title and the stamp and shows the plot):
// frequency: block and its magnitude cache, the header settings (scale,
//   markers, gain, smoothing, gate, delay, window, gate start, edges), input
//   code, SPL offset and switch, marker 1 := 1, frequency data present;
// impedance: block, the header settings (scale, markers, T/S setup, edges,
//   reference resistor), SPL offset 0, impedance data present;
// calibration: block and its cache, SPL offset 0, cal present.
// Bin 0 is set to zero in every case. The settings are taken through their one
// description (files/stored_settings.h), so a value the program cannot use
// keeps the current one.
void commit_spectrum(const SpectrumFile& file, SpectrumKind kind);
// Overlay traces, into a trace of the overlay's and nowhere else: FR2 gives
// gain, gate length, delay and the block; ZF2 the block and the reference
// resistor; the title is the trace's legend.
void spectrum_trace_of(const SpectrumFile& file, display::LoadedTrace& trace);
// The file's spectrum into a block: its point count, rate and bins, bin 0 zero.
void spectrum_block_of(const SpectrumFile& file, ComplexBlock& block);

bool valid_point_count(int n);

// The SPL offset a load leaves: a full frequency file sets it from its record
// when that record is there; a full impedance file that still holds the record,
// and a calibration file with anything after its input code, set it to 0.
// Returns false when the current offset stays.
bool loaded_spl_offset(const SpectrumFile& file, SpectrumKind kind, real& offset);

// What File, Save, Ascii exports of a full frequency or impedance file just
// retrieved by a program at its defaults: the file's frequency edges where the
// load takes them, widened as the plot widens them, the file's bin spacing,
// its gain and delay or its SPL scaling, its reference resistor.
ExportSettings export_after_load(const SpectrumFile& file);

}  // namespace files
