// The small boxes that say how a magnitude curve was made, shared by the
// frequency plots and the waterfall.
#pragma once

#include "display/display.h"

namespace display {

// Smoothing and gate time, drawn with a magnitude frame at band top t.
void draw_annotation_boxes(const DrawContext& ctx, int t, const ComplexBlock& block);

}  // namespace display
