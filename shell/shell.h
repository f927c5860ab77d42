// The application shell: start-up, the command loop, the menu line, notices
// and questions, number and text entry, the menus, the title screen.
#pragma once

#include "shell/entry.h"
#include "shell/menu_line.h"
#include "shell/menus.h"
#include "shell/ports.h"
#include "shell/title.h"

namespace shell {

// Brings the analyzer up and runs its command loop until Quit.
void run_analyzer();

}  // namespace shell
