// The display: screen layout, status line, colours, plot frames, plots,
// markers and readouts.
#pragma once

#include <string_view>

namespace display {

// What the plot area shows now (1 impulse, 2 impulse and frequency, 3 frequency,
// 4 waterfall, 5 impedance, 6 driver data, 7 calibration, ... up to 17).
extern int display_kind;

// The busy word in the status box at the top right, and the spinner beside it.
void show_busy(std::string_view word);
void clear_busy();
void advance_busy_spinner();

// 880 Hz for 200 ms.
void beep();

}  // namespace display
