#include "fuzz/readers.h"

#include <string>

#include "convert/convert.h"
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

// Paging must move forward and stay within a page, from wherever it starts.
void page_through(std::span<const std::uint8_t> bytes, long start, help::Page (*page_of)(std::span<const std::uint8_t>, long)) {
  for (int page = 0; page < help::kMaxPages && start >= 0; ++page) {
    const help::Page p = page_of(bytes, start);
    expect(p.lines.size() <= help::kPageLines && (p.next_start < 0 || p.next_start > start));
    start = p.next_start;
  }
}

// HELP.TXT, paged from its start and from every line start a damaged
// HELP.IDX could name.
void read_help_text(std::span<const std::uint8_t> bytes) {
  page_through(bytes, 0, help::topic_page);
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\n') page_through(bytes, static_cast<long>(i + 1), help::topic_page);
}

// HELP.IDX: the table of topic offsets.
void read_help_table(std::span<const std::uint8_t> bytes) {
  expect(help::read_topic_table(bytes).size() <= static_cast<std::size_t>(help::kTopicTableSize));
}

// INDEX.TXT, paged to its end: every line has its topic.
void read_help_index(std::span<const std::uint8_t> bytes) {
  for (long start = 0; start >= 0;) {
    const help::Page p = help::index_page(bytes, start);
    expect(p.lines.size() <= help::kPageLines && p.lines.size() == p.topics.size() &&
           (p.next_start < 0 || p.next_start > start));
    start = p.next_start;
  }
}

// FRD and ZMA text of other tools: a curve it takes must make a whole file
// at every grid, and that file must read back and export.
void read_curve_text(std::span<const std::uint8_t> bytes) {
  for (auto kind : {convert::CurveKind::frequency, convert::CurveKind::impedance}) {
    auto c = convert::read_curve_text(as_text(bytes), kind);
    expect(c.ok() || !c.error.empty());
    if (!c.ok()) continue;
    for (convert::Grid grid : {convert::Grid{61440, 4096}, convert::Grid{1920, 256},
                               convert::Grid{100, 256}, convert::Grid{1000000, 4096}}) {
      auto f = convert::curve_to_spectrum(c.value, grid, "fuzz");
      if (!f.ok()) continue;
      expect(f.value.bins.size() == static_cast<std::size_t>(grid.points / 2 + 1));
      const files::Encoded e = files::encode_spectrum(f.value);
      expect(e.ok());
      auto back = files::decode_spectrum(e.bytes, kind == convert::CurveKind::frequency
                                                      ? files::SpectrumKind::frequency
                                                      : files::SpectrumKind::impedance);
      expect(back.ok() && convert::spectrum_to_text(back.value).ok());
    }
  }
}

constexpr Reader kReaders[] = {
    {"time_compact", read_time_compact},
    {"spectrum", read_spectrum},
    {"config", read_config},
    {"time_text", read_time_text},
    {"mic_file", read_mic_file},
    {"help_text", read_help_text},
    {"help_table", read_help_table},
    {"help_index", read_help_index},
    {"curve_text", read_curve_text},
};

}  // namespace

std::span<const Reader> readers() {
  return kReaders;
}

}  // namespace fuzz
