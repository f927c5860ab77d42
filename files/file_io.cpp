#include "files/file_io.h"

#include <cstdio>

#include "platform/platform.h"

namespace files {

Decoded<std::vector<std::uint8_t>> read_data_file(std::string_view dos_name) {
  std::FILE* f = platform::open_file(dos_name);
  if (f == nullptr) return {{}, kCantOpenFile};
  Decoded<std::vector<std::uint8_t>> d;
  std::uint8_t buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) d.value.insert(d.value.end(), buffer, buffer + n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return {{}, kCantOpenFile};
  return d;
}

std::string write_data_file(std::string_view dos_name, const Encoded& encoded) {
  if (!encoded.ok()) return encoded.error;
  if (!platform::replace_file(dos_name, encoded.bytes)) return kWriteFailed;
  return {};
}

std::string write_text_file(std::string_view dos_name, std::string_view text) {
  return write_data_file(dos_name, Encoded{std::vector<std::uint8_t>(text.begin(), text.end()), {}});
}

}  // namespace files
