// The calibrated microphone response of the simulated bench (MIC over PROBE1
// at the bench's defaults) at a few frequencies. The simulator's tests hold
// the bench itself to these points; the end-to-end tests, which cannot link
// the bench, hold their own copy of the model to them, so neither can drift.
#pragma once

namespace test_support {

struct BenchCheckpoint {
  double f_hz, level_db, phase_deg;
};
inline constexpr BenchCheckpoint kBenchCheckpoints[] = {
    {15, -19.7994, 136.175}, {75, -3.0668, -35.843},   {150, -0.8715, -131.342},
    {1005, -1.4146, 27.283}, {5010, -4.0568, 106.696}, {15000, -11.5397, 62.354},
};

}  // namespace test_support
