// The sound card as the measurement module, inside the folder: the captures
// and the calibration behind the protocol engine, and the module on a device.
#pragma once

#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_device.h"
#include "simulator/simulator.h"
#include "soundcard/private/audio_fft.h"
#include "soundcard/soundcard.h"

namespace soundcard {

using simulator::AudioBackend;
using simulator::CaptureRequest;
using simulator::CaptureState;
using simulator::DuplexCallback;
using simulator::DuplexFormat;
using simulator::kRecordSamples;
using simulator::MeasurementSource;
using simulator::ModuleInput;
using simulator::ModuleRecord;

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

// --- PortAudio -------------------------------------------------------------------------
// "audio..." as --module gives it: the module on the chosen device, or the
// device list or a latency calibration printed (null, no message; null with
// the message when the report could not be made).
std::unique_ptr<platform::PortDevice> make_audio_device(std::string_view what, std::string& error);

}  // namespace soundcard
