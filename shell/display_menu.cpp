// The Display menu and its submenus.
#include "shell/menus.h"

#include "shell/menu_line.h"

namespace shell {

void display_menu() {
  set_menu("(display) Format Show Printplot Title Mic_correction Ovrlay", 14);
  read_command_key();
}

}  // namespace shell
