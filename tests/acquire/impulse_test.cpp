// Impulse records: trigger, running mean, the triggered length, Collect's
// record count and its time-out; the trigger and MLS settings.
#include <gtest/gtest.h>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"

namespace {

using acquire_test::PortSeam;
using acquire_test::ScriptedModule;

// Runs single impulse records, whole Collect runs and the trigger settings against a module played
// by a fake port. A test queues records in a ScriptedModule, plugs it in through a PortSeam, sets
// the global settings and calls the acquire functions, then reads the result from time_block,
// settings and the bytes the module logged. Settings, time_block and acquire::acquisition are
// globals shared by the tests, so the fixture puts them back to defaults before and after each
// one.
class Acquisition : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = MeasurementSettings{};
    time_block = TimeBlock{};
    acquire::acquisition = acquire::Acquisition{};
  }
  void TearDown() override { SetUp(); }
  // Indexes time_block as the analyzer does, with the first stored sample at 1.
  static double sample(int k) { return to_double(time_block.sample[k]); }
  // A record's counts as stored: 2000 counts make 1.0. The quotient is narrowed to real so that
  // exact comparison with a stored sample holds.
  static double counts(double c) { return to_double(real(wide(c) / wide(2000))); }
};

struct TriggerCase {
  const char* name;
  std::vector<int> record;
  int level;
  bool rising;
  // May run past the given record: the module pads to 4095 with zeros, hence the 0 after 2, 5 in
  // the first case.
  std::vector<int> stored;  // counts expected at samples 1, 2, ...
};

TEST_F(Acquisition, TriggerStartsTheStoredRecordAtTheCrossing) {
  const TriggerCase cases[] = {
      {"rising through 0", {-3, -1, 2, 5}, 0, true, {2, 5, 0}},
      {"flat at the level triggers at sample 2", {0, 0, 7}, 0, true, {0, 7}},
      {"first sample never triggers", {9, 9, 4}, 9, false, {9, 4}},
      {"falling through -100", {50, -99, -101, 8}, -100, false, {-101, 8}},
  };
  for (const auto& c : cases) {
    // The cases share one test body, so each needs its own reset of the globals.
    SetUp();
    ScriptedModule module;
    module.records.push_back(c.record);
    // Declared after the module because the seam only borrows it: destruction in reverse order
    // unplugs the port before the module goes.
    PortSeam seam(module);
    settings.trigger_on = true;
    settings.trigger_rising = c.rising;
    settings.trigger_level_counts = static_cast<std::int16_t>(c.level);
    int counter = 1;
    acquire::acquire_impulse_record(time_block, counter);
    EXPECT_TRUE(acquire::acquisition.triggered) << c.name;
    // A triggered record moves the counter on from 1 to 2; an untriggered one leaves it, which is
    // how the caller knows to repeat.
    EXPECT_EQ(counter, 2) << c.name;
    for (std::size_t i = 0; i < c.stored.size(); ++i)
      EXPECT_EQ(sample(static_cast<int>(i) + 1), counts(c.stored[i])) << c.name << i;
  }
}

TEST_F(Acquisition, UntriggeredRecordIsTakenAgain) {
  ScriptedModule module;
  module.records.push_back({5, 6, 7});
  PortSeam seam(module);
  settings.trigger_on = true;
  // Neither 5, 6, 7 nor the zero padding reaches 100, so there is no crossing.
  settings.trigger_level_counts = 100;
  int counter = 1;
  acquire::acquire_impulse_record(time_block, counter);
  EXPECT_FALSE(acquire::acquisition.triggered);
  EXPECT_EQ(counter, 1);
}

std::vector<int> ramp_from(int trigger_at) {  // crosses level 0 rising at sample trigger_at
  std::vector<int> r(4095, 300);
  // Sample k sits at r[k - 1]. With trigger_at 1097, samples 1097 to 4095 hold 300, which is 2999
  // values to store.
  for (int k = 1; k < trigger_at; ++k) r[k - 1] = -10;
  return r;
}

TEST_F(Acquisition, TriggeredCollectKeepsTheShortestLengthAndSetsTheMarkers) {
  ScriptedModule module;
  module.records.push_back(std::vector<int>(4095, -10));  // no crossing: taken again
  module.records.push_back(ramp_from(1097));              // writes 1..2999, ends at 3000
  module.records.push_back(ramp_from(1597));              // ends at 2500
  PortSeam seam(module);
  settings.trigger_on = true;
  settings.impulse_averages[0] = 2;
  EXPECT_EQ(acquire::collect(), acquire::CollectResult::done);
  // Two averages but three starts, since the record without a crossing does not count.
  EXPECT_EQ(module.starts, 3);
  EXPECT_EQ(settings.marker1_sample, 1);
  EXPECT_EQ(settings.marker2_sample, 2500);
  EXPECT_EQ(sample(2499), counts(300));
  // From 2500 on only the longer record had data, so the average is cleared there.
  for (int k = 2500; k <= 4096; ++k) ASSERT_EQ(sample(k), 0) << k;
}

TEST_F(Acquisition, CollectAveragesTheRecords) {
  ScriptedModule module;
  module.records.push_back(std::vector<int>(4095, 100));
  module.records.push_back(std::vector<int>(4095, 300));
  PortSeam seam(module);
  settings.input_selection = 1;
  settings.impulse_averages[1] = 2;
  EXPECT_EQ(acquire::collect(), acquire::CollectResult::done);
  EXPECT_EQ(module.starts, 2);
  // The mean of 100 and 300 is 200 counts, and 200 / 2000 = 0.1.
  EXPECT_NEAR(sample(1), 0.1, 1e-6);
  EXPECT_NEAR(sample(4096), 0.1, 1e-6);
  EXPECT_EQ(settings.time_input_code, 1);
  EXPECT_EQ(settings.valid_length, 4095);
  EXPECT_EQ(to_double(settings.sample_rate_hz), 61440.0);
  // The second byte written is the one that arms the module: bit 0x80 with the strobe, 8, inside
  // the 11.
  EXPECT_EQ(module.writes[1], 0x80 + 0x20 + 11);  // PROBE1, high rate, no MLS
}

TEST_F(Acquisition, MlsCollectWithAveragingOneTakesOneRecord) {
  acquire::build_mls_tables();
  ScriptedModule module;
  module.records.push_back(std::vector<int>(4095, 40));
  PortSeam seam(module);
  settings.mls_mode = true;
  settings.rate_selection = 1;
  EXPECT_EQ(acquire::collect(), acquire::CollectResult::done);
  EXPECT_EQ(module.starts, 1);
  EXPECT_EQ(module.writes[1], 0x80 + 0x40 + 0x10 + 4 + 11);
  EXPECT_NEAR(sample(100), 40 * 3.1 / 2000 / 2048, 1e-7);
  EXPECT_EQ(to_double(settings.sample_rate_hz), 1920.0);
}

class Silent : public platform::PortDevice {
 public:
  void write_data(std::uint8_t) override {}
  // A status that never changes keeps the exchange waiting until its time-out.
  std::uint8_t read_status() override { return 0xFF; }
};

TEST_F(Acquisition, DeadModuleEndsCollectWithNoResponse) {
  for (const bool mls : {false, true}) {
    Silent dead;
    PortSeam seam(dead);
    settings.mls_mode = mls;
    EXPECT_EQ(acquire::collect(), acquire::CollectResult::no_response);
    EXPECT_TRUE(acquire::acquisition.no_response);
    // The seam starts the clock at second 1000 and each reading adds 1 ms, so the wait is 8 s for
    // an impulse and 10 s with MLS. A second attempt would show as a later time.
    EXPECT_EQ(PortSeam::seconds(), mls ? 1010 : 1008) << "one time-out, no more";
  }
}

TEST_F(Acquisition, TriggerAndMlsSettings) {
  EXPECT_TRUE(acquire::set_trigger(acquire::TriggerChoice::falling));
  EXPECT_TRUE(settings.trigger_on);
  EXPECT_FALSE(settings.trigger_rising);
  acquire::toggle_mls();
  EXPECT_TRUE(settings.mls_mode);
  // Switching MLS on turns the trigger off, and set_trigger then refuses until MLS is off again.
  EXPECT_FALSE(settings.trigger_on);
  EXPECT_FALSE(acquire::set_trigger(acquire::TriggerChoice::rising));
  EXPECT_FALSE(settings.trigger_on);
  acquire::toggle_mls();
  EXPECT_TRUE(acquire::set_trigger(acquire::TriggerChoice::rising));
  EXPECT_TRUE(acquire::set_trigger(acquire::TriggerChoice::off));
  EXPECT_FALSE(settings.trigger_on);
}

TEST_F(Acquisition, TriggerLevelFromPercent) {
  struct Case {
    double answer;
    bool taken;
    int level;
  };
  // Fractions drop towards zero: 10 percent gives 409 and 25 gives 1023. The order matters, as a
  // refused answer must leave the level of the case before it, here -409.
  const Case cases[] = {{50, true, 2047},    {-50, true, -2047}, {10, true, 409}, {-10, true, -409},
                        {50.5, false, -409}, {-51, false, -409}, {0.01, true, 0}, {25, true, 1023}};
  for (const auto& c : cases) {
    EXPECT_EQ(acquire::set_trigger_level(wide(c.answer)), c.taken) << c.answer;
    EXPECT_EQ(settings.trigger_level_counts, c.level) << c.answer;
  }
  // The shown value given back unchanged leaves the level alone.
  settings.trigger_level_counts = 100;
  EXPECT_FALSE(acquire::set_trigger_level(wide(real(acquire::trigger_level_percent()))));
  EXPECT_EQ(settings.trigger_level_counts, 100);
}

}  // namespace
