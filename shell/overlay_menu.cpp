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

}  // namespace

void select_trace_file(int n, int type) {
  if (n < 2 || n > 5) return;
  const std::string extension = files::trace_extension(type);
  files::list_directory(extension, false);
  std::string name = display::view.data_name;
  if (!ask_text("Select file for trace #" + screen::format_int(n, 1) + " (" +
                    files::names.data_path + "?." + extension + " assumed): ",
                name)
           .accepted)
    return;
  display::set_trace_file(n, name.substr(0, kTraceNameLength));
}

}  // namespace shell
