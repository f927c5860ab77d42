// The Ovrlay commands that reach the files: naming the file of a trace and
// reading the traces while the display draws the overlay.
#include <string>

#include "console/console.h"
#include "display/display.h"
#include "files/files.h"
#include "screen/screen.h"
#include "shell/menus.h"

namespace shell {

using namespace console;

namespace {

constexpr std::size_t kTraceNameLength = 24;

// A trace that cannot be read is skipped; the overlay goes on.
bool load_trace(int n, std::string& legend) {
  return files::load_trace_file(display::overlay.file_name[n - 2], display::overlay.type, legend);
}

void draw_overlay_command(int type, bool magnitude) {
  display::draw_overlay(type, magnitude, load_trace);
}

void select_trace_file(int n, int type) {
  if (n < 2 || n > 5) return;
  const std::string extension = files::trace_extension(type);
  files::list_directory(extension, false);
  entry_mode = entry_directory;
  std::string name = display::view.data_name;
  ask_text("Select file for trace #" + screen::format_int(n, 1) + " (" + files::names.data_path +
               "?." + extension + " assumed): ",
           name);
  if (!accepted) return;
  display::overlay.file_name[n - 2] = name.substr(0, kTraceNameLength);
}

}  // namespace

void install_overlay_commands() {
  display::overlay_hooks.draw_overlay = draw_overlay_command;
  display::overlay_hooks.select_trace_file = select_trace_file;
}

}  // namespace shell
