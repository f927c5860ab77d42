// The time record as the compact time file (KA2) and the text time file (KAV)
// carry it, and its exchange with the time block and the settings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dsp/dsp.h"
#include "files/codec.h"

namespace display {
struct LoadedTrace;
}

namespace files {

struct TimeFile {
  int point_count = 0;   // N, the samples stored (the record size)
  int valid_length = 0;  // written as the smaller of it and N
  real sample_rate_hz = 0;
  bool calibrated = false;
  std::vector<real> samples;  // samples 1..N: samples[0] is sample 1
  bool has_title = true;      // a KAV file may end after its samples...
  std::string title;
  int input_code = 3;
  bool has_stamp = true;  // ...or after its input code (the stamp is missing)
  std::string stamp;
  bool has_tail = true;  // markers and time gain follow the stamp
  int marker1 = 1;
  int marker2 = 0;
  real time_gain = 1;
};

Encoded encode_time_compact(const TimeFile& file);
Decoded<TimeFile> decode_time_compact(std::span<const std::uint8_t> bytes);

// The checks every time-file reader makes before anything is stored; "" when good.
std::string check_time_file(const TimeFile& file);
// The tail's markers on the record, marker 1 before marker 2 (true without a tail).
bool markers_in_order(const TimeFile& file);

// The longest compact time file there is: 4096 samples and the tail. A longer
// file is refused before it is read.
std::size_t largest_time_compact_file();

// From the time block and the settings; title and stamp come from their owners.
TimeFile capture_time_file(const std::string& title, const std::string& stamp);
// A load: record size, valid length, rate and rate selection, calibrated flag,
// samples (the last repeated up to 4096), input code, markers, time gain.
// Title, stamp and the stamp-missing flag stay with the caller.
void commit_time_file(const TimeFile& file);
// An overlay trace, into a trace of the overlay's and nowhere else: samples,
// markers (1 and N without a tail) and time gain only; the title is the
// trace's legend.
void time_trace_of(const TimeFile& file, display::LoadedTrace& trace);

}  // namespace files
