// The host's virtual clock for as long as a fixture lives: time runs only as
// it is read, so a beep or a step wait takes no time.
#pragma once

#include <chrono>

#include "platform/host_setup.h"

namespace test_support {

struct VirtualClock {
  VirtualClock() { platform::clock_configure(true, std::chrono::system_clock::now()); }
  ~VirtualClock() { platform::clock_configure(false, {}); }
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
};

}  // namespace test_support
