// The sound card as the measurement module: the card plays the impulse or the
// sequence on one output and records the inputs in one full-duplex stream;
// the records reach the analyzer through the simulator's protocol engine, as
// the bench's do. The stand-in is a module of its own clock (by default the
// analyzer's 2.4576 MHz): what it plays and records is resampled between the
// module's rates and the card's. The card itself is a simulator::AudioBackend
// (PortAudio, the bench as a card, or a fake device in the tests).
//
// This header is the signal path of one record, from the plan of a capture to
// the 4095 counts; the module that drives a card is analyzer-soundcard.so.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/port_device.h"
#include "simulator/simulator.h"

namespace soundcard {

class RealFft;

// The buffers one kind of record's work keeps from record to record.
struct RecordWork {
  std::vector<float> segment, converted;
  std::vector<double> values, correlation, segment_values;
  std::vector<std::complex<double>> product;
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
  // MLS through a conversion: each chip is made as `hold` values at hold
  // times the module's rate, and `unhold` holds the taps (from -K to K) of
  // the filter that takes that hold out of the record again.
  long hold = 1;
  std::shared_ptr<const std::vector<double>> unhold;
  // excitation=sweep, impulse records: the sweep's length in frames, from
  // the excitation's instant on, and its band.
  long sweep_frames = 0;
  double sweep_low_hz = 0, sweep_high_hz = 0;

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
                         const simulator::CaptureRequest& request);

// The signal at another rate, from a stretch that starts on an instant both
// rates share: out[0] lies at the instant of in[0]. libsoxr, linear phase,
// its delay removed; a copy at equal rates.
void convert_rate(const float* in, std::size_t in_n, double in_rate, double out_rate, float* out,
                  std::size_t out_n);

// What the card plays through the whole capture, card frame by card frame:
// the module's excitation (one sample of `level`, or the sequence of chips
// of plus or minus `level` from its start on) at the module's rate, brought
// to the card's, so that an impulse is band-limited to the card's band; with
// a sweep planned, the exponential sine sweep of peak `level` instead.
std::vector<float> card_excitation(const CapturePlan& plan, float level);

// excitation=sweep: what turns a capture of the sweep into the capture the
// impulse would have given, the impulse's spectrum over the sweep's (kept
// where the sweep has energy), worked out once per plan.
struct SweepInverse {
  std::shared_ptr<RealFft> transform;  // holds the capture and the sweep's length after it
  std::vector<std::complex<double>> filter;
};
SweepInverse sweep_inverse(const CapturePlan& plan);
// The capture as the impulse would have made it, in place.
void as_impulse_capture(const SweepInverse& inverse, std::vector<float>& capture, RecordWork& work);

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
                                 const std::vector<float>& loop, RecordWork& work);
std::optional<long> loop_latency(const CapturePlan& plan, const LoopTemplate& shape,
                                 const std::vector<float>& loop);

// Whether the loop channel at that latency is a cable: its response holds
// nearly all its energy within 0.5 ms of its peak and is flat within 1 dB
// across the card's band. A microphone with one clear arrival passes the
// correlation but not this; taken as the loop it would remove its acoustic
// delay. The loop's noise before the excitation arrives is taken out of
// what lies beyond the peak.
bool loop_is_a_cable(const CapturePlan& plan, long latency_frames, const std::vector<float>& loop,
                     RecordWork& work);

// One record from the selected input's capture: the module's samples after
// the latency (and after the settling period in MLS mode), resampled to the
// module's rate and scaled to 12-bit counts with clipping.
void make_record(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                 simulator::ModuleRecord& record, RecordWork& work);
void make_record(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                 simulator::ModuleRecord& record);
// The same record before its rounding to counts, in full-scale units, into work.values.
void record_values(const CapturePlan& plan, long latency_frames, const std::vector<float>& input,
                   RecordWork& work);

}  // namespace soundcard
