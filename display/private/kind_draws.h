// What redraw_display draws for each display kind (the kinds table): the
// drawing alone, which reads its context and changes nothing. The show
// commands of display.h set the kind, build the context and call these.
#pragma once

#include "display/display.h"

namespace display {

void draw_time_and_response(const DrawContext& ctx);    // kind 2
void draw_frequency_response(const DrawContext& ctx);   // kind 3
void draw_impedance_display(const DrawContext& ctx);    // kind 5
void draw_driver_data(const DrawContext& ctx);          // kind 6
void draw_cal_curve(const DrawContext& ctx);            // kind 7
void draw_merge_previews(const DrawContext& ctx);       // kind 8: the merge view shown last
void draw_merge_and_magnitude(const DrawContext& ctx);  // kind 9
void draw_merge_and_phase(const DrawContext& ctx);      // kind 10
void draw_transfer_product(const DrawContext& ctx);     // kind 11
void draw_mic_curve(const DrawContext& ctx);            // kind 12

}  // namespace display
