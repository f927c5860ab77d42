#include "files/file_io.h"

#include <cstdio>

#include "platform/platform.h"

namespace files {

Decoded<std::vector<std::uint8_t>> read_data_file(std::string_view dos_name, std::size_t largest) {
  std::FILE* f = platform::open_file(dos_name);
  if (f == nullptr) return {{}, kCantOpenFile};
  Decoded<std::vector<std::uint8_t>> d;
  std::uint8_t buffer[4096];
  std::size_t n = 0;
  bool too_long = false;
  // Read in pieces rather than asked for its size: a device or a pipe under
  // the name has none, and must not be read for ever either.
  while (!too_long && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    too_long = n > largest - d.value.size();
    if (!too_long) d.value.insert(d.value.end(), buffer, buffer + n);
  }
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (too_long) return {{}, kFileTooLong};
  if (bad) return {{}, kCantOpenFile};
  return d;
}

std::string write_data_file(std::string_view dos_name, const Encoded& encoded) {
  if (!encoded.ok()) return encoded.error;
  if (!platform::replace_file(dos_name, encoded.bytes)) return kWriteFailed;
  return {};
}

std::string write_text_file(std::string_view dos_name, std::string_view text) {
  return write_data_file(dos_name,
                         Encoded{std::vector<std::uint8_t>(text.begin(), text.end()), {}});
}

}  // namespace files
