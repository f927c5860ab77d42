// How a host sets the machine up before the analyzer runs: the log, the
// clock, the input with its key script, the files, the LPT ports, the
// printer, the adapter start-up finds, the speaker's tone and the way out.
// The host's main wires them from the command line; the window feeds them;
// the tests of every folder wire them in its place, as their fixtures need.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/key_script.h"
#include "platform/port_device.h"

namespace platform {

// --- event log -------------------------------------------------------------------
bool log_open(const std::string& path, std::string& error);
void log_close();

// --- results stream --------------------------------------------------------------
// Appends to the file (created when missing).
bool results_open(const std::string& path, std::string& error);
void results_close();

// --- input files ---------------------------------------------------------------
// The largest key script, bench file or impulse-response file the host takes.
constexpr std::size_t kLargestInputFileBytes = std::size_t{16} << 20;
// The whole file, refused before it is read when it is a directory or larger
// than the limit; false with "cannot read PATH: why" or "PATH is larger than 16 MB".
bool read_input_file(const std::string& path, std::string& text, std::string& why);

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
  bool (*in_text_mode)() = nullptr;                    // the title-screen key is offered only then
  bool (*save_shot)(const char* path) = nullptr;       // {shot FILE.png}
  bool (*save_picture)(std::string& error) = nullptr;  // {F12}, the picture key
  void (*script_used_up)() = nullptr;                  // headless, waiting with the script used up
  // {sim NAME=VALUE} refused: the message, then the run ends (normally exit 2).
  void (*script_failed)(const std::string& message) = nullptr;
};
// Resets all input state. `title_key` offers one Enter while the text screen
// shows, so the title screen's wait ends without using a script key.
void input_configure(KeyScript script, bool headless, bool title_key, const InputHooks& hooks);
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
// The file named on the command line, which the analyzer opens at start.
void start_file_configure(std::string host_path);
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
// A printer that takes no byte for this long does not answer (tests shorten it).
constexpr std::chrono::milliseconds kPrinterPatience{2000};
void printer_configure(const std::string& lpt1_destination,
                       std::chrono::milliseconds patience = kPrinterPatience);
void printer_close_all();  // closes every destination; a piped command is not waited for

// --- graphics --------------------------------------------------------------------
// Which adapter start-up detects.
void set_detected_adapter(Adapter adapter);

// --- speaker ---------------------------------------------------------------------
// What plays the beep's tone (a window's sound device); none: the beep is only
// logged and takes its time, as on a PC with the speaker unplugged.
void speaker_configure(void (*play_tone)(int frequency_hz, int duration_ms));

// --- the way out -----------------------------------------------------------------
// What exit_program does beyond closing the log, the printer and the module:
// the --shot picture it saves, and a window's part when one is open.
struct WindowExit {
  // From a thread that is not the window's: the window's thread is asked to
  // end the process (true), and the caller only waits for it.
  bool (*hand_over)() = nullptr;
  void (*close)() = nullptr;  // closes the window on the thread that ends the process
};
void exit_configure(std::string shot, WindowExit window);

}  // namespace platform
