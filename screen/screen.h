// The screen layer: opening and closing the graphics screen, text and number
// output on it, the mouse, and the small saved screen patches under the
// marker flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics.h"
#include "platform/platform.h"

namespace screen {

// --- the graphics screen and text on it ----------------------------------------
// Text is drawn in 8 by 8 characters; a text cell is 8 by 10 pixels.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 10;
inline constexpr std::size_t kShortText = 78;  // longest text any routine takes

// false on a monochrome (Hercules) adapter: every colour draws in slot 15.
extern bool colour_mode;
extern bool hercules_adapter;
// The colour menu's choice: colour only where the adapter shows colours.
// False when the mode stayed as it was (the caller redraws otherwise).
bool set_colour_mode(bool colour);

void graphics_start();  // exits with code 1 when the screen cannot be opened
void graphics_end();
void set_draw_colour(int slot);
// The slot set_draw_colour draws a slot in: itself in colour mode, else 15.
int draw_colour_slot(int slot);
void clear_region(int slot);  // the current viewport
void cell_viewport(int col1, int row1, int col2, int row2);
void show_message_line(std::string_view text);
void show_menu_text(std::string_view text);  // hotkeys in slot 14 (12 while recording)
void show_prompt_line(std::string_view text);
// The macro being recorded (0 when none): hotkeys are drawn in slot 12 and
// the pointer stays hidden while one is; the recorder tells it here.
extern int recording_macro;
void set_recording_macro(int slot);

// Cuts a text to the longest text the screen routines take.
std::string short_text(std::string_view text);

// --- number formatters -----------------------------------------------------------
std::string format_real(double x, int width);
std::string format_eng(double x, int width);
std::string format_int(std::int32_t n, int width);

// n in decimal, with a "0" in front when it has one digit.
std::string two_digits(int n);
// The stamp of an acquisition or a printout: six blanks, hh:mm:ss, three
// blanks, the month in two columns, /dd/yyyy.
std::string make_stamp(const platform::TimeOfDay& time, const platform::Date& date);
// The stamp of the present moment, from the system clock.
void make_stamp(std::string& stamp);

// --- mouse --------------------------------------------------------------------------
struct MouseFlags {
  bool installed = false;  // a driver was found at start-up
  bool enabled = false;    // Setup, Mouse
  bool shown = false;
  int last_buttons = 0;
  int x = 0, y = 0;  // position of the last press
  int buttons = 0;   // buttons of the last press
  int page = 0;      // the page the driver draws the pointer on
};
extern MouseFlags mouse;

void detect_mouse();  // start-up: present, reset, ranges, enabled
// Setup, Mouse and the configuration: on only where a driver was found.
void set_mouse_enabled(bool on);
void pointer_reset();
void pointer_show();
void pointer_hide();
bool button_pressed();  // a new press; mouse.x, mouse.y, mouse.buttons tell where and which
void pointer_page(int page);
void pointer_shape(int shape);  // 0 arrow, 1 and 2 the marker triangles

// --- marker flags and their saved patches -------------------------------------------
// All positions are absolute screen pixels, whatever the caller's viewport.
// A flag at (x, y) points at that pixel: the "above" style stands over it
// (x + 3..x + 10, y - 14..y), the "below" style hangs under it (y..y + 14).
// The arrows exist in the above style only.
enum FlagImage { flag_one = 0, flag_two = 1, flag_left = 2, flag_right = 3 };
inline constexpr int kNoPatch = 2000;  // position of a patch that holds nothing
inline constexpr int kFlagWidth = 8;
inline constexpr int kFlagHeight = 15;

// The screen under one flag, kept so the flag can be taken off again.
struct Patch {
  int x = kNoPatch, y = kNoPatch;  // kNoPatch: nothing saved
  bool above = true;
  platform::Image image;
};

void prepare_flag_images();
// Only for 13 < y < 324 and x <= 1024; otherwise the patch is left empty.
void save_patch(int x, int y, Patch& patch, bool above);
// Puts a saved patch back (with the guards of save_patch) and empties it.
void restore_patch(Patch& patch);
// ORs a flag image on the screen; only for y < 324, y > 46 (y >= 40 below) and x <= 1024.
void put_flag(int x, int y, FlagImage image, bool above);

// Marker 1 at x1 and marker 2 at x2, each with an upper point (always flagged,
// within put_flag's guards) and a lower point (flagged only below y 182, that is y > 182, or
// anywhere with lower_anywhere: a display of one full-height plot). A point of
// kNoPatch gets nothing.
void place_marker_flags(int x1, int y1_upper, int y1_lower, int x2, int y2_upper, int y2_lower,
                        bool above, bool lower_anywhere);
// The moving cursor: the left arrow when `above`, the right arrow otherwise,
// both in the above style; its lower point only for y > 188 or with lower_anywhere.
void place_cursor_flag(int x, int y_upper, int y_lower, bool above, bool lower_anywhere);
void remove_marker_flags();
void remove_cursor_flag();
// After a full redraw: every patch is stale, so all are emptied, screen untouched.
void forget_flags();

}  // namespace screen
