// The stand-in measurement modules. One protocol engine answers on the module
// port exactly as the real module does, fed by a measurement source: the
// virtual loudspeaker bench here, or a sound card (soundcard/, a module the
// program loads for --module audio...). What a sound card plugs into is here
// too: the engine, a card's full-duplex stream, and the bench as a card.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/port_device.h"

namespace simulator {

// "sim" or "sim:FILE" (NAME=VALUE lines): the virtual bench; "audio[:KEY=VALUE,...]":
// a sound card, through the sound-card module loaded now (without it, a
// module that never answers). Null with a message on a bad file or option;
// null with no message after audio:list or audio:calibrate has printed its
// report.
std::unique_ptr<platform::PortDevice> make_module_device(std::string_view what, std::string& error);

// --- the module's side of the port protocol, shared by every stand-in ----------------------
// The engine watches the control bytes, raises and drops the busy line, and
// serves the record nibble by nibble; what the record holds comes from a
// measurement source.

inline constexpr int kRecordSamples = 4095;
using ModuleRecord = std::array<int, kRecordSamples>;  // converter counts, -2048..2047

enum class ModuleInput { none = 0, mic = 1, probe1 = 2, probe2 = 3 };

// What the start pulse latched: one record of this input, rate and stimulus.
struct CaptureRequest {
  ModuleInput input = ModuleInput::mic;
  bool low_rate = false;
  bool mls = false;
};

// The sequence every module drives: the 12-cell register started at all ones,
// the same generator the analyzer correlates with; a 1 chip is +1, a 0 chip -1.
const std::array<double, kRecordSamples>& mls_chips();

enum class CaptureState { running, done, failed };

// What a module measures with: the virtual bench or a sound card. The host's
// controls (parameters, clock, shut-down) reach it through the module.
class MeasurementSource : public platform::ModuleControls {
 public:
  // False: the module is not there at all (every status read is all ones).
  virtual bool answers() const { return true; }
  // Begins a capture; false when it cannot (the module then stays silent).
  virtual bool start(const CaptureRequest& request) = 0;
  // Asked on every status read while the busy line is up; fills the record
  // when it reports done.
  virtual CaptureState poll(ModuleRecord& record) = 0;
};

std::unique_ptr<platform::PortDevice> make_module_engine(std::unique_ptr<MeasurementSource> source);

// --- a sound card's stream -----------------------------------------------------------------

// One full-duplex stream as the module asks for it.
struct DuplexFormat {
  int rate_hz = 48000;
  int in_channels = 1;
  int out_channels = 1;
  long frames = 0;  // how long the capture runs, for its deadline
};

// Called with blocks of interleaved frames (in: in_channels, out:
// out_channels; `dropped` when the card lost frames before this block);
// returns false once the capture needs no more frames.
using DuplexCallback = std::function<bool(const float* in, float* out, long frames, bool dropped)>;

// The card behind the sound-card module (PortAudio, the bench as a card, or a
// fake device in the tests). The host's controls (parameters, clock, the
// program's end) reach it through the module; shut_down must return at once,
// whatever the stream is doing.
class AudioBackend : public platform::ModuleControls {
 public:
  // Opens and starts a stream that calls `callback` until it returns false;
  // false with the reason when the device cannot (missing, busy, no such
  // channels or rate).
  virtual bool start(const DuplexFormat& format, DuplexCallback callback, std::string& error) = 0;
  // Asked while the capture runs: running, done (the callback returned
  // false), failed (the stream stopped on its own or took too long).
  virtual CaptureState state() = 0;
  // Why the capture failed, once state() has said so; empty when the card
  // gives no reason of its own.
  virtual std::string failure() const { return {}; }
  // Ends the stream (nothing when none is open): after it the callback is
  // never called again. A stream stuck in the device is left behind, never
  // waited for.
  virtual void stop() = 0;
};

// device=bench: the simulated bench's physics at the card's rate. Input 1 is
// the driver's voltage (PROBE2's lead), input 2 the source's (PROBE1's, which
// serves as the loop too), input 3 the microphone; output 1 drives the
// amplifier. A latency and the card's converter filters come on top.
inline constexpr std::string_view kBenchDevice = "bench";
std::unique_ptr<AudioBackend> make_bench_card();

// --- the sound-card module's entry ---------------------------------------------------------
// The sound card is a shared module of its own (analyzer-soundcard.so, with
// PortAudio, libsoxr and ALSA behind it), loaded only when --module audio...
// asks for it, so that no other run maps the audio libraries. This is what
// the module hands the simulator.
struct SoundCardModule {
  // "audio..." as --module gives it.
  std::unique_ptr<platform::PortDevice> (*make_device)(std::string_view what, std::string& error);
};
inline constexpr const char* kSoundCardModuleFile = "analyzer-soundcard.so";
inline constexpr const char* kSoundCardModuleEntry = "analyzer_soundcard_module";
using SoundCardModuleEntry = const SoundCardModule* (*)();

}  // namespace simulator
