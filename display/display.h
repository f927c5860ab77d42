// The display: screen layout, status line, colours, plot frames, plots,
// markers and readouts.
#pragma once

namespace display {

// What the plot area shows now (1 impulse, 2 impulse and frequency, 3 frequency,
// 4 waterfall, 5 impedance, 6 driver data, 7 calibration, ... up to 17).
extern int display_kind;

}  // namespace display
