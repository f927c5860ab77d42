// The console: everything between the screen and the menus that deals with
// the user's keys. The key funnel every menu reads its next key from (the
// command path, running scripts, the playback buffer of macros and their
// recording, clicks, the keyboard), the notices and questions with their
// button box, the one line editor every typed value goes through and the
// prompt routines built on it.
//
// The layers above fill in what only they know through `hooks`: the function
// keys that change settings and draw, the marker dialog, the help viewer and
// what a click in the plot means for the display kind on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dsp/real.h"
#include "screen/screen.h"

namespace console {

inline constexpr char kNeutralCode = 1;  // selects nothing in any menu
inline constexpr int kNoMouseKey = 2;    // a click that means nothing

// Scan codes of the extended keys (the second half of a key read as 0).
enum ScanCode : std::uint8_t {
  scan_alt_c = 0x2E,
  scan_f1 = 0x3B,
  scan_f2,
  scan_f3,
  scan_f4,
  scan_f5,
  scan_f6,
  scan_f7,
  scan_f8,
  scan_f9,
  scan_f10,
  scan_home = 0x47,
  scan_up = 0x48,
  scan_left = 0x4B,
  scan_right = 0x4D,
  scan_end = 0x4F,
  scan_down = 0x50,
  scan_shift_f1 = 0x54,
  scan_shift_f2,
  scan_shift_f3,
  scan_shift_f4,
  scan_shift_f5,
  scan_shift_f6,
  scan_shift_f7,
  scan_shift_f8,
  scan_shift_f9,
  scan_shift_f10,
  scan_ctrl_f1 = 0x5E,
  scan_alt_f1 = 0x68,
  scan_alt_f2,
  scan_alt_f3,
  scan_alt_f4,
  scan_alt_f5,
  scan_ctrl_left = 0x73,
  scan_ctrl_right = 0x74,
  scan_ctrl_end = 0x75,
};

// Mouse buttons as the driver reports them.
inline constexpr int kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

// --- the key funnel -----------------------------------------------------------------

// The menu keys typed since the top menu, replayed every turn.
struct CommandPath {
  std::string keys;          // at most 78
  std::size_t position = 1;  // 1-based; past the end means "gather a new key"
  std::string saved_keys;
  std::size_t saved_position = 1;
  bool saved = false;
};
extern CommandPath command_path;

// The current menu text, stored by every menu before it reads its key.
extern std::string menu_text;
extern int help_topic;
extern bool marker1_active;  // F5 makes marker 1 active, F6 marker 2

// Keys waiting to be fed as typed keys (user macros, the boot macro).
extern std::string playback_buffer;

void set_menu(std::string_view text, int topic);  // stores both

// A menu as a table: the hotkey and what it runs. A key that names nothing
// does nothing.
struct MenuItem {
  char key;
  void (*run)();
};
void run_menu_item(std::span<const MenuItem> items, char key);
char read_command_key();
char next_input_key();
void cut_path(int n);
void reset_path();
void save_path();
void restore_path();
void set_help_topic(int n);
// The following turns replay `keys`; with save, the user comes back to where
// the key was pressed once the injected path is used up.
void inject_path(std::string_view keys, bool save);
// The end of a main-loop turn: the next turn replays the path from the top menu.
void replay_path_from_the_top();
// A command that reads keys of its own (the gain prompts of F8) leaves the
// path as it found it.
void put_back_path(const CommandPath& kept);

// The auto-measure scripts and user macros that feed keys to the menus.
struct AutoMeasure {
  std::string script;         // keys of the running script; empty when none runs
  std::string script_source;  // copied back into the script while cycling
  bool cycling = false;
  bool impedance_script = false;  // the last script chosen was an impedance script
  std::uint16_t window_type = 0;  // the auto window, 0..6 (stored in the configuration)
  std::uint16_t cal_source = 0;   // 0 none, 1 existing, 2 get new (stored)
};
extern AutoMeasure auto_measure;

struct UserMacros {
  std::string text[6];  // slots 1..5 (0 unused); slot 1 is the boot macro
  std::string name[6];
  std::string recording_buffer;
};
extern UserMacros user_macros;
extern int recording_slot;  // 0 when no macro is being recorded

// Start-up: an empty path, no playback, no macros, nothing saved to come back to.
void start_console();
// The boot macro (slot 1), when there is one, is played first.
void queue_boot_macro();
// The configuration's macros: slots 1..5.
void set_user_macro(int slot, std::string text, std::string name);
// The macro list's name editor for slot 1..5.
void edit_macro_name(int slot);
// Record: the keys from now on are recorded into slot 1..5, from the top menu.
void start_recording(int slot);
// The playback buffer emptied: a running macro stops.
void stop_playback();

// The auto-measure scripts. A script that cycles keeps its keys to start
// again from (only while cycling is on).
void start_script(std::string keys, bool cycles);
void set_impedance_script(bool impedance);
// An abort: the script, its cycling and any macro playback end.
void abandon_scripts();
// "#" and "@" in a script: the next script character as a digit, -1 when it
// is none (the character is used up either way).
int take_script_digit();
// As the menus (or the configuration) give them: the menus check the range.
void set_auto_window(std::uint16_t window);  // 0..6
void set_cal_source(std::uint16_t source);   // 0 none, 1 existing, 2 get new
void set_cycling(bool on);
// Ends a recording under way: three beeps, nothing stored, and the playback
// buffer backs out to the auto-measure menu to show the illegal-operation notice.
void stop_recording();
// Forgets the second half of an extended key held between two calls of
// next_input_key, so that a new recording does not start with it.
void drop_pending_scan();

// The one wait for input, without spinning: the next key (through
// next_input_key, so macros play back and recordings record), or what the
// caller's click handler makes of a mouse press. A press the handler answers
// with nullopt is ignored and the wait goes on. The pointer shows meanwhile.
using ClickHandler = std::function<std::optional<char>(const screen::MouseFlags&)>;
char wait_for_key_or_click(const ClickHandler& on_click);

// The hotkey of a word: its last capital letter or digit, kNoMouseKey if none.
char word_mouse_key(std::string_view word);

// --- notices, questions and the button box -----------------------------------------------

// 880 Hz for 200 ms.
void beep();

void show_notice(std::string_view text);
bool ask_sure(std::string_view text);

// The top of the status box (x 479..639, y 11..32, above the button box),
// cleared while a value is typed or a question asked; the viewport is the
// whole screen again afterwards.
void clear_status_box_top();

enum class Buttons { ok, yes_no, ok_no, left_right, down_up_ok };
void draw_buttons(Buttons kind);

// The button box under the status box: three buttons of 29 by 14 pixels in
// one row; a click counts on the row inside their frames. The "Shft-F1 for
// HELP" text above them opens the help viewer.
struct ButtonBox {
  static constexpr int top = 26, bottom = 39;
  static constexpr int left[3] = {523, 563, 603};
  static constexpr int width = 28;
  static constexpr int click_top = 27, click_bottom = 38;
  static constexpr int help_top = 15, help_bottom = 23, help_left = 493, help_right = 621;
};

// --- entry ----------------------------------------------------------------------------

// What the editor is asking for: selects its buttons, what the up/down keys do
// and what clicks mean. Each prompt, notice and question is asked in one.
enum EntryMode : int {
  entry_directory = 1,  // file name with a directory list: ok / NO, arrows walk the list
  entry_marker = 2,     // marker entry (the markers' own dialog)
  entry_question = 3,   // yes/no question: yes / NO
  entry_notice = 4,     // notice: ok
  entry_number = 5,     // number: ok / NO
  entry_frequency = 6,  // frequency text: down / up / ok, decade steps
  entry_text = 7,       // text without directory: ok / NO
  entry_colour = 8,     // colour number: down / up / ok, steps with live preview
  entry_small = 9,      // small number within the prompt's bounds: down / up / ok
};

// How a prompt asks besides its question and value: the entry mode, and in
// modes 8 and 9 the bounds of the up/down steps (they bound only the steps;
// a typed value is not checked against them).
struct Prompt {
  EntryMode mode = entry_number;
  std::uint16_t smallest = 0;
  std::uint16_t largest = 0;
};
// What the line editor is asked with: the prompt, where the up/down keys
// start when nothing is typed yet, whether the backslash cancels like "*"
// (not while a path may be typed), and the palette slot whose colour the
// steps of mode 8 show at once (0: the background).
struct LineEntry {
  Prompt prompt;
  std::string default_text;
  bool backslash_aborts = true;
  int preview_slot = 0;
};
// How an entry ended: accepted is false after Esc, "*", an abort backslash,
// an empty number or a bad number; cancelled is true after Esc, "*" or an
// abort backslash.
struct Answer {
  bool accepted = true;
  bool cancelled = false;
};

// Key codes the editor understands besides the typed characters.
inline constexpr char kKeyEnter = 13;
inline constexpr char kKeyEscape = 27;
inline constexpr char kKeyBackspace = 8;
inline constexpr char kKeyUpButton = 24;
inline constexpr char kKeyDownButton = 25;
inline constexpr char kClickOk = 3;    // the ok button of a notice
inline constexpr char kClickHelp = 4;  // the "Shft-F1 for HELP" text of a notice

// The directory list of the last listing, as the file-name entry (mode 1) sees
// it. The file dialogs fill these in; with none set there is no list.
struct DirectoryHighlight {
  // Moves the highlight by whole columns and rows (never below row or column
  // 0); returns the name now highlighted, or "" when the new place holds no
  // name, in which case the highlight stays where it was.
  std::string (*move)(int columns, int rows) = nullptr;
  // The name under a click: nullopt when the click is not on the list, "" on an
  // empty place of it.
  std::optional<std::string> (*pick)(int x, int y) = nullptr;
  // The entry is over: no name is highlighted any more.
  void (*forget)() = nullptr;
};
extern DirectoryHighlight directory_highlight;

// The line editor: the typed text (at most 78 characters, upper case) and
// how the entry ended.
struct EditedLine {
  std::string text;
  Answer answer;
};
EditedLine edit_line(const LineEntry& entry);

// The prompts: each shows question + "(=" + current value + "):" and changes the
// variable only on a valid, accepted entry. ask_real asks in mode 5; ask_word
// in mode 5, 8 or 9; ask_text in mode 1, 6 or 7.
Answer ask_real(std::string_view question, real& value);
Answer ask_word(std::string_view question, std::uint16_t& value, const Prompt& prompt = {});
Answer ask_text(std::string_view question, std::string& value, EntryMode mode = entry_directory);
// Palette slot 1..15, or 0 for the background, in mode 8 with the prompt's bounds.
Answer ask_colour(int slot, std::string_view question, const Prompt& prompt);

// The up/down steps: frequencies by decades (20, 30, ... 90, 100, 200 ...,
// within 2..30000) and small numbers by one within the bounds, wrapping; a
// preview slot shows each step's colour at once.
std::string step_decade(std::string_view text, bool up);
std::string step_small(std::string_view text, bool up, const Prompt& bounds,
                       std::optional<int> preview_slot = std::nullopt);

// Edits a title or a macro name in place; Esc restores, only Enter leaves.
void edit_title(std::string& text);

// The numbers a prompt accepts: leading blanks, then a complete number.
std::optional<double> parse_real(std::string_view text);
std::optional<std::int64_t> parse_integer(std::string_view text);

// A mouse press inside the editor, a notice or a question, as a key for its
// entry mode: Enter, Esc (with a beep on the NO button), Y, the up and down
// buttons, kClickOk, kClickHelp, or kNoMouseKey for a click that means nothing.
char entry_click_key(EntryMode mode, int x, int y, int buttons);

// --- what the layers above fill in ---------------------------------------------------

// Where a click in the plot area picks a marker or moves a frequency edge,
// for the display kind on the screen.
enum class PlotBand { none, lower, full };
struct PlotClicks {
  bool markers = false;                   // the kind has markers: strip and status-line zones
  PlotBand marker_band = PlotBand::none;  // a click inside the axes moves the active marker
  PlotBand edge_band = PlotBand::none;    // a click left or right of the axes moves an edge
};

struct Hooks {
  // The function keys that change settings, blocks or the screen (F1..F4,
  // F7, F8, Shift-F8, Shift-F9); the rest edit the path or the macros here.
  void (*function_key)(std::uint8_t scan) = [](std::uint8_t) {};
  // Tab edits the title, Space shows or hides it.
  void (*title_key)(char key) = [](char) {};
  // Esc ended a cycling script: the display shows what it measured.
  void (*script_interrupted)() = [] {};
  // The clicks of the display kind on the screen: the display sets them as it
  // changes the kind.
  PlotClicks plot_clicks;
  // The marker dialog of the current display kind, and where a marker
  // handle sits in the strip under the plot (-1 when the kind has none).
  void (*marker_entry)(bool first_marker) = [](bool) {};
  int (*marker_handle_x)(bool first_marker) = [](bool) { return -1; };
  void (*show_help)() = [] {};
  // The status box as the menu line leaves it: the help hint or the recording note.
  void (*show_help_hint)() = [] {};
};
extern Hooks hooks;

}  // namespace console
