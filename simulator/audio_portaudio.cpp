// The sound card through PortAudio: one full-duplex stream per record (one
// callback for input and output keeps them sample-aligned), the device list,
// the latency calibration, and the "audio..." module values.
//
// A stream is opened for each record and closed after it, so a card that was
// unplugged, is busy elsewhere or stalls costs one record (the analyzer's
// no-response notice), never the program; a device that failed is looked up
// again, by its name, before the next record.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/host.h"
#include "simulator/private/audio_module.h"

namespace simulator {

namespace {

constexpr auto kPollSleep = std::chrono::milliseconds(1);
constexpr auto kDeadlineSlack = std::chrono::seconds(2);
constexpr PaStreamCallbackFlags kDropFlags =
    paInputUnderflow | paInputOverflow | paOutputUnderflow | paOutputOverflow;
constexpr int kListedRatesHz[] = {44100, 48000, 88200, 96000};

void quiet_alsa_handler(const char*, int, const char*, int, const char*, ...) {}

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

bool portaudio_up(std::string& error) {
  snd_lib_error_set_handler(quiet_alsa_handler);
  QuietStderr quiet;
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

class PortAudioBackend final : public AudioBackend {
 public:
  explicit PortAudioBackend(const platform::AudioModuleOptions& options) : wanted_(options.device) {
    up_ = portaudio_up(up_error_);
    if (up_) device_ = find_device(wanted_);
  }
  ~PortAudioBackend() override {
    stop();
    if (up_) Pa_Terminate();
  }

  bool start(const DuplexFormat& format, DuplexCallback callback, std::string& error) override {
    stop();
    if (stale_ && up_) look_again();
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
    callback_ = std::move(callback);
    finished_.store(false);
    PaError e = paNoError;
    {
      QuietStderr quiet;
      e = Pa_OpenStream(&stream_, &in, &out, format.rate_hz, paFramesPerBufferUnspecified,
                        paClipOff | paDitherOff, on_audio, this);
      if (e == paNoError) {
        e = Pa_StartStream(stream_);
        if (e != paNoError) close_stream();
      } else {
        stream_ = nullptr;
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
    deadline_ = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(run) +
                kDeadlineSlack;
    return true;
  }

  CaptureState state() override {
    if (stream_ == nullptr) return CaptureState::failed;
    if (finished_.load(std::memory_order_acquire)) return CaptureState::done;
    if (Pa_IsStreamActive(stream_) != 1 || std::chrono::steady_clock::now() > deadline_) {
      stale_ = true;
      return CaptureState::failed;
    }
    // The analyzer polls the busy line without pause: this keeps it off the
    // processor and its clock in step with the capture.
    std::this_thread::sleep_for(kPollSleep);
    return CaptureState::running;
  }

  void stop() override {
    if (stream_ == nullptr) return;
    QuietStderr quiet;
    Pa_AbortStream(stream_);
    close_stream();
  }

  // The device a record would open now; empty when there is none.
  std::string device_name() const {
    return up_ && device_ != paNoDevice ? Pa_GetDeviceInfo(device_)->name : "";
  }

 private:
  static int on_audio(const void* in, void* out, unsigned long frames,
                      const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags flags, void* self) {
    auto* b = static_cast<PortAudioBackend*>(self);
    const bool more = b->callback_(static_cast<const float*>(in), static_cast<float*>(out),
                                   static_cast<long>(frames), (flags & kDropFlags) != 0);
    if (more) return paContinue;
    b->finished_.store(true, std::memory_order_release);
    return paComplete;
  }

  void close_stream() {
    Pa_CloseStream(stream_);
    stream_ = nullptr;
  }

  // The device list is PortAudio's from its start: a card plugged in or out
  // since then is seen only after starting it again.
  void look_again() {
    Pa_Terminate();
    up_ = portaudio_up(up_error_);
    device_ = up_ ? find_device(wanted_) : paNoDevice;
    stale_ = false;
  }

  std::string missing_text() const {
    return wanted_.empty() ? std::string("no default sound device")
                           : "no sound device '" + wanted_ + "' (see --module audio:list)";
  }

  std::string wanted_;
  bool up_ = false;
  std::string up_error_;
  bool stale_ = false;
  PaDeviceIndex device_ = paNoDevice;
  PaStream* stream_ = nullptr;
  DuplexCallback callback_;
  std::atomic<bool> finished_{false};
  std::chrono::steady_clock::time_point deadline_;
};

bool rate_supported(PaDeviceIndex i, const PaDeviceInfo* d, int rate_hz) {
  const PaStreamParameters in{i, 1, paFloat32, d->defaultHighInputLatency, nullptr};
  const PaStreamParameters out{i, 1, paFloat32, d->defaultHighOutputLatency, nullptr};
  QuietStderr quiet;
  return Pa_IsFormatSupported(&in, &out, rate_hz) == paFormatIsSupported;
}

void print_device_list() {
  std::string error;
  if (!portaudio_up(error)) {
    std::printf("%s\n", error.c_str());
    return;
  }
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
  std::printf(
      "The module's clock is 40 times the card's rate: set Setup, Speed, Kav to\n"
      "1.92 MHz for rate=48000 (1.764 for 44100, 3.528 for 88200, 3.84 for 96000).\n"
      "The high rate is then the card's rate, the low rate 1/32 of it.\n");
  Pa_Terminate();
}

void print_calibration(const platform::AudioModuleOptions& options) {
  std::vector<long> latencies;
  std::string error;
  const int channel = options.loop > 0 ? options.loop : options.probe1;
  if (!calibrate_latency(options, std::make_unique<PortAudioBackend>(options), 3, latencies,
                         error)) {
    std::printf("calibration failed: %s\n", error.c_str());
    return;
  }
  std::printf("latency of output %d to input %d at %d Hz:", options.out, channel, options.rate_hz);
  for (long l : latencies) std::printf(" %ld", l);
  std::printf(" frames\n");
  const bool steady = std::equal(latencies.begin() + 1, latencies.end(), latencies.begin());
  if (steady) {
    std::printf("add latency=%ld to --module audio:... (without loop=)\n", latencies.front());
  } else {
    std::printf("the latency changes from stream to stream on this device: wire a loop= channel\n");
  }
}

}  // namespace

std::unique_ptr<platform::PortDevice> make_audio_device(std::string_view what, std::string& error) {
  platform::AudioModuleOptions options;
  if (!platform::parse_audio_module(what, options, error)) return nullptr;
  switch (options.mode) {
    case platform::AudioModuleOptions::Mode::list:
      print_device_list();
      error.clear();
      return nullptr;
    case platform::AudioModuleOptions::Mode::calibrate:
      print_calibration(options);
      error.clear();
      return nullptr;
    case platform::AudioModuleOptions::Mode::measure:
      break;
  }
  auto backend = std::make_unique<PortAudioBackend>(options);
  // The analyzer cannot be told the module's clock: the user sets it.
  if (const std::string name = backend->device_name(); !name.empty()) {
    std::fprintf(stderr, "%s: audio: %s at %d Hz: set Setup, Speed, Kav to %g MHz\n",
                 platform::program_name(), name.c_str(), options.rate_hz,
                 options.rate_hz * 40 / 1e6);
  }
  return make_module_engine(make_sound_card_source(options, std::move(backend)));
}

}  // namespace simulator
