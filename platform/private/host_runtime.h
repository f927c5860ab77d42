// How the host's pieces are wired together by host_main, and what the
// presenters and the tests reach inside the host.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/port_device.h"
#include "platform/private/host_key_script.h"

namespace platform {

// --- event log -------------------------------------------------------------------
bool log_open(const std::string& path, std::string& error);
void log_close();

// --- program name ----------------------------------------------------------------
// From argv[0]: its last path component.
void set_program_name(std::string_view started_as);

// --- clock -----------------------------------------------------------------------
// Virtual: starts at `start` and advances 1 ms per time_of_day() call and by
// the whole delay in delay_ms. Real: the system clock, delay_ms sleeps.
void clock_configure(bool virtual_clock, std::chrono::system_clock::time_point start);
bool clock_is_virtual();

// --- input -----------------------------------------------------------------------
struct InputHooks {
  bool (*in_text_mode)() = nullptr;               // the title-screen key is offered only then
  bool (*save_shot)(const char* path) = nullptr;  // {shot FILE.png}
  bool (*save_picture)(std::string& error) = nullptr;  // {F12}, the picture key
  void (*script_used_up)() = nullptr;             // headless, waiting with the script used up
  // {sim NAME=VALUE} refused: the message, then the run ends (normally exit 2).
  void (*script_failed)(const std::string& message) = nullptr;
};
// Resets all input state. `title_key` offers one Enter while the text screen
// shows, so the title screen's wait ends without using a script key.
void input_configure(std::vector<ScriptEvent> script, bool headless, bool title_key,
                     const InputHooks& hooks);
bool script_used_up();
// From the window: typed key bytes (0 then the scan code for extended keys),
// the real mouse, and a wake-up for a waiting analyzer.
void input_push_keys(const std::uint8_t* bytes, int count);
void input_mouse_event(int x, int y, int buttons);
struct PointerView {
  bool shown = false;
  int x = 0, y = 0;
  int shape = 0;
  int page = 0;
};
PointerView input_pointer();

// --- files -----------------------------------------------------------------------
void files_configure(std::map<char, std::string> drives);
// Lower-level form of host_path taking the drive table (for tests and tools).
std::string map_dos_name(std::string_view dos_name, const std::map<char, std::string>& drives);
// DOS wildcard match of one name against a pattern, 8.3 style, any case.
bool dos_name_matches(std::string_view pattern, std::string_view name);

// --- LPT ports -------------------------------------------------------------------
enum class ModuleKind { simulated, none, parport };
// The module device answers on LPT2 (278h) for the simulator and `none` (null
// device: the status reads FFh), on LPT1 (378h) for a real port.
void lpt_configure(ModuleKind kind, std::unique_ptr<PortDevice> device);
// The program ends: the module lets go of what it holds open (an audio stream).
void lpt_shut_down();
PortDevice* module_device();

// --- printer ---------------------------------------------------------------------
void printer_configure(const std::string& lpt1_destination);
void printer_close_all();  // flushes and closes files, waits for piped commands

// --- speaker ---------------------------------------------------------------------
void speaker_open();  // needs SDL initialised; no audio device is not an error
void speaker_close();

}  // namespace platform
