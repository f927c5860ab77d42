// What the presenters show: the text screen (80 by 25 cells of 8 by 16
// pixels in the CGA text colours) or the visual graphics page through the
// colours its slots show now.
#include "platform/render.h"

#include "platform/private/gfx_font.h"
#include "platform/private/gfx_render.h"
#include "platform/private/gfx_state.h"

namespace platform {
namespace gfx {
namespace {

// Turns the current screen state into 32-bit RGB pixels in a frame the caller owns. render_visible
// takes screen_mutex, then picks one of two renderers by whether graphics is open. Both rely on
// that lock being held and take none themselves. Each sets the frame's size before filling it, so
// one frame can be reused across a mode change.
constexpr std::uint32_t text_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr int cell_width = 8, cell_height = 16;

void render_text_screen(RgbFrame& frame) {
  frame.width = text_columns * cell_width;
  frame.height = text_rows * cell_height;
  frame.pixels.resize(std::size_t(frame.width) * frame.height);
  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const TextCell& c = text.cells[row * text_columns + column];
      // Bit 7 of the attribute is ignored: 0x1E gives text colour 14 on background 1, and so does
      // 0x9E.
      std::uint32_t fg = text_colours[c.attribute & 15], bg = text_colours[(c.attribute >> 4) & 7];
      const std::uint8_t* glyph = font_8x16[c.character];
      for (int y = 0; y < cell_height; ++y) {
        std::uint32_t* out =
            &frame.pixels[std::size_t(row * cell_height + y) * frame.width + column * cell_width];
        // The top bit of a glyph byte is the leftmost pixel.
        for (int x = 0; x < cell_width; ++x) out[x] = glyph[y] & (0x80 >> x) ? fg : bg;
      }
    }
  }
}

}  // namespace

void render_graphics_page(RgbFrame& frame) {
  frame.width = graphics.width;
  frame.height = graphics.height;
  frame.pixels.resize(std::size_t(frame.width) * frame.height);
  std::uint32_t rgb[16];
  auto shown = shown_colours();
  // Colours are looked up once per frame, so a palette change recolours pixels already drawn.
  for (int i = 0; i < 16; ++i) rgb[i] = ega_rgb(shown[i]);
  const std::uint8_t* slots = graphics.pages[graphics.visual].data();
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = rgb[slots[i] & 15];
}

}  // namespace gfx

bool in_text_mode() {
  std::lock_guard lock(gfx::screen_mutex);
  return !gfx::graphics.open;
}

void render_visible(RgbFrame& frame) {
  std::lock_guard lock(gfx::screen_mutex);
  if (gfx::graphics.open)
    gfx::render_graphics_page(frame);
  else
    gfx::render_text_screen(frame);
}

}  // namespace platform
