// Opening and closing the graphics screen, drawing colours, regions and text
// cells, and the message, menu and prompt lines.
#include "screen/screen.h"

#include "platform/platform.h"

namespace screen {

bool colour_mode = true;
bool hercules_adapter = false;
int recording_macro = 0;

namespace {

constexpr int kLineLastColumn = 60;    // message and menu line: row 2, columns 0..60
constexpr int kPromptLastColumn = 61;  // prompt line: row 3, columns 0..61

bool is_hotkey(char c) {
  return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool set_colour_mode(bool colour) {
  const bool wanted = colour && !hercules_adapter;
  if (wanted == colour_mode) return false;
  colour_mode = wanted;
  return true;
}

void set_recording_macro(int slot) {
  recording_macro = slot;
}

void graphics_start() {
  const platform::Adapter adapter = platform::detected_adapter();
  hercules_adapter = adapter == platform::Adapter::hercules;
  colour_mode = !hercules_adapter;
  if (platform::init_graph(adapter) != 0) platform::exit_program(1);
  platform::clear_device();
  platform::set_line_style(platform::solid_line);
  prepare_flag_images();
  platform::set_active_page(0);
  platform::clear_device();
  platform::set_visual_page(0);
  platform::set_bk_color(colour_mode ? 1 : 0);
  // The Hercules driver draws its pointer on whichever page the BIOS says.
  if (hercules_adapter && mouse.installed) {
    mouse.page = 0;
    pointer_reset();
  }
}

void graphics_end() {
  platform::close_graph();
}

int draw_colour_slot(int slot) {
  return colour_mode ? slot : 15;
}

void set_draw_colour(int slot) {
  platform::set_color(draw_colour_slot(slot));
}

void clear_region(int slot) {
  if (!colour_mode) {
    platform::clear_viewport();
    return;
  }
  const platform::ViewPort view = platform::get_view_settings();
  platform::set_fill_style(platform::solid_fill, slot);
  platform::bar(0, 0, view.x2 - view.x1, view.y2 - view.y1);
  platform::move_to(0, 0);
}

void cell_viewport(int col1, int row1, int col2, int row2) {
  platform::set_viewport(kCellWidth * col1, kCellHeight * row1, kCellWidth * col2 + kCellWidth - 1,
                         kCellHeight * row2 + kCellHeight - 1, true);
}

void show_message_line(std::string_view text) {
  cell_viewport(0, 2, kLineLastColumn, 2);
  platform::clear_viewport();
  platform::out_text(short_text(text));
  set_draw_colour(15);
}

void show_menu_text(std::string_view text) {
  const std::string shown = short_text(text);
  cell_viewport(0, 2, kLineLastColumn, 2);
  platform::clear_viewport();
  const int hotkey_slot = recording_macro != 0 ? 12 : 14;
  // One `menu` event for the whole line instead of a `text` event per letter.
  platform::log_suppress_text(true);
  for (char c : shown) {
    set_draw_colour(is_hotkey(c) ? hotkey_slot : 15);
    platform::out_text(std::string_view(&c, 1));
  }
  platform::log_suppress_text(false);
  platform::log_event("menu", shown);
  set_draw_colour(15);
}

void show_prompt_line(std::string_view text) {
  cell_viewport(0, 3, kPromptLastColumn, 3);
  clear_region(0);
  set_draw_colour(15);
  platform::out_text(short_text(text));
  set_draw_colour(15);
}

}  // namespace screen
