// The text files: the time file KAV (written and read) and the three exports
// FRD, ZMA and ZFR. Lines end in CR LF.
#pragma once

#include <string>
#include <string_view>

#include "dsp/dsp.h"
#include "files/codec.h"
#include "files/time_file.h"

namespace files {

// The build's standard real output: analyzer87 [ 6.14400000000000E+0004],
// analyzer [ 6.1440000000E+04].
std::string format_full_real(real x);

std::string encode_time_text(const TimeFile& file);
// Every number line is checked; a file may end after its samples, after its
// input code, or after its stamp.
Decoded<TimeFile> decode_time_text(std::string_view text);
// The longest text time file taken: 4096 samples and the ten other lines,
// each of at most a DOS text line (255 characters and CR LF). The program
// writes at most 80 bytes a line; an edited file may carry more after the
// number a line is read for.
std::size_t largest_time_text_file();

// The bins an export visits: first = round(lower / step + 0.5) (halves up in
// analyzer, to even in analyzer87), last = trunc(upper / step), and never
// N/2 - 1 or above. Empty when first > last.
struct BinRange {
  int first = 0;
  int last = -1;  // inclusive
};
BinRange export_bins(int lower_hz, int upper_hz, real step_hz, int point_count);

// What the exports need beside the blocks, taken from the settings by default.
struct ExportSettings {
  int lower_edge_hz = 20;
  int upper_edge_hz = 20000;
  real step_hz = 0;          // the frequency step
  wide level_offset_db = 0;  // frequency gain, or 92.94 + SPL offset under SPL scaling
  real phase_delay_ms = 0;
  real reference_resistor_ohms = 10;
};

std::string encode_frd(const ComplexBlock& frequency, const ExportSettings& s);
std::string encode_zma(const ComplexBlock& impedance, const ExportSettings& s);
std::string encode_zfr(const ComplexBlock& impedance, const ComplexBlock& frequency,
                       const ExportSettings& s);
// ZFR needs both blocks with equal point counts and trunc(F rate / Z rate) = 1.
bool zfr_compatible(const ComplexBlock& impedance, const ComplexBlock& frequency);

}  // namespace files
