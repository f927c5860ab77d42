// Keys typed on the host's keyboard, and the extended keys as the BIOS gives
// them (a 0, then the scan code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Keys given as a key script gives them: each arrives when the program waits
// for a key, so a macro playing meanwhile does not see them (a key typed on
// the keyboard during a playback is dropped, as during a script).
inline void type_when_waited_for(const std::string& keys, const platform::InputHooks& hooks) {
  platform::input_configure(platform::KeyScript::of_keys(keys), true, false, hooks);
}

}  // namespace test_support
