// The virtual test bench behind the simulated module: its parameters and the
// responses of its three inputs.
#pragma once

#include <complex>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/simulator.h"

namespace simulator {

// Every bench parameter, in the units of its name. Defaults are the bench as
// it comes; the README lists them all.
struct BenchParameters {
  double re_ohm = 6.0;
  double le_mh = 0.5;
  double fs_hz = 45;
  double qms = 3.0;
  double qes = 0.45;
  double mms_g = 20;
  double diameter_in = 6.5;
  double added_mass_g = 0;
  double box_l = 0;
  double distance_m = 1.0;
  double ref_ohm = 10;
  double probe_ohm = 47500;
  double noise_counts = 1.0;
  double seed = 1;
  double oscillator_hz = 2457600;
  double dead = 0;
  // Added for the model.
  double reflection_m = 3.0;     // path of the one reflection; none unless longer than distance_m
  double reflection_gain = 0.5;  // its pressure reflection factor (spreading comes on top)
  double impulse_v = 13.0;       // height of the single impulse at the source
  double mls_v = 5.0;            // height of one sequence chip at the source
  double mic_mv_pa = 40;         // the bench microphone's sensitivity, mV per pascal
  double busy_polls = 200;       // status reads with the busy line up after a start
  double dead_after = 0;         // records served before the module stops answering; 0: never
  // The voice coil's losses: the eddy currents in the pole as a second
  // inductance l2 in parallel with r2, in series with le; none while l2 is 0.
  double l2_mh = 0;
  double r2_ohm = 3.0;
  std::string mic_ir;                 // file standing in for the whole MIC path; empty: none
  std::vector<double> mic_ir_counts;  // its samples

  bool operator==(const BenchParameters&) const = default;
};

// Sets one parameter from its text; false with a message naming the problem.
// Relative mic_ir paths are taken from base_dir when it is not empty.
bool set_bench_parameter(BenchParameters& p, std::string_view name, std::string_view value,
                         std::string& error, std::string_view base_dir = {});
// Reads NAME=VALUE lines ('#' starts a comment).
bool read_bench_file(BenchParameters& p, const std::string& path, std::string& error);

// Probe inputs see volts at this many counts per volt (2048 counts = 10 V).
inline constexpr double kProbeCountsPerVolt = 204.8;
inline constexpr double kSoundSpeed = 344.0;  // m/s
inline constexpr double kAirDensity = 1.18;   // kg/m^3
inline constexpr int kProbeInputOhm = 2210;   // the probe input adds this to probe_ohm

// The MIC input's gain in counts per volt. The analyzer reads a calibrated,
// microphone-corrected level as 20 log10(MIC / PROBE1 counts) + 92.94 dB +
// the SPL offset, which takes off 20 log10(S / 6.3) for a microphone of S
// mV/Pa; with this gain that sum is the true level re 20 uPa per volt of source.
inline constexpr double kSplConstantDb = 92.94;
inline constexpr double kMicFileReferenceMvPa = 6.3;
double mic_counts_per_volt();
// The microphone and the MIC input together: converter counts per pascal.
double mic_counts_per_pascal(const BenchParameters& p);

// The bench's inputs are the module's.
using BenchInput = ModuleInput;

// Transfer functions from the source voltage at angular frequency w: counts per
// volt at the converter of each input.
std::complex<double> driver_impedance(const BenchParameters& p, double w);
std::complex<double> input_response(const BenchParameters& p, BenchInput input, double w);

// The sampled response of one input to a unit (1 V) impulse at rate_hz, from
// the transfer function on a fine grid brought back by an inverse FFT:
// kResponseLength samples, long enough for the bench's slowest decay.
inline constexpr int kResponseLength = 65536;
std::vector<double> sampled_response(const BenchParameters& p, BenchInput input, double rate_hz);

// The same input as a sound card's converter records it at rate_hz: instead
// of the module's anti-alias filter, a linear-phase low-pass flat to 0.40 of
// the rate and closed at 0.48, whose delay of delay_frames keeps its
// pre-ringing after the start. kResponseLength samples.
std::vector<double> card_input_response(const BenchParameters& p, BenchInput input, double rate_hz,
                                        int delay_frames);

// In-place radix-2 FFT of a power-of-two length; inverse divides by n.
void fft(std::vector<std::complex<double>>& x, bool inverse);

}  // namespace simulator
