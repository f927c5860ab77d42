// The beep's tone on the window's sound device: a square wave.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/window.h"

namespace platform {

namespace {

constexpr std::int16_t kAmplitude = 4000;

// Zero means no open device, which makes speaker_play return at once; speaker_open stores the id
// last, after the rate that speaker_play reads.
std::atomic<SDL_AudioDeviceID> audio_device{0};
int audio_rate_hz = 0;

// A machine with no sound card and no sound server: asking the audio
// libraries anyway only fills the terminal with their complaints.
bool sound_may_exist() {
  namespace fs = std::filesystem;
  // The error_code overloads keep a failed lookup from throwing; it counts as absent.
  std::error_code ignored;
  if (fs::exists("/dev/snd", ignored)) return true;
  if (std::getenv("PULSE_SERVER") != nullptr || std::getenv("SDL_AUDIODRIVER") != nullptr)
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  return fs::exists(std::string(runtime) + "/pulse/native", ignored) ||
         fs::exists(std::string(runtime) + "/pipewire-0", ignored);
}

}  // namespace

void speaker_open() {
  if (!sound_may_exist()) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  // The zeroed callback selects SDL's queue, which speaker_play fills.
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return;
  audio_rate_hz = have.freq;
  // SDL opens devices paused, so queued tones would stay silent without this.
  SDL_PauseAudioDevice(device, 0);
  audio_device = device;
}

void speaker_close() {
  // Swapping in 0 lets a repeated close find nothing left to close.
  const SDL_AudioDeviceID device = audio_device.exchange(0);
  if (device != 0) SDL_CloseAudioDevice(device);
}

void speaker_play(int frequency_hz, int duration_ms) {
  const SDL_AudioDeviceID device = audio_device;
  if (device == 0 || frequency_hz <= 0) return;
  const int count = audio_rate_hz * duration_ms / 1000;
  // At 44100 Hz a 1000 Hz tone gets 22 samples per half wave, about 1002 Hz; the minimum of 1
  // keeps the loop from dividing by zero at very high frequencies.
  const int half_period = std::max(1, audio_rate_hz / (2 * frequency_hz));
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] = (i / half_period) % 2 == 0 ? kAmplitude : -kAmplitude;
  }
  // SDL copies the samples and returns without waiting, so the vector may go; the length is in
  // bytes.
  SDL_QueueAudio(device, samples.data(),
                 static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
}

}  // namespace platform
