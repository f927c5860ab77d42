// The sound-card module's one entry: the simulator finds it by name once the
// module is loaded.
#include "simulator/simulator.h"
#include "soundcard/private/audio_module.h"

namespace soundcard {
namespace {

constexpr simulator::SoundCardModule kSoundCard = {make_audio_device};

}  // namespace
}  // namespace soundcard

extern "C" __attribute__((visibility("default"))) const simulator::SoundCardModule*
analyzer_soundcard_module() {
  return &soundcard::kSoundCard;
}
