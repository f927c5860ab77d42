// The BIOS printer service: LPT1 bytes go where --printer says (a file, a
// device or the user's own command), LPT2 and LPT3 to files. A destination is
// opened at its first byte and kept open for the rest of the run.
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {

namespace {

constexpr std::uint8_t kReady = 0x90;    // selected, not busy
constexpr std::uint8_t kIoError = 0x09;  // I/O error and time-out, not selected

struct PrinterPort {
  std::string destination;
  std::FILE* stream = nullptr;
  bool piped = false;
  bool failed = false;  // stays failed for the run: a broken pipe does not mend itself
};

struct Printers {
  std::mutex lock;
  PrinterPort ports[3] = {{"LPT1.PRN"}, {"LPT2.PRN"}, {"LPT3.PRN"}};
};
Printers printers;

bool ensure_open(PrinterPort& port) {
  if (port.stream != nullptr) return true;
  if (port.failed) return false;
  if (port.destination.starts_with("|")) {
    // A command that ends early must show as a printer error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    port.stream = ::popen(port.destination.c_str() + 1, "w");
    port.piped = true;
  } else {
    port.stream = std::fopen(port.destination.c_str(), "ab");
    port.piped = false;
  }
  port.failed = port.stream == nullptr;
  return !port.failed;
}

void close_port(PrinterPort& port) {
  if (port.stream == nullptr) return;
  if (port.piped) {
    ::pclose(port.stream);
  } else {
    std::fclose(port.stream);
  }
  port.stream = nullptr;
}

}  // namespace

void printer_configure(const std::string& lpt1_destination) {
  std::lock_guard guard(printers.lock);
  for (PrinterPort& port : printers.ports) {
    close_port(port);
    port.failed = false;
  }
  printers.ports[0].destination = lpt1_destination;
}

void printer_close_all() {
  std::lock_guard guard(printers.lock);
  for (PrinterPort& port : printers.ports) close_port(port);
}

std::uint8_t printer_write(int port, std::uint8_t byte) {
  if (port < 0 || port > 2) return kIoError;
  std::lock_guard guard(printers.lock);
  PrinterPort& p = printers.ports[port];
  if (!ensure_open(p)) return kIoError;
  if (std::fputc(byte, p.stream) == EOF || std::fflush(p.stream) != 0) {
    p.failed = true;
    close_port(p);
    return kIoError;
  }
  return kReady;
}

std::uint8_t printer_status(int port) {
  if (port < 0 || port > 2) return kIoError;
  // Asking does not open the destination (that would leave an empty print file).
  std::lock_guard guard(printers.lock);
  return printers.ports[port].failed ? kIoError : kReady;
}

}  // namespace platform
