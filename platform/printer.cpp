// The BIOS printer service: LPT1 bytes go where --printer says (a file, a
// device or the user's own command), LPT2 and LPT3 to files. A destination is
// opened at its first byte and kept open for the rest of the run.
//
// A printer never holds the program up. Every write is non-blocking and
// hands on as much of a run of bytes as the destination takes at once: a
// destination that takes no byte for kPrinterPatience (a command that never
// reads, a device that is off line) is a printer that does not answer, and from then on
// its bytes are refused at once until it takes one again, so the rest of the
// print ends the way a print to a printer that is not ready ends. A command is
// never waited for: at exit its pipe is closed and it is left to finish alone.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host_setup.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::uint8_t kReady = 0x90;    // selected, not busy
constexpr std::uint8_t kIoError = 0x09;  // I/O error and time-out, not selected

struct PrinterPort {
  std::string destination;
  int fd = -1;
  bool failed = false;    // stays failed for the run: a broken pipe does not mend itself
  bool answering = true;  // false after a stall, until a byte is taken again
};

struct Printers {
  std::mutex lock;
  PrinterPort ports[3] = {{"LPT1.PRN"}, {"LPT2.PRN"}, {"LPT3.PRN"}};
  std::vector<pid_t> commands;  // started and not yet seen to end
  std::chrono::milliseconds patience = kPrinterPatience;
};
Printers printers;

// Commands that have ended are collected without waiting for the others.
void reap_commands() {
  std::erase_if(printers.commands, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

int start_command(const std::string& command) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const int started =
      ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (started != 0 || ::fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
    ::close(ends[1]);
    return -1;
  }
  printers.commands.push_back(pid);
  return ends[1];
}

int open_destination(const std::string& path) {
  // O_NONBLOCK also keeps the open itself from waiting: a named pipe nobody
  // reads is refused at once instead of holding the program.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC, 0666);
}

bool ensure_open(PrinterPort& port) {
  if (port.fd >= 0) return true;
  if (port.failed) return false;
  // A command that ends early, or a pipe whose reader goes, must show as a
  // printer error, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  port.fd = port.destination.starts_with("|") ? start_command(port.destination.substr(1))
                                              : open_destination(port.destination);
  port.failed = port.fd < 0;
  port.answering = true;
  return !port.failed;
}

void close_port(PrinterPort& port) {
  if (port.fd < 0) return;
  ::close(port.fd);
  port.fd = -1;
}

enum class Put { taken, no_answer, broken };

// Hands the bytes on in as few writes as the destination allows. It waits
// for room only while the printer still counts as answering, and gives up
// once it has taken nothing for the whole patience: a slow printer that keeps
// taking bytes is never cut off, however long the print.
Put put_bytes(PrinterPort& port, std::span<const std::uint8_t> bytes, std::size_t& taken) {
  taken = 0;
  auto deadline = std::chrono::steady_clock::now() + printers.patience;
  while (taken < bytes.size()) {
    const ssize_t n = ::write(port.fd, bytes.data() + taken, bytes.size() - taken);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      port.answering = true;
      deadline = std::chrono::steady_clock::now() + printers.patience;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Put::broken;
    if (!port.answering) return Put::no_answer;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd room{port.fd, POLLOUT, 0};
    const int ready = left.count() > 0 ? ::poll(&room, 1, static_cast<int>(left.count()) + 1) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      port.answering = false;
      return Put::no_answer;
    }
    if (ready < 0 || (room.revents & (POLLERR | POLLNVAL)) != 0) return Put::broken;
  }
  return Put::taken;
}

}  // namespace

void printer_configure(const std::string& lpt1_destination, std::chrono::milliseconds patience) {
  std::lock_guard guard(printers.lock);
  printers.patience = patience;
  for (PrinterPort& port : printers.ports) {
    close_port(port);
    port.failed = false;
  }
  printers.ports[0].destination = lpt1_destination;
  reap_commands();
}

void printer_close_all() {
  std::lock_guard guard(printers.lock);
  for (PrinterPort& port : printers.ports) close_port(port);
  reap_commands();
}

std::uint8_t printer_write(int port, std::uint8_t byte) {
  return printer_write_span(port, std::span(&byte, 1)).status;
}

PrinterWritten printer_write_span(int port, std::span<const std::uint8_t> bytes) {
  if (port < 0 || port > 2) return {kIoError, 0};
  std::lock_guard guard(printers.lock);
  PrinterPort& p = printers.ports[port];
  if (!ensure_open(p)) return {kIoError, 0};
  std::size_t taken = 0;
  switch (put_bytes(p, bytes, taken)) {
    case Put::taken:
      return {kReady, taken};
    case Put::no_answer:
      return {kIoError, taken};
    case Put::broken:
      break;
  }
  p.failed = true;
  close_port(p);
  return {kIoError, taken};
}

std::uint8_t printer_status(int port) {
  if (port < 0 || port > 2) return kIoError;
  // Asking does not open the destination (that would leave an empty print file).
  std::lock_guard guard(printers.lock);
  const PrinterPort& p = printers.ports[port];
  return p.failed || !p.answering ? kIoError : kReady;
}

}  // namespace platform
