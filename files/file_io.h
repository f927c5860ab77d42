// Reading and writing whole data files through the host. A save never leaves
// a half-written file in place of a good one: the bytes go to a temporary file
// in the same folder that is renamed over the old one when complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/codec.h"

namespace files {

// The whole file; "can't open file" when it cannot be opened or read, and
// "invalid file format: file too long" as soon as it proves longer than
// `largest` bytes, the longest valid file of its kind: no more than that is
// ever held, and one buffer more read.
Decoded<std::vector<std::uint8_t>> read_data_file(std::string_view dos_name, std::size_t largest);

// Writes encoded bytes; returns the notice to show ("" when written): the
// encoder's own error (a value beyond the 48-bit range) or "write operation
// FAILED (it's not my fault!).." when the host could not write the file.
std::string write_data_file(std::string_view dos_name, const Encoded& encoded);
std::string write_text_file(std::string_view dos_name, std::string_view text);

}  // namespace files
