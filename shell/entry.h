// Number and text entry: the one line editor every typed value goes through,
// the prompt routines built on it, the up/down stepping and the title editor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/real.h"

namespace shell {

// What the editor is asking for: selects its buttons, what the up/down keys do
// and what clicks mean. The caller sets it before a prompt.
enum EntryMode : int {
  entry_directory = 1,  // file name with a directory list: ok / NO, arrows walk the list
  entry_marker = 2,     // marker entry (the markers' own dialog)
  entry_question = 3,   // yes/no question: yes / NO
  entry_notice = 4,     // notice: ok
  entry_number = 5,     // number: ok / NO
  entry_frequency = 6,  // frequency text: down / up / ok, decade steps
  entry_text = 7,       // text without directory: ok / NO
  entry_colour = 8,     // colour number: down / up / ok, steps with live preview
  entry_small = 9,      // small number within the spin bounds: down / up / ok
};

// Set by the caller before a prompt (one of EntryMode).
extern int entry_mode;
// Bound only the up/down stepping of modes 8 and 9; typed values are not checked.
extern std::uint16_t spin_largest;
extern std::uint16_t spin_smallest;
void set_spin_bounds(std::uint16_t smallest, std::uint16_t largest);
// Where the up/down keys start when nothing is typed yet.
extern std::string default_text;
// The result of the last entry: accepted is false after Esc, "*", an abort
// backslash, an empty number or a bad number; cancelled is true after Esc, "*"
// or an abort backslash.
extern bool accepted;
extern bool cancelled;
// The backslash cancels an entry like "*"; off while a path may be typed.
extern bool backslash_aborts;
// The palette slot whose colour the steps of mode 8 show at once (0: background).
extern int preview_slot;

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

// The line editor: returns the typed text (at most 78 characters, upper case)
// and sets accepted and cancelled.
std::string edit_line();

// The prompts: each shows question + "(=" + current value + "):" and changes the
// variable only on a valid, accepted entry.
void ask_real(std::string_view question, real& value);
void ask_word(std::string_view question, std::uint16_t& value);
void ask_text(std::string_view question, std::string& value);
// Palette slot 1..15, or 0 for the background; the caller sets entry mode 8 and
// the spin bounds.
void ask_colour(int slot, std::string_view question);

// The up/down steps: frequencies by decades (20, 30, ... 90, 100, 200 ...,
// within 2..30000) and small numbers by one within the spin bounds, wrapping.
std::string step_decade(std::string_view text, bool up);
std::string step_small(std::string_view text, bool up, bool preview);

// Edits a title or a macro name in place; Esc restores, only Enter leaves.
void edit_title(std::string& text);

// The numbers a prompt accepts: leading blanks, then a complete number.
std::optional<double> parse_real(std::string_view text);
std::optional<std::int64_t> parse_integer(std::string_view text);

// A mouse press inside the editor, a notice or a question, as a key for the
// current entry mode: Enter, Esc (with a beep on the NO button), Y, the up and
// down buttons, kClickOk, kClickHelp, or kNoMouseKey for a click that means nothing.
char entry_click_key(int x, int y, int buttons);

}  // namespace shell
