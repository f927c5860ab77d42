// The sound card as the measurement module: the card plays the impulse or the
// sequence on one output and records the inputs in one full-duplex stream;
// the records reach the analyzer through the same protocol engine as the
// bench's. The stream itself is behind AudioBackend (PortAudio, or a fake
// device in the tests).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_device.h"
#include "simulator/private/module_engine.h"

namespace simulator {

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

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Opens and starts a stream that calls `callback` until it returns false;
  // false with the reason when the device cannot (missing, busy, no such
  // channels or rate).
  virtual bool start(const DuplexFormat& format, DuplexCallback callback, std::string& error) = 0;
  // Asked while the capture runs: running, done (the callback returned
  // false), failed (the stream stopped on its own or took too long).
  virtual CaptureState state() = 0;
  // Stops and closes the stream (nothing when none is open).
  virtual void stop() = 0;
};

// How the record windows lie in the stream, in card frames from its start.
struct CapturePlan {
  int step_frames = 1;             // card frames per module sample: 1, or 32 at the low rate
  long period_frames = 0;          // 4095 module samples
  long emit_frame = 0;             // where the impulse or the sequence starts
  long latency_search_frames = 0;  // lags searched on the loop channel, 0 without one
  long total_frames = 0;           // frames the capture records
};

inline constexpr int kLowRateStep = 32;  // the module's low rate is 1/32 of its high rate
inline constexpr long kLatencySearchMs = 500;
inline constexpr long kPreRollMs = 100;         // the stream settles before the excitation
inline constexpr int kDecimationMargin = 2048;  // card frames either side of a low-rate window

CapturePlan plan_capture(const platform::AudioModuleOptions& options,
                         const CaptureRequest& request);
// The excitation at card frame n of the stream, full scale 1.
float excitation_at(const CapturePlan& plan, bool mls, float level, long n);
// The lag (card frames) of the excitation in the loop channel's capture;
// none when the channel shows no clear peak (nothing wired to it).
std::optional<long> loop_latency(const CapturePlan& plan, bool mls, const std::vector<float>& loop);
// One record from the selected input's capture: the window after the latency
// (and after the settling period in MLS mode), decimated by 32 at the low rate,
// scaled to 12-bit counts with clipping.
void make_record(const CapturePlan& plan, bool mls, long latency_frames,
                 const std::vector<float>& input, ModuleRecord& record);

// Capture channel (1-based) of a module input.
int input_channel(const platform::AudioModuleOptions& options, ModuleInput input);

// Impulse captures at the high rate, the lag read on the loop channel (or on
// PROBE1's when no loop is named): what latency= should be without a loop.
bool calibrate_latency(const platform::AudioModuleOptions& options,
                       std::unique_ptr<AudioBackend> backend, int runs, std::vector<long>& latencies,
                       std::string& error);

std::unique_ptr<MeasurementSource> make_sound_card_source(
    const platform::AudioModuleOptions& options, std::unique_ptr<AudioBackend> backend);

// --- PortAudio -------------------------------------------------------------------------
// "audio..." as --module gives it: the module on the chosen device, or the
// device list or a latency calibration printed (null, no message).
std::unique_ptr<platform::PortDevice> make_audio_device(std::string_view what, std::string& error);

}  // namespace simulator
