// The Transform menu.
#include "shell/menus.h"

#include "shell/menu_line.h"

namespace shell {

void transform_menu() {
  set_menu("(transform) Set_cal Cal Fft Ifft Waterfal calcZ Merge Xfer H", 25);
  read_command_key();
}

}  // namespace shell
