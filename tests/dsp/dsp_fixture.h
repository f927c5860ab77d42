// Shared set-up of the signal-processing tests: fresh blocks and settings, and
// tolerances that follow the build's number type.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "dsp/dsp.h"

namespace dsp_test {

// A value rounded to the stored type: single precision, or 40 mantissa bits.
inline constexpr double kStoredEpsilon = kReal48Build ? 1.0 / (1LL << 39) : 1.0 / (1 << 23);

template <class T>
double d(T v) {
  return to_double(v);
}

class DspTest : public ::testing::Test {
 protected:
  void SetUp() override { allocate_blocks(); }

  static void fill_random(Complex* bins, int n, unsigned seed, bool real_only = false) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int i = 0; i < n; ++i) bins[i] = {real(u(gen)), real(real_only ? 0.0 : u(gen))};
  }

  static void fill_time_random(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 1; k <= kMaxPoints; ++k) time_block.sample[k] = u(gen);
  }

  // A response of n points at rate_hz in the frequency block, marked present.
  static void make_response(int n, double rate_hz, unsigned seed) {
    frequency_block.point_count = static_cast<std::int16_t>(n);
    frequency_block.rate_hz = rate_hz;
    frequency_block.calibrated = 0;
    fill_random(frequency_block.bin, n, seed);
    update_magnitude_cache(frequency_block);
    settings.frequency_data_present = true;
  }
};

}  // namespace dsp_test
