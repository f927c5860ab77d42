// The whole way of a file through the program, for the fuzz target that goes
// past the decoders. The first byte names the kind of file, the second the
// waterfall's steps, length and use of the cal (a configuration brings its
// own steps and lengths); the rest is the file.
#pragma once

#include <cstdint>
#include <span>

namespace fuzz {

enum class FileKind {
  time_compact,
  time_text,
  frequency,
  impedance,
  calibration,
  microphone,
  configuration,
};
inline constexpr int kFileKinds = 7;

void read_pipeline(std::span<const std::uint8_t> bytes);

}  // namespace fuzz
