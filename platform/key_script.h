// Key scripts: the keys, clicks, screenshots (named, or the picture key's
// next SHOTnnnn.PNG) and bench changes that the host types into the analyzer
// before the keyboard.
#pragma once

#include <cstdint>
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

// Parses a whole script. False with "position N: what is wrong" when malformed.
bool parse_key_script(std::string_view script, std::vector<ScriptEvent>& events,
                      std::string& error);

}  // namespace platform
