// The one place the layers are joined: every function pointer through which
// a lower layer calls up is filled here, once, at start-up.
#include "acquire/acquire.h"
#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "help/help.h"
#include "shell/menus.h"
#include "shell/shell.h"

namespace shell {

void install_hooks() {
  progress.show_busy = display::show_busy;
  progress.advance_spinner = display::advance_busy_spinner;
  progress.clear_busy = display::clear_busy;

  console::hooks.function_key = function_key;
  console::hooks.title_key = title_key;
  console::hooks.script_interrupted = script_interrupted;
  console::hooks.marker_entry = display::marker_key;
  console::hooks.marker_handle_x = display::marker_handle_x;
  console::hooks.show_help_hint = display::show_help_hint;
  console::hooks.show_help = help::help_key;
  console::directory_highlight = {files::move_listing_highlight, files::pick_listed_name,
                                  files::forget_listing_highlight};

  // Collect and Repeat set the record size and the markers: each time view fits them first.
  acquire::redraw_time_view = redraw_impulse_display;
  acquire::prepare_collect_screen = display::prepare_collect_screen;
  acquire::show_time_view = show_impulse_display;
  acquire::status_changed = display::draw_status_line;
  acquire::name_acquired_data = display::name_acquired_data;
  acquire::stamp_acquisition = files::stamp_acquired;
}

}  // namespace shell
