#include <gtest/gtest.h>

#include <cstring>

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

TEST_F(DspWaterfall, SlicesGateLaterAndEndEmpty) {
  fill_time_random(5);
  settings.record_size = 512;
  settings.sample_rate = 61440;
  settings.marker1 = 10;
  settings.marker2 = 60;
  waterfall_begin();
  EXPECT_FALSE(settings.frequency_data_present);
  const double f0 = d(waterfall_slice_spectrum(0, false));
  EXPECT_EQ(settings.gate_length, 50);
  EXPECT_NEAR(f0, 61440.0 / 50 / 1.1, 1e-3);
  EXPECT_NEAR(d(waterfall_slice_spectrum(20, false)), 61440.0 / 30 / 1.1, 1e-3);
  EXPECT_EQ(settings.gate_length, 30);
  EXPECT_EQ(d(waterfall_slice_spectrum(50, false)), 0.0);  // marker 1 + o reached marker 2
}

TEST_F(DspWaterfall, RestorePutsBackBlockAndSettings) {
  make_response(1024, 61440, 3);
  settings.record_size = 256;
  settings.marker2 = 400;  // beyond the record
  settings.window_type = 2;
  static ComplexBlock before;
  before = frequency_block;
  const MeasurementSettings kept = settings;
  waterfall_begin();
  EXPECT_EQ(settings.marker2, 255);
  fill_time_random(9);
  waterfall_slice_spectrum(4, false);
  waterfall_restore();
  EXPECT_EQ(std::memcmp(&before, &frequency_block, sizeof before), 0);
  EXPECT_EQ(settings.marker2, kept.marker2);
  EXPECT_EQ(settings.gate_length, kept.gate_length);
  EXPECT_TRUE(settings.frequency_data_present);
}

TEST_F(DspWaterfall, LevelIsTheSmoothedLevelPlusTheOffset) {
  make_response(512, 61440, 4);
  settings.frequency_gain = 6;
  wide level[2];
  const double want = d(level_db_of_power(smoothed_power(frequency_block, 7))) + 6;
  waterfall_levels_db(6, 7, level);
  EXPECT_NEAR(d(level[1]), want, 1e-6);
  settings.frequency_input_code = input_mic_corrected;
  settings.use_spl = true;
  settings.spl_reference = 90;
  const double spl = d(level_db_of_power(smoothed_power(frequency_block, 7))) - 90 + 92.94 +
                     d(settings.spl_offset_db);
  waterfall_levels_db(7, 7, level);
  EXPECT_NEAR(d(level[0]), spl, 1e-4);
}

}  // namespace
}  // namespace dsp_test
