// The program's start on the host: the command line, the log, the module
// port, the clock, the files and the key script, then the analyzer in a
// window (the window module, loaded only for it) or headless.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/host.h"
#include "host/window.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/host_module.h"
#include "platform/host_options.h"
#include "platform/host_setup.h"
#include "platform/parport.h"
#include "platform/render.h"

namespace platform {

namespace {

bool script_given = false;

bool save_script_shot(const char* path) {
  return save_screenshot(path);
}

void end_with_script_used_up() {
  if (!script_given)
    std::fprintf(stderr, "%s: headless without a key script: nothing to do (see --keys)\n",
                 program_name());
  exit_program(3);
}

void end_with_script_error(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name(), message.c_str());
  exit_program(2);
}

int refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name(), message.c_str());
  return 2;
}

enum class ModuleMade { ready, refused, reported };

ModuleMade make_module(const std::string& what, const ModuleFactory& simulated,
                       std::string& error) {
  if (what == "none") {
    lpt_configure(ModuleKind::none, nullptr);
    return ModuleMade::ready;
  }
  if (what.starts_with("parport:")) {
    std::unique_ptr<PortDevice> device = open_parport(what.substr(8), error);
    if (!device) return ModuleMade::refused;
    lpt_configure(ModuleKind::parport, std::move(device));
    return ModuleMade::ready;
  }
  std::unique_ptr<PortDevice> device = simulated(what, error);
  if (!device) return error.empty() ? ModuleMade::reported : ModuleMade::refused;
  lpt_configure(ModuleKind::simulated, std::move(device));
  return ModuleMade::ready;
}

// A display is named when DISPLAY or WAYLAND_DISPLAY is set.
bool display_named() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

[[noreturn]] void end_without_a_window(const std::string& message) {
  std::fprintf(stderr, "%s: %s (--headless runs without one)\n", program_name(), message.c_str());
  log_event("exit", "1");
  log_close();
  results_close();
  std::fflush(stderr);
  std::_Exit(1);  // ends as exit_program does, without the exit handlers
}

const char* named_display() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == 0) name = std::getenv("WAYLAND_DISPLAY");
  return name;
}

// The window module with a window open on the named display. A missing
// module is the installation's fault, not the display's, and says so.
const WindowModule* open_window(const HostOptions& options) {
  std::string error;
  const auto entry = reinterpret_cast<WindowModuleEntry>(
      load_host_module(kWindowModuleFile, kWindowModuleEntry, error));
  if (entry == nullptr) end_without_a_window("no window: " + error);
  const WindowModule* window = entry();
  if (!window->open(options, error))
    end_without_a_window(std::string("cannot open display ") + named_display() + ": " + error);
  return window;
}

// FILE on the command line: drive C stands for its folder unless --drive
// names one, and the analyzer opens it at start by its host path.
void open_at_start(HostOptions& options) {
  if (!options.open_file.empty()) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(options.open_file, error);
    const std::string file = error ? options.open_file : path.lexically_normal().string();
    if (options.drives.count('C') == 0)
      options.drives['C'] = std::filesystem::path(file).parent_path().string();
    start_file_configure(file);
  }
  files_configure(options.drives);
}

}  // namespace

int host_main(int argc, char** argv, const ModuleFactory& simulated_module, void (*analyzer)()) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  HostOptions options;
  std::string error;
  if (argc > 0 && argv[0] != nullptr) set_program_name(argv[0]);
  if (!parse_options(args, options, error)) return refuse(error);
  options.program_name = program_name();
  if (options.help) {
    std::fputs(usage_text(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\n", options.program_name.c_str(), ANALYZER_VERSION);
    return 0;
  }
  KeyScript script;
  if (!parse_key_script(std::move(options.keys), script, error))
    return refuse("key script: " + error);
  if (!options.log.empty() && !log_open(options.log, error)) return refuse(error);
  if (!options.results.empty() && !results_open(options.results, error)) return refuse(error);
  switch (make_module(options.module, simulated_module, error)) {
    case ModuleMade::ready:
      break;
    case ModuleMade::refused:
      return refuse("--module " + options.module + ": " + error);
    case ModuleMade::reported:
      return 0;
  }

  const WindowModule* window = nullptr;
  if (!options.headless && display_named()) window = open_window(options);
  const bool virtual_clock = options.clock == ClockChoice::virtual_clock ||
                             (options.clock == ClockChoice::automatic && window == nullptr);
  clock_configure(virtual_clock, std::chrono::system_clock::now());
  if (PortDevice* device = module_device()) device->clock_chosen(!virtual_clock);
  open_at_start(options);
  printer_configure(options.printer);
  set_detected_adapter(options.adapter);
  exit_configure(options.shot, window != nullptr ? window->exit : WindowExit{});
  speaker_configure(window != nullptr ? window->play_tone : nullptr);
  script_given = !script.empty();

  InputHooks hooks;
  hooks.in_text_mode = in_text_mode;
  hooks.save_shot = save_script_shot;
  hooks.save_picture = save_picture_key_shot;
  hooks.script_used_up = end_with_script_used_up;
  hooks.script_failed = end_with_script_error;
  const bool title_key = window == nullptr || !script.empty();
  input_configure(std::move(script), window == nullptr, title_key, hooks);

  if (window != nullptr) {
    window->run(analyzer);
    std::abort();  // not reached: the window ends the process itself
  }
  // Headless: the analyzer runs on this thread; the screen lives only in
  // memory (screenshots and the log show what it drew).
  analyzer();
  exit_program(0);
}

}  // namespace platform
