// What ALSA says before PortAudio starts (audio_alsa.cpp).
#pragma once

#include <string>
#include <vector>

namespace soundcard {

struct AlsaSurvey {
  bool portaudio_can_start = false;
  std::string reason;                 // why not, in one line
  std::vector<std::string> blocking;  // devices whose open did not return: left out
};

// Opens every device PortAudio's start would, each with a time-out, and takes
// those that block out of ALSA's configuration; says whether PortAudio can
// start with what is left.
AlsaSurvey survey_alsa();

}  // namespace soundcard
