// The help viewer: topic texts from HELP.TXT found through HELP.IDX, the index
// pages of INDEX.TXT, paging, selection and printing of a topic. It draws on
// graphics page 1 and leaves the analyzer's page 0 as it was.
//
// The files are read whole at start-up; the readers below work on those bytes,
// and damaged files only shorten what is shown: an offset beyond the text shows
// an empty topic, a topic without its end mark ends with the file, index
// entries past the table are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace help {

inline constexpr int kTopicTableSize = 301;  // topics 0..300
inline constexpr int kPageLines = 23;
inline constexpr int kMaxPages = 11;

// The longest HELP.TXT and INDEX.TXT taken: every topic, and the index, as
// many pages as the viewer pages through, each line at most a DOS text line
// (255 characters and CR LF). A longer file leaves help unavailable, as a
// missing one does. Of HELP.IDX only what the table holds is read.
inline constexpr std::size_t kLongestLine = 255 + 2;
inline constexpr std::size_t kLargestIndex = std::size_t{kMaxPages} * kPageLines * kLongestLine;
inline constexpr std::size_t kLargestText = kTopicTableSize * kLargestIndex;
inline constexpr std::size_t kTopicTableBytes = 4 * std::size_t{kTopicTableSize};

struct HelpFiles {
  bool available = false;
  std::vector<std::uint8_t> text;     // HELP.TXT
  std::vector<std::int32_t> offsets;  // HELP.IDX: start of each topic, negative for none
  std::vector<std::uint8_t> index;    // INDEX.TXT
};
extern HelpFiles help_files;

// HELP.IDX: little-endian 32-bit offsets, at most kTopicTableSize of them (a
// trailing partial record is ignored).
std::vector<std::int32_t> read_topic_table(std::span<const std::uint8_t> bytes);

// One page of text laid out as the viewer draws it: up to 23 lines; next_start
// is where the following page begins (the start of the page's last line, which
// shows again on top of the next page), or -1 when the text ended first.
struct Page {
  std::vector<std::string> lines;
  std::vector<int> topics;  // index pages: the topic of each line
  long next_start = -1;
};
// A topic page of HELP.TXT from `start` (lines end at CR and the byte after it,
// the topic at byte 24, "^" or the end of the file).
Page topic_page(std::span<const std::uint8_t> text, long start);
// An index page of INDEX.TXT from `start` ("|" ends a line with topic 0, byte
// 24 or "^" and three digits end a line with that topic).
Page index_page(std::span<const std::uint8_t> index, long start);

// The topic exists: help available, a table entry, an offset not negative.
bool topic_exists(int topic);

// Start-up: reads HELP.TXT, HELP.IDX and INDEX.TXT (help is available only when
// all three are there) and clears page 1 for the viewer.
void open_help_files();
// Opens the viewer on `topic`, if it exists; returns the help topic afterwards
// (the one chosen from the index, or `topic`).
int show_help(int topic);
// The help key: the viewer on the current help topic, which the index may change.
void help_key();
// Sends the topic to the help printer: a 9-blank margin, a form feed every
// 59 lines and one at the end.
void print_topic(int topic);

}  // namespace help
