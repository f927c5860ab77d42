// Keys typed on the host's keyboard, and the extended keys as the BIOS gives
// them (a 0, then the scan code).
#pragma once

#include <cstdint>
#include <string>

#include "platform/host_setup.h"

namespace test_support {

inline const std::string kEndKey = std::string(1, '\0') + "\x4F";
inline const std::string kCtrlEndKey = std::string(1, '\0') + "\x75";
inline const std::string kAltF2Key = std::string(1, '\0') + "\x69";
inline const std::string kF7Key = std::string(1, '\0') + "\x41";

inline void type_on_keyboard(const std::string& keys) {
  platform::input_push_keys(reinterpret_cast<const std::uint8_t*>(keys.data()),
                            static_cast<int>(keys.size()));
}

}  // namespace test_support
