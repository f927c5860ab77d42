// The event log: one line per event, flushed at once so that a run that
// crashes still leaves everything up to the crash.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/host.h"
#include "platform/private/host_runtime.h"

namespace platform {

namespace {

struct EventLog {
  std::mutex lock;
  std::FILE* file = nullptr;
  std::atomic<bool> suppress_text{false};
};
EventLog event_log;

}  // namespace

bool log_open(const std::string& path, std::string& error) {
  std::lock_guard guard(event_log.lock);
  event_log.file = std::fopen(path.c_str(), "wb");
  if (event_log.file != nullptr) return true;
  error = "--log: cannot create " + path + ": " + std::strerror(errno);
  return false;
}

void log_close() {
  std::lock_guard guard(event_log.lock);
  if (event_log.file != nullptr) std::fclose(event_log.file);
  event_log.file = nullptr;
}

void log_event(std::string_view kind, std::string_view text) {
  if (kind == "text" && event_log.suppress_text) return;
  std::lock_guard guard(event_log.lock);
  if (event_log.file == nullptr) return;
  std::fwrite(kind.data(), 1, kind.size(), event_log.file);
  if (!text.empty()) std::fputc(' ', event_log.file);  // "beep", not "beep "
  std::fwrite(text.data(), 1, text.size(), event_log.file);
  std::fputc('\n', event_log.file);
  std::fflush(event_log.file);
}

void log_suppress_text(bool suppress) {
  event_log.suppress_text = suppress;
}

}  // namespace platform
