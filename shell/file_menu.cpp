// The File menu and the silent loads of start-up.
#include "shell/menus.h"

#include "shell/menu_line.h"

namespace shell {

FileMenuResult file_menu() {
  set_menu("(file) Retrieve Save Change_dir Micdat", 32);
  read_command_key();
  return {};
}

void start_up_files() {}

}  // namespace shell
