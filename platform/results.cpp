// The results stream: every result the program shows, one JSON object a
// line, appended and flushed line by line, so that a script can follow a run
// as it goes and a run that ends early leaves every line before it whole.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/host.h"
#include "platform/host_setup.h"
#include "platform/private/pc_text.h"
#include "platform/private/stream.h"

namespace platform {

namespace {

struct ResultsStream {
  std::mutex lock;
  Stream stream{"--results", "", nullptr};
};
ResultsStream results;

constexpr int kMostDigits = 17;  // enough for any double

void append_string(std::string& out, std::string_view utf8) {
  out += '"';
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += '"';
}

// The comma before a field, its name and the colon.
void append_name(std::string& out, std::string_view name) {
  out += ',';
  append_string(out, name);
  out += ':';
}

double read_back(const char* first, const char* last) {
  double v = 0;
  std::from_chars(first, last, v);
  return v;
}

}  // namespace

std::string shortest_decimal(double value, ResultLine::Store store) {
  if (!std::isfinite(value)) return "null";
  double decimal = value;
  if (store != nullptr) {
    const double held = store(value);
    if (!std::isfinite(held)) return "null";
    char digits[40];
    for (int precision = 1; precision <= kMostDigits; ++precision) {
      const auto end =
          std::to_chars(digits, digits + sizeof digits, held, std::chars_format::general, precision)
              .ptr;
      decimal = read_back(digits, end);
      if (store(decimal) == held) break;
    }
  }
  // The decimal in as few characters as it takes: 120 rather than 1.2e+02.
  char out[40];
  return std::string(out, std::to_chars(out, out + sizeof out, decimal).ptr);
}

ResultLine::ResultLine(std::string_view result, Store store_to)
    : json("{\"result\":"), store(store_to) {
  append_string(json, result);
  append_name(json, "program");
  append_string(json, program_name());
}

void ResultLine::text(std::string_view name, std::string_view pc_text) {
  append_name(json, name);
  append_string(json, utf8_of(pc_text));
}

void ResultLine::number(std::string_view name, double value) {
  append_name(json, name);
  json += shortest_decimal(value, store);
}

void ResultLine::integer(std::string_view name, long long value) {
  append_name(json, name);
  json += std::to_string(value);
}

void ResultLine::flag(std::string_view name, bool value) {
  append_name(json, name);
  json += value ? "true" : "false";
}

void ResultLine::null(std::string_view name) {
  append_name(json, name);
  json += "null";
}

bool results_open(const std::string& path, std::string& error) {
  std::lock_guard guard(results.lock);
  return stream_open(results.stream, path, "ab", error);
}

void results_close() {
  std::lock_guard guard(results.lock);
  stream_close(results.stream);
}

bool results_wanted() {
  std::lock_guard guard(results.lock);
  return results.stream.file != nullptr;
}

void write_result(const ResultLine& line) {
  std::lock_guard guard(results.lock);
  if (results.stream.file == nullptr) return;
  stream_write_line(results.stream, line.json + "}");
}

}  // namespace platform
