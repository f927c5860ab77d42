// The program's start on the host: the command line, the log, the module
// port, the clock, the files and the key script, then the analyzer in a
// window or headless. The way out (exit_program) lives here too.
#include "platform/host_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/parport.h"
#include "platform/private/host_options.h"
#include "platform/private/host_presenter.h"
#include "platform/render.h"

namespace platform {

namespace {

// Used only when the run would otherwise have ended with 0; an earlier failure code is kept.
constexpr int kShotFailed = 4;

// State exit_program shares with host_main and the script callbacks. The shot and script_given are
// filled in once the start-up steps have succeeded; finished and exit_code are written under
// exit_lock.
struct Run {
  std::mutex exit_lock;
  bool finished = false;
  int exit_code = 0;
  std::string shot;
  bool script_given = false;
};
Run run;

bool save_script_shot(const char* path) {
  return save_screenshot(path);
}

// With a script given the run ends silently with 3; without one the message explains why nothing
// happened.
void end_with_script_used_up() {
  if (!run.script_given)
    std::fprintf(stderr, "%s: headless without a key script: nothing to do (see --keys)\n",
                 program_name());
  exit_program(3);
}

void end_with_script_error(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name(), message.c_str());
  exit_program(2);
}

// Reports a start-up refusal and hands back exit code 2 for host_main to return, so it serves only
// before the analyzer starts.
int refuse(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_name(), message.c_str());
  return 2;
}

enum class ModuleMade { ready, refused, reported };

// Expects error to be empty on entry: a null device from the factory with no error text means
// reported, which ends the run with 0, while any text means refused, which ends it with 2.
ModuleMade make_module(const std::string& what, const ModuleFactory& simulated,
                       std::string& error) {
  if (what == "none") {
    lpt_configure(ModuleKind::none, nullptr);
    return ModuleMade::ready;
  }
  if (what.starts_with("parport:")) {
    // The prefix is 8 characters long, so "parport:X" opens "X".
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

}  // namespace

long free_memory_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long kilobytes = 0;
  std::string unit;
  // Reads name, number and unit in turn, so "MemAvailable: 2048 kB" returns 2097152. If the entry
  // is not found before a read fails, the free page count below is used instead.
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? pages * page_size : 0;
}

// The first caller does the closing work and fixes the exit code; a later or concurrent caller
// waits on the lock, skips that work and leaves with the same code.
void exit_program(int code) {
  {
    std::lock_guard guard(run.exit_lock);
    if (!run.finished) {
      run.finished = true;
      run.exit_code = code;
      lpt_shut_down();
      // A picture that was asked for and not made is a failed run.
      if (!run.shot.empty() && !save_screenshot(run.shot.c_str())) {
        std::fprintf(stderr, "%s: --shot: cannot save %s\n", program_name(), run.shot.c_str());
        if (run.exit_code == 0) run.exit_code = kShotFailed;
      }
      // Logged after the picture is tried, so the line carries the final code, for example 4 when
      // a run ending with 0 could not save it.
      log_event("exit", std::to_string(run.exit_code));
      printer_close_all();
      log_close();
    }
  }
  if (presenter_sdl_active() && !presenter_sdl_on_main_thread()) {
    // SDL belongs to the main thread: it closes the window and ends the process.
    presenter_sdl_request_exit();
    // The function must not return, so this thread sleeps until the main thread ends the process.
    for (;;) ::pause();
  }
  presenter_sdl_close();
  // _Exit does not flush the standard streams, so buffered output would be lost without these two
  // calls.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(run.exit_code);
}

int host_main(int argc, char** argv, const ModuleFactory& simulated_module, void (*analyzer)()) {
  // With argc 0 there is no program name to skip, and starting at argv + 1 would pass the end of
  // the range.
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
  std::vector<ScriptEvent> script;
  if (!parse_key_script(options.keys, script, error)) return refuse("key script: " + error);
  if (!options.log.empty() && !log_open(options.log, error)) return refuse(error);
  // Settled before a window opens, so a refused module ends the run without one flashing up.
  switch (make_module(options.module, simulated_module, error)) {
    case ModuleMade::ready:
      break;
    case ModuleMade::refused:
      return refuse("--module " + options.module + ": " + error);
    case ModuleMade::reported:
      return 0;
  }

  bool window = false;
  // Without a named display the run goes on headless, but a named display that cannot be opened
  // ends it with 1 instead of falling back.
  if (!options.headless && display_named()) {
    window = presenter_sdl_open(options, error);
    if (!window) {
      const char* name = std::getenv("DISPLAY");
      if (name == nullptr || *name == 0) name = std::getenv("WAYLAND_DISPLAY");
      std::fprintf(stderr, "%s: cannot open display %s: %s (--headless runs without one)\n",
                   program_name(), name, error.c_str());
      log_event("exit", "1");
      log_close();
      std::fflush(stderr);
      std::_Exit(1);  // ends as exit_program does, without the exit handlers
    }
  }
  // An explicit choice wins; automatic gives the real clock with a window and the virtual one
  // without.
  const bool virtual_clock = options.clock == ClockChoice::virtual_clock ||
                             (options.clock == ClockChoice::automatic && !window);
  clock_configure(virtual_clock, std::chrono::system_clock::now());
  if (PortDevice* device = module_device()) device->clock_chosen(!virtual_clock);
  files_configure(options.drives);
  printer_configure(options.printer);
  set_detected_adapter(options.adapter);
  run.shot = options.shot;
  // Read here, as is title_key below, before the script is moved into input_configure.
  run.script_given = !script.empty();

  InputHooks hooks;
  hooks.in_text_mode = in_text_mode;
  hooks.save_shot = save_script_shot;
  hooks.save_picture = save_picture_key_shot;
  hooks.script_used_up = end_with_script_used_up;
  hooks.script_failed = end_with_script_error;
  const bool title_key = !window || !script.empty();
  input_configure(std::move(script), !window, title_key, hooks);

  // Control must not come back from this call, or the analyzer would be started a second time by
  // the headless line; host_main has no value to return after either.
  if (window) presenter_sdl_run(analyzer);
  presenter_headless_run(analyzer);
}

}  // namespace platform
