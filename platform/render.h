// Host side of the screen: what the presenters show. Renders whatever is
// visible now (the 80 by 25 text screen, or the visual graphics page through
// the palette) into 32-bit RGB pixels. Safe to call from the presenter's
// thread while the analyzer draws.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct RgbFrame {
  int width = 0, height = 0;          // 640x400 text mode, 640x350 EGA, 720x348 Hercules
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

bool in_text_mode();
void render_visible(RgbFrame& frame);

}  // namespace platform
