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
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Every call into the sound system runs on this thread, one after another:
// a call that blocks (an ALSA device whose open waits for a pipe's writer)
// blocks it, never the analyzer, which stops waiting at its own time-out.
// The thread keeps what it shares alive itself, so a backend that goes away
// while a call is stuck leaves nothing dangling.
class SoundThread {
 public:
  using Job = std::function<void()>;

  SoundThread() : shared_(std::make_shared<Shared>()) {
    std::thread([s = shared_] { work(*s); }).detach();
  }
  ~SoundThread() {
    std::lock_guard guard(shared_->lock);
    shared_->ending = true;
    shared_->wake.notify_all();
  }
  SoundThread(const SoundThread&) = delete;
  SoundThread& operator=(const SoundThread&) = delete;

  // Queued behind what is there; nothing waits for it.
  void post(Job job) { queue(std::move(job)); }
  // Queued and waited for until it has run or `limit` has passed (it then
  // goes on there): whether it has run.
  bool run(Job job, std::chrono::steady_clock::duration limit) {
    const std::shared_ptr<bool> finished = queue(std::move(job));
    std::unique_lock guard(shared_->lock);
    return shared_->done.wait_for(guard, limit, [&] { return *finished; });
  }

 private:
  struct Entry {
    Job job;
    std::shared_ptr<bool> finished;
  };
  struct Shared {
    mutable std::mutex lock;
    std::condition_variable wake, done;
    std::deque<Entry> jobs;
    bool ending = false;
  };

  std::shared_ptr<bool> queue(Job job) {
    auto finished = std::make_shared<bool>(false);
    std::lock_guard guard(shared_->lock);
    shared_->jobs.push_back({std::move(job), finished});
    shared_->wake.notify_all();
    return finished;
  }

  static void work(Shared& s) {
    std::unique_lock guard(s.lock);
    for (;;) {
      s.wake.wait(guard, [&] { return !s.jobs.empty() || s.ending; });
      if (s.jobs.empty()) return;
      Entry entry = std::move(s.jobs.front());
      s.jobs.pop_front();
      guard.unlock();
      entry.job();
      guard.lock();
      *entry.finished = true;
      s.done.notify_all();
    }
  }

  std::shared_ptr<Shared> shared_;
};

// One stream and what its callback needs. The analyzer's side reads only the
// atomics and, once opening is over, the error; the rest is the sound
// thread's.
struct Stream {
  enum Opening { opening, open, failed };
  PaStream* pa = nullptr;
  DuplexCallback callback;
  std::mutex lock;         // held while the callback copies frames
  bool abandoned = false;  // the record gave up on it: the callback only asks PortAudio to stop
  std::atomic<int> opened{opening};
  std::string error;                  // why it did not open
  std::atomic<bool> finished{false};  // the callback had all the frames it wanted
  std::atomic<bool> ended{false};     // PortAudio stopped it, for whatever reason
  // How long opening and then the capture may take, each: the capture's own
  // frames and some slack; the capture's from the instant it opened.
  std::chrono::steady_clock::duration allowed{};
  std::chrono::steady_clock::time_point asked, opened_at;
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

void on_ended(void* user) {
  static_cast<Stream*>(user)->ended.store(true, std::memory_order_release);
}

void abandon(Stream& s) {
  std::lock_guard guard(s.lock);
  s.abandoned = true;
}

bool is_abandoned(Stream& s) {
  std::lock_guard guard(s.lock);
  return s.abandoned;
}

// What the sound thread keeps: PortAudio's state, the device, and the
// streams not yet closed.
struct Engine {
  std::string wanted;
  AlsaSurvey survey;
  bool up = false;
  std::string up_error;
  bool stale = false;
  PaDeviceIndex device = paNoDevice;
  std::vector<std::shared_ptr<Stream>> streams;  // opened, not yet closed

  void start_up() {
    up = portaudio_up(survey, up_error);
    device = up ? find_device(wanted) : paNoDevice;
    stale = false;
  }

  // Closes the streams given up on that PortAudio has let go of: their
  // threads have ended, so closing them waits for nothing.
  void let_go() {
    std::erase_if(streams, [](const std::shared_ptr<Stream>& s) {
      if (!is_abandoned(*s) || Pa_IsStreamActive(s->pa) == 1) return false;
      Pa_CloseStream(s->pa);
      return true;
    });
  }

  // The device list is PortAudio's from its start: a card plugged in or out
  // since then is seen only after starting it again, which closes every
  // stream and so waits for none to be stuck.
  void look_again() {
    if (!stale || !up || !streams.empty()) return;
    Pa_Terminate();
    start_up();
  }

  std::string missing_text() const {
    if (std::find(survey.blocking.begin(), survey.blocking.end(), wanted) != survey.blocking.end())
      return "sound device '" + wanted + "' blocks when it is opened (see --module audio:list)";
    if (wanted.empty()) return "no default sound device";
    const std::vector<std::string> matches = devices_named(wanted);
    if (matches.size() > 1) {
      std::string names;
      for (const std::string& m : matches) names += (names.empty() ? "'" : ", '") + m + "'";
      return "sound device '" + wanted + "' matches " + std::to_string(matches.size()) +
             " devices: " + names + " (give one whole name or its index)";
    }
    return "no sound device '" + wanted + "' (see --module audio:list)";
  }

  // Opens and starts the stream, unless its record gave up on it while it
  // waited behind a call that was caught in the device.
  void open(Stream& stream, const DuplexFormat& format) {
    // A device that failed is looked up again, by its name, before the next record.
    const auto fail = [&](std::string why, bool device_failed = true) {
      stream.error = std::move(why);
      stale = stale || device_failed;
      stream.opened.store(Stream::failed, std::memory_order_release);
    };
    if (is_abandoned(stream))
      return fail("the record gave up on the stream before it opened", false);
    let_go();
    look_again();
    if (!up) return fail(up_error);
    if (device == paNoDevice) return fail(missing_text());
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    const std::string name = info->name;
    if (info->maxInputChannels == 0)
      return fail("sound device '" + name +
                  "' records nothing (for an ALSA file device: is its infile there?)");
    if (info->maxInputChannels < format.in_channels ||
        info->maxOutputChannels < format.out_channels)
      return fail("sound device '" + name + "' has " + std::to_string(info->maxInputChannels) +
                  " inputs and " + std::to_string(info->maxOutputChannels) + " outputs, not " +
                  std::to_string(format.in_channels) + " in, " +
                  std::to_string(format.out_channels) + " out");
    PaStreamParameters in{device, format.in_channels, paFloat32, info->defaultHighInputLatency,
                          nullptr};
    PaStreamParameters out{device, format.out_channels, paFloat32, info->defaultHighOutputLatency,
                           nullptr};
    // Not quietened here: standard error is the whole program's, and the
    // analyzer's own lines must reach it while an open is caught. ALSA's
    // messages are silenced by the survey already.
    PaError e = Pa_OpenStream(&stream.pa, &in, &out, format.rate_hz, paFramesPerBufferUnspecified,
                              paClipOff | paDitherOff, on_audio, &stream);
    if (e == paNoError && is_abandoned(stream)) {
      // The record gave up while the device took its time: nothing plays.
      Pa_CloseStream(stream.pa);
      return fail("the record gave up on the stream before it opened");
    }
    if (e == paNoError) {
      Pa_SetStreamFinishedCallback(stream.pa, on_ended);
      e = Pa_StartStream(stream.pa);
      if (e != paNoError) Pa_CloseStream(stream.pa);
    }
    if (e != paNoError)
      return fail("device '" + name + "' does not open a stream of " +
                  std::to_string(format.in_channels) + " in, " +
                  std::to_string(format.out_channels) + " out at " +
                  std::to_string(format.rate_hz) + " Hz: " + Pa_GetErrorText(e));
    stream.opened_at = std::chrono::steady_clock::now();
    stream.opened.store(Stream::open, std::memory_order_release);
  }

  // A stream the record is done with: PortAudio plays what a finished one
  // still holds, then it is closed once it has let go.
  void wind_down(Stream& stream) {
    if (stream.opened.load(std::memory_order_acquire) == Stream::open &&
        stream.finished.load(std::memory_order_acquire)) {
      const auto until = std::chrono::steady_clock::now() + kLettingGo;
      while (Pa_IsStreamActive(stream.pa) == 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(kPollSleep);
    }
    let_go();
  }

  std::vector<std::string> devices_named(const std::string& part) const {
    std::vector<std::string> names;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const std::string name = Pa_GetDeviceInfo(i)->name;
      if (name.find(part) != std::string::npos) names.push_back(name);
    }
    return names;
  }
};

// How long the program waits for the sound system's start (ALSA's survey
// gives each device a second) and for its end.
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kEndLimit = std::chrono::seconds(1);

class PortAudioBackend final : public AudioBackend {
 public:
  explicit PortAudioBackend(const platform::AudioModuleOptions& options)
      : engine_(std::make_shared<Engine>()) {
    engine_->wanted = options.device;
    auto said = std::make_shared<std::string>();
    const std::shared_ptr<Engine> engine = engine_;
    if (sound_.run(
            [engine, said] {
              engine->start_up();
              if (engine->up && engine->device != paNoDevice)
                *said = Pa_GetDeviceInfo(engine->device)->name;
            },
            kStartLimit)) {
      device_name_ = *said;
    } else {
      starting_failed_ = true;
    }
  }
  ~PortAudioBackend() override {
    stop();
    const std::shared_ptr<Engine> engine = engine_;
    // PortAudio's end closes every stream, waiting for each: not while one is stuck.
    sound_.run(
        [engine] {
          engine->let_go();
          if (engine->up && engine->streams.empty()) Pa_Terminate();
        },
        kEndLimit);
  }

  bool start(const DuplexFormat& format, DuplexCallback callback, std::string& error) override {
    stop();
    if (starting_failed_) {
      error = "the sound system did not start (a device that blocks when it is opened?)";
      return false;
    }
    auto stream = std::make_shared<Stream>();
    stream->callback = std::move(callback);
    const auto run =
        std::chrono::duration<double>(static_cast<double>(format.frames) / format.rate_hz);
    stream->allowed =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(run) + kDeadlineSlack;
    stream->asked = std::chrono::steady_clock::now();
    const std::shared_ptr<Engine> engine = engine_;
    // Behind whatever the thread still does: a call caught in the device
    // keeps this one waiting, and the deadline ends the record.
    sound_.post([engine, stream, format] {
      engine->open(*stream, format);
      if (stream->opened.load() == Stream::open) engine->streams.push_back(stream);
    });
    current_ = std::move(stream);
    return true;
  }

  CaptureState state() override {
    if (!current_) return CaptureState::failed;
    Stream& s = *current_;
    const int opened = s.opened.load(std::memory_order_acquire);
    if (opened == Stream::failed) {
      failure_ = s.error;
      return CaptureState::failed;
    }
    if (opened == Stream::open && s.finished.load(std::memory_order_acquire))
      return CaptureState::done;
    const auto since = opened == Stream::open ? s.opened_at : s.asked;
    if (std::chrono::steady_clock::now() > since + s.allowed) {
      failure_ = opened == Stream::opening
                     ? "the stream did not open in time (a device that blocks when it is opened?)"
                     : "the capture did not complete (the stream stopped, or ran past its time)";
      return CaptureState::failed;
    }
    if (opened == Stream::open && s.ended.load(std::memory_order_acquire)) {
      failure_ = "the capture did not complete (the stream stopped, or ran past its time)";
      return CaptureState::failed;
    }
    // The analyzer polls the busy line without pause: this keeps it off the
    // processor and its clock in step with the capture.
    std::this_thread::sleep_for(kPollSleep);
    return CaptureState::running;
  }

  std::string failure() const override { return failure_; }

  void stop() override {
    if (!current_) return;
    std::shared_ptr<Stream> stream = std::move(current_);
    abandon(*stream);
    const std::shared_ptr<Engine> engine = engine_;
    sound_.post([engine, stream] { engine->wind_down(*stream); });
  }

  // The program ends, perhaps from another thread: the stream's callback
  // stops reaching the capture, and nothing waits for the stream.
  void shut_down() override {
    if (current_) abandon(*current_);
  }

  // The device a record would open now; empty when there is none.
  const std::string& device_name() const { return device_name_; }

 private:
  std::shared_ptr<Engine> engine_;
  SoundThread sound_;
  bool starting_failed_ = false;
  std::string device_name_;
  std::shared_ptr<Stream> current_;
  std::string failure_;
};

bool rate_supported(PaDeviceIndex i, const PaDeviceInfo* d, int rate_hz) {
  const PaStreamParameters in{i, 1, paFloat32, d->defaultHighInputLatency, nullptr};
  const PaStreamParameters out{i, 1, paFloat32, d->defaultHighOutputLatency, nullptr};
  QuietStderr quiet;
  return Pa_IsFormatSupported(&in, &out, rate_hz) == paFormatIsSupported;
}

constexpr auto kListLimit = std::chrono::seconds(30);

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
    case platform::AudioModuleOptions::Mode::list: {
      // Asking for each device's rates opens it: on the sound thread.
      auto said = std::make_shared<std::string>();
      SoundThread sound;
      if (!sound.run([said] { print_device_list(*said); }, kListLimit))
        *said = "the device list did not finish (a device that blocks when it is opened?)";
      error = *said;
      return nullptr;
    }
    case platform::AudioModuleOptions::Mode::calibrate:
      if (print_calibration(options, error)) error.clear();
      return nullptr;
    case platform::AudioModuleOptions::Mode::measure:
      break;
  }
  std::unique_ptr<AudioBackend> backend = make_backend(options);
  std::string name(simulator::kBenchDevice);
  if (options.device != simulator::kBenchDevice)
    name = static_cast<PortAudioBackend&>(*backend).device_name();
  if (!name.empty()) say_what_module(name, options);
  return simulator::make_module_engine(make_sound_card_source(options, std::move(backend)));
}

}  // namespace soundcard
