#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "dsp/dsp.h"
#include "dsp_fixture.h"

namespace dsp_test {
namespace {

class DspWaterfall : public DspTest {};

TEST_F(DspWaterfall, Geometry) {
  const struct {
    int steps;
    double length_ms, rate_hz;
    int p, k, slices;
    double shown_ms;
  } cases[] = {
      {45, 3, 61440, 3, 4, 47, 4 * 140000.0 / 61440 / 3},
      {179, 3, 61440, 1, 2, 141, 2 * 140000.0 / 61440},
      {2, 200, 1920, 70, 192, 3, 200},
      {140, 0.2, 61440, 1, 1, 141, 140000.0 / 61440},
  };
  for (const auto& c : cases) {
    const WaterfallGeometry g = waterfall_geometry(c.steps, c.length_ms, c.rate_hz);
    EXPECT_EQ(g.pixel_step, c.p) << c.steps;
    EXPECT_EQ(g.sample_step, c.k) << c.steps;
    EXPECT_EQ(g.slice_count, c.slices) << c.steps;
    EXPECT_NEAR(d(g.shown_ms), c.shown_ms, 1e-5) << c.steps;
  }
}

// Slice n starts at n k samples, and n k / rate * 1000 <= k * 140000 / rate / p
// is n p <= 140: when p divides 140 the last slice lies exactly on L' and is
// drawn, whatever rounding the span was computed with.
TEST_F(DspWaterfall, TheLastSliceOnTheSpanIsDrawnForEveryStepCount) {
  for (const auto& [length_ms, rate_hz] :
       {std::pair{3.0, 61440.0}, {200.0, 1920.0}, {1.7, 48000.0}}) {
    for (int steps = 2; steps <= 179; ++steps) {
      const WaterfallGeometry g = waterfall_geometry(steps, length_ms, rate_hz);
      const int p = std::max(1, 140 / steps);
      EXPECT_EQ(g.slice_count, 140 / p + 1) << steps << " steps at " << rate_hz;
    }
  }
  // The cases a floating test got wrong: 4, 10, 13, 14, 24..28 steps dropped
  // the last slice at the high rate and 3 ms.
  for (int steps : {4, 10, 13, 14, 24, 25, 26, 27, 28})
    EXPECT_EQ(waterfall_geometry(steps, 3, 61440).slice_count, 140 / (140 / steps) + 1) << steps;
}

// Whatever rate or length a file or a configuration brought, the geometry is
// bounded: at most 141 slices, a step a record can be cut by, a finite span.
TEST_F(DspWaterfall, GeometryIsBoundedForAnyRateAndLength) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double rate : {0.0, -61440.0, nan, inf, 1e-30, 1.0, 1e20, 1.7e38}) {
    for (double length : {-5.0, 0.0, 0.2, 3.0, 1000.0, 1e38}) {
      for (int steps : {2, 45, 179}) {
        const WaterfallGeometry g = waterfall_geometry(steps, length, rate);
        SCOPED_TRACE(::testing::Message() << rate << " Hz, " << length << " ms, " << steps);
        EXPECT_LE(g.slice_count, 141);
        EXPECT_GE(g.sample_step, 1);
        EXPECT_LE(g.sample_step, kMaxPoints + 1);
        EXPECT_TRUE(std::isfinite(d(g.shown_ms)) && d(g.shown_ms) >= 0);
        // analyzer's reals have no infinity: theirs saturates at the largest real.
        const bool usable = wide(rate) > wide(0) && std::isfinite(d(wide(rate)));
        EXPECT_EQ(g.slice_count, usable ? 140 / g.pixel_step + 1 : 0);
      }
    }
  }
  // A rate of 1e20 Hz: k far beyond the record, the span still about the length.
  const WaterfallGeometry g = waterfall_geometry(45, 3, 1e20);
  EXPECT_EQ(g.sample_step, kMaxPoints + 1);
  EXPECT_NEAR(d(g.shown_ms), 3.0, 1e-6);
}

TEST_F(DspWaterfall, SlicesGateLaterAndEndEmpty) {
  fill_time_random(5);
  settings.record_size = 512;
  settings.sample_rate_hz = 61440;
  settings.marker1_sample = 10;
  settings.marker2_sample = 60;
  static WaterfallRun run;
  waterfall_start(run);
  EXPECT_FALSE(run.settings.frequency_data_present);
  const double f0 = d(waterfall_slice_spectrum(run, 0, false));
  EXPECT_EQ(run.settings.gate_length_samples, 50);
  EXPECT_NEAR(f0, 61440.0 / 50 / 1.1, 1e-3);
  EXPECT_NEAR(d(waterfall_slice_spectrum(run, 20, false)), 61440.0 / 30 / 1.1, 1e-3);
  EXPECT_EQ(run.settings.gate_length_samples, 30);
  EXPECT_EQ(d(waterfall_slice_spectrum(run, 50, false)), 0.0);  // marker 1 + o reached marker 2
}

// The slices work on the run's copy: the data in memory change only when a
// finished run commits, and then to what the run left (frequency data absent,
// marker 2 inside the record, the last slice's spectrum).
TEST_F(DspWaterfall, ARunChangesTheDataOnlyWhenItCommits) {
  make_response(1024, 61440, 3);
  settings.record_size = 256;
  settings.marker2_sample = 400;  // beyond the record
  settings.window_type = 2;
  static ComplexBlock before;
  before = frequency_block;
  const MeasurementSettings kept = settings;
  static WaterfallRun run;
  waterfall_start(run);
  EXPECT_EQ(run.settings.marker2_sample, 255);
  fill_time_random(9);
  waterfall_slice_spectrum(run, 4, false);
  EXPECT_EQ(std::memcmp(&before, &frequency_block, sizeof before), 0);
  EXPECT_EQ(std::memcmp(&kept, &settings, sizeof kept), 0);
  waterfall_commit(run);
  EXPECT_EQ(std::memcmp(&run.spectrum, &frequency_block, sizeof before), 0);
  EXPECT_EQ(settings.marker2_sample, 255);
  EXPECT_EQ(settings.gate_length_samples, run.settings.gate_length_samples);
  EXPECT_FALSE(settings.frequency_data_present);
}

// A slice caches only the magnitudes its levels read, smoothing included, and
// a committed run the whole cache: the levels and the committed spectrum are
// those of a run that cached every magnitude, to the bit.
TEST_F(DspWaterfall, ASliceCachesWhatItsLevelsReadAndTheCommitAll) {
  fill_time_random(7);
  settings.record_size = 4096;
  settings.sample_rate_hz = 61440;
  settings.marker1_sample = 30;
  settings.marker2_sample = 2000;
  constexpr int kTop = 1333;
  for (const double ratio : {0.0, 1.12246204830937298143, 1.5, 3.0, 1e6}) {
    SCOPED_TRACE(ratio);
    restore_smoothing(ratio > 0 ? 1 : 0, real(ratio));
    static WaterfallRun whole, part;
    waterfall_start(whole);
    waterfall_start(part);
    part.level_top_bin = kTop;
    static wide whole_db[kTop], part_db[kTop];
    for (const int offset : {0, 700}) {
      waterfall_slice_spectrum(whole, offset, false);
      waterfall_slice_spectrum(part, offset, false);
      waterfall_levels_db(whole, 1, kTop, whole_db);
      waterfall_levels_db(part, 1, kTop, part_db);
      EXPECT_EQ(std::memcmp(whole_db, part_db, sizeof whole_db), 0) << offset;
    }
    waterfall_commit(part);
    EXPECT_EQ(std::memcmp(&frequency_block, &whole.spectrum, sizeof frequency_block), 0);
  }
}

TEST_F(DspWaterfall, LevelIsTheSmoothedLevelPlusTheOffset) {
  make_response(512, 61440, 4);
  static WaterfallRun run;
  run.spectrum = frequency_block;
  run.settings = settings;
  run.settings.frequency_gain_db = 6;
  wide level[2];
  const double want = d(level_db_of_power(smoothed_power(frequency_block, 7))) + 6;
  waterfall_levels_db(run, 6, 7, level);
  EXPECT_NEAR(d(level[1]), want, 1e-6);
  run.settings.frequency_input_code = input_mic_corrected;
  run.settings.use_spl = true;
  run.settings.spl_reference_db = 90;
  const double spl = d(level_db_of_power(smoothed_power(frequency_block, 7))) - 90 + 92.94 +
                     d(run.settings.spl_offset_db);
  waterfall_levels_db(run, 7, 7, level);
  EXPECT_NEAR(d(level[0]), spl, 1e-4);
}

}  // namespace
}  // namespace dsp_test
