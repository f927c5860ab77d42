// The window's icon, drawn at build time (tools/icongen) from the same shapes
// as the desktop icon: 64 by 64 pixels, RGBA bytes, row by row.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kWindowIconSize = 64;
extern const std::uint8_t kWindowIcon[kWindowIconSize * kWindowIconSize * 4];

}  // namespace platform
