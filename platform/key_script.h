// Key scripts: the keys, clicks, screenshots (named, or the picture key's
// next SHOTnnnn.PNG) and bench changes that the host types into the analyzer
// before the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptEvent {
  enum Kind { key, click, shot, picture, sim };
  Kind kind = key;
  std::uint8_t code = 0;     // key: one byte as the BIOS gives it
  bool ahead = false;        // key: typed ahead, so an abort check sees it
  int x = 0, y = 0;          // click: screen pixel
  int buttons = 0;           // click: 1 left, 2 right, 4 middle
  std::string text;          // shot: file name; sim: NAME=VALUE
  std::size_t position = 0;  // 1-based character position in the script
};

// A checked script, kept as its own text and read one event at a time: however
// long it is, it costs about its size and no more.
class KeyScript {
 public:
  KeyScript() = default;
  // Key bytes, each typed as itself (braces and line ends too).
  static KeyScript of_keys(std::string_view codes);

  bool empty() const { return events_.empty(); }
  const ScriptEvent& front() const { return events_[part_]; }
  void pop_front();
  // The first key or click from the front on, past screenshots and bench changes.
  std::optional<ScriptEvent> next_key_or_click() const;

 private:
  friend bool parse_key_script(std::string script, KeyScript& parsed, std::string& error);
  void read_token();

  std::string text_;
  std::size_t next_ = 0;             // where the token after the front one begins
  std::vector<ScriptEvent> events_;  // the front token's events (an extended key has two)
  std::size_t part_ = 0;
};

// Checks a whole script. False with "position N: what is wrong" when malformed.
bool parse_key_script(std::string script, KeyScript& parsed, std::string& error);

}  // namespace platform
