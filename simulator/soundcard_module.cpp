// The sound-card module's one entry: the simulator finds it by name once the
// module is loaded.
#include "simulator/private/audio_module.h"
#include "simulator/private/sound_card_module.h"

namespace simulator {
namespace {

constexpr SoundCardModule kSoundCard = {make_audio_device};

}  // namespace
}  // namespace simulator

extern "C" __attribute__((visibility("default"))) const simulator::SoundCardModule*
analyzer_soundcard_module() {
  return &simulator::kSoundCard;
}
