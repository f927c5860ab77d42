// The screen layer: opening and closing the graphics screen, text and number
// output on it, the mouse, and the small saved screen patches under the
// marker flags.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

// --- the graphics screen and text on it ----------------------------------------
// Text is drawn in 8 by 8 characters; a text cell is 8 by 10 pixels.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 10;
inline constexpr std::size_t kShortText = 78;  // longest text any routine takes

// false on a monochrome (Hercules) adapter: every colour draws in slot 15.
extern bool colour_mode;
extern bool hercules_adapter;

void graphics_start();  // exits with code 1 when the screen cannot be opened
void graphics_end();
void set_draw_colour(int slot);
void clear_region(int slot);  // the current viewport
void cell_viewport(int col1, int row1, int col2, int row2);
void show_message_line(std::string_view text);
void show_menu_text(std::string_view text);  // hotkeys in slot 14 (12 while recording)
void show_prompt_line(std::string_view text);
// Set by the macro recorder: hotkeys are drawn in slot 12 while it runs.
extern int recording_macro;

// Cuts a text to the longest text the screen routines take.
std::string short_text(std::string_view text);

// --- number formatters -----------------------------------------------------------
std::string format_real(double x, int width);
std::string format_eng(double x, int width);
std::string format_int(std::int32_t n, int width);

// --- mouse --------------------------------------------------------------------------
struct MouseFlags {
  bool installed = false;  // a driver was found at start-up
  bool enabled = false;    // Setup, Mouse
  bool shown = false;
  int last_buttons = 0;
  int x = 0, y = 0;        // position of the last press
  int buttons = 0;         // buttons of the last press
};
extern MouseFlags mouse;

void detect_mouse();  // start-up: present, reset, ranges, enabled
void pointer_reset();
void pointer_show();
void pointer_hide();
bool button_pressed();  // a new press; mouse.x, mouse.y, mouse.buttons tell where and which
void pointer_page(int page);
void pointer_shape(int shape);  // 0 arrow, 1 and 2 the marker triangles

// --- marker flags and their saved patches -------------------------------------------
enum FlagImage { flag_one = 0, flag_two = 1, flag_left = 2, flag_right = 3 };
inline constexpr int kNoPatch = 2000;  // position of a patch that holds nothing

void prepare_flag_images();
void place_marker_flags(int x1, int y1a, int y1b, int x2, int y2a, int y2b, bool above);
void place_cursor_flag(int x, int ya, int yb, bool above);
void remove_marker_flags();
void remove_cursor_flag();
void forget_flags();

}  // namespace screen
