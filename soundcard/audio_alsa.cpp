// What ALSA says before PortAudio starts. PortAudio's start opens every ALSA
// device it can name, and it cannot start at all (an assertion ends the
// program) when every device it names opens and none of them is ALSA's
// `default` or `dmix`, as with no configuration. A device whose open blocks
// (a `file` device reading a pipe nobody writes) would hang that start. So
// the same devices are opened here first, each with a time-out, on a copy of
// ALSA's configuration; those that block are taken out of the configuration
// PortAudio reads, and a start that would fail is refused with its reason.
#include "soundcard/private/audio_alsa.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace soundcard {

namespace {

constexpr auto kOpenTimeout = std::chrono::seconds(1);

// Plugin ids PortAudio leaves out, and the ones it opens for playback only.
constexpr std::string_view kIgnoredPlugins[] = {"hw",   "plughw", "plug", "dsnoop", "tee",
                                                "file", "null",   "shm",  "cards",  "rate_convert"};
constexpr std::string_view kPlaybackOnly[] = {
    "center_lfe", "front",      "iec958",     "rear",       "side",
    "surround40", "surround41", "surround50", "surround51", "surround71"};

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

void quiet_alsa_handler(const char*, int, const char*, int, const char*, ...) {}

struct Named {
  std::string name;
  bool capture = true, playback = true;
};

// Every name PortAudio's start opens: each card's PCM devices, then the
// configuration's PCM definitions.
std::vector<Named> names_portaudio_opens(snd_config_t* config) {
  std::vector<Named> names;
  snd_pcm_info_t* info = nullptr;
  snd_pcm_info_malloc(&info);
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) {
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    for (int device = -1; snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0;) {
      Named n{"hw:" + std::to_string(card) + "," + std::to_string(device)};
      snd_pcm_info_set_device(info, static_cast<unsigned>(device));
      snd_pcm_info_set_subdevice(info, 0);
      snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
      n.capture = snd_ctl_pcm_info(ctl, info) >= 0;
      snd_pcm_info_set_stream(info, SND_PCM_STREAM_PLAYBACK);
      n.playback = snd_ctl_pcm_info(ctl, info) >= 0;
      if (n.capture || n.playback) names.push_back(n);
    }
    snd_ctl_close(ctl);
  }
  snd_pcm_info_free(info);
  snd_config_t* pcm = nullptr;
  if (config != nullptr && snd_config_search(config, "pcm", &pcm) >= 0) {
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, pcm) {
      const char* id = nullptr;
      if (snd_config_get_id(snd_config_iterator_entry(i), &id) < 0 || listed(kIgnoredPlugins, id))
        continue;
      names.push_back({id, !listed(kPlaybackOnly, id), true});
    }
  }
  return names;
}

// Opens devices one after another in a thread of its own, on its own copy of
// the configuration; a thread caught in an open that never returns is left
// there, with its copy.
class Opener {
 public:
  explicit Opener(snd_config_t* config) : shared_(std::make_shared<Shared>()) {
    snd_config_copy(&shared_->config, config);
    std::thread([s = shared_] { work(*s); }).detach();
  }

  ~Opener() {
    std::lock_guard lock(shared_->lock);
    shared_->finished = true;
    shared_->wake.notify_all();
  }

  Opener(const Opener&) = delete;
  Opener& operator=(const Opener&) = delete;

  // Whether the device opened (in either direction), or none when it did not
  // answer in time.
  std::optional<bool> open(const Named& device) {
    std::unique_lock lock(shared_->lock);
    shared_->asked = device;
    shared_->answer.reset();
    shared_->has_question = true;
    shared_->wake.notify_all();
    if (!shared_->answered.wait_for(lock, kOpenTimeout,
                                    [this] { return shared_->answer.has_value(); }))
      return std::nullopt;
    return shared_->answer;
  }

 private:
  struct Shared {
    std::mutex lock;
    std::condition_variable wake, answered;
    snd_config_t* config = nullptr;
    Named asked;
    bool has_question = false;
    std::optional<bool> answer;
    bool finished = false;
  };

  static bool opens(const Named& device, snd_config_t* config) {
    bool opened = false;
    const std::pair<bool, snd_pcm_stream_t> directions[] = {
        {device.capture, SND_PCM_STREAM_CAPTURE}, {device.playback, SND_PCM_STREAM_PLAYBACK}};
    for (const auto& [wanted, stream] : directions) {
      snd_pcm_t* pcm = nullptr;
      if (wanted &&
          snd_pcm_open_lconf(&pcm, device.name.c_str(), stream, SND_PCM_NONBLOCK, config) >= 0) {
        opened = true;
        snd_pcm_close(pcm);
      }
    }
    return opened;
  }

  static void work(Shared& s) {
    std::unique_lock lock(s.lock);
    for (;;) {
      s.wake.wait(lock, [&] { return s.has_question || s.finished; });
      if (!s.has_question) break;
      s.has_question = false;
      const Named device = s.asked;
      lock.unlock();
      const bool opened = opens(device, s.config);
      lock.lock();
      s.answer = opened;
      s.answered.notify_all();
    }
    snd_config_delete(s.config);
  }

  std::shared_ptr<Shared> shared_;
};

// False when the device is no definition of the configuration (a card's own).
bool leave_out(snd_config_t* config, const std::string& id) {
  snd_config_t* pcm = nullptr;
  snd_config_t* node = nullptr;
  return snd_config_search(config, "pcm", &pcm) >= 0 &&
         snd_config_search(pcm, id.c_str(), &node) >= 0 && snd_config_delete(node) >= 0;
}

// Devices found blocking stay so for the program's run: their opens are
// still waiting, each in its own thread. They are not opened again.
std::vector<std::string>& known_to_block() {
  static std::vector<std::string> names;
  return names;
}

std::string configuration_named() {
  const char* path = std::getenv("ALSA_CONFIG_PATH");
  return path != nullptr ? std::string(" (ALSA_CONFIG_PATH=") + path + ")" : std::string();
}

}  // namespace

AlsaSurvey survey_alsa() {
  snd_lib_error_set_handler(quiet_alsa_handler);
  AlsaSurvey survey;
  if (const int e = snd_config_update(); e < 0) {
    survey.reason = std::string("ALSA's configuration does not load: ") + snd_strerror(e);
    return survey;
  }
  const std::vector<Named> names = names_portaudio_opens(snd_config);
  std::size_t opened = 0, portaudio_defaults = 0;
  auto opener = std::make_unique<Opener>(snd_config);
  std::vector<std::string>& blocked = known_to_block();
  for (const Named& device : names) {
    const bool known = std::find(blocked.begin(), blocked.end(), device.name) != blocked.end();
    const std::optional<bool> answer = known ? std::nullopt : opener->open(device);
    if (!answer) {
      survey.blocking.push_back(device.name);
      if (!known) {
        blocked.push_back(device.name);
        opener = std::make_unique<Opener>(snd_config);
      }
      continue;
    }
    if (device.name == "default" || device.name == "dmix") {
      ++portaudio_defaults;
    } else if (*answer) {
      ++opened;
    }
  }
  std::string stays;
  for (const std::string& id : survey.blocking) {
    if (!leave_out(snd_config, id)) stays = id;
  }
  const std::size_t left = names.size() - survey.blocking.size();
  if (!stays.empty()) {
    survey.reason = "sound device '" + stays +
                    "' blocks when it is opened, and PortAudio opens every device when it starts";
  } else if (left == 0) {
    survey.reason = "ALSA finds no sound device: no card, and none in its configuration" +
                    configuration_named();
  } else if (portaudio_defaults == 0 && opened == left) {
    survey.reason =
        "ALSA's configuration defines no 'default' device, which PortAudio needs to "
        "start" +
        configuration_named();
  } else {
    survey.portaudio_can_start = true;
  }
  return survey;
}

}  // namespace soundcard
