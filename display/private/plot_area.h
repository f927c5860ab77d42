// The plot area below the menu and status lines, the rows of a level or
// phase band, and the pen that draws a curve through them: shared by the
// frequency plots, the merge views and the waterfall.
#pragma once

#include "display/display.h"
#include "dsp/blocks.h"
#include "platform/platform.h"

namespace display {

void plot_area_viewport();
// Flags come off first, so what they covered outside the bands comes back.
void clear_plot_area();

// The row of a level (gain included) in a band of height h, and of a phase.
int level_y(int db_per_division, int h, wide level_with_gain);
int phase_y(int h, wide phase_deg);

// MoveTo for the first point of a curve, LineTo after; overlays put their
// trace's symbol on the way.
struct CurvePen {
  TraceSymbols* symbols = nullptr;
  bool started = false;
  void to(int x, int y) {
    if (started) {
      platform::line_to(x, y);
    } else {
      platform::move_to(x, y);
      started = true;
    }
    if (symbols != nullptr) draw_symbol(*symbols, x);
  }
};

}  // namespace display
