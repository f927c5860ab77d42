// The small boxes that say how a magnitude curve was made, shared by the
// frequency plots and the waterfall.
#pragma once

struct ComplexBlock;

namespace display {

// Smoothing and gate time, drawn with a magnitude frame at band top t.
void draw_annotation_boxes(int t, const ComplexBlock& block);

}  // namespace display
