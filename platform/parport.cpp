// Real hardware: the measurement module on a parallel port through Linux
// ppdev. The port is claimed for the whole run and released on close.
#include "platform/parport.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

class ParallelPort final : public PortDevice {
 public:
  explicit ParallelPort(int fd) : fd_(fd) {}
  ~ParallelPort() override {
    ioctl(fd_, PPRELEASE);
    close(fd_);
  }
  ParallelPort(const ParallelPort&) = delete;
  ParallelPort& operator=(const ParallelPort&) = delete;

  void write_data(std::uint8_t value) override {
    unsigned char byte = value;
    ioctl(fd_, PPWDATA, &byte);
  }
  // A failed read gives all ones, as an empty port does: the busy line stays
  // up and the exchange times out instead of reading nonsense.
  std::uint8_t read_status() override {
    unsigned char byte = 0xFF;
    if (ioctl(fd_, PPRSTATUS, &byte) != 0) return 0xFF;
    return byte;
  }

 private:
  int fd_;
};

std::string failure(std::string_view what, std::string_view path) {
  return std::string(what) + " " + std::string(path) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<PortDevice> open_parport(std::string_view device_path, std::string& error) {
  const std::string path(device_path);
  const int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) {
    error = failure("cannot open parallel port", path);
    return nullptr;
  }
  if (ioctl(fd, PPCLAIM) != 0) {
    error = failure("cannot claim parallel port", path);
    close(fd);
    return nullptr;
  }
  return std::make_unique<ParallelPort>(fd);
}

}  // namespace platform
