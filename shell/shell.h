// The application shell: start-up, the command loop, the menu line, notices
// and questions, number and text entry, the menus.
#pragma once

#include "shell/menu_line.h"

namespace shell {

// Brings the analyzer up and runs its command loop until Quit.
void run_analyzer();

}  // namespace shell
