// The host's shared modules: the window (SDL) and the sound card (PortAudio,
// libsoxr, ALSA) are loaded only when a run uses them, so a headless run never
// maps their libraries. A module takes what it needs of the host from the
// program itself, which exports the platform's and the simulator's names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The entry `entry` of the module file `file` (analyzer-window.so ...), looked
// for beside the running program (the build tree), then in the module folder
// of an installation (relative to the program's bin folder, so a moved prefix
// still works, then where the build configured it); never in the current
// directory. Null with a one-line reason when it cannot be loaded; a missing
// module's reason names every folder it was looked for in.
void* load_host_module(std::string_view file, const char* entry, std::string& error);

// The folders of a colon-separated list, empty entries left out.
std::vector<std::string> split_folders(std::string_view list);

}  // namespace platform
