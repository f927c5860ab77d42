// Files the host reads whole for itself: key scripts, bench files, impulse
// responses. Their size is known (or bounded) before anything is kept, so a
// huge file, a directory or an endless device is refused rather than read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_setup.h"

namespace platform {

namespace {

std::string too_large(const std::string& path) {
  return path + " is larger than " + std::to_string(kLargestInputFileBytes >> 20) + " MB";
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool read_input_file(const std::string& path, std::string& text, std::string& why) {
  const Descriptor in{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat st {};
  if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
    why = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "cannot read " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kLargestInputFileBytes) {
    why = too_large(path);
    return false;
  }
  // A pipe or a device tells no size: it is read up to one byte past the limit.
  std::string bytes;
  bytes.resize(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() > kLargestInputFileBytes) break;
      bytes.resize(std::min<std::size_t>(bytes.size() * 2, kLargestInputFileBytes + 1));
    }
    const ssize_t n = ::read(in.fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kLargestInputFileBytes) {
    why = too_large(path);
    return false;
  }
  bytes.resize(got);
  text = std::move(bytes);
  return true;
}

}  // namespace platform
