// A scratch file name of this test process: the two builds' tests run side by
// side and must not share files.
#pragma once

#include <unistd.h>

#include <string>

namespace test_support {

inline std::string process_temp_path(const std::string& stem) {
  return "/tmp/" + stem + "-" + std::to_string(::getpid());
}

}  // namespace test_support
