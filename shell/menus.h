// The menus under the top-menu words.
#pragma once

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

// Start-up's silent loads: the configuration, the calibration and the
// microphone file (a missing or unreadable file leaves the defaults).
void start_up_files();

}  // namespace shell
