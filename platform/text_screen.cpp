// The 80 by 25 colour text screen shown before the graphics screen opens:
// cells of a character and an attribute, a window that writing wraps and
// scrolls in, and the cursor, as the PC's text-mode services kept them.
#include <algorithm>
#include <string>

#include "platform/host.h"
#include "platform/private/gfx_state.h"

namespace platform {
namespace gfx {
namespace {

TextCell& cell(int column, int row) {  // screen columns and rows, 1-based
  return text.cells[(row - 1) * text_columns + (column - 1)];
}

int window_width() {
  return text.right - text.left + 1;
}
int window_height() {
  return text.bottom - text.top + 1;
}

// Blanks keep the current attribute's background.
TextCell blank() {
  return {' ', text.attribute};
}

void scroll_window_up() {
  for (int row = text.top; row < text.bottom; ++row)
    for (int column = text.left; column <= text.right; ++column)
      cell(column, row) = cell(column, row + 1);
  for (int column = text.left; column <= text.right; ++column) cell(column, text.bottom) = blank();
}

void line_feed() {
  if (text.row < window_height())
    ++text.row;
  else
    scroll_window_up();
}

// Writing into the last column moves the cursor to the next line at once, so
// the last cell of the window scrolls it, as on the PC.
void put_character(unsigned char c) {
  switch (c) {
    case '\r':
      text.column = 1;
      return;
    case '\n':
      line_feed();
      return;
    case '\b':
      text.column = std::max(1, text.column - 1);
      return;
    case '\a':
      return;
  }
  cell(text.left + text.column - 1, text.top + text.row - 1) = {c, text.attribute};
  if (++text.column > window_width()) {
    text.column = 1;
    line_feed();
  }
}

void write_text(std::string_view s) {
  std::lock_guard lock(screen_mutex);
  for (unsigned char c : s) put_character(c);
  screen_changed();
}

}  // namespace

void reset_text_screen() {
  text = TextScreen{};
}

}  // namespace gfx

using gfx::screen_mutex;
using gfx::text;

void text_clear() {
  std::lock_guard lock(screen_mutex);
  for (int row = text.top; row <= text.bottom; ++row)
    for (int column = text.left; column <= text.right; ++column)
      gfx::cell(column, row) = gfx::blank();
  text.column = text.row = 1;
  gfx::screen_changed();
}

// A window that does not fit the screen is ignored.
void text_window(int col1, int row1, int col2, int row2) {
  std::lock_guard lock(screen_mutex);
  if (col1 < 1 || row1 < 1 || col1 > col2 || row1 > row2 || col2 > gfx::text_columns ||
      row2 > gfx::text_rows)
    return;
  text.left = col1, text.top = row1, text.right = col2, text.bottom = row2;
  text.column = text.row = 1;
}

void text_colour(int colour) {
  std::lock_guard lock(screen_mutex);
  text.attribute = std::uint8_t((text.attribute & 0x70) | (colour & 0x0F));
}

// A position outside the window is ignored.
void text_goto(int col, int row) {
  std::lock_guard lock(screen_mutex);
  if (col < 1 || row < 1 || col > gfx::window_width() || row > gfx::window_height()) return;
  text.column = col;
  text.row = row;
}

void text_write(std::string_view s) {
  gfx::write_text(s);
  log_event("textmode", s);
}

void text_write_line(std::string_view s) {
  std::string line(s);
  line += "\r\n";
  gfx::write_text(line);
  log_event("textmode", s);
}

}  // namespace platform
