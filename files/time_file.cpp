/*
 * Moves a time record between the compact file's bytes, a TimeFile, and the live time block and
 * settings. A load decodes and checks the whole record first and touches live state only in
 * commit_time_file, so a refused file changes nothing. The commit and the overlay trace repeat no
 * checks and rely on a TimeFile that passed them. Saving goes the other way, from
 * capture_time_file to the encoder, whose order of writes must match the decoder's order of reads.
 */
#include "files/time_file.h"

#include <algorithm>

#include "display/display.h"
#include "files/record_file.h"

namespace files {

Encoded encode_time_compact(const TimeFile& f) {
  RecordWriter w;
  w.write_guarded(f.point_count, Guard::tenth);
  w.write_guarded(std::min(f.valid_length, f.point_count), Guard::tenth);
  w.write_real(f.sample_rate_hz);
  w.write_flag(f.calibrated, FlagKind::b);
  // Exactly point_count samples are written, with zeros for any the vector lacks, because the
  // decoder compares the file's length with this count.
  for (int k = 0; k < f.point_count; ++k)
    w.write_real(k < static_cast<int>(f.samples.size()) ? f.samples[k] : real(0));
  w.write_text_group(f.title);
  w.write_guarded(f.input_code, Guard::hundredth);
  w.write_text_group(f.stamp);
  w.write_guarded(f.marker1_sample, Guard::tenth);
  w.write_guarded(f.marker2_sample, Guard::tenth);
  w.write_real(f.time_gain);
  // Asked once after the last write; an overflow gives back the message and no bytes, so a caller
  // gets no half-good file.
  if (w.overflowed()) return {{}, kValueTooLarge};
  return {w.bytes(), {}};
}

std::string check_time_file(const TimeFile& f) {
  if (f.point_count < 1 || f.point_count > kMaxPoints) return kBadSampleCount;
  if (f.valid_length < 1 || f.valid_length > kMaxPoints) return kBadSampleCount;
  // Every time and frequency of the record is reckoned from its rate.
  if (!(f.sample_rate_hz > real(0))) return kBadRate;
  // Marker 0 has to pass here. The decoders call this first before the tail is read, while
  // has_tail is still true by default and marker 2 still 0. The stricter rule, 1 <= marker 1 <
  // marker 2 <= N, is left to markers_in_order.
  auto in_block = [](int m) { return m >= 0 && m <= kMaxPoints; };
  if (f.has_tail && (!in_block(f.marker1_sample) || !in_block(f.marker2_sample))) return kBadMarker;
  return {};
}

namespace {

// Records of a compact time file of N samples, without and with its three-record tail.
constexpr int kHeadRecords = 4, kTailRecords = 3;
constexpr int kAfterSamples = kTextGroupRecords + 1 + kTextGroupRecords;
std::size_t compact_bytes(int n, bool tail) {
  return kRecordBytes *
         static_cast<std::size_t>(kHeadRecords + n + kAfterSamples + (tail ? kTailRecords : 0));
}

// A compact file is only ever written from the time block, so it must hold a
// record size and exactly its samples; a count that does not match the length
// would read samples as the title and the markers.
std::string check_compact_layout(const TimeFile& f, std::size_t size) {
  if (!valid_record_size(f.point_count)) return kNotARecordSize;
  if (size == compact_bytes(f.point_count, false) || size == compact_bytes(f.point_count, true))
    return {};
  // A size between the two layouts, or below both, is a file cut short; only one longer than the
  // layout with a tail is a mismatch.
  return size < compact_bytes(f.point_count, true) ? kEndsEarly : kLengthMismatch;
}

}  // namespace

std::size_t largest_time_compact_file() {
  return compact_bytes(kMaxPoints, true);
}

namespace {}  // namespace

bool markers_in_order(const TimeFile& f) {
  return !f.has_tail || (1 <= f.marker1_sample && f.marker1_sample < f.marker2_sample &&
                         f.marker2_sample <= f.point_count);
}

Decoded<TimeFile> decode_time_compact(std::span<const std::uint8_t> bytes) {
  RecordReader r(bytes);
  Decoded<TimeFile> d;
  TimeFile& f = d.value;
  f.point_count = r.read_int();
  f.valid_length = r.read_int();
  f.sample_rate_hz = static_cast<real>(r.read_int());  // always integral after a load
  f.calibrated = r.read_int() == 1;
  if (r.failed()) return {{}, kEndsEarly};
  if (std::string e = check_time_file(f); !e.empty()) return {{}, e};
  // Comes after check_time_file, so the size is computed from a count already known to be in
  // range.
  if (std::string e = check_compact_layout(f, bytes.size()); !e.empty()) return {{}, e};
  f.samples.resize(f.point_count);
  for (auto& s : f.samples) s = r.read_real();
  f.title = r.read_text_group();
  f.input_code = r.read_int();
  f.stamp = r.read_text_group();
  // The layout check left only two possible lengths, so here either nothing remains or exactly the
  // three tail records.
  f.has_tail = !r.at_end();
  if (f.has_tail) {
    f.marker1_sample = r.read_int();
    f.marker2_sample = r.read_int();
    f.time_gain = r.read_real();
  } else {
    f.marker1_sample = 1;
    f.marker2_sample = f.valid_length;
    f.time_gain = 1;
  }
  if (r.failed()) return {{}, kEndsEarly};
  if (std::string e = check_time_file(f); !e.empty()) return {{}, e};
  if (!markers_in_order(f)) return {{}, kMarkersOutOfOrder};
  if (r.too_large()) return {{}, kValueTooLargeToLoad};
  return d;
}

TimeFile capture_time_file(const std::string& title, const std::string& stamp) {
  TimeFile f;
  f.point_count = settings.record_size;
  f.valid_length = std::min<int>(settings.valid_length, settings.record_size);
  f.sample_rate_hz = settings.sample_rate_hz;
  f.calibrated = settings.time_calibrated != 0;
  // The block counts its samples from 1 and the vector from 0, hence the + 1 at both ends.
  f.samples.assign(time_block.sample + 1, time_block.sample + 1 + f.point_count);
  f.title = title;
  f.input_code = settings.time_input_code;
  f.stamp = stamp;
  f.marker1_sample = settings.marker1_sample;
  f.marker2_sample = settings.marker2_sample;
  f.time_gain = settings.time_gain;
  return f;
}

namespace {

void store_samples(const TimeFile& f, TimeBlock& block) {
  std::copy(f.samples.begin(), f.samples.end(), block.sample + 1);
  // With 256 samples this fills places 257 to 4096 with sample 256, so nothing of an earlier
  // record stays behind; with 4096 it fills nothing. back() needs at least one sample, which
  // check_time_file ensures through the count.
  std::fill(block.sample + 1 + f.point_count, block.sample + kMaxPoints + 1, f.samples.back());
}

}  // namespace

void commit_time_file(const TimeFile& f) {
  set_record_size(static_cast<std::uint16_t>(f.point_count));
  set_valid_length(static_cast<std::uint16_t>(f.valid_length));
  set_sample_rate(f.sample_rate_hz);
  // A rate up to and including 10000 selects 1, a higher one 0: 1920 gives 1 and 61440 gives 0.
  set_rate_selection(f.sample_rate_hz <= real(10000) ? 1 : 0);
  set_time_calibrated(f.calibrated);
  store_samples(f, time_block);
  set_time_input_code(static_cast<std::uint8_t>(f.has_title ? f.input_code : 3));
  set_time_markers(static_cast<std::uint16_t>(f.has_tail ? f.marker1_sample : 1),
                   static_cast<std::uint16_t>(f.has_tail ? f.marker2_sample : f.valid_length));
  set_time_gain(f.has_tail ? f.time_gain : real(1));
}

void time_trace_of(const TimeFile& f, display::LoadedTrace& trace) {
  store_samples(f, trace.time);
  trace.marker1_sample = f.has_tail ? f.marker1_sample : 1;
  // Without a tail the trace's second marker goes to the last sample stored, whereas
  // commit_time_file puts it at the valid length.
  trace.marker2_sample = f.has_tail ? f.marker2_sample : f.point_count;
  trace.time_gain = f.has_tail ? f.time_gain : real(1);
  trace.title = f.title;
}

}  // namespace files
