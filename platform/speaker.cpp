// The PC speaker's one use: the beep, an 880 Hz tone of 200 ms. The tone
// itself is the window's to play; the beep holds the program for its length
// either way.
#include <atomic>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {

namespace {

constexpr int kToneHz = 880;
constexpr int kToneMs = 200;

std::atomic<void (*)(int, int)> tone_player{nullptr};

}  // namespace

void speaker_configure(void (*play_tone)(int frequency_hz, int duration_ms)) {
  tone_player = play_tone;
}

void beep_tone() {
  log_event("beep", "");
  if (void (*play)(int, int) = tone_player; play != nullptr) play(kToneHz, kToneMs);
  delay_ms(kToneMs);
}

}  // namespace platform
