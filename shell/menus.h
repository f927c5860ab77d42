// The menus under the top-menu words.
#pragma once

#include <cstdint>

#include "dsp/real.h"

namespace shell {

void display_menu();
void transform_menu();
void acquire_menu();
void setup_menu();
void auto_measure_menu();

// The File menu reports back to the main loop: run the same command again
// (skip the end-of-turn cut), or redraw the display after it returns.
struct FileMenuResult {
  bool run_again = false;
  bool redraw = true;
};
FileMenuResult file_menu();

// The waterfall plot's settings (stored in the configuration file) and the
// use-cal choice, which holds for one Go only.
struct WaterfallSetup {
  real high_rate_ms = 3;
  real low_rate_ms = 200;
  std::uint16_t steps = 45;
  bool use_cal = false;
};
extern WaterfallSetup waterfall;

// The waterfall drawing (false when the user aborted it) and the merge menu
// with its submenus: filled by their own subsystems.
extern bool (*run_waterfall)();
extern void (*merge_menu)();

// Points Display, Printplot and the help key at the hard copy and the help
// viewer (once, at start-up).
void install_print_and_help();

// Start-up's silent loads: the configuration, the calibration and the
// microphone file (a missing or unreadable file leaves the defaults).
void start_up_files();

}  // namespace shell
