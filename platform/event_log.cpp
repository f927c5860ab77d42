// The event log: one line per event, flushed at once so that a run that
// crashes still leaves everything up to the crash.
#include <atomic>
#include <mutex>
#include <string>

#include "platform/host.h"
#include "platform/host_setup.h"
#include "platform/private/gfx_font.h"
#include "platform/private/pc_text.h"
#include "platform/private/stream.h"

namespace platform {

namespace {

struct EventLog {
  std::mutex lock;
  Stream stream{"--log", "", nullptr};
  // Atomic because log_event reads it before taking the lock.
  std::atomic<bool> suppress_text{false};
};
EventLog event_log;

constexpr unsigned char kDeltaSign = 127;  // drawn as the delta sign

bool breaks_line(unsigned char code) {
  return code == 0 || (code >= '\n' && code <= '\r');
}

char32_t code_point(unsigned char code) {
  // Tested first, since 127 would otherwise pass the ASCII range below and come out as a control
  // character.
  if (code == kDeltaSign) return U'\u0394';
  if ((code >= 0x20 && code < 0x80) || breaks_line(code)) return code;
  return gfx::pc_code_points[code];
}

}  // namespace

void append_utf8(std::string& out, char32_t code) {
  auto continuation = [&out](char32_t bits) { out += static_cast<char>(0x80 | (bits & 0x3F)); };
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    continuation(code);
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    continuation(code >> 6);
    continuation(code);
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    continuation(code >> 12);
    continuation(code >> 6);
    continuation(code);
  }
}

std::string utf8_of(std::string_view pc_text) {
  std::string out;
  out.reserve(pc_text.size());
  for (const char ch : pc_text) append_utf8(out, code_point(static_cast<unsigned char>(ch)));
  return out;
}

bool log_open(const std::string& path, std::string& error) {
  std::lock_guard guard(event_log.lock);
  return stream_open(event_log.stream, path, "wb", error);
}

void log_close() {
  std::lock_guard guard(event_log.lock);
  stream_close(event_log.stream);
}

void log_event(std::string_view kind, std::string_view text) {
  if (kind == "text" && event_log.suppress_text) return;
  std::lock_guard guard(event_log.lock);
  if (event_log.stream.file == nullptr) return;
  std::string line(kind);
  if (!text.empty()) line += ' ';  // "beep", not "beep "
  // File paths are the host's own bytes; everything else was drawn by the analyzer.
  const bool host_text = kind == "open" || kind == "create";
  line += host_text ? std::string(text) : utf8_of(text);
  stream_write_line(event_log.stream, line);
}

void log_suppress_text(bool suppress) {
  event_log.suppress_text = suppress;
}

}  // namespace platform
