// The command line: the host's only interface.
#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/private/host_options.h"

namespace platform {

namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool read_whole_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return !in.bad();
}

using Setter = bool (*)(std::string_view value, HostOptions& o, std::string& error);

struct ValueOption {
  std::string_view name;
  Setter set;
};

bool set_keys(std::string_view v, HostOptions& o, std::string&) {
  o.keys = std::string(v);
  o.keys_file.clear();
  return true;
}

bool set_keys_file(std::string_view v, HostOptions& o, std::string& error) {
  o.keys_file = std::string(v);
  if (read_whole_file(o.keys_file, o.keys)) return true;
  error = "--keys-file: cannot read " + o.keys_file;
  return false;
}

bool set_shot(std::string_view v, HostOptions& o, std::string&) {
  o.shot = std::string(v);
  return true;
}

bool set_log(std::string_view v, HostOptions& o, std::string&) {
  o.log = std::string(v);
  return true;
}

bool set_module(std::string_view v, HostOptions& o, std::string& error) {
  const bool ok = v == "sim" || v == "none" || (v.starts_with("sim:") && v.size() > 4) ||
                  (v.starts_with("parport:") && v.size() > 8);
  if (!ok) {
    error = "--module: expected sim, sim:FILE, none or parport:/dev/parportN, not '" +
            std::string(v) + "'";
    return false;
  }
  o.module = std::string(v);
  return true;
}

bool set_printer(std::string_view v, HostOptions& o, std::string& error) {
  if (v.empty() || v == "|") {
    error = "--printer: expected a file, a device or |command";
    return false;
  }
  o.printer = std::string(v);
  return true;
}

bool set_drive(std::string_view v, HostOptions& o, std::string& error) {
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
  o.drives[letter] = dir;
  return true;
}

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
  if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 16) {
    error = "--scale: expected a whole number 1..16, not '" + std::string(v) + "'";
    return false;
  }
  o.scale = n;
  return true;
}

constexpr ValueOption kValueOptions[] = {
    {"--keys", set_keys},   {"--keys-file", set_keys_file}, {"--shot", set_shot},
    {"--log", set_log},     {"--module", set_module},       {"--printer", set_printer},
    {"--drive", set_drive}, {"--adapter", set_adapter},     {"--clock", set_clock},
    {"--scale", set_scale},
};

const ValueOption* find_value_option(std::string_view name) {
  for (const ValueOption& option : kValueOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

bool parse_options(const std::vector<std::string_view>& args, HostOptions& options,
                   std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--headless") {
      options.headless = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    std::string_view value;
    bool inline_value = false;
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
    if (!inline_value) {
      if (i + 1 >= args.size()) {
        error = std::string(arg) + ": a value is missing";
        return false;
      }
      value = args[++i];
    }
    if (!option->set(value, options, error)) return false;
  }
  return true;
}

const char* usage_text() {
  return "usage: analyzer87|analyzer [options]\n"
         "  --headless              no window; the screen lives in memory\n"
         "  --keys TEXT             a key script typed before the keyboard\n"
         "  --keys-file FILE        the key script read from a file\n"
         "  --shot FILE.png         at exit, save the visible page as PNG\n"
         "  --log FILE              write the event log\n"
         "  --module WHAT           sim (default), sim:FILE, none, parport:/dev/parportN\n"
         "  --printer DEST          LPT1 printer bytes: a file, a device or |command\n"
         "                          (default LPT1.PRN)\n"
         "  --drive X=DIR           the folder that DOS drive X stands for (repeatable)\n"
         "  --adapter ega|hercules  the display adapter start-up finds (default ega)\n"
         "  --clock real|virtual    time of day from the system or a virtual clock\n"
         "                          (default virtual when headless, else real)\n"
         "  --scale N               window scale factor (default fits the display)\n"
         "  --version               the program and its version\n"
         "  --help                  this text\n";
}

}  // namespace platform
