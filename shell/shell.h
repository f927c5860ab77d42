// The application shell: start-up, the command loop, the menus, the function
// keys that change settings, the title screen.
#pragma once

#include "shell/menus.h"
#include "shell/ports.h"
#include "shell/title.h"

namespace shell {

// Brings the analyzer up and runs its command loop until Quit.
void run_analyzer();

// Fills every hook through which a lower layer calls up: start-up calls it
// once, and tests that need the layers joined as in the program.
void install_hooks();

}  // namespace shell
