// The menus under the top-menu words.
#pragma once

#include <cstdint>
#include <string>

#include "dsp/real.h"
#include "files/commands.h"

namespace display {
struct LoadedTrace;
}

namespace shell {

// A command that must run again at once sets this; the main loop then skips
// its end-of-turn cut (cleared every turn).
extern bool run_again;

// Set by whoever changes how the current plot looks without redrawing it
// (gain, dB per division); the main loop redraws at the start of its next turn.
extern bool replot_request;

// Clears the plot area and shows the impulse display (what F1 does), the
// time markers fitted to the record; the redraw without clearing first.
void show_impulse_display();
void redraw_impulse_display();
// Shows the frequency response with the markers fitted to its bins.
void show_response_display();

// The console's keys that belong to the shell: the function keys that change
// settings, blocks or the screen; Tab (edit the title) and Space (show or hide
// it); Esc stopping a cycling script, which shows what the script measured.
void function_key(std::uint8_t scan);
void title_key(char key);
void script_interrupted();

// The dB per division of the level plots (1..40); true when it changed.
bool ask_db_per_division();
// The ohms per division of the impedance plots (0 becomes 1); true when a
// value was accepted. The callers redraw as their menus say.
bool ask_ohms_per_division();

void display_menu();
void transform_menu();
void acquire_menu();
void setup_menu();
void auto_measure_menu();

// The built-in auto-measure scripts: by menu key (A, E, I, P, D, C), cal
// source and auto window; full_Auto's impedance measurement and fit.
std::string auto_script(char key, int cal_source, int window);
std::string full_auto_script(bool normal, int cal_source);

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

// The Merge menu with its submenus, prompts and notices.
void merge_commands();
// The Ovrlay command that reaches the files: the file of trace n asked for.
void select_trace_file(int n, int type);

// Start-up's silent loads: the configuration, the calibration and the
// microphone file (a missing or unreadable file leaves the defaults).
void start_up_files();
// The file the program was started with, retrieved as File, Retrieve of its
// kind would (an FRD or ZMA converted beside it first); nothing without one.
void open_start_file();

// Setup, Config_file: Get a configuration (at start-up STANDARD.KCF, silent),
// Save the settings as one, Use one with its microphone file.
files::LoadResult load_configuration(bool at_start_up);
// Every stored setting, from its owner into the configuration records and
// back (a setting the program could not use keeps its value).
files::ConfigRecords capture_configuration();
void commit_configuration(const files::ConfigRecords& c);
void save_configuration();
void use_configuration();

}  // namespace shell
