// The host's command line, parsed into one record before anything starts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"

namespace platform {

enum class ClockChoice { automatic, real, virtual_clock };

struct HostOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::string keys;         // the key script text (from --keys, or read from --keys-file)
  std::string keys_file;    // empty unless --keys-file was given
  bool keys_given = false;  // by --keys or --keys-file: a run takes one script
  std::string shot;
  std::string log;
  std::string results;  // the results stream, appended
  std::string module = "sim";
  std::string printer = "LPT1.PRN";
  std::map<char, std::string> drives;  // upper-case letter -> host folder
  Adapter adapter = Adapter::ega;
  ClockChoice clock = ClockChoice::automatic;
  int scale = 0;                          // 0: fit the display
  std::string open_file;                  // FILE: opened at start (host path as given)
  std::string program_name = "analyzer";  // the window title: the program as it was started
};

// Parses the arguments after the program name. False with a one-line message
// on the first unknown option or bad value. Reads --keys-file.
bool parse_options(const std::vector<std::string_view>& args, HostOptions& options,
                   std::string& error);

// The usage text printed by --help.
const char* usage_text();

}  // namespace platform
