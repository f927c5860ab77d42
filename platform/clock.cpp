// The clock: the system's, or a virtual one that moves only as the analyzer
// looks at it, so time-outs cost milliseconds and runs are repeatable.
#include <atomic>
#include <ctime>
#include <thread>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {

namespace {

using SystemClock = std::chrono::system_clock;

// Virtual time is start plus elapsed_ms; both are ignored while is_virtual is false.
struct Clock {
  std::atomic<bool> is_virtual{false};
  SystemClock::time_point start{};
  std::atomic<std::int64_t> elapsed_ms{0};
};
Clock host_clock;

SystemClock::time_point now() {
  if (!host_clock.is_virtual) return SystemClock::now();
  return host_clock.start + std::chrono::milliseconds(host_clock.elapsed_ms.load());
}

std::tm local_time(SystemClock::time_point t, int& hundredths) {
  const auto since_epoch = t.time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // Rounds down before 1970 too: -1 ms gives second -1, and the hundredths below come out as 99,
  // not negative.
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  hundredths = static_cast<int>(((ms % 1000) + 1000) % 1000 / 10);
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return parts;
}

}  // namespace

void clock_configure(bool virtual_clock, SystemClock::time_point start) {
  host_clock.start = start;
  host_clock.elapsed_ms = 0;
  // Set last, so a thread that sees the clock turn virtual also sees its start.
  host_clock.is_virtual = virtual_clock;
}

bool clock_is_virtual() {
  return host_clock.is_virtual;
}

TimeOfDay time_of_day() {
  // Each look moves virtual time by 1 ms, so a loop polling for a time-out ends without a delay;
  // ten looks make one hundredth.
  if (host_clock.is_virtual) ++host_clock.elapsed_ms;
  int hundredths = 0;
  const std::tm t = local_time(now(), hundredths);
  return {t.tm_hour, t.tm_min, t.tm_sec, hundredths};
}

// Unlike time_of_day, this leaves virtual time where it is.
Date date() {
  int hundredths = 0;
  const std::tm t = local_time(now(), hundredths);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

void delay_ms(int ms) {
  if (ms <= 0) return;
  if (host_clock.is_virtual) {
    // A virtual delay returns at once and shows only in the next time read.
    host_clock.elapsed_ms += ms;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
