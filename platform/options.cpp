// The command line: the host's only interface.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/host_options.h"
#include "platform/host_setup.h"
#include "platform/port_device.h"

namespace platform {

namespace {

// Walks the arguments from left to right and fills a HostOptions, stopping at the first error with
// what came before already stored. Plain flags and the FILE are handled in parse_options itself;
// an option with a value is looked up in a table whose setter checks the text and stores it. The
// audio module has a small language of its own, split at commas and served by a second table of
// keys. A repeated option replaces the earlier value, but a second key script or FILE is refused,
// and drives add up by letter.
bool is_directory(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
  // examined counts as none.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

using Setter = bool (*)(std::string_view value, HostOptions& o, std::string& error);

// A setter returns true once the value is stored, or false with a complete message in error, which
// parse_options hands on unchanged.
struct ValueOption {
  std::string_view name;
  Setter set;
};

// One key script a run: a second one would silently take the first one's place.
bool script_not_given_yet(std::string_view option, const HostOptions& o, std::string& error) {
  // The flag is tested rather than the text, so an empty script given with --keys "" still counts
  // as given.
  if (!o.keys_given) return true;
  error = std::string(option) + ": a key script was given already (--keys or --keys-file, once)";
  return false;
}

bool set_keys(std::string_view v, HostOptions& o, std::string& error) {
  if (!script_not_given_yet("--keys", o, error)) return false;
  o.keys = std::string(v);
  o.keys_given = true;
  return true;
}

bool set_keys_file(std::string_view v, HostOptions& o, std::string& error) {
  if (!script_not_given_yet("--keys-file", o, error)) return false;
  o.keys_file = std::string(v);
  std::string why;
  // The file is read during parsing, into the same field that --keys fills, so an unreadable file
  // is reported as a bad option. A failed read leaves keys untouched.
  if (read_input_file(o.keys_file, o.keys, why)) {
    o.keys_given = true;
    return true;
  }
  error = "--keys-file: " + why;
  return false;
}

// Any text is accepted, even an empty one, so the error parameter has no name.
bool set_shot(std::string_view v, HostOptions& o, std::string&) {
  o.shot = std::string(v);
  return true;
}

bool set_log(std::string_view v, HostOptions& o, std::string&) {
  o.log = std::string(v);
  return true;
}

bool set_results(std::string_view v, HostOptions& o, std::string& error) {
  if (v.empty()) {
    error = "--results: expected a file";
    return false;
  }
  o.results = std::string(v);
  return true;
}

bool set_module(std::string_view v, HostOptions& o, std::string& error) {
  if (v == "audio" || v.starts_with("audio:")) {
    // Parsed only to refuse a mistake now. The result is dropped and the option keeps the text, so
    // whoever needs the settings parses it again.
    AudioModuleOptions audio;
    if (!parse_audio_module(v, audio, error)) {
      error = "--module: " + error;
      return false;
    }
    o.module = std::string(v);
    return true;
  }
  // The lengths ask for at least one character after the prefix: "sim:" has 4 and "parport:" has
  // 8. Whether the file or device exists is not looked at here.
  const bool ok = v == "sim" || v == "none" || (v.starts_with("sim:") && v.size() > 4) ||
                  (v.starts_with("parport:") && v.size() > 8);
  if (!ok) {
    error = "--module: expected sim, sim:FILE, none, parport:/dev/parportN or audio[:...], not '" +
            std::string(v) + "'";
    return false;
  }
  o.module = std::string(v);
  return true;
}

bool set_printer(std::string_view v, HostOptions& o, std::string& error) {
  // A lone '|' announces a command without naming one.
  if (v.empty() || v == "|") {
    error = "--printer: expected a file, a device or |command";
    return false;
  }
  o.printer = std::string(v);
  return true;
}

bool set_drive(std::string_view v, HostOptions& o, std::string& error) {
  // Clearing bit 0x20 makes 'c' (0x63) into 'C' (0x43). An empty value gives 0, which the letter
  // range refuses, and the size test comes before v[1] is read.
  const char letter = v.empty() ? 0 : static_cast<char>(v[0] & ~0x20);
  if (v.size() < 3 || letter < 'A' || letter > 'Z' || v[1] != '=') {
    error = "--drive: expected X=DIR, not '" + std::string(v) + "'";
    return false;
  }
  const std::string dir(v.substr(2));
  if (!is_directory(dir)) {
    error = "--drive: no such folder: " + dir;
    return false;
  }
  // Keyed by the upper-case letter, so c=DIR and C=DIR name the same drive and the later one wins.
  o.drives[letter] = dir;
  return true;
}

// The words are matched exactly, in lower case, and a refused word leaves the setting as it was.
bool set_adapter(std::string_view v, HostOptions& o, std::string& error) {
  if (v == "ega") {
    o.adapter = Adapter::ega;
  } else if (v == "hercules") {
    o.adapter = Adapter::hercules;
  } else {
    error = "--adapter: expected ega or hercules, not '" + std::string(v) + "'";
    return false;
  }
  return true;
}

bool set_clock(std::string_view v, HostOptions& o, std::string& error) {
  if (v == "real") {
    o.clock = ClockChoice::real;
  } else if (v == "virtual") {
    o.clock = ClockChoice::virtual_clock;
  } else {
    error = "--clock: expected real or virtual, not '" + std::string(v) + "'";
    return false;
  }
  return true;
}

bool set_scale(std::string_view v, HostOptions& o, std::string& error) {
  int n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The end test refuses "2x" and "1.5", where from_chars would be content with the leading
  // digits. The field is written only after the range check.
  if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 16) {
    error = "--scale: expected a whole number 1..16, not '" + std::string(v) + "'";
    return false;
  }
  o.scale = n;
  return true;
}

// A new option with a value needs a row here and its lines in usage_text, which is written by
// hand.
constexpr ValueOption kValueOptions[] = {
    {"--keys", set_keys},       {"--keys-file", set_keys_file}, {"--shot", set_shot},
    {"--log", set_log},         {"--results", set_results},     {"--module", set_module},
    {"--printer", set_printer}, {"--drive", set_drive},         {"--adapter", set_adapter},
    {"--clock", set_clock},     {"--scale", set_scale},
};

// Names match whole, with their dashes, so no abbreviation is taken. The pointer leads into a
// constant table and stays valid.
const ValueOption* find_value_option(std::string_view name) {
  for (const ValueOption& option : kValueOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// --- audio[:KEY=VALUE,...] ------------------------------------------------------

bool whole_number(std::string_view v, int low, int high, int& n) {
  // n is written before the range is checked, so a refused number such as one above high can stay
  // in the caller's field. The result counts only when true is returned.
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  return ec == std::errc() && end == v.data() + v.size() && n >= low && n <= high;
}

// lowest is what sets loop apart: loop=0 passes, while mic=0 is refused.
bool set_channel(std::string_view v, int& channel, int lowest, std::string& error) {
  if (whole_number(v, lowest, AudioModuleOptions::kMaxChannel, channel)) return true;
  error = "a channel " + std::to_string(lowest) + ".." +
          std::to_string(AudioModuleOptions::kMaxChannel);
  return false;
}

// Unlike an option's setter, this one puts only the expected thing into error, such as "pulse or
// sweep". set_audio_item builds the sentence around it.
struct AudioKey {
  std::string_view name;
  bool (*set)(std::string_view value, AudioModuleOptions& o, std::string& error);
};

constexpr AudioKey kAudioKeys[] = {
    {"device",
     [](std::string_view v, AudioModuleOptions& o, std::string& error) {
       o.device = std::string(v);
       if (!v.empty()) return true;
       error = "a device name or index";
       return false;
     }},
    {"rate",
     [](std::string_view v, AudioModuleOptions& o, std::string& error) {
       if (whole_number(v, AudioModuleOptions::kLowestRateHz, AudioModuleOptions::kHighestRateHz,
                        o.rate_hz))
         return true;
       error = "a rate in Hz, " + std::to_string(AudioModuleOptions::kLowestRateHz) + ".." +
               std::to_string(AudioModuleOptions::kHighestRateHz);
       return false;
     }},
    {"out", [](std::string_view v, AudioModuleOptions& o,
               std::string& error) { return set_channel(v, o.out, 1, error); }},
    {"level",
     [](std::string_view v, AudioModuleOptions& o, std::string& error) {
       double db = 0;
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), db);
       // Both ends are included. The text "nan" parses as a number but fails both comparisons, so
       // it is refused too.
       if (ec == std::errc() && end == v.data() + v.size() && db >= -80 && db <= 0) {
         o.level_db = db;
         return true;
       }
       error = "a level in dB re full scale, -80..0";
       return false;
     }},
    {"mic", [](std::string_view v, AudioModuleOptions& o,
               std::string& error) { return set_channel(v, o.mic, 1, error); }},
    {"probe1", [](std::string_view v, AudioModuleOptions& o,
                  std::string& error) { return set_channel(v, o.probe1, 1, error); }},
    {"probe2", [](std::string_view v, AudioModuleOptions& o,
                  std::string& error) { return set_channel(v, o.probe2, 1, error); }},
    {"loop", [](std::string_view v, AudioModuleOptions& o,
                std::string& error) { return set_channel(v, o.loop, 0, error); }},
    {"latency",
     [](std::string_view v, AudioModuleOptions& o, std::string& error) {
       // The upper limit is a count of frames, equal to one second at the highest rate.
       if (whole_number(v, 0, AudioModuleOptions::kHighestRateHz, o.latency_frames)) return true;
       error = "a latency in card frames, 0.." + std::to_string(AudioModuleOptions::kHighestRateHz);
       return false;
     }},
    {"clock",
     [](std::string_view v, AudioModuleOptions& o, std::string& error) {
       if (v == "card") {
         // The word card is stored as a clock of 0 Hz.
         o.clock_hz = 0;
         return true;
       }
       double mhz = 0;
       const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), mhz);
       // The lower limit is included and the upper one is not, as the message says.
       if (ec == std::errc() && end == v.data() + v.size() &&
           mhz >= AudioModuleOptions::kLowestClockMhz &&
           mhz < AudioModuleOptions::kHighestClockMhz) {
         // Rounded to a whole number of hertz, since a decimal such as 2.4576 has no exact binary
         // form; it becomes 2457600.
         o.clock_hz = std::round(mhz * 1e6);
         return true;
       }
       error = "a module clock in MHz, from 1.25 to below 6.1, or card";
       return false;
     }},
    {"excitation",
     [](std::string_view v, AudioModuleOptions& o, std::string& error) {
       for (const auto& [word, kind] : AudioModuleOptions::kExcitations) {
         if (word != v) continue;
         o.excitation = kind;
         return true;
       }
       error = "pulse or sweep";
       return false;
     }},
};

// Words that make audio:... a report printed before the program would start.
struct AudioMode {
  std::string_view word;
  AudioModuleOptions::Mode mode;
};
constexpr AudioMode kAudioModes[] = {
    {"list", AudioModuleOptions::Mode::list},
    {"calibrate", AudioModuleOptions::Mode::calibrate},
};

// A mode is the bare word: "list=1" is not one and falls through to the keys.
const AudioMode* find_audio_mode(std::string_view item) {
  for (const AudioMode& m : kAudioModes) {
    if (m.word == item) return &m;
  }
  return nullptr;
}

bool is_audio_item(std::string_view item) {
  if (find_audio_mode(item) != nullptr) return true;
  // Without '=' the whole item is the name. A bare "rate" after a device therefore counts as a key
  // and gets the message about its missing value, rather than being joined to the device name.
  const std::string_view name = item.substr(0, item.find('='));
  for (const AudioKey& key : kAudioKeys) {
    if (key.name == name) return true;
  }
  return false;
}

// ALSA's own device arguments (hw:CARD=1,DEV=0, iec958:AES0=...) are upper
// case, as ALSA's configuration names them.
bool is_device_argument(std::string_view item) {
  const std::string_view name = item.substr(0, item.find('='));
  // The empty test guards front(). "DEV=0" passes by its name DEV, while "dev=0" does not and is
  // then reported as an unknown key.
  return !name.empty() && name.front() >= 'A' && name.front() <= 'Z' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
         });
}

bool set_audio_item(std::string_view item, AudioModuleOptions& o, std::string& error) {
  if (const AudioMode* m = find_audio_mode(item)) {
    // The last mode word in the list wins.
    o.mode = m->mode;
    return true;
  }
  const std::size_t eq = item.find('=');
  const std::string_view name = item.substr(0, eq);
  for (const AudioKey& key : kAudioKeys) {
    if (key.name != name) continue;
    // A missing '=' differs from an empty value: "mic" is told it needs a value, while "mic=" goes
    // to the setter, which refuses the empty text.
    if (eq == item.npos) {
      error = "audio: " + std::string(name) + " needs a value (" + std::string(name) + "=...)";
      return false;
    }
    std::string wanted;
    // Only the first '=' separates, so "device=hw:CARD=1" passes on "hw:CARD=1" whole.
    if (key.set(item.substr(eq + 1), o, wanted)) return true;
    error = "audio: " + std::string(name) + " expects " + wanted + ", not '" +
            std::string(item.substr(eq + 1)) + "'";
    return false;
  }
  std::string keys;
  for (const AudioKey& key : kAudioKeys) keys += std::string(key.name) + ", ";
  for (const AudioMode& m : kAudioModes) keys += std::string(m.word) + ", ";
  // Drops the last comma and blank. The tables are not empty, so there is always a pair to drop.
  keys.resize(keys.size() - 2);
  error = "audio: unknown key '" + std::string(name) + "' (keys: " + keys + ")";
  return false;
}

}  // namespace

bool parse_audio_module(std::string_view what, AudioModuleOptions& options, std::string& error) {
  // Starts from the defaults, so nothing is left from an earlier parse, and plain "audio" means
  // just these.
  options = AudioModuleOptions{};
  if (what == "audio") return true;
  if (!what.starts_with("audio:")) {
    error = "audio: expected audio[:KEY=VALUE,...]";
    return false;
  }
  std::string_view rest = what.substr(6);
  if (rest.empty()) {
    error = "audio: nothing after 'audio:'";
    return false;
  }
  // True from a device item until the next key or mode, so a name may go on over several commas.
  bool in_device = false;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    if (item.empty()) {
      error = "audio: an empty item in the list";
      return false;
    }
    // ALSA names hold commas (hw:1,0, hw:CARD=1,DEV=0): a part without '=' or
    // with one of ALSA's arguments goes on with the device; any other is a key.
    if (in_device && !is_audio_item(item) &&
        (item.find('=') == item.npos || is_device_argument(item))) {
      // The comma was removed by the split and is put back.
      options.device += "," + std::string(item);
    } else if (!set_audio_item(item, options, error)) {
      return false;
    } else {
      in_device = item.starts_with("device=");
    }
    rest = comma == rest.npos ? std::string_view{} : rest.substr(comma + 1);
    // A comma at the very end leaves rest empty, which would end the loop quietly. It is refused
    // here, just as ",," is at the top of the loop.
    if (comma != std::string_view::npos && rest.empty()) {
      error = "audio: an empty item in the list";
      return false;
    }
  }
  return true;
}

// Adds to the options it is given and does not reset them, so the caller supplies the defaults.
bool parse_options(const std::vector<std::string_view>& args, HostOptions& options,
                   std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--headless") {
      options.headless = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so a bad argument after --help is still an error.
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    // A lone "-" is not taken as a FILE and ends as an unknown option. As the value of --log it
    // never gets here, because the option has already used it up.
    if (!arg.starts_with("-")) {
      if (!options.open_file.empty()) {
        error = "one FILE to open, not '" + options.open_file + "' and '" + std::string(arg) + "'";
        return false;
      }
      options.open_file = std::string(arg);
      continue;
    }
    std::string_view value;
    bool inline_value = false;
    // Splits at the first '=' only: "--drive=C=/tmp" gives the value "C=/tmp". A flag written with
    // a value, such as --headless=1, is not in the table and is refused.
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inline_value = true;
    }
    const ValueOption* option = find_value_option(arg);
    if (option == nullptr) {
      error = "unknown option '" + std::string(args[i]) + "' (try --help)";
      return false;
    }
    // The flag is asked, not whether value is empty, so "--keys=" means an empty script and does
    // not take the next argument.
    if (!inline_value) {
      if (i + 1 >= args.size()) {
        error = std::string(arg) + ": a value is missing";
        return false;
      }
      // Moves the loop past the value, which is taken as it stands even when it begins with a
      // dash.
      value = args[++i];
    }
    if (!option->set(value, options, error)) return false;
  }
  return true;
}

// One constant string, so the caller frees nothing. Defaults and limits are typed out here and
// must be changed together with the code that holds them.
const char* usage_text() {
  return "usage: analyzer87|analyzer [options] [FILE]\n"
         "  FILE                    a measurement to open at start, as File, Retrieve\n"
         "                          would (KA2, KAV, FR2, ZF2, CAL; an FRD or ZMA is\n"
         "                          converted beside it first); drive C is its folder\n"
         "  --headless              no window; the screen lives in memory\n"
         "  --keys TEXT             a key script typed before the keyboard\n"
         "  --keys-file FILE        the key script read from a file (at most 16 MB);\n"
         "                          one script a run: a second --keys or --keys-file\n"
         "                          is refused\n"
         "  --shot FILE.png         at exit, save the visible page as PNG\n"
         "  --log FILE              write the event log (- for standard output)\n"
         "  --results FILE          append every result shown as JSON Lines\n"
         "                          (- for standard output)\n"
         "  --module WHAT           sim (default), sim:FILE, none, parport:/dev/parportN,\n"
         "                          audio[:KEY=VALUE,...] (a sound card as the module),\n"
         "                          audio:list (its devices, then exit),\n"
         "                          audio:calibrate[,KEY=VALUE...] (the duplex latency\n"
         "                          on a wired input: the latency= to add, then exit)\n"
         "                          audio keys: device=NAME|INDEX, rate=HZ (48000),\n"
         "                          out=CH (1), level=DBFS (-12), mic=CH (1),\n"
         "                          probe1=CH (2), probe2=CH (1), loop=CH (none),\n"
         "                          latency=FRAMES (0; from audio:calibrate),\n"
         "                          clock=MHZ|card (2.4576, the analyzer's default)\n"
         "                          excitation=pulse|sweep (pulse; sweep: impulse\n"
         "                          records from a swept sine)\n"
         "  --printer DEST          LPT1 printer bytes: a file, a device or |command\n"
         "                          (default LPT1.PRN)\n"
         "  --drive X=DIR           the folder that DOS drive X stands for (repeatable)\n"
         "  --adapter ega|hercules  the display adapter start-up finds (default ega)\n"
         "  --clock real|virtual    time of day from the system or a virtual clock\n"
         "                          (default virtual when headless, else real)\n"
         "  --scale N               window scale factor (default fits the display)\n"
         "  --version               the program and its version\n"
         "  --help                  this text\n"
         "In the window, F12 saves a picture of the screen as the next free\n"
         "SHOT0001.PNG, SHOT0002.PNG, ... in the current folder.\n"
         "exit codes: 0 after Quit; 1 no display or screen; 2 a bad option or key\n"
         "script; 3 headless with the script used up; 4 the --shot picture not saved;\n"
         "5 the --log or --results stream could not be written (where it would be 0 or 3)\n";
}

}  // namespace platform
