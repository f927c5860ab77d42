// The three help files and the readers that lay their bytes out in pages.
#include <cstdio>

#include "hardcopy/hardcopy.h"
#include "help/help.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace help {

// Loads three files into memory once and turns stretches of their bytes into pages of at most 23
// lines or into printer output. open_help_files fills help_files, which is empty until then, so
// topic_exists answers false before start-up. The page readers keep no state: a caller passes a
// start and gets the lines plus the start of the following page, which it passes in to go on.
// print_topic walks the text by itself, without pages.
HelpFiles help_files;

namespace {

constexpr std::uint8_t kEndMark = 24;
constexpr std::uint8_t kCaretMark = '^';
constexpr int kRecordLine = 21;  // the line at window y 220: the next page starts after it

bool end_mark(std::uint8_t b) {
  return b == kEndMark || b == kCaretMark;
}

bool digit(std::uint8_t b) {
  return b >= '0' && b <= '9';
}

// At most `largest` bytes of the file; false when it is missing or, unless
// the rest is to be dropped, longer.
bool read_whole(const char* name, std::size_t largest, std::vector<std::uint8_t>& bytes,
                bool drop_the_rest = false) {
  std::FILE* file = platform::open_data_file(name);
  if (file == nullptr) return false;
  bytes.clear();
  std::uint8_t buffer[4096];
  bool longer = false;
  for (std::size_t n; !longer && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    // bytes never grows past largest, so the subtraction cannot wrap. With largest 1204 and a file
    // of 1300 bytes, the first read gives n = 1300, 1204 bytes are kept and the loop ends; a file
    // of exactly 1204 bytes does not count as longer.
    longer = n > largest - bytes.size();
    bytes.insert(bytes.end(), buffer, buffer + (longer ? largest - bytes.size() : n));
  }
  std::fclose(file);
  return !longer || drop_the_rest;
}

// Ends the line being gathered; true when the page is full.
bool end_line(Page& page, std::string& line, int topic, long next) {
  page.lines.push_back(line);
  page.topics.push_back(topic);
  line.clear();
  if (static_cast<int>(page.lines.size()) == kRecordLine + 1) page.next_start = next;
  return static_cast<int>(page.lines.size()) == kPageLines;
}

// The text ran out before the page was full: what was gathered is its last line.
void end_text(Page& page, std::string& line, int topic) {
  if (line.empty()) return;
  page.lines.push_back(line);
  page.topics.push_back(topic);
}

}  // namespace

std::vector<std::int32_t> read_topic_table(std::span<const std::uint8_t> bytes) {
  std::vector<std::int32_t> table;
  for (std::size_t at = 0; at + 4 <= bytes.size() && table.size() < kTopicTableSize; at += 4) {
    // FF FF FF FF becomes -1, a topic without text; 10 02 00 00 becomes offset 528.
    const std::uint32_t v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                            static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    table.push_back(static_cast<std::int32_t>(v));
  }
  return table;
}

Page topic_page(std::span<const std::uint8_t> text, long start) {
  Page page;
  std::string line;
  const long size = static_cast<long>(text.size());
  for (long pos = start < 0 ? size : start; pos < size && !end_mark(text[pos]);) {
    if (text[pos] == '\r') {
      pos += 2;
      if (end_line(page, line, 0, pos)) return page;
      continue;
    }
    line += static_cast<char>(text[pos++]);
  }
  end_text(page, line, 0);
  return page;
}

Page index_page(std::span<const std::uint8_t> index, long start) {
  Page page;
  std::string line;
  const long size = static_cast<long>(index.size());
  long pos = start < 0 ? size : start;
  while (pos < size) {
    const std::uint8_t b = index[pos++];
    if (b == '\r') {
      ++pos;
      continue;
    }
    int topic = 0;
    // "Text^045" ends the line "Text" with topic 45. With "^04" and then a letter only two digits
    // are found, and the line gets -1.
    if (end_mark(b)) {
      int digits = 0;
      for (; digits < 3 && pos < size && digit(index[pos]); ++digits)
        topic = topic * 10 + (index[pos++] - '0');
      if (digits < 3) topic = -1;  // a damaged line: selecting it does nothing
    } else if (b != '|') {
      line += static_cast<char>(b);
      continue;
    }
    if (end_line(page, line, topic, pos)) break;
  }
  // A page can fill up exactly at the end of the file, when end_line has already noted a next
  // start. It is withdrawn here so that no empty page follows.
  if (pos >= size) {  // the end of the file: this is the last index page
    end_text(page, line, -1);
    page.next_start = -1;
  }
  return page;
}

bool topic_exists(int topic) {
  return help_files.available && topic >= 0 &&
         topic < static_cast<int>(help_files.offsets.size()) &&
         help_files.offsets[static_cast<std::size_t>(topic)] >= 0;
}

void open_help_files() {
  HelpFiles files;
  std::vector<std::uint8_t> table;
  // The files go into a local object first, so help_files is never left half filled; the first one
  // that fails stops the reading.
  files.available = read_whole("HELP.TXT", kLargestText, files.text) &&
                    read_whole("INDEX.TXT", kLargestIndex, files.index) &&
                    read_whole("HELP.IDX", kTopicTableBytes, table, true);
  if (!files.available) {
    help_files = HelpFiles{};
    return;
  }
  files.offsets = read_topic_table(table);
  help_files = std::move(files);
  const int page = platform::active_page();
  platform::set_active_page(1);
  const platform::ViewPort view = platform::get_view_settings();
  platform::set_viewport(0, 0, platform::screen_width() - 1, platform::screen_height() - 1);
  screen::clear_region(2);
  platform::set_viewport(view.x1, view.y1, view.x2, view.y2, view.clip);
  platform::set_active_page(page);
}

void print_topic(int topic) {
  if (!topic_exists(topic)) return;
  const std::vector<std::uint8_t>& text = help_files.text;
  const std::string margin(9, ' ');
  std::string out = margin;
  int count = 0;
  bool line_sent = false;
  for (std::size_t pos =
           static_cast<std::size_t>(help_files.offsets[static_cast<std::size_t>(topic)]);
       pos < text.size() && !end_mark(text[pos]); ++pos) {
    if (text[pos] != '\r') {
      out += static_cast<char>(text[pos]);
      continue;
    }
    ++pos;
    // The 60th CR brings count to 60, so a form feed goes out before its line break. count
    // restarts at 1 because that break already belongs to the new sheet; the next form feed comes
    // at the 119th CR.
    if (++count > 59) {
      out += '\f';
      count = 1;
    }
    out += "\r\n" + margin;
    line_sent = true;
  }
  if (line_sent) out += "\f\r\n";
  hardcopy::help_printer_send(out);
}

}  // namespace help
