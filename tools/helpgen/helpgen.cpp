// Builds the help viewer's three files from one readable source:
//
//   helpgen TOPICS.TXT OUTDIR
//
// The source holds "@group Heading" lines (a heading line of the index),
// "@topic N Title" lines (topic N, listed in the index under the last
// heading) and the topic's text lines after it; "#" at the start of a line is a
// comment. Out come HELP.TXT (each topic's lines with CR LF, ended by byte 24),
// HELP.IDX (a 32-bit offset per topic number, -1 where none) and INDEX.TXT
// (headings ended by "|", titles by byte 24 and the three digits of the topic).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kEndMark = 24;
constexpr int kLastTopic = 300;
constexpr std::size_t kWidestLine = 62;  // what the viewer's window shows

struct Topic {
  std::string title;
  std::vector<std::string> lines;
};

struct Source {
  std::map<int, Topic> topics;
  std::vector<std::string> index;  // INDEX.TXT lines
};

bool fail(const std::string& where, const std::string& what) {
  std::cerr << where << ": " << what << "\n";
  return false;
}

bool plain(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c == '^' || c == '|' || c == kEndMark) return false;
  return true;
}

bool read_source(const char* path, Source& source) {
  std::ifstream in(path);
  if (!in) return fail(path, "cannot be read");
  std::string line;
  Topic* topic = nullptr;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = std::string(path) + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("#")) continue;
    if (!plain(line)) return fail(where, "control characters, '^' and '|' are not allowed");
    if (line.starts_with("@group ")) {
      if (!source.index.empty()) source.index.push_back("|");
      source.index.push_back(line.substr(7) + "|");
      topic = nullptr;
      continue;
    }
    if (line.starts_with("@topic ")) {
      std::istringstream words(line.substr(7));
      int n = -1;
      std::string title;
      words >> n;
      std::getline(words >> std::ws, title);
      if (n < 0 || n > kLastTopic || title.empty())
        return fail(where, "expected @topic N Title, N 0..300");
      if (source.topics.contains(n)) return fail(where, "topic " + std::to_string(n) + " twice");
      topic = &source.topics[n];
      topic->title = title;
      char digits[4];
      std::snprintf(digits, sizeof digits, "%03d", n);
      source.index.push_back("  " + title + kEndMark + digits);
      continue;
    }
    if (line.starts_with("@")) return fail(where, "unknown directive");
    if (topic == nullptr) {
      if (!line.empty()) return fail(where, "text outside a topic");
      continue;
    }
    if (line.size() > kWidestLine)
      return fail(where, "line longer than " + std::to_string(kWidestLine));
    topic->lines.push_back(line);
  }
  if (source.topics.empty()) return fail(path, "no topics");
  return true;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return out.good() || fail(path, "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: helpgen TOPICS.TXT OUTDIR\n";
    return 2;
  }
  Source source;
  if (!read_source(argv[1], source)) return 1;

  std::string text;
  std::vector<std::int32_t> offsets(static_cast<std::size_t>(source.topics.rbegin()->first + 1),
                                    -1);
  for (auto& [n, topic] : source.topics) {
    while (!topic.lines.empty() && topic.lines.back().empty()) topic.lines.pop_back();
    offsets[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(text.size());
    for (const std::string& line : topic.lines) text += line + "\r\n";
    text += kEndMark;
  }
  std::string idx;
  for (std::int32_t v : offsets)
    for (int i = 0; i < 4; ++i)
      idx += static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i) & 0xFF);
  std::string index;
  for (const std::string& line : source.index) index += line + "\r\n";

  const std::string dir = argv[2];
  return write_file(dir + "/HELP.TXT", text) && write_file(dir + "/HELP.IDX", idx) &&
                 write_file(dir + "/INDEX.TXT", index)
             ? 0
             : 1;
}
