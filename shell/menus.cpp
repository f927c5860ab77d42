// The menus under the top-menu words.
#include "shell/menus.h"

#include "shell/menu_line.h"

namespace shell {

namespace {

// A menu whose commands arrive with later work: shown, and its key read, so
// the path, Esc and "*" behave as everywhere.
void menu_only(const char* text, int topic) {
  set_menu(text, topic);
  read_command_key();
}

}  // namespace

void display_menu() { menu_only("(display) Format Show Printplot Title Mic_correction Ovrlay", 14); }
void transform_menu() { menu_only("(transform) Set_cal Cal Fft Ifft Waterfal calcZ Merge Xfer H", 25); }
void acquire_menu() { menu_only("(acquire) Collect Mls(=off) Repeat Trigger", 30); }
void setup_menu() { menu_only("(setup) Config_file Speed Ports Averaging coLor probeZ Mouse", 8); }
void auto_measure_menu() {
  menu_only("(auto) Setup Usr Acous Elec Impdance imPuls Drivr justCal T/s", 2);
}
FileMenuResult file_menu() {
  menu_only("(file) Retrieve Save Change_dir Micdat", 32);
  return {};
}
void start_up_files() {}

}  // namespace shell
