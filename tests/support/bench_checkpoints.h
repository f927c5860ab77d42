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
// Above 15 kHz, on bins of the high rate at 4096 points (15 Hz apart), where
// the bench card's converter filters close: measured, not held to the SPL aim.
inline constexpr BenchCheckpoint kTopBenchCheckpoints[] = {
    {17505, -12.9038, -23.762},
    {19995, -14.1807, -130.124},
};

}  // namespace test_support
