// The microphone data file (DAT): frequency, level and phase points, with
// quoted header lines that may give the sensitivity in mV, turned into the
// mic correction table on the fixed grid of q * high rate / 4096.
#pragma once

#include <string_view>

#include "dsp/dsp.h"
#include "files/codec.h"

namespace files {

struct MicFile {
  MicTable table;  // entry 0 is 0 + 0i
  bool sensitivity_found = false;
  real sensitivity_db = 0;  // 20 log10(S / 6.3) of the last "...mV" in a header
};

// Every data line up to the one that fills the grid is checked (a number that
// does not convert, a level above 99 dB, fewer than two numbers make the file
// invalid); a file with no data line is invalid. Two points at one frequency:
// the later one wins.
Decoded<MicFile> decode_mic_file(std::string_view text, real high_rate_hz);
// The longest microphone file taken: four lines for each entry of the grid
// (points and header and blank lines), each of at most a DOS text line.
std::size_t largest_mic_file();

// Table, mic table loaded, and the sensitivity when the file gave one. The
// microphone name stays with the caller.
void commit_mic_file(const MicFile& file);

}  // namespace files
