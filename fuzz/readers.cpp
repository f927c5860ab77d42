#include "fuzz/readers.h"

#include <string>

#include "files/files.h"
#include "help/help.h"

namespace fuzz {
namespace {

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A decoded file must keep the limits the program relies on when it is committed.
void expect(bool condition) {
  if (!condition) __builtin_trap();
}

void read_time_compact(std::span<const std::uint8_t> bytes) {
  auto t = files::decode_time_compact(bytes);
  if (t.ok()) expect(t.value.samples.size() <= 4096 && files::check_time_file(t.value).empty());
}

void read_spectrum(std::span<const std::uint8_t> bytes) {
  for (auto kind : {files::SpectrumKind::frequency, files::SpectrumKind::impedance,
                    files::SpectrumKind::calibration}) {
    auto s = files::decode_spectrum(bytes, kind);
    expect(s.ok() || !s.error.empty());
  }
}

void read_config(std::span<const std::uint8_t> bytes) {
  const files::ConfigRecords current;
  auto c = files::decode_config(bytes, current);
  expect(c.ok() || !c.error.empty());
}

void read_time_text(std::span<const std::uint8_t> bytes) {
  auto t = files::decode_time_text(as_text(bytes));
  if (t.ok()) expect(t.value.samples.size() <= 4096 && files::check_time_file(t.value).empty());
}

void read_mic_file(std::span<const std::uint8_t> bytes) {
  for (real rate : {real(61440), real(48000)}) {
    auto m = files::decode_mic_file(as_text(bytes), rate);
    expect(m.ok() || !m.error.empty());
  }
}

// The help files: the bytes paged as HELP.TXT from every offset they give as
// a HELP.IDX table, and paged as INDEX.TXT to its end. Paging must move forward.
void read_help(std::span<const std::uint8_t> bytes) {
  for (std::int32_t offset : help::read_topic_table(bytes)) {
    long start = offset;
    for (int page = 0; page < help::kMaxPages && start >= 0; ++page) {
      const help::Page p = help::topic_page(bytes, start);
      expect(p.lines.size() <= help::kPageLines && (p.next_start < 0 || p.next_start > start));
      start = p.next_start;
    }
  }
  for (long start = 0; start >= 0;) {
    const help::Page p = help::index_page(bytes, start);
    expect(p.lines.size() <= help::kPageLines && p.lines.size() == p.topics.size() &&
           (p.next_start < 0 || p.next_start > start));
    start = p.next_start;
  }
}

constexpr Reader kReaders[] = {
    {"time_compact", read_time_compact}, {"spectrum", read_spectrum}, {"config", read_config},
    {"time_text", read_time_text},       {"mic_file", read_mic_file}, {"help", read_help},
};

}  // namespace

std::span<const Reader> readers() {
  return kReaders;
}

}  // namespace fuzz
