// The menu line and key input: the command path, the one routine every menu
// calls for its next key, the notices and questions, and the button box.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace shell {

inline constexpr char kNeutralCode = 1;  // selects nothing in any menu
inline constexpr int kNoMouseKey = 2;    // a click that means nothing

// The menu keys typed since the top menu, replayed every turn.
struct CommandPath {
  std::string keys;      // at most 78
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

void show_notice(std::string_view text);
bool ask_sure(std::string_view text);

enum class Buttons { ok, yes_no, ok_no, left_right, down_up_ok };
void draw_buttons(Buttons kind);

// A command that must run again at once sets this; the main loop then skips
// its end-of-turn cut (cleared every turn).
extern bool run_again;

// Set by whoever changes how the current plot looks without redrawing it
// (gain, dB per division); the main loop redraws at the start of its next turn.
extern bool replot_request;

// Clears the plot area and shows the impulse display (what F1 does).
void show_impulse_display();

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

// Ends a recording under way: three beeps, nothing stored, and the playback
// buffer backs out to the auto-measure menu to show the illegal-operation notice.
void stop_recording();
// Forgets the second half of an extended key held between two calls of
// next_input_key, so that a new recording does not start with it.
void drop_pending_scan();

// The hotkey of a word: its last capital letter or digit, kNoMouseKey if none.
char word_mouse_key(std::string_view word);

// Hooks the later subsystems fill: help viewer, marker entry per display kind
// and marker handle positions in the strip under the plot.
extern void (*show_help)();
extern void (*marker_entry)(bool first_marker);
extern int (*marker_handle_x)(bool first_marker);  // -1 when the kind has none

}  // namespace shell
