// Rendering shared by the presenters' frames and the screenshots.
#pragma once

#include "platform/render.h"

namespace platform::gfx {

// The visual graphics page as RGB through the colours its slots show now.
// Expects the screen lock held.
void render_graphics_page(RgbFrame& frame);

}  // namespace platform::gfx
