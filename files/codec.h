// What every codec of this folder hands back: the bytes or the struct, or the
// notice to show instead. Nothing is committed to the program's state by a
// codec; a failed decode leaves everything as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/blocks.h"

namespace files {

// The notices of the file routines, in the program's own words.
inline constexpr const char* kCantOpenFile = "can't open file";
inline constexpr const char* kWriteFailed = "write operation FAILED (it's not my fault!)..";
inline constexpr const char* kEndsEarly = "invalid file format: file ends too early";
inline constexpr const char* kBadSampleCount = "invalid file format: sample count not 1..4096";
inline constexpr const char* kBadPointCount = "invalid file format: point count not 4..4096";
inline constexpr const char* kBadMarker = "invalid file format: marker outside 0..4096";
inline constexpr const char* kNotARecordSize =
    "invalid file format: sample count not 256, 512, 1024, 2048 or 4096";
inline constexpr const char* kLengthMismatch =
    "invalid file format: sample count disagrees with the file length";
inline constexpr const char* kMarkersOutOfOrder =
    "invalid file format: markers not 1 <= marker 1 < marker 2 <= sample count";
inline constexpr const char* kBadRate = "invalid file format: sample rate out of range";
inline constexpr const char* kFileTooLong = "invalid file format: file too long";
inline constexpr const char* kValueTooLarge = "value too large for the file: save abandoned";
// What would make a later save fail is refused when it is read.
inline constexpr const char* kValueTooLargeToLoad = "value too large for the file: load abandoned";
inline constexpr const char* kBadMicFile = "invalid mic cal file format";

// The record sizes the program measures and transforms (the FFT needs a power of two).
inline bool valid_record_size(int n) {
  return n >= 256 && n <= kMaxPoints && (n & (n - 1)) == 0;
}

template <class T>
struct Decoded {
  T value{};
  std::string error;  // empty when the whole file was good
  bool ok() const { return error.empty(); }
};

struct Encoded {
  std::vector<std::uint8_t> bytes;
  std::string error;  // empty when the bytes may be written
  bool ok() const { return error.empty(); }
};

}  // namespace files
