// Helpers shared by the data-file tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "files/record_file.h"

namespace files_test {

// Two upper-case digits per byte with a blank between: 0A FF. No bytes give an empty string.
inline std::string hex(std::span<const std::uint8_t> bytes) {
  std::string s;
  char buf[4];
  for (auto b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Without the explicit span this overload would call itself forever.
inline std::string hex(const files::Record& r) {
  return hex(std::span<const std::uint8_t>(r));
}

}  // namespace files_test
