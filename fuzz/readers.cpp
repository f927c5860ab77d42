#include "fuzz/readers.h"

#include <algorithm>
#include <string>

#include "convert/convert.h"
#include "files/files.h"
#include "fuzz/pipeline.h"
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

// The program never decodes a file longer than the longest of its kind.
bool too_long(std::span<const std::uint8_t> bytes, std::size_t largest) {
  return bytes.size() > largest;
}

void read_time_compact(std::span<const std::uint8_t> bytes) {
  if (too_long(bytes, files::largest_time_compact_file())) return;
  auto t = files::decode_time_compact(bytes);
  if (t.ok()) expect(t.value.samples.size() <= 4096 && files::check_time_file(t.value).empty());
}

void read_spectrum(std::span<const std::uint8_t> bytes) {
  for (auto kind : {files::SpectrumKind::frequency, files::SpectrumKind::impedance,
                    files::SpectrumKind::calibration}) {
    if (too_long(bytes, files::largest_spectrum_file(kind))) continue;
    auto s = files::decode_spectrum(bytes, kind);
    expect(s.ok() || !s.error.empty());
  }
}

constexpr std::size_t kConfigBytes = std::size_t{files::kConfigRecords} * files::kRecordBytes;

void read_config(std::span<const std::uint8_t> bytes) {
  if (too_long(bytes, kConfigBytes)) return;
  const files::ConfigRecords current;
  auto c = files::decode_config(bytes, current);
  expect(c.ok() || !c.error.empty());
}

void read_time_text(std::span<const std::uint8_t> bytes) {
  if (too_long(bytes, files::largest_time_text_file())) return;
  auto t = files::decode_time_text(as_text(bytes));
  if (t.ok()) expect(t.value.samples.size() <= 4096 && files::check_time_file(t.value).empty());
}

void read_mic_file(std::span<const std::uint8_t> bytes) {
  if (too_long(bytes, files::largest_mic_file())) return;
  for (real rate : {real(61440), real(48000)}) {
    auto m = files::decode_mic_file(as_text(bytes), rate);
    expect(m.ok() || !m.error.empty());
  }
}

// Paging must move forward and stay within a page, from wherever it starts.
void page_through(std::span<const std::uint8_t> bytes, long start,
                  help::Page (*page_of)(std::span<const std::uint8_t>, long)) {
  for (int page = 0; page < help::kMaxPages && start >= 0; ++page) {
    const help::Page p = page_of(bytes, start);
    expect(p.lines.size() <= help::kPageLines && (p.next_start < 0 || p.next_start > start));
    start = p.next_start;
  }
}

// HELP.TXT, paged from its start and from every line start a damaged
// HELP.IDX could name.
void read_help_text(std::span<const std::uint8_t> bytes) {
  if (too_long(bytes, help::kLargestText)) return;
  page_through(bytes, 0, help::topic_page);
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == '\n') page_through(bytes, static_cast<long>(i + 1), help::topic_page);
}

// HELP.IDX: the table of topic offsets.
void read_help_table(std::span<const std::uint8_t> bytes) {
  bytes = bytes.first(std::min(bytes.size(), help::kTopicTableBytes));  // the rest is never read
  expect(help::read_topic_table(bytes).size() <= static_cast<std::size_t>(help::kTopicTableSize));
}

// INDEX.TXT, paged to its end: every line has its topic.
void read_help_index(std::span<const std::uint8_t> bytes) {
  if (too_long(bytes, help::kLargestIndex)) return;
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
      const convert::FileSetup setup{
          grid, "fuzz", convert::place_levels(c.value, convert::Levels::automatic), {}};
      auto f = convert::curve_to_spectrum(c.value, setup);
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

// Paging HELP.TXT from every line start takes time with the square of its
// length: inputs past four times the delivered file find no new paths, only
// time-outs.
constexpr std::size_t kLongestHelpTextTried = 64 * 1024;
// A curve of other tools has no longest form; every grid is tried on each
// one, so inputs of some thousand lines already reach every path.
constexpr std::size_t kLongestCurveTextTried = 64 * 1024;

}  // namespace

std::span<const Reader> readers() {
  static const Reader kReaders[] = {
      {"time_compact", read_time_compact, files::largest_time_compact_file() + 1},
      {"spectrum", read_spectrum, files::largest_spectrum_file(files::SpectrumKind::frequency) + 1},
      {"config", read_config, kConfigBytes + 1},
      {"time_text", read_time_text, files::largest_time_text_file() + 1},
      {"mic_file", read_mic_file, files::largest_mic_file() + 1},
      {"help_text", read_help_text, kLongestHelpTextTried},
      {"help_table", read_help_table, help::kTopicTableBytes + 4},
      {"help_index", read_help_index, help::kLargestIndex + 1},
      {"curve_text", read_curve_text, kLongestCurveTextTried},
      {"pipeline", read_pipeline,
       2 + std::max(files::largest_time_text_file(), files::largest_mic_file()) + 1},
  };
  return kReaders;
}

}  // namespace fuzz
