// The sound card through PortAudio: one full-duplex stream per record (one
// callback for input and output keeps them sample-aligned), the device list,
// the latency calibration, and the "audio..." module values.
//
// A stream is opened for each record and closed after it, so a card that was
// unplugged, is busy elsewhere or stalls costs one record (the analyzer's
// no-response notice), never the program; a device that failed is looked up
// again, by its name, before the next record. A stream whose capture stalls
// inside the device (its thread caught in a read that never returns) cannot
// be stopped without waiting for that thread: it is abandoned instead, its
// callback no longer reaching the capture, and closed only once PortAudio has
// let go of it. Nothing the analyzer's thread or the program's end does waits
// for a stream.
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/host.h"
#include "soundcard/private/audio_alsa.h"
#include "soundcard/private/audio_module.h"

namespace soundcard {

namespace {

constexpr auto kPollSleep = std::chrono::milliseconds(1);
constexpr auto kDeadlineSlack = std::chrono::seconds(2);
constexpr auto kLettingGo = std::chrono::milliseconds(200);  // a finished stream winding down
constexpr PaStreamCallbackFlags kDropFlags =
    paInputUnderflow | paInputOverflow | paOutputUnderflow | paOutputOverflow;
constexpr int kListedRatesHz[] = {44100, 48000, 88200, 96000};

// Audio libraries talk on stderr while they look for servers and cards that
// are not there (JACK, PulseAudio, unused ALSA plugins); the user sees our own
// one-line reasons instead.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 2);
      ::close(null);
    }
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// PortAudio's start, once ALSA has said it can start and has left out the
// devices that block.
bool portaudio_up(AlsaSurvey& survey, std::string& error) {
  QuietStderr quiet;
  survey = survey_alsa();
  if (!survey.portaudio_can_start) {
    error = survey.reason;
    return false;
  }
  const PaError e = Pa_Initialize();
  if (e == paNoError) return true;
  error = std::string("PortAudio does not start: ") + Pa_GetErrorText(e);
  return false;
}

bool all_digits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

bool duplex(const PaDeviceInfo* d) {
  return d != nullptr && d->maxInputChannels > 0 && d->maxOutputChannels > 0;
}

// An index from the list, a whole name, or a part of exactly one name; the
// default device when none is asked for. paNoDevice when nothing fits.
PaDeviceIndex find_device(const std::string& wanted) {
  const PaDeviceIndex count = Pa_GetDeviceCount();
  if (wanted.empty()) {
    const PaDeviceIndex out = Pa_GetDefaultOutputDevice();
    if (out != paNoDevice && duplex(Pa_GetDeviceInfo(out))) return out;
    return Pa_GetDefaultInputDevice();
  }
  if (all_digits(wanted)) {
    const long index = std::strtol(wanted.c_str(), nullptr, 10);
    return index < count ? static_cast<PaDeviceIndex>(index) : paNoDevice;
  }
  PaDeviceIndex part = paNoDevice;
  int parts = 0;
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const std::string name = Pa_GetDeviceInfo(i)->name;
    if (name == wanted) return i;
    if (name.find(wanted) != std::string::npos) {
      part = i;
      ++parts;
    }
  }
  return parts == 1 ? part : paNoDevice;
}

// One stream and what its callback needs.
struct Stream {
  PaStream* pa = nullptr;
  DuplexCallback callback;
  std::mutex lock;         // held while the callback copies frames
  bool abandoned = false;  // the record gave up on it: the callback only asks PortAudio to stop
  std::atomic<bool> finished{false};
  std::chrono::steady_clock::time_point deadline;
};

int on_audio(const void* in, void* out, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags flags, void* user) {
  auto* s = static_cast<Stream*>(user);
  std::lock_guard guard(s->lock);
  if (s->abandoned) return paAbort;
  const bool more = s->callback(static_cast<const float*>(in), static_cast<float*>(out),
                                static_cast<long>(frames), (flags & kDropFlags) != 0);
  if (more) return paContinue;
  s->finished.store(true, std::memory_order_release);
  return paComplete;
}

void abandon(Stream& s) {
  std::lock_guard guard(s.lock);
  s.abandoned = true;
}

class PortAudioBackend final : public AudioBackend {
 public:
  explicit PortAudioBackend(const platform::AudioModuleOptions& options) : wanted_(options.device) {
    up_ = portaudio_up(survey_, up_error_);
    if (up_) device_ = find_device(wanted_);
  }
  ~PortAudioBackend() override {
    stop();
    let_go();
    // PortAudio's end closes every stream, waiting for each: not while one is stuck.
    if (up_ && left_behind_.empty()) Pa_Terminate();
  }

  bool start(const DuplexFormat& format, DuplexCallback callback, std::string& error) override {
    stop();
    let_go();
    if (stale_ && up_ && left_behind_.empty()) look_again();
    if (!up_) {
      error = up_error_;
      return false;
    }
    if (device_ == paNoDevice) {
      error = missing_text();
      stale_ = true;
      return false;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device_);
    PaStreamParameters in{device_, format.in_channels, paFloat32, info->defaultHighInputLatency,
                          nullptr};
    PaStreamParameters out{device_, format.out_channels, paFloat32, info->defaultHighOutputLatency,
                           nullptr};
    auto stream = std::make_unique<Stream>();
    stream->callback = std::move(callback);
    PaError e = paNoError;
    {
      QuietStderr quiet;
      e = Pa_OpenStream(&stream->pa, &in, &out, format.rate_hz, paFramesPerBufferUnspecified,
                        paClipOff | paDitherOff, on_audio, stream.get());
      if (e == paNoError) {
        e = Pa_StartStream(stream->pa);
        if (e != paNoError) Pa_CloseStream(stream->pa);
      }
    }
    if (e != paNoError) {
      error = "device '" + std::string(info->name) + "' does not open a stream of " +
              std::to_string(format.in_channels) + " in, " + std::to_string(format.out_channels) +
              " out at " + std::to_string(format.rate_hz) + " Hz: " + Pa_GetErrorText(e);
      stale_ = true;
      return false;
    }
    const auto run =
        std::chrono::duration<double>(static_cast<double>(format.frames) / format.rate_hz);
    stream->deadline = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(run) +
                       kDeadlineSlack;
    current_ = std::move(stream);
    return true;
  }

  CaptureState state() override {
    if (!current_) return CaptureState::failed;
    if (current_->finished.load(std::memory_order_acquire)) return CaptureState::done;
    if (Pa_IsStreamActive(current_->pa) != 1 ||
        std::chrono::steady_clock::now() > current_->deadline) {
      stale_ = true;
      return CaptureState::failed;
    }
    // The analyzer polls the busy line without pause: this keeps it off the
    // processor and its clock in step with the capture.
    std::this_thread::sleep_for(kPollSleep);
    return CaptureState::running;
  }

  void stop() override {
    if (!current_) return;
    std::unique_ptr<Stream> stream = std::move(current_);
    if (stream->finished.load(std::memory_order_acquire)) {
      // Its callback said it was done; PortAudio plays what it still holds.
      const auto until = std::chrono::steady_clock::now() + kLettingGo;
      while (Pa_IsStreamActive(stream->pa) == 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPollSleep);
    }
    abandon(*stream);
    left_behind_.push_back(std::move(stream));
    let_go();
  }

  // The program ends, perhaps from another thread: the stream's callback
  // stops reaching the capture, and nothing waits for the stream.
  void shut_down() override {
    if (current_) abandon(*current_);
  }

  // The device a record would open now; empty when there is none.
  std::string device_name() const {
    return up_ && device_ != paNoDevice ? Pa_GetDeviceInfo(device_)->name : "";
  }

 private:
  // Closes the streams left behind that PortAudio has let go of: their
  // threads have ended, so closing them waits for nothing.
  void let_go() {
    QuietStderr quiet;
    std::erase_if(left_behind_, [](const std::unique_ptr<Stream>& s) {
      if (Pa_IsStreamActive(s->pa) == 1) return false;
      Pa_CloseStream(s->pa);
      return true;
    });
  }

  // The device list is PortAudio's from its start: a card plugged in or out
  // since then is seen only after starting it again.
  void look_again() {
    Pa_Terminate();
    up_ = portaudio_up(survey_, up_error_);
    device_ = up_ ? find_device(wanted_) : paNoDevice;
    stale_ = false;
  }

  std::string missing_text() const {
    if (std::find(survey_.blocking.begin(), survey_.blocking.end(), wanted_) !=
        survey_.blocking.end())
      return "sound device '" + wanted_ + "' blocks when it is opened (see --module audio:list)";
    return wanted_.empty() ? std::string("no default sound device")
                           : "no sound device '" + wanted_ + "' (see --module audio:list)";
  }

  std::string wanted_;
  AlsaSurvey survey_;
  bool up_ = false;
  std::string up_error_;
  bool stale_ = false;
  PaDeviceIndex device_ = paNoDevice;
  std::unique_ptr<Stream> current_;
  std::vector<std::unique_ptr<Stream>> left_behind_;  // abandoned, not yet let go by PortAudio
};

bool rate_supported(PaDeviceIndex i, const PaDeviceInfo* d, int rate_hz) {
  const PaStreamParameters in{i, 1, paFloat32, d->defaultHighInputLatency, nullptr};
  const PaStreamParameters out{i, 1, paFloat32, d->defaultHighOutputLatency, nullptr};
  QuietStderr quiet;
  return Pa_IsFormatSupported(&in, &out, rate_hz) == paFormatIsSupported;
}

bool print_device_list(std::string& error) {
  AlsaSurvey survey;
  if (!portaudio_up(survey, error)) return false;
  const PaDeviceIndex count = Pa_GetDeviceCount();
  const PaDeviceIndex chosen = find_device("");
  std::printf("Sound devices (index, inputs, outputs, full-duplex rates, name); * the default:\n");
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
    std::string rates;
    if (duplex(d)) {
      for (int rate : kListedRatesHz) {
        if (rate_supported(i, d, rate)) rates += (rates.empty() ? "" : ",") + std::to_string(rate);
      }
    }
    std::printf("%c%3d  in %2d  out %2d  %-24s  %s\n", i == chosen ? '*' : ' ', i,
                d->maxInputChannels, d->maxOutputChannels, rates.empty() ? "-" : rates.c_str(),
                d->name);
  }
  if (count == 0) std::printf("  (none)\n");
  for (const std::string& name : survey.blocking)
    std::printf(
        "  left out: '%s' blocks when it is opened (a file device reading a pipe that\n"
        "  nobody writes?): PortAudio opens every device when it starts\n",
        name.c_str());
  std::printf(
      "  device=bench: the simulated bench as a card (input 1 the driver, 2 the source, 3 the\n"
      "  microphone; output 1 the amplifier), to try the module with no hardware\n"
      "The module is one of the analyzer's default clock, 2.4576 MHz: its rates (61440 and\n"
      "1920 Hz) are converted to and from the card's, and the usable band is the card's, up\n"
      "to about 0.45 of its rate (21.6 kHz at rate=48000). clock=MHZ sets another clock (then\n"
      "set Setup, Speed, Kav to it). clock=card makes the clock 40 times the card's rate, the\n"
      "high rate the card's own: set Setup, Speed, Kav to\n"
      "1.92 MHz for rate=48000 (1.764 for 44100, 3.528 for 88200, 3.84 for 96000).\n");
  Pa_Terminate();
  return true;
}

std::unique_ptr<AudioBackend> make_backend(const platform::AudioModuleOptions& options) {
  if (options.device == simulator::kBenchDevice) return simulator::make_bench_card();
  return std::make_unique<PortAudioBackend>(options);
}

bool print_calibration(const platform::AudioModuleOptions& options, std::string& error) {
  Calibration result;
  if (!calibrate(options, *make_backend(options), 3, result, error)) {
    error = "calibration failed: " + error;
    return false;
  }
  std::fputs(calibration_report(options, result).c_str(), stdout);
  return true;
}

// The line the stand-in writes at its start: the analyzer cannot be told the
// module's clock, so when it is not the analyzer's default the user sets it.
void say_what_module(const std::string& device, const platform::AudioModuleOptions& options) {
  const double clock_mhz = module_clock_hz(options) / 1e6;
  if (module_clock_hz(options) == kDefaultClockHz) {
    std::fprintf(stderr,
                 "%s: audio: %s at %d Hz as a module of 2.4576 MHz, the analyzer's default "
                 "clock (usable band to %.1f kHz)\n",
                 platform::program_name(), device.c_str(), options.rate_hz,
                 0.45 * std::min(options.rate_hz, static_cast<int>(kDefaultClockHz / 40)) / 1000);
  } else {
    std::fprintf(stderr, "%s: audio: %s at %d Hz: set Setup, Speed, Kav to %g MHz\n",
                 platform::program_name(), device.c_str(), options.rate_hz, clock_mhz);
  }
}

}  // namespace

std::unique_ptr<platform::PortDevice> make_audio_device(std::string_view what, std::string& error) {
  platform::AudioModuleOptions options;
  if (!platform::parse_audio_module(what, options, error)) return nullptr;
  switch (options.mode) {
    case platform::AudioModuleOptions::Mode::list:
      if (print_device_list(error)) error.clear();
      return nullptr;
    case platform::AudioModuleOptions::Mode::calibrate:
      if (print_calibration(options, error)) error.clear();
      return nullptr;
    case platform::AudioModuleOptions::Mode::measure:
      break;
  }
  std::unique_ptr<AudioBackend> backend = make_backend(options);
  std::string name(simulator::kBenchDevice);
  if (options.device != simulator::kBenchDevice) name = static_cast<PortAudioBackend&>(*backend).device_name();
  if (!name.empty()) say_what_module(name, options);
  return simulator::make_module_engine(make_sound_card_source(options, std::move(backend)));
}

}  // namespace soundcard
