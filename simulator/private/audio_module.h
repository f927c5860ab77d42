// The sound card as the measurement module: the card plays the impulse or the
// sequence on one output and records the inputs in one full-duplex stream;
// the records reach the analyzer through the same protocol engine as the
// bench's. The stand-in is a module of its own clock (by default the
// analyzer's 2.4576 MHz): what it plays and records is resampled between the
// module's rates and the card's. The stream itself is behind AudioBackend
// (PortAudio, the bench as a card, or a fake device in the tests).
#pragma once

#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_device.h"
#include "simulator/private/audio_fft.h"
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

// The host's controls (parameters, clock, the program's end) reach the
// backend through the module; shut_down must return at once, whatever the
// stream is doing.
class AudioBackend : public platform::ModuleControls {
 public:
  // Opens and starts a stream that calls `callback` until it returns false;
  // false with the reason when the device cannot (missing, busy, no such
  // channels or rate).
  virtual bool start(const DuplexFormat& format, DuplexCallback callback, std::string& error) = 0;
  // Asked while the capture runs: running, done (the callback returned
  // false), failed (the stream stopped on its own or took too long).
  virtual CaptureState state() = 0;
  // Ends the stream (nothing when none is open): after it the callback is
  // never called again. A stream stuck in the device is left behind, never
  // waited for.
  virtual void stop() = 0;
};

// How the capture lies in time. The module's samples and the card's frames
// both count from the stream's start; every grid_samples module samples fall
// on a card frame again (grid_frames later).
struct CapturePlan {
  int card_rate_hz = 48000;
  double module_rate_hz = 61440;  // the rate of the record
  long grid_samples = 1;
  long grid_frames = 1;
  bool mls = false;
  long emit_sample = 0;            // where the impulse or the sequence starts
  long record_sample = 0;          // the record's first sample (a period later with MLS)
  long latency_search_frames = 0;  // lags searched on the loop channel, 0 without one
  long total_frames = 0;           // frames the capture records

  double frames_per_sample() const { return card_rate_hz / module_rate_hz; }
  bool resampled() const { return grid_samples != 1 || grid_frames != 1; }
};

inline constexpr long kLatencySearchMs = 500;
// A record starts this many module samples before the excitation's instant.
// The loop channel shows the excitation through the card's converters, whose
// filters (and the conversions') are linear phase: aligned on its peak, every
// response would begin with their ringing before it, which an analyzer made
// for a module's causal records wraps round (MLS) or cuts off (impulse). The
// lead keeps that ringing inside the record, at the cost of delays that read
// this much longer.
inline constexpr long kHighRateLead = 16, kLowRateLead = 24;
inline constexpr long kPreRollMs = 100;  // the stream settles before the excitation
inline constexpr double kDefaultClockHz = 2457600;
inline constexpr int kLowRateDivider = 1280, kHighRateDivider = 40;  // of the module clock

// The module's clock for these options: its own, or 40 times the card's rate.
double module_clock_hz(const platform::AudioModuleOptions& options);
CapturePlan plan_capture(const platform::AudioModuleOptions& options,
                         const CaptureRequest& request);

// The signal at another rate, from a stretch that starts on an instant both
// rates share: out[0] lies at the instant of in[0]. libsoxr, linear phase,
// its delay removed; a copy at equal rates.
void convert_rate(const float* in, std::size_t in_n, double in_rate, double out_rate, float* out,
                  std::size_t out_n);

// What the card plays through the whole capture, card frame by card frame:
// the module's excitation (one sample of `level`, or the sequence of chips
// of plus or minus `level` from its start on) at the module's rate, brought
// to the card's, so that an impulse is band-limited to the card's band.
std::vector<float> card_excitation(const CapturePlan& plan, float level);

// What the loop channel is correlated with: the excitation's onset at the
// card's rate, and in MLS mode less the period before it as if the sequence
// had been playing, so that only the true lag correlates and a lag one period
// later cancels. Its spectrum is worked out once per plan.
struct LoopTemplate {
  long first_frame = 0;  // the card frame of its first value
  long length = 0;
  long guard_frames = 1;  // half the width of its correlation peak
  double energy = 0;
  std::shared_ptr<RealFft> transform;          // of a size that holds every lag
  std::vector<std::complex<double>> spectrum;  // its bins, ready to multiply
};
LoopTemplate loop_template(const CapturePlan& plan);

// The lag (card frames) of the excitation in the loop channel's capture;
// none when the channel does not show it: no clear, single peak of the
// excitation's shape inside the search (nothing wired, a microphone, a
// buffer that repeats, or a latency beyond the search).
std::optional<long> loop_latency(const CapturePlan& plan, const LoopTemplate& shape,
                                 const std::vector<float>& loop);

// One record from the selected input's capture: the module's samples after
// the latency (and after the settling period in MLS mode), resampled to the
// module's rate and scaled to 12-bit counts with clipping.
void make_record(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                 ModuleRecord& record);

// Capture channel (1-based) of a module input.
int input_channel(const platform::AudioModuleOptions& options, ModuleInput input);

// --- audio:calibrate --------------------------------------------------------------------

// Each wired input's level as one capture showed it, in dB re full scale.
struct InputLevel {
  int channel = 0;
  double peak_db = -200;
  double noise_db = -200;  // rms before the excitation arrived
};
struct Calibration {
  std::vector<long> latencies;  // card frames, one per impulse capture
  // The three measurements: impulse at the high rate, MLS at the high and at the low rate.
  std::vector<InputLevel> impulse, mls_high, mls_low;
  // The loudest the card's output plays: a sequence band-limited to the
  // card's band peaks well above its chips.
  double output_peak_db = -200;
};
inline constexpr double kHeadroomDb = 6;

// Impulse captures at the high rate, the lag read on the loop channel (or on
// PROBE1's when no loop is named): what latency= should be without a loop;
// then an MLS capture at each rate for the levels of every input.
bool calibrate(const platform::AudioModuleOptions& options, AudioBackend& backend, int runs,
               Calibration& result, std::string& error);
// The report audio:calibrate prints, with the level that leaves kHeadroomDb
// on every wired input and does not clip the output.
std::string calibration_report(const platform::AudioModuleOptions& options,
                               const Calibration& result);

std::unique_ptr<MeasurementSource> make_sound_card_source(
    const platform::AudioModuleOptions& options, std::unique_ptr<AudioBackend> backend);

// --- the bench as a card ------------------------------------------------------------------

// device=bench: the simulated bench's physics at the card's rate. Input 1 is
// the driver's voltage (PROBE2's lead), input 2 the source's (PROBE1's, which
// serves as the loop too), input 3 the microphone; output 1 drives the
// amplifier. A latency and the card's converter filters come on top.
inline constexpr std::string_view kBenchDevice = "bench";
std::unique_ptr<AudioBackend> make_bench_card();

// --- PortAudio -------------------------------------------------------------------------
// "audio..." as --module gives it: the module on the chosen device, or the
// device list or a latency calibration printed (null, no message; null with
// the message when the report could not be made).
std::unique_ptr<platform::PortDevice> make_audio_device(std::string_view what, std::string& error);

}  // namespace simulator
