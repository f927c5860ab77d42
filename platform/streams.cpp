// The host's output streams and what happens when one cannot be written.
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host.h"
#include "platform/private/stream.h"

namespace platform {

namespace {

// Set once and never cleared: the exit code at the end reports it.
bool failed_once = false;

bool is_standard_output(const Stream& stream) {
  return stream.file == stdout;
}

}  // namespace

bool stream_open(Stream& stream, const std::string& path, const char* mode, std::string& error) {
  // A reader that goes away must not end the program: writes then fail with
  // EPIPE instead, and the stream stops.
  std::signal(SIGPIPE, SIG_IGN);
  stream.path = path;
  stream.file = path == "-" ? stdout : std::fopen(path.c_str(), mode);
  if (stream.file != nullptr) return true;
  const bool creating = mode[0] == 'w';
  error = stream.option + (creating ? ": cannot create " : ": cannot open ") + path + ": " +
          std::strerror(errno);
  return false;
}

void stream_close(Stream& stream) {
  if (stream.file == nullptr) return;
  if (is_standard_output(stream)) {
    std::fflush(stdout);
  } else {
    std::fclose(stream.file);
  }
  stream.file = nullptr;
}

void stream_write_line(Stream& stream, std::string_view line) {
  if (stream.file == nullptr) return;
  std::string whole(line);
  whole += '\n';
  errno = 0;
  const bool written = std::fwrite(whole.data(), 1, whole.size(), stream.file) == whole.size() &&
                       std::fflush(stream.file) == 0;
  if (written) return;
  const int why = errno;
  std::fprintf(stderr, "%s: %s: cannot write %s: %s; it stops here\n", program_name(),
               stream.option.c_str(), stream.path == "-" ? "standard output" : stream.path.c_str(),
               why != 0 ? std::strerror(why) : "write failed");
  failed_once = true;
  if (is_standard_output(stream)) {
    std::clearerr(stdout);
    stream.file = nullptr;
  } else {
    stream_close(stream);
  }
}

bool stream_failed() {
  return failed_once;
}

}  // namespace platform
