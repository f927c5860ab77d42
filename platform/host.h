// The rest of the PC the analyzer was written for: keyboard, mouse, clock,
// speaker, text screen, files, LPT ports, printer channel, the event log and
// the way out. The analyzer calls only these (and graphics.h); the host serves
// them from a window or headless, from key scripts, a real or virtual clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// --- keyboard (BIOS) ---------------------------------------------------------
// A key is one byte: ASCII, or 0 followed by the scan code on the next read.
bool key_waiting();
// Waits (without spinning) for the next key byte. Headless, when the script is
// used up, the host saves the --shot picture and ends with exit code 3.
std::uint8_t read_key();
// The analyzer's wait for a key or a click calls this between its polls: it
// returns when input may be there (a key, a mouse change, or after a short
// sleep), so waiting never spins a core. Headless, with the script used up,
// it saves the --shot picture and ends with exit code 3.
void wait_for_input();
// A loop that only a key can end (a live view, a trigger that never fires)
// calls this on every pass. Headless it returns at once, and with the script
// used up ends the program as a wait for a key would; in a window it pauses
// up to 10 ms (less when a key or a click comes), so the loop never spins.
void poll_for_input();

// A command that ends by itself (the averaging of a Collect, a waterfall, a
// fit) checks for an abort with this: it sees keys typed into the window and
// script keys written {ahead ...}, never the ordinary keys of a script, which
// wait for the program to ask. The key is then read with read_key.
bool abort_key_waiting();
// The same for the mouse: a press in the window, never a click of the script.
// The press is then read with mouse_state.
bool abort_click_waiting();

// --- mouse driver ------------------------------------------------------------
bool mouse_driver_present();
void mouse_reset();  // ranges 0..639, 0..347, pointer hidden
void mouse_set_range(int x1, int x2, int y1, int y2);
void mouse_show();
void mouse_hide();
struct MouseState {
  int x = 0, y = 0;
  int buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};
MouseState mouse_state();
// Pointer shapes: 0 arrow, 1 and 2 the marker triangles with their digit.
void mouse_set_shape(int shape);
void mouse_set_page(int page);

// --- clock -------------------------------------------------------------------
struct TimeOfDay {
  int hours, minutes, seconds, hundredths;
};
struct Date {
  int year, month, day;
};
// Real, or virtual: headless the clock advances a little at every reading, so
// polling a module that never answers times out in milliseconds.
TimeOfDay time_of_day();
Date date();
void delay_ms(int ms);

// --- speaker -----------------------------------------------------------------
// An 880 Hz tone of 200 ms (logged as `beep`); no sound device is not an error.
void beep_tone();

// --- text screen (80 by 25, before the graphics screen opens) ------------------
void text_clear();
void text_window(int col1, int row1, int col2, int row2);  // 1-based, inclusive
void text_colour(int colour);                              // 0..15
void text_goto(int col, int row);                          // within the window
void text_write(std::string_view s);                       // logged as `textmode S`
void text_write_line(std::string_view s);

// --- event log -----------------------------------------------------------------
// One line "KIND TEXT" (see the host's documentation for the kinds).
void log_event(std::string_view kind, std::string_view text);
// While set, out_text calls are not logged as `text` (the menu line logs `menu`).
void log_suppress_text(bool suppress);
// The log's and the results stream's encoding: one code point (up to
// U+10FFFF) appended as UTF-8.
void append_utf8(std::string& out, char32_t code);

// --- results stream ------------------------------------------------------------
// One result the program shows, as a JSON object on one line of the --results
// file: {"result": KIND, "program": NAME, then the fields in the order added}.
// Texts are in the PC character set and become UTF-8; a number that is not
// finite is written null. `store` rounds a double to the type the value is
// held in (a float, a 48-bit real): a number is written as the shortest
// decimal that reads back as the same held value (with no `store`, the same
// double).
struct ResultLine {
  using Store = double (*)(double);
  explicit ResultLine(std::string_view result, Store store = nullptr);
  void text(std::string_view name, std::string_view pc_text);
  void number(std::string_view name, double value);
  void integer(std::string_view name, long long value);
  void flag(std::string_view name, bool value);
  void null(std::string_view name);
  std::string json;  // the object so far, without its closing brace
  Store store;
};
// Whether a --results file is open: without one, nothing need be worked out.
bool results_wanted();
// The line, closed and flushed; never drawn, never logged.
void write_result(const ResultLine& line);
// The shortest decimal (JSON's form) that reads back as store(value).
std::string shortest_decimal(double value, ResultLine::Store store);

// --- files ---------------------------------------------------------------------
// DOS name (drive letter, backslashes, any case) to a host path: an existing
// file is found without regard to case; a new one keeps the name as given.
std::string host_path(std::string_view dos_name);
// Directory search: the names (upper-case, DOS form "NAME.EXT") matching the
// pattern ("C:\\DATA\\*.FR2"); extensions match without regard to case.
std::vector<std::string> find_files(std::string_view dos_pattern);
bool file_exists(std::string_view dos_name);
// A name DOS keeps whole: a base of 1 to 8 characters and at most one
// extension of up to 3. Longer names are cut, so the file is another one.
bool fits_8_3(std::string_view name);
// Open a data file for reading (logged as `open`) or create one (`create`).
std::FILE* open_file(std::string_view dos_name);
std::FILE* create_file(std::string_view dos_name);
// An existing file whose mode has no write bit: DOS's read-only attribute.
bool file_read_only(std::string_view dos_name);
// Writes the whole file through a temporary file in the same folder renamed over
// the old one when complete, so a failed write never replaces a good file. A
// read-only file is never replaced.
bool replace_file(std::string_view dos_name, const std::vector<std::uint8_t>& bytes);
// The same for a host path: the bytes go to a temporary file made from
// `temp` (a mkstemp template in the same folder), synced, and renamed over
// `path` when whole, which keeps its permissions. 0, or the errno of the step
// that failed (the temporary is then removed and `path` is as it was).
int write_replacing(const std::string& path, std::string temp, std::span<const std::uint8_t> bytes);
bool change_directory_exists(std::string_view dos_dir);
// The DOS name under which the drives' listings show a host file ("C:NAME.FR2",
// "C:\DATA\MEASUR~1.FR2"), drive C first; "" when no drive holds it.
std::string dos_name_of(std::string_view host_path);
// The host path of the file the program was started with, to be opened at
// start; "" when none was named.
const std::string& start_file();
// A data file delivered with the program (HELP.TXT ...): from the current
// directory, else from the program's folder, else from the installed data folder
// (beside the program's bin folder, or where the build configured it).
std::FILE* open_data_file(std::string_view name);

// --- LPT ports -------------------------------------------------------------------
// The BIOS table: base address of LPT1..LPT3, 0 when absent.
std::uint16_t bios_lpt_address(int n);
void port_write(std::uint16_t address, std::uint8_t value);
// True when a real module answers (its settling waits must then take real time).
bool module_is_hardware();
std::uint8_t port_read(std::uint16_t address);

// --- printer channel -------------------------------------------------------------
// One character to printer port 0..2 (LPT1..LPT3); returns the BIOS status byte.
std::uint8_t printer_write(int port, std::uint8_t byte);
// A run of characters at once, as the BIOS service would take them one by
// one: it stops at the first the printer does not take. The status is the
// one after the last character tried.
struct PrinterWritten {
  std::uint8_t status;
  std::size_t taken;
};
PrinterWritten printer_write_span(int port, std::span<const std::uint8_t> bytes);
std::uint8_t printer_status(int port);

// --- memory and exit -------------------------------------------------------------
long free_memory_bytes();
// The name the program was started as (analyzer87, analyzer): every message
// on stderr begins with it.
const char* program_name();
// Ends the program: flushes the log (`exit N`), saves --shot, closes the window.
[[noreturn]] void exit_program(int code);

}  // namespace platform
