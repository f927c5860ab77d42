// Real hardware: the measurement module on a parallel port through Linux ppdev.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/port_device.h"

namespace platform {

// Opens and claims /dev/parportN; null with a message when it cannot.
std::unique_ptr<PortDevice> open_parport(std::string_view device_path, std::string& error);

}  // namespace platform
