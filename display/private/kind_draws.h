// What redraw_display draws for each display kind (the kinds table): the
// drawing alone, which reads the blocks and settings and changes nothing. The
// show commands of display.h set the kind and call these.
#pragma once

namespace display {

void draw_time_and_response();    // kind 2
void draw_frequency_response();   // kind 3
void draw_impedance_display();    // kind 5
void draw_driver_data();          // kind 6
void draw_cal_curve();            // kind 7
void draw_merge_previews();       // kind 8: the merge view shown last
void draw_merge_and_magnitude();  // kind 9
void draw_merge_and_phase();      // kind 10
void draw_transfer_product();     // kind 11
void draw_mic_curve();            // kind 12
void redraw_overlay();            // kinds 13 to 17: the overlay the kind names

}  // namespace display
