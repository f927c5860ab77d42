// The simulated measurement module: a virtual loudspeaker test bench that
// answers on the module port exactly as the real module does.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/port_device.h"

namespace simulator {

// "sim" or "sim:FILE" (NAME=VALUE lines): the virtual bench; "audio[:KEY=VALUE,...]":
// a sound card, through the sound-card module loaded now (without it, a
// module that never answers). Null with a message on a bad file or option;
// null with no message after audio:list or audio:calibrate has printed its
// report.
std::unique_ptr<platform::PortDevice> make_module_device(std::string_view what, std::string& error);

}  // namespace simulator
