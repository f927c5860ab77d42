// The module port: which LPT it is on, and the one exchange every record uses.
#include <chrono>

#include "acquire/acquire.h"
#include "dsp/dsp.h"
#include "platform/platform.h"

namespace acquire {

ModulePort module;

namespace {

constexpr std::uint8_t kBusyBit = 0x08;
constexpr std::uint8_t kInvertedBit = 0x80;
constexpr int kSeconds8 = 8;  // below this the time-out start is taken anew (wrap, midnight)

// How long one iteration of the settling loop took on the machines
// the delay unit was calibrated for: the coprocessor loop is short, the
// software-real loop about forty times longer (hence its smaller counts).
constexpr std::chrono::nanoseconds kIterationTime{kReal48Build ? 40000 : 1000};

void select_lpt(int n, std::uint16_t address) {
  module.lpt_number = n;
  set_module_port(address);
  module.status_port = static_cast<std::uint16_t>(address + 1);
}

bool lpt_present(int n) {
  return platform::bios_lpt_address(n) >= kLowestPresentLpt;
}

void write_step(int value, int d) {
  platform::port_write(settings.module_port, static_cast<std::uint8_t>(value));
  step_wait(d);
}

std::uint8_t read_status() {
  return platform::port_read(module.status_port);
}

}  // namespace

std::uint16_t dos_seconds_of_day() {
  const platform::TimeOfDay t = platform::time_of_day();
  return static_cast<std::uint16_t>(t.hours * 3600 + t.minutes * 60 + t.seconds);
}

void restore_module_lpt(int n) {
  select_lpt(n, settings.module_port);
}

bool select_module_port(int n) {
  const bool valid = n == 1 || ((n == 2 || n == 3) && lpt_present(n));
  if (valid) {
    select_lpt(n, platform::bios_lpt_address(n));
  } else {
    select_lpt(1, platform::bios_lpt_address(1));
  }
  return valid;
}

void choose_start_up_port() {
  select_lpt(1, platform::bios_lpt_address(1));
  for (int n = 2; n <= 3; ++n) {
    if (lpt_present(n)) select_lpt(n, platform::bios_lpt_address(n));
  }
  platform::port_write(settings.module_port, kIdleByte);
}

int decode_sample(std::uint8_t s1, std::uint8_t s2, std::uint8_t s3) {
  int v = (((s1 & 0xF0) ^ kInvertedBit) << 4) + ((s2 & 0xF0) ^ kInvertedBit) +
          (((s3 ^ kInvertedBit) >> 4) & 0x0F);
  if (v > 2047) v -= 4096;
  return v;
}

int control_base(bool mls_stimulus) {
  return settings.rate_selection * 64 + (settings.input_selection + 1) * 16 + 128 +
         (mls_stimulus ? 4 : 0);
}

int step_wait_count(ExchangeKind kind) {
  const int unit = settings.delay_unit;
  const int impulse = kReal48Build ? unit : 40 * unit;
  switch (kind) {
    case ExchangeKind::impulse:
      return impulse;
    case ExchangeKind::impulse_repeat:
      return impulse / 4;
    case ExchangeKind::mls:
      return unit / 4;
  }
  return impulse;
}

// Real hardware needs the settling waits between port steps (real time scaled
// by the delay unit); a stand-in answers at once.
void step_wait(int d) {
  if (!platform::module_is_hardware()) return;
  // Spinning is right here: the waits are microseconds, far below a sleep's grain.
  const auto until = std::chrono::steady_clock::now() + kIterationTime * (static_cast<long>(d) + 1);
  while (std::chrono::steady_clock::now() < until) {
  }
}

bool wait_while_busy(int limit_s) {
  const auto limit = static_cast<std::uint16_t>(limit_s);
  std::uint16_t start = dos_seconds_of_day();
  for (;;) {
    const bool busy = (read_status() & kBusyBit) != 0;
    const std::uint16_t now = dos_seconds_of_day();
    if (now < kSeconds8) start = now;
    const auto elapsed = static_cast<std::uint16_t>(now - start);
    if (elapsed >= limit) return true;
    if (!busy) return false;
  }
}

ExchangeResult module_exchange(int base, ExchangeKind kind, SampleConsumer consumer,
                               void* context) {
  const int d = step_wait_count(kind);
  const int low = base - 128;
  ExchangeResult result;

  write_step(base + 3, d);
  write_step(base + 11, d);  // the start pulse
  write_step(base + 11 - 128, d);
  result.no_response = wait_while_busy(kind == ExchangeKind::mls ? kMlsTimeoutS : kImpulseTimeoutS);
  write_step(low + 3, d);
  write_step(low + 11, d);

  for (int k = 1; k <= kSamplesPerRecord; ++k) {
    write_step(low + 10, d);  // high nibble
    const std::uint8_t s1 = read_status();
    write_step(low + 9, d);  // middle nibble
    const std::uint8_t s2 = read_status();
    write_step(low + 11, d);  // low nibble
    const std::uint8_t s3 = read_status();
    const int v = decode_sample(s1, s2, s3);
    if (is_overload(v)) result.overload = true;
    consumer(context, k, v);
  }

  if (kind == ExchangeKind::impulse) step_wait(1000 * d);
  write_step(low + 3, d);
  platform::port_write(settings.module_port, static_cast<std::uint8_t>(low + 2));
  return result;
}

}  // namespace acquire
