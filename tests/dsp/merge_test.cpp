#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

constexpr double kLow = 1920, kHigh = 61440;
constexpr double kCanary = 12345;

class DspMerge : public DspTest {
 protected:
  // A response whose bin k holds (tag + k, -k): every value names its bin.
  static void ramp_response(int n, double rate_hz, double tag) {
    frequency_block.point_count = static_cast<std::int16_t>(n);
    frequency_block.rate_hz = rate_hz;
    for (int k = 0; k < n; ++k) frequency_block.bin[k] = {real(tag + k), real(-k)};
    update_magnitude_cache(frequency_block);
    settings.frequency_data_present = true;
  }
  static void paste_fix(double edge_hz, bool above) {
    merge_enter();
    merge_state.paste_edge_hz = edge_hz;
    merge_state.paste_above = above;
    merge_compose(true, true, true);
    merge_adjust_crossover();
  }
  static double low(int j) { return d(impedance_block.bin[j].re); }
  static double high(int k) { return d(impedance_block.bin[kMergeHighBase + k].re); }
};

// Low part below 200 Hz, high part above: To_response takes bins 0..13 from
// low bins 0, 32, ..., 416 and the rest from the high part.
TEST_F(DspMerge, LowBelowHighAboveToResponse) {
  merge_clear();
  EXPECT_EQ(d(merge_state.crossover_hz), 625.0);
  ramp_response(4096, kLow, 10000);
  paste_fix(200, false);
  EXPECT_TRUE(merge_state.low_part_present);
  EXPECT_FALSE(merge_state.high_part_present);
  ramp_response(4096, kHigh, 20000);
  paste_fix(200, true);
  EXPECT_TRUE(merge_state.high_part_present);
  EXPECT_EQ(d(merge_state.crossover_hz), 200.0);

  ASSERT_TRUE(merge_to_response());
  EXPECT_EQ(frequency_block.point_count, 4096);
  EXPECT_EQ(d(frequency_block.rate_hz), kHigh);
  EXPECT_EQ(frequency_block.calibrated, 1);
  EXPECT_EQ(settings.gate_length_samples, 4096);
  EXPECT_EQ(d(frequency_block.bin[0].re), 0.0);
  for (int i = 1; i <= 13; ++i) EXPECT_EQ(d(frequency_block.bin[i].re), 10000.0 + 32 * i) << i;
  for (int i = 14; i <= 2047; ++i) {
    ASSERT_EQ(d(frequency_block.bin[i].re), 20000.0 + i) << i;
    ASSERT_EQ(d(frequency_block.bin[i].im), -i) << i;
  }
}

TEST_F(DspMerge, PreviewLeavesBufferAndPartsAlone) {
  merge_clear();
  ramp_response(4096, kLow, 10000);
  paste_fix(300, false);
  static Complex before[kBins];
  std::memcpy(before, impedance_block.bin, sizeof before);
  const MergeState kept = merge_state;
  ramp_response(512, kHigh, 50);
  settings.frequency_gain_db = 6;
  settings.phase_delay_ms = 0.5;
  for (bool paste : {true, false}) {
    merge_compose(true, paste, false);
    EXPECT_GT(merge_curve.count, 0);
  }
  merge_compose(false, true, false);
  EXPECT_EQ(std::memcmp(before, impedance_block.bin, sizeof before), 0);
  EXPECT_EQ(merge_state.low_part_present, kept.low_part_present);
  EXPECT_EQ(merge_state.high_part_present, kept.high_part_present);
  EXPECT_EQ(merge_state.n_low, kept.n_low);
  EXPECT_EQ(merge_state.n_high, kept.n_high);
  EXPECT_EQ(d(merge_state.crossover_hz), d(kept.crossover_hz));
  // A second low-rate preview (which joins at 700 Hz while alone) keeps it too.
  merge_state.crossover_hz = 800;
  ramp_response(4096, kLow, 70);
  merge_compose(true, true, false);
  EXPECT_EQ(d(merge_state.crossover_hz), 800.0);
}

// Parts and responses of different point counts: a fixed part takes the
// response's spacing, what lies beyond the paste is re-sampled to it, and no
// write leaves the buffer's 4096 bins.
TEST_F(DspMerge, ResamplingBetweenPointCounts) {
  struct Case {
    double rate_hz;
    int part_points, response_points;
  } cases[] = {
      {kLow, 4096, 256},  {kLow, 256, 4096}, {kHigh, 4096, 256},
      {kHigh, 256, 4096}, {kLow, 1024, 512}, {kHigh, 512, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate_hz << " Hz, part " << c.part_points << ", response "
                                      << c.response_points);
    allocate_blocks();
    merge_clear();
    impedance_block.bin[2 * kMergeHighBase] = {real(kCanary), real(kCanary)};
    const bool is_low = c.rate_hz < 10000;
    // The part: the whole band of a first response.
    ramp_response(c.part_points, c.rate_hz, 1000);
    paste_fix(1, true);
    EXPECT_EQ(is_low ? merge_state.n_low : merge_state.n_high, std::min(c.part_points, 4096));
    // The second response pasted below an edge of a quarter of its band.
    const double edge = c.rate_hz / 8;
    ramp_response(c.response_points, c.rate_hz, 50000);
    paste_fix(edge, false);
    const int n = std::min(c.part_points, c.response_points);
    EXPECT_EQ(is_low ? merge_state.n_low : merge_state.n_high, n);
    EXPECT_EQ(d(impedance_block.bin[2 * kMergeHighBase].re), kCanary);
    const int ratio_response = c.response_points / n, ratio_part = c.part_points / n;
    const double step = c.rate_hz / n;
    auto part_bin = [&](int o) { return is_low ? low(o) : high(o); };
    for (int o = 1; o < n / 2; ++o) {
      const double f = o * step;
      if (f < edge) {
        // (a high-rate paste below its edge starts at the crossover)
        if (is_low || f >= d(merge_state.crossover_hz)) {
          ASSERT_EQ(part_bin(o), 50000.0 + o * ratio_response) << o;
        }
      } else if (!is_low || f < d(merge_state.crossover_hz)) {
        ASSERT_EQ(part_bin(o), 1000.0 + o * ratio_part) << o;
      }
    }
  }
}

TEST_F(DspMerge, FixedLowPasteAboveTheCrossoverRaisesIt) {
  merge_clear();
  ramp_response(4096, kLow, 10000);
  paste_fix(200, false);
  ASSERT_EQ(d(merge_state.crossover_hz), 700.0);
  // A low paste above an edge beyond the crossover moves the crossover there.
  paste_fix(800, true);
  EXPECT_EQ(d(merge_state.crossover_hz), 800.0);
}

TEST_F(DspMerge, SumAddsTheResponseWithGainAndDelay) {
  merge_clear();
  ramp_response(4096, kHigh, 100);
  paste_fix(20, true);
  ramp_response(4096, kHigh, 100);
  settings.frequency_gain_db = real(20 * std::log10(2.0));  // twice the amplitude
  settings.phase_delay_ms = 0;
  merge_compose(true, false, true);
  for (int k = 100; k <= 1300; k += 300) EXPECT_NEAR(high(k), 3 * (100.0 + k), 0.02 * k) << k;
  // A delay turns the pasted response: a quarter turn at 1/(4 tau).
  merge_clear();
  frequency_block.point_count = 4096;
  frequency_block.rate_hz = kHigh;
  for (int k = 0; k < 4096; ++k) frequency_block.bin[k] = {1, 0};
  settings.frequency_gain_db = 0;
  settings.phase_delay_ms = real(1000.0 / (4 * 15.0 * 100));  // 1/(4 f) at bin 100
  paste_fix(20, true);
  EXPECT_NEAR(d(impedance_block.bin[kMergeHighBase + 100].re), 0.0, 1e-4);
  EXPECT_NEAR(d(impedance_block.bin[kMergeHighBase + 100].im), 1.0, 1e-4);
}

// A crossover far above the low rate's band: the low part ends where its data
// end and the response takes the rest from the high part.
TEST_F(DspMerge, ToResponseStaysInsideTheParts) {
  const struct {
    int n_low, n_high;
    double crossover;
  } cases[] = {{4096, 4096, 5000}, {256, 4096, 900}, {4096, 256, 20000}, {256, 256, 30000}};
  for (const auto& c : cases) {
    allocate_blocks();
    merge_clear();
    for (int j = 0; j < kMergeHighBase; ++j) {
      impedance_block.bin[j] = {real(1), 0};
      impedance_block.bin[kMergeHighBase + j] = {real(2), 0};
    }
    impedance_block.bin[2 * kMergeHighBase] = {real(kCanary), 0};
    merge_state.n_low = static_cast<std::int16_t>(c.n_low);
    merge_state.n_high = static_cast<std::int16_t>(c.n_high);
    merge_state.low_part_present = merge_state.high_part_present = true;
    merge_state.crossover_hz = c.crossover;
    ASSERT_TRUE(merge_to_response());
    for (int i = 1; i <= c.n_high / 2; ++i) {
      const double v = d(frequency_block.bin[i].re);
      ASSERT_TRUE(v == 1 || v == 2 || (i == 2048 && v == 0)) << i << " " << v;
    }
  }
}

// Whatever the parts, the response, the crossover and the edge, a compose
// writes only the buffer's 4096 bins and reads only what the response holds.
TEST_F(DspMerge, AnyPointCountsAndEdgesStayInside) {
  std::mt19937 gen(13);
  const int sizes[] = {4, 64, 256, 512, 1024, 2048, 4096};
  const double rates[] = {1920, 61440};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  for (int round = 0; round < 300; ++round) {
    allocate_blocks();
    merge_clear();
    impedance_block.bin[2 * kMergeHighBase] = {real(kCanary), real(kCanary)};
    merge_state.n_low = static_cast<std::int16_t>(sizes[pick(7)]);
    merge_state.n_high = static_cast<std::int16_t>(sizes[pick(7)]);
    merge_state.low_part_present = pick(2) == 1;
    merge_state.high_part_present = pick(2) == 1;
    merge_state.crossover_hz = std::uniform_real_distribution<double>(1, 30000)(gen);
    merge_state.paste_edge_hz = std::uniform_real_distribution<double>(1, 30000)(gen);
    merge_state.paste_above = pick(2) == 1;
    const int s = sizes[pick(7)];
    ramp_response(s, rates[pick(2)], 1);
    static ComplexBlock response;
    response = frequency_block;
    merge_enter();
    merge_compose(pick(2) == 1, pick(2) == 1, pick(2) == 1);
    ASSERT_EQ(d(impedance_block.bin[2 * kMergeHighBase].re), kCanary) << round;
    ASSERT_EQ(std::memcmp(&response, &frequency_block, sizeof response), 0) << round;
    for (int i = 0; i < merge_curve.count; ++i) {
      // The buffer is empty, so every value is 0 or a response bin k below
      // half the count (its imaginary part -k tells which).
      ASSERT_LE(std::fabs(d(merge_curve.point[i].value.im)), s / 2 - 1) << round;
    }
    if (merge_to_response()) {
      ASSERT_EQ(d(impedance_block.bin[2 * kMergeHighBase].re), kCanary) << round;
    }
  }
}

// A configuration may bring rates far off any measurement's: a compose with
// them ends, and stays inside the buffer.
TEST_F(DspMerge, RatesFarOffTheMeasurementsStillCompose) {
  for (const auto& [low_rate, high_rate] :
       {std::pair{1e-30, 61440.0}, {1920.0, 1e-30}, {1e-30, 1e-30}}) {
    allocate_blocks();
    settings.low_rate_hz = real(low_rate);
    settings.high_rate_hz = real(high_rate);
    merge_clear();
    impedance_block.bin[2 * kMergeHighBase] = {real(kCanary), real(kCanary)};
    ramp_response(512, kLow, 1);
    merge_enter();
    for (bool with_response : {false, true}) merge_compose(with_response, true, true);
    EXPECT_EQ(d(impedance_block.bin[2 * kMergeHighBase].re), kCanary)
        << low_rate << " " << high_rate;
  }
}

TEST_F(DspMerge, NothingToCopyWithoutAPart) {
  merge_clear();
  ramp_response(512, kHigh, 7);
  EXPECT_FALSE(merge_to_response());
  EXPECT_EQ(frequency_block.point_count, 512);
  EXPECT_EQ(d(frequency_block.bin[3].re), 10.0);
}

TEST_F(DspMerge, ClearAndEnter) {
  settings.impedance_data_present = true;
  impedance_block.bin[5] = {3, 3};
  merge_clear();
  EXPECT_TRUE(merge_state.in_use);
  EXPECT_FALSE(settings.impedance_data_present);
  EXPECT_EQ(d(impedance_block.bin[5].re), 0.0);
  merge_state.paste_edge_hz = 900;
  ramp_response(4096, kLow, 0);
  merge_enter();
  EXPECT_FALSE(merge_state.response_high_rate);
  EXPECT_EQ(d(merge_state.paste_edge_hz), 625.0);
  ramp_response(4096, kHigh, 0);
  merge_state.paste_edge_hz = 900;
  merge_enter();
  EXPECT_TRUE(merge_state.response_high_rate);
  EXPECT_EQ(d(merge_state.paste_edge_hz), 900.0);
}

}  // namespace
}  // namespace dsp_test
