// The sound card as the measurement module is a shared module of its own
// (analyzer-soundcard.so, with PortAudio, libsoxr and ALSA behind it), loaded
// only when --module audio... asks for it, so that no other run maps the
// audio libraries. This is what the module hands the simulator.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/port_device.h"

namespace simulator {

struct SoundCardModule {
  // make_audio_device: "audio..." as --module gives it.
  std::unique_ptr<platform::PortDevice> (*make_device)(std::string_view what, std::string& error);
};
inline constexpr const char* kSoundCardModuleFile = "analyzer-soundcard.so";
inline constexpr const char* kSoundCardModuleEntry = "analyzer_soundcard_module";
using SoundCardModuleEntry = const SoundCardModule* (*)();

}  // namespace simulator
