// The PC character set (code page 437) as bitmaps, generated at build time by
// tools/fontgen: one byte per row, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace platform::gfx {

extern const std::uint8_t font_8x8[256][8];    // the graphics screen's text
extern const std::uint8_t font_8x16[256][16];  // the 80 by 25 text screen
extern const char32_t pc_code_points[256];     // the Unicode character of each code

}  // namespace platform::gfx
