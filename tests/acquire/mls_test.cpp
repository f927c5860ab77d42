// The sequence, the permutation tables and the deconvolution against a direct
// circular correlation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "acquire/acquire.h"
#include "dsp/lanes48.h"

using acquire::mls_work;

namespace {

// Checks the MLS generator, the two permutation tables and the deconvolution built on them. Tests
// fill mls_work.raw with a record, call mls_deconvolve with the record's number and compare
// time_block with values worked out by hand or by a direct sum. The tables are built once for the
// suite and must exist before any deconvolution. Lag k lands in sample k + 1, and the block has
// one sample more than the 4095 of a period.
constexpr int kN = 4095;
constexpr double kScale = 3.1 / 2000.0 / 2048.0;

// Restarts the shared generator from its reset state, so each call returns the same 4095 bits, as
// 0 and 1.
std::vector<int> sequence() {
  acquire::mls_reset();
  std::vector<int> s(kN);
  for (int& b : s) b = acquire::mls_step();
  return s;
}

class MlsTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { acquire::build_mls_tables(); }
  // A record number above 1 averages into what time_block already holds, so nothing may be left
  // over from an earlier test.
  void TearDown() override { time_block = TimeBlock{}; }
  static double tolerance() { return kReal48Build ? 1e-9 : 1e-6; }
};

TEST_F(MlsTables, GeneratorReturnsToAllOnesAfterExactly4095Steps) {
  acquire::mls_reset();
  int ones = 0;
  for (int n = 1; n <= kN; ++n) {
    ones += acquire::mls_step();
    const bool all_ones =
        std::all_of(std::begin(acquire::mls_register.cell), std::end(acquire::mls_register.cell),
                    [](int c) { return c == 1; });
    // All ones may come back at step 4095 and no sooner; an earlier return would mean a shorter
    // period.
    ASSERT_EQ(all_ones, n == kN) << n;
  }
  // A full period has 2048 ones and 2047 zeros. This surplus of one is what the constant-record
  // test relies on.
  EXPECT_EQ(ones, 2048);
  const auto s = sequence();
  for (int n = 0; n + 12 < kN; ++n)
    ASSERT_EQ(s[n + 12], s[n] ^ s[n + 1] ^ s[n + 2] ^ s[n + 10]) << n;
}

TEST_F(MlsTables, StatedEntriesAndPermutations) {
  const auto* p = mls_work.input_permutation;
  const auto* q = mls_work.output_permutation;
  EXPECT_EQ(p[0], 877);
  EXPECT_EQ(p[11], 4095);
  // The first twelve entries are the single-bit numbers 1, 2, 4 up to 2048.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(q[i], 1 << i) << i;
  EXPECT_EQ(q[12], 3077);
  // Sorted, each table must read 1 to 4095. A repeated entry would use one place twice and leave
  // another out. The entries count from 1, while the tables themselves are indexed from 0.
  for (const auto* table : {p, q}) {
    std::vector<int> sorted(table, table + kN);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < kN; ++i) ASSERT_EQ(sorted[i], i + 1);
  }
}

TEST_F(MlsTables, ConstantRecordGivesTheSameValueAtEveryLag) {
  // At every lag the sum is 100 * (2048 - 2047), which is 100 before scaling.
  std::fill(mls_work.raw, mls_work.raw + kN, 100);
  acquire::mls_deconvolve(time_block, 1);
  for (int k = 1; k <= 4096; ++k)
    ASSERT_NEAR(to_double(time_block.sample[k]), 100 * kScale, tolerance()) << k;
}

TEST_F(MlsTables, TheSequenceItselfGives4095AtLagZero) {
  const auto s = sequence();
  // Bits 0 and 1 become chips -1 and +1. At lag zero all 4095 products are +1; at any other lag
  // 2047 are +1 and 2048 are -1, which leaves -1.
  for (int n = 0; n < kN; ++n) mls_work.raw[n] = static_cast<std::int16_t>(2 * s[n] - 1);
  acquire::mls_deconvolve(time_block, 1);
  EXPECT_NEAR(to_double(time_block.sample[1]), 4095 * kScale, tolerance());
  for (int k = 2; k <= kN; ++k)
    ASSERT_NEAR(to_double(time_block.sample[k]), -kScale, tolerance()) << k;
  // The extra last sample repeats its neighbour; it does not wrap round to the peak at lag zero.
  EXPECT_EQ(time_block.sample[4096], time_block.sample[4095]);
}

TEST_F(MlsTables, TransformEqualsTheDirectCircularCorrelation) {
  const auto s = sequence();
  // The fixed seed keeps the record, and so any failure, repeatable.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> counts(-2048, 2047);
  for (int n = 0; n < kN; ++n) mls_work.raw[n] = static_cast<std::int16_t>(counts(rng));
  acquire::mls_deconvolve(time_block, 1);
  for (const int k : {0, 1, 2, 100, 2047, 4094}) {
    long long sum = 0;
    // Adding kN before the second remainder is needed because n - k can be negative and % keeps
    // the sign: n = 0, k = 2 gives -2, then 4093. The sum reads raw after the deconvolution, so
    // this also relies on mls_deconvolve leaving the record unchanged.
    for (int n = 0; n < kN; ++n) sum += mls_work.raw[n] * (2 * s[((n - k) % kN + kN) % kN] - 1);
    const double expected = static_cast<double>(sum) * kScale;
    EXPECT_NEAR(to_double(time_block.sample[k + 1]), expected,
                1e-5 * std::max(1.0, std::abs(expected)))
        << k;
  }
}

TEST_F(MlsTables, LaterRecordsKeepTheRunningMean) {
  std::fill(mls_work.raw, mls_work.raw + kN, 100);
  acquire::mls_deconvolve(time_block, 1);
  std::fill(mls_work.raw, mls_work.raw + kN, 300);
  // Record 2 weighs the stored mean once and the new record once: (100 + 300) / 2 is 200.
  acquire::mls_deconvolve(time_block, 2);
  EXPECT_NEAR(to_double(time_block.sample[7]), 200 * kScale, tolerance());
}

// In the 48-bit build the scaling runs four lags at a time where the
// processor can: every sample, and the overflow flag, as one at a time.
TEST_F(MlsTables, FourLagsAtATimeGiveTheBitsOfOneAtATime) {
#ifdef ANALYZER_REAL48
  std::mt19937 rng(48);
  std::uniform_int_distribution<int> counts(-2048, 2047), pick(0, 9);
  std::uniform_real_distribution<double> level(-1.0, 1.0);
  for (int counter : {1, 2, 3, 7}) {
    for (bool near_the_top : {false, true}) {
      for (int n = 0; n < kN; ++n) {
        const int choice = pick(rng);
        // About one count in ten is forced to zero and one in ten to the converter's maximum, so
        // that these edges turn up among the random counts.
        mls_work.raw[n] = static_cast<std::int16_t>(choice == 0   ? 0
                                                    : choice == 1 ? 2047
                                                                  : counts(rng));
      }
      // Running means over earlier records, some at the top of the range.
      TimeBlock before;
      // In the second round about one sample in ten is scaled by 1.7e38, close to the largest
      // 48-bit real, to put the overflow path to work as well.
      for (int k = 1; k <= kMaxPoints; ++k)
        before.sample[k] = near_the_top && pick(rng) == 0 ? 1.7e38 * level(rng) : level(rng);
      TimeBlock results[2];
      bool overflowed[2];
      for (bool lanes : {true, false}) {
        lanes48::set_enabled(lanes);
        // Both passes need the same starting means and a cleared flag, since the deconvolution
        // updates the block in place and the flag would otherwise carry over.
        time_block = before;
        Real48::clear_overflow();
        acquire::mls_deconvolve(time_block, counter);
        results[lanes] = time_block;
        overflowed[lanes] = Real48::overflowed();
      }
      // Lanes are a global switch and the last pass turned them off, so they go back on for
      // whatever runs next.
      lanes48::set_enabled(true);
      Real48::clear_overflow();
      EXPECT_EQ(overflowed[true], overflowed[false]) << counter;
      for (int k = 1; k <= kMaxPoints; ++k) {
        // Bytes are compared, not values within a tolerance, because the two ways must agree to
        // the last bit.
        ASSERT_EQ(results[true].sample[k].bytes(), results[false].sample[k].bytes())
            << "record " << counter << ", sample " << k;
      }
    }
  }
#else
  // Reports the test as skipped in the other build, so it does not pass without having checked
  // anything.
  GTEST_SKIP() << "the 48-bit build's lanes";
#endif
}

}  // namespace
