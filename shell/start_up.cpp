// Start-up and the command loop.
//
// Start-up brings the analyzer up once, in a fixed order; then every turn of
// the loop shows the top menu, dispatches one command and cuts the last path
// key, so the next turn replays the path into the submenu the command came from.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "hardcopy/hardcopy.h"
#include "help/help.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"
#include "shell/shell.h"
#include "shell/title.h"

namespace shell {

using namespace console;

namespace {

constexpr const char* kTopMenu = "Display File Transform Acquire Setup auto_Measure Quit";

// Waits at the title screen until a real key (not the neutral code) or a
// change of the mouse buttons. A waiting key is looked at before the mouse is
// first read, so that a click queued for the top menu does not end this wait.
void wait_at_title_screen() {
  std::optional<int> buttons_before;
  for (;;) {
    if (platform::key_waiting()) {
      if (platform::read_key() != kNeutralCode) return;
      continue;
    }
    if (screen::mouse.enabled) {
      const int buttons = platform::mouse_state().buttons;
      if (!buttons_before)
        buttons_before = buttons;
      else if (buttons != *buttons_before)
        return;
    }
    platform::wait_for_input();
  }
}

void start_up() {
  replot_request = false;
  platform::text_clear();
  platform::text_write_line("KAV loading... please stand by");

  screen::detect_mouse();
  allocate_blocks();
  acquire::build_mls_tables();
  acquire::choose_start_up_port();

  show_title_screen();
  wait_at_title_screen();

  screen::graphics_start();
  hardcopy::open_help_printer();
  help::open_help_files();
  display::start_display();
  install_hooks();

  start_console();
  display::draw_status_line();
  start_up_files();
  display::draw_data_flags();
  show_impulse_display();
  open_start_file();
  queue_boot_macro();
  screen::pointer_page(0);
  if (screen::mouse.enabled) screen::pointer_shape(0);
}

// The figure never overflows its field: a heap with more free than the
// field can show (10 columns, 9 for X) shows the most it can.
void show_free_memory(const char* label, int width) {
  long power = 1;
  for (int i = 0; i < width && power <= INT32_MAX; ++i) power *= 10;
  const long largest = std::min<long>(power - 1, INT32_MAX);
  const long bytes = std::clamp(platform::free_memory_bytes(), 0L, largest);
  show_notice(std::string(label) + screen::format_int(static_cast<std::int32_t>(bytes), width));
}

void quit() {
  if (!ask_sure("QUIT???")) return;
  screen::pointer_hide();
  screen::graphics_end();
  platform::exit_program(0);
}

void dispatch(char key) {
  switch (key) {
    case 'D':
      display_menu();
      break;
    case 'F': {
      FileMenuResult result = file_menu();
      if (result.run_again)
        run_again = true;
      else if (result.redraw)
        files::redraw_display();
      break;
    }
    case 'T':
      transform_menu();
      break;
    case 'A':
      acquire_menu();
      break;
    case 'S':
      setup_menu();
      break;
    case 'M':
      auto_measure_menu();
      break;
    case 'Q':
      quit();
      break;
    case '#':
      show_free_memory("HEAP MEMORY AVAILABLE: ", 10);
      break;
    case 'X':
      show_free_memory("mem=", 9);
      break;
    default:
      break;  // the neutral code, Esc, letters that name nothing
  }
}

[[noreturn]] void main_loop() {
  for (;;) {
    display::draw_status_line();
    set_help_topic(1);
    if (replot_request) {
      files::redraw_display();
      replot_request = false;
    }
    set_menu(kTopMenu, 1);
    display::show_help_hint();
    run_again = false;
    dispatch(read_command_key());
    if (!run_again) cut_path(1);
    replay_path_from_the_top();
  }
}

}  // namespace

void run_analyzer() {
  start_up();
  main_loop();
}

}  // namespace shell
