// The application shell: start-up, the command loop, the menus, the function
// keys that change settings, the title screen.
#pragma once

#include "shell/menus.h"
#include "shell/ports.h"
#include "shell/title.h"

namespace shell {

// Brings the analyzer up and runs its command loop until Quit.
void run_analyzer();

}  // namespace shell
