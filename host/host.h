// The program's entry on the host: parses the command line, sets up the
// window or the headless screen, the key script, the log, the clock and the
// module port, then runs the analyzer until it ends the program.
#pragma once

#include "platform/port_device.h"

namespace platform {

// `analyzer` never returns normally: it ends through exit_program. The
// result is the program's exit code.
int host_main(int argc, char** argv, const ModuleFactory& simulated_module, void (*analyzer)());

}  // namespace platform
