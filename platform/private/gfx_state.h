// The state behind the graphics screen and the text screen, shared by the
// drawing operations, the text screen, the renderer and the screenshots.
//
// One mutex guards all of it: the analyzer draws on its own thread while the
// window presenter renders on another, so every operation holds the lock for
// its whole duration (never per pixel). The helpers below expect it held.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/graphics.h"

namespace platform::gfx {

constexpr int page_count = 2;
constexpr int ega_width = 640, ega_height = 350;
constexpr int hercules_width = 720, hercules_height = 348;

struct GraphicsScreen {
  Adapter adapter = Adapter::ega;
  bool open = false;  // false: the text screen is what shows
  int width = ega_width, height = ega_height;
  // Palette slots, row by row; on Hercules only 0 and 1.
  std::array<std::vector<std::uint8_t>, page_count> pages = {
      std::vector<std::uint8_t>(ega_width * ega_height),
      std::vector<std::uint8_t>(ega_width* ega_height)};
  int active = 0, visual = 0;
  ViewPort view = {0, 0, ega_width - 1, ega_height - 1, true};
  int x = 0, y = 0;  // current position, relative to the viewport
  int colour = 15;
  int bk_slot = 0;
  std::array<std::uint8_t, 16> palette = {};
  int line_style = solid_line;
  std::uint16_t line_pattern = 0xFFFF;
  int thickness = 1;
  int fill_style = solid_fill;
  int fill_slot = 15;
  std::array<std::uint8_t, 8> user_pattern = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

constexpr int text_columns = 80, text_rows = 25;

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;  // background in bits 4..6, foreground in bits 0..3
};

struct TextScreen {
  std::array<TextCell, text_columns* text_rows> cells = {};
  int left = 1, top = 1, right = text_columns, bottom = text_rows;  // window, 1-based inclusive
  int column = 1, row = 1;  // cursor, 1-based within the window
  std::uint8_t attribute = 7;
};

extern std::mutex screen_mutex;
extern GraphicsScreen graphics;
extern TextScreen text;

// Counts changes of what is visible; see screen_generation().
void screen_changed();

// The EGA colour value each slot shows now: slot 0 the background's colour,
// on Hercules black and white.
std::array<std::uint8_t, 16> shown_colours();

// Back to the text screen after the graphics screen closes: cleared, full window.
void reset_text_screen();

}  // namespace platform::gfx
