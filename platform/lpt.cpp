// The LPT ports the analyzer sees: the BIOS table of base addresses and the
// two registers of the port the module hangs on.
#include <array>
#include <chrono>
#include <thread>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {

namespace {

constexpr std::uint8_t kNothingConnected = 0xFF;  // a floating status register
// Status reads with no write between them are a wait for the busy line. After
// this many, each read first sleeps a millisecond (on the real clock), so a
// module that takes its time, or none at all, does not keep a core busy.
constexpr int kReadsBeforeSleeping = 1000;
constexpr auto kPollSleep = std::chrono::milliseconds(1);

struct Lpt {
  std::array<std::uint16_t, 3> table{0x378, 0x278, 0};
  std::uint16_t module_base = 0x278;
  std::unique_ptr<PortDevice> device;
  bool hardware = false;
  int reads_without_write = 0;
};
Lpt lpt;

}  // namespace

void lpt_configure(ModuleKind kind, std::unique_ptr<PortDevice> device) {
  if (kind == ModuleKind::parport) {
    // Only the real port exists, and the module is on it.
    lpt.table = {0x378, 0, 0};
    lpt.module_base = 0x378;
  } else {
    lpt.table = {0x378, 0x278, 0};
    lpt.module_base = 0x278;
  }
  lpt.device = kind == ModuleKind::none ? nullptr : std::move(device);
  lpt.hardware = kind == ModuleKind::parport;
}

void lpt_shut_down() {
  if (lpt.device) lpt.device->shut_down();
}

bool module_is_hardware() {
  return lpt.hardware;
}

PortDevice* module_device() {
  return lpt.device.get();
}

std::uint16_t bios_lpt_address(int n) {
  return n >= 1 && n <= 3 ? lpt.table[static_cast<std::size_t>(n - 1)] : 0;
}

void port_write(std::uint16_t address, std::uint8_t value) {
  lpt.reads_without_write = 0;
  if (address == lpt.module_base && lpt.device) lpt.device->write_data(value);
}

std::uint8_t port_read(std::uint16_t address) {
  if (lpt.reads_without_write < kReadsBeforeSleeping)
    ++lpt.reads_without_write;
  else if (!clock_is_virtual())
    std::this_thread::sleep_for(kPollSleep);
  if (address == lpt.module_base + 1 && lpt.device) return lpt.device->read_status();
  return kNothingConnected;
}

}  // namespace platform
