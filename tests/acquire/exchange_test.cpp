// The port protocol: nibble decoding, the exact byte sequence, the busy wait
// with its time-out across the 16-bit wrap and midnight.
#include <gtest/gtest.h>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"

namespace {

using acquire_test::PortSeam;
using acquire_test::ScriptedModule;

// Drives the acquisition code through PortSeam, which installs a fake module and a virtual clock,
// then checks the bytes written, the samples decoded and the seconds used up. Most exchange tests
// queue a record in ScriptedModule, run module_exchange and let keep gather the samples into a
// Collected. DeadModule stands in where the busy line must stay up. Each device is declared before
// its PortSeam, because the seam keeps a reference and has to be torn down first. The settings are
// shared globals, so a test that changes them puts the defaults back.
struct DecodeCase {
  std::uint8_t s1, s2, s3;
  int value;
};

TEST(NibbleDecoding, EdgeCases) {
  // The first byte carries the top nibble, and each nibble arrives in the upper four bits with its
  // highest bit inverted: 0x90, 0xA0, 0xB0 give 1, 2, 3, so 0x123. The lower four bits must not
  // matter, hence the rows with 0x8F and 0x7A. The 12-bit word is signed: 0x70 three times gives
  // 0xFFF, which is -1.
  const DecodeCase cases[] = {
      {0x80, 0x80, 0x80, 0},     {0x70, 0x70, 0x70, -1},    {0xF0, 0x70, 0x70, 2047},
      {0x00, 0x80, 0x80, -2048}, {0x8F, 0x8F, 0x8F, 0},     {0x7A, 0x75, 0x7F, -1},
      {0x90, 0xA0, 0xB0, 0x123}, {0x00, 0x8F, 0x83, -2048},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(acquire::decode_sample(c.s1, c.s2, c.s3), c.value)
        << std::hex << int(c.s1) << " " << int(c.s2) << " " << int(c.s3);
  }
}

// The limit itself still counts as good, on both sides of zero.
TEST(Overload, LimitIs2020) {
  EXPECT_FALSE(acquire::is_overload(2020));
  EXPECT_FALSE(acquire::is_overload(-2020));
  EXPECT_TRUE(acquire::is_overload(2021));
  EXPECT_TRUE(acquire::is_overload(-2021));
}

struct Collected {
  std::vector<int> values;
};
// Runs once per decoded sample. Sample numbers start at 1 and must arrive without gaps or repeats,
// so k has to be one more than the number already kept.
void keep(void* context, int k, int v) {
  auto& c = *static_cast<Collected*>(context);
  EXPECT_EQ(k, static_cast<int>(c.values.size()) + 1);
  c.values.push_back(v);
}

TEST(ModuleExchange, WritesTheExactSequenceAndDecodesEverySample) {
  ScriptedModule module;
  std::vector<int> record(4095);
  // Since 37 is odd, the 4095 values are all different and cover the converter's range except
  // 2011, so a swapped or lost nibble shows up.
  for (int i = 0; i < 4095; ++i) record[i] = (i * 37) % 4096 - 2048;
  module.records.push_back(record);
  PortSeam seam(module);
  settings.rate_selection = 1;
  settings.input_selection = 2;
  const int base = acquire::control_base(true);
  EXPECT_EQ(base, 64 + 48 + 128 + 4);

  Collected got;
  const auto result = acquire::module_exchange(base, acquire::ExchangeKind::mls, keep, &got);
  // Reset before the checks, because a failing ASSERT leaves the test at once and would carry
  // these settings into the next one.
  settings = MeasurementSettings{};

  EXPECT_FALSE(result.no_response);
  EXPECT_TRUE(result.overload);  // the record reaches -2048
  EXPECT_EQ(got.values, record);
  const auto& w = module.writes;
  ASSERT_EQ(w.size(), 5u + 3u * 4095u + 2u);
  // With base 244 these are 247, 255, 127, 119, 127: bit 3 rises while bit 7 is set, which arms
  // the fake, and the drop of bit 7 with bit 3 still up starts the record.
  const std::vector<int> head = {base + 3, base + 11, base + 11 - 128, base + 3 - 128,
                                 base + 11 - 128};
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(w[i], head[i]) << i;
  for (int k = 0; k < 4095; ++k) {
    // Each sample takes three writes after the five of the start. Their low two bits select the
    // top, middle and low nibble in turn (2, 1, 3), and the change to 2 moves the fake on to the
    // next sample.
    const std::size_t at = 5 + 3 * k;
    ASSERT_EQ(w[at], base - 128 + 10);
    ASSERT_EQ(w[at + 1], base - 128 + 9);
    ASSERT_EQ(w[at + 2], base - 128 + 11);
  }
  EXPECT_EQ(w[w.size() - 2], base - 128 + 3);
  EXPECT_EQ(w.back(), base - 128 + 2);
}

TEST(ModuleExchange, OverloadOnlyAbove2020) {
  for (const int peak : {2020, -2020, 2021, -2021}) {
    ScriptedModule module;
    module.records.push_back({0, peak, 5});
    PortSeam seam(module);
    Collected got;
    const auto result = acquire::module_exchange(acquire::control_base(false),
                                                 acquire::ExchangeKind::impulse, keep, &got);
    EXPECT_EQ(result.overload, std::abs(peak) > 2020) << peak;
  }
}

// A module that never drops its busy line.
class DeadModule : public platform::PortDevice {
 public:
  void write_data(std::uint8_t) override {}
  // All ones keeps bit 3 up, the bit that tells the fake's busy answer 0x88 from its data answers.
  // Read as data, it decodes to 0x777, or 1911, which is below the overload limit.
  std::uint8_t read_status() override { return 0xFF; }
};

TEST(BusyWait, ReturnsWhenTheBusyLineDrops) {
  ScriptedModule module;
  module.busy_reads = 5;
  PortSeam seam(module);
  // The fake is only busy after a start, so the arm and start bytes are written by hand; without
  // them the wait would end at once and prove nothing.
  module.write_data(0x93);
  module.write_data(0x9B);
  module.write_data(0x1B);
  EXPECT_FALSE(acquire::wait_while_busy(8));
}

struct TimeoutCase {
  const char* name;
  int start;  // the second of the day the wait starts at
  int limit_s;
  std::uint16_t ends_at;  // the clock's 16-bit seconds that end the wait
};

// The DOS seconds of the day wrap at 65536 (18:12:16) and start again at
// midnight; below 8 s the start is taken anew.
TEST(BusyWait, TimesOutAcrossTheWrapAndMidnight) {
  // After the wrap or midnight the start is last renewed at second 7, so a limit of 8 ends at 15
  // and a limit of 10 at 17. The row starting at 3 meets the same rule without any wrap.
  const TimeoutCase cases[] = {
      {"plain", 1000, 8, 1008},
      {"mls limit", 1000, 10, 1010},
      {"16-bit wrap", 65534, 8, 15},
      {"midnight", 86398, 8, 15},
      {"starting just after midnight", 3, 10, 17},
  };
  for (const auto& c : cases) {
    DeadModule dead;
    PortSeam seam(dead, c.start);
    EXPECT_TRUE(acquire::wait_while_busy(c.limit_s)) << c.name;
    EXPECT_EQ(PortSeam::seconds(), c.ends_at) << c.name;
  }
}

TEST(ModuleExchange, DeadModuleStillReadsOutAndReportsNoResponse) {
  DeadModule dead;
  PortSeam seam(dead);
  Collected got;
  const auto result = acquire::module_exchange(acquire::control_base(false),
                                               acquire::ExchangeKind::impulse, keep, &got);
  EXPECT_TRUE(result.no_response);
  EXPECT_EQ(got.values.size(), 4095u);
  // The clock starts at 1000 and the impulse limit is 8 s; a second time-out during the read-out
  // would push it past 1008.
  EXPECT_EQ(PortSeam::seconds(), 1008) << "one time-out, then the read-out waits no more";
}

TEST(StepWait, CountsPerBuildAndMode) {
  settings.delay_unit = 1;
  EXPECT_EQ(acquire::step_wait_count(acquire::ExchangeKind::mls), 0);  // one iteration
  settings.delay_unit = 2;
  const int impulse = kReal48Build ? 2 : 80;
  EXPECT_EQ(acquire::step_wait_count(acquire::ExchangeKind::impulse), impulse);
  // The division drops the remainder: 2 / 4 is 0 in the 48-bit build, 80 / 4 is 20 in the other.
  EXPECT_EQ(acquire::step_wait_count(acquire::ExchangeKind::impulse_repeat), impulse / 4);
  settings.delay_unit = 9;
  EXPECT_EQ(acquire::step_wait_count(acquire::ExchangeKind::mls), 2);
  settings = MeasurementSettings{};
}

TEST(ModulePort, OutOfRangeNumbersFallBackToLpt1) {
  // A refused number still selects port 1, so the return value is the only sign that the request
  // was not met.
  for (const int n : {0, 4, -1}) {
    EXPECT_FALSE(acquire::select_module_port(n)) << n;
    EXPECT_EQ(acquire::module.lpt_number, 1);
    EXPECT_EQ(acquire::module.status_port, settings.module_port + 1);
  }
  EXPECT_TRUE(acquire::select_module_port(1));
}

}  // namespace
