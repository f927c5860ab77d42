// The auto_Measure menu.
#include "shell/menus.h"

#include "console/console.h"

namespace shell {

using namespace console;

void auto_measure_menu() {
  set_menu("(auto) Setup Usr Acous Elec Impdance imPuls Drivr justCal T/s", 2);
  read_command_key();
}

}  // namespace shell
