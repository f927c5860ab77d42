// The simulated module: its side of the protocol byte for byte, its
// parameters, and the bench it measures (ranges, MLS against impulse mode,
// impedance and acoustic delay against the bench's own values).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "simulator/simulator.h"
#include "support/temp_path.h"

namespace {

using acquire_test::PortSeam;

// A scratch file of this process, removed when the test is done with it.
struct TempFile {
  std::string path;
  // The temporary stream is destroyed at the end of its statement, so the text is flushed and the
  // file closed before a test hands the path to the module.
  TempFile(const std::string& name, const std::string& text)
      : path(test_support::process_temp_path("acq_sim_" + name)) {
    std::ofstream(path) << text;
  }
  ~TempFile() { std::remove(path.c_str()); }
  // The destructor removes the file by path, so a copy going out of scope would delete it while
  // the other object still needs it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
};

// Starts from the bench's defaults and applies the changes in list order. A refused change is
// recorded as a failure of the calling test, but the later changes are still applied.
std::unique_ptr<platform::PortDevice> bench(
    std::initializer_list<std::pair<const char*, std::string>> changes = {}) {
  std::string error;
  auto device = simulator::make_module_device("sim", error);
  EXPECT_TRUE(device) << error;
  for (const auto& [name, value] : changes)
    EXPECT_TRUE(device->set_parameter(name, value, error)) << name << error;
  return device;
}

TEST(SimulatedModule, AnswersTheExchangeStatusByteByStatusByte) {
  // One value per line, each chosen for a conversion case: 3000 and -3000 lie outside the 12-bit
  // range and come back as 2047 and -2048, and 0.6 rounds to 1.
  const TempFile ir("ir.txt", "1000\n-1\n2047\n3000 # clipped\n-3000\n291\n0.6\n");
  auto module = bench({{"noise_counts", "0"}, {"busy_polls", "5"}, {"mic_ir", ir.path}});
  const int base = 0x90;  // MIC, high rate, impulse
  module->write_data(base + 3);
  EXPECT_EQ(module->read_status() & 0x08, 0);
  // 0x9B and then 0x1B differ only in bit 7. Dropping that bit while bit 3 is high starts the
  // capture.
  module->write_data(base + 11);
  module->write_data(base + 11 - 128);
  // On the virtual clock the status reads themselves use up the wait: with busy_polls at 5, five
  // reads show bit 3 set and the sixth shows it clear.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(module->read_status() & 0x08, 0x08) << i;
  EXPECT_EQ(module->read_status() & 0x08, 0);
  module->write_data(base + 3 - 128);
  module->write_data(base + 11 - 128);
  const int expected[] = {1000, -1, 2047, 2047, -2048, 291, 1, 0, 0};
  for (int k = 1; k <= 4095; ++k) {
    std::uint8_t s[3];
    // Bit 3 plus selects 2, 1 and 3 fetch the high, middle and low nibble in that order. Each
    // arrives in the upper half of the status byte with its top bit inverted: 291 is 0x123, so the
    // upper halves read 9, A and B.
    const int select[3] = {10, 9, 11};
    for (int i = 0; i < 3; ++i) {
      module->write_data(static_cast<std::uint8_t>(base - 128 + select[i]));
      s[i] = module->read_status();
      ASSERT_EQ(s[i] & 0x08, 0) << k;
    }
    const int v = acquire::decode_sample(s[0], s[1], s[2]);
    // k counts from 1. The file holds seven values, so everything from the eighth sample on must
    // read as zero.
    ASSERT_EQ(v, k <= 9 ? expected[k - 1] : 0) << k;
  }
  module->write_data(base - 128 + 3);
  module->write_data(base - 128 + 2);
  EXPECT_EQ(module->read_status() & 0x08, 0);
}

TEST(SimulatedModule, DeadNeverAnswers) {
  auto module = bench({{"dead", "1"}});
  for (int v : {0x93, 0x9B, 0x1B}) module->write_data(static_cast<std::uint8_t>(v));
  // 0xFF has bit 3 set as well, so code that tests only the busy bit sees a dead module as one
  // that stays busy.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(module->read_status(), 0xFF);
}

// A start of a MIC impulse record: true when the busy line came up.
bool answers_a_start(platform::PortDevice& module) {
  // The pulse alone counts as a record served, although no sample is read; the next call simply
  // starts another.
  module.write_data(0x9B);
  module.write_data(0x1B);
  const std::uint8_t status = module.read_status();
  // The dead answer 0xFF must be ruled out first, because its bit 3 would pass for the busy line.
  return status != 0xFF && (status & 0x08) != 0;
}

TEST(SimulatedModule, WearsOutAfterItsRecords) {
  auto module = bench({{"busy_polls", "1"}, {"dead_after", "2"}});
  EXPECT_TRUE(answers_a_start(*module));
  EXPECT_TRUE(answers_a_start(*module));
  EXPECT_FALSE(answers_a_start(*module));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(module->read_status(), 0xFF);
  // Revived, it serves as many again; setting the count starts it again too.
  std::string error;
  ASSERT_TRUE(module->set_parameter("dead", "0", error));
  EXPECT_TRUE(answers_a_start(*module));
  // One record has been served since the revival. Were that count kept, the new limit of 1 would
  // already be used up and the next start would fail.
  ASSERT_TRUE(module->set_parameter("dead_after", "1", error));
  EXPECT_TRUE(answers_a_start(*module));
  EXPECT_FALSE(answers_a_start(*module));
  ASSERT_TRUE(module->set_parameter("dead", "0", error));
  // A limit of 0 means no limit. The module died on the start before, so it has to be revived as
  // well.
  ASSERT_TRUE(module->set_parameter("dead_after", "0", error));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(answers_a_start(*module)) << i;
}

TEST(SimulatedModule, RefusesUnknownNamesAndBadValues) {
  auto module = bench();
  struct Case {
    const char* name;
    const char* value;
    const char* says;
  };
  // The message must name the parameter at fault. "nan" matters because it can parse as a number,
  // and comparisons with it are false, so a plain lower-bound check may let it through.
  const Case bad[] = {
      {"nope", "1", "unknown parameter 'nope'"},
      {"re_ohm", "abc", "re_ohm"},
      {"re_ohm", "-1", "re_ohm"},
      {"dead", "2", "dead"},
      {"seed", "1.5", "seed"},
      {"dead_after", "-1", "dead_after"},
      {"fs_hz", "", "fs_hz"},
      {"qms", "nan", "qms"},
      {"mic_ir", "/no/such/file", "mic_ir"},
  };
  for (const auto& c : bad) {
    std::string error;
    EXPECT_FALSE(module->set_parameter(c.name, c.value, error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::string error;
  EXPECT_TRUE(module->set_parameter("box_l", " 20 ", error)) << error;
  EXPECT_TRUE(module->set_parameter("mic_ir", "none", error)) << error;
}

TEST(SimulatedModule, ReadsParameterFiles) {
  std::string error;
  const TempFile good("good.sim", "# a bench\n\nre_ohm = 7.5  # ohms\nbox_l=12\n");
  EXPECT_TRUE(simulator::make_module_device("sim:" + good.path, error)) << error;
  const TempFile bad("bad.sim", "re_ohm=7\nqes=zero\n");
  EXPECT_FALSE(simulator::make_module_device("sim:" + bad.path, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_NE(error.find("qes"), std::string::npos) << error;
  EXPECT_FALSE(simulator::make_module_device("sim:/no/such.sim", error));
  EXPECT_NE(error.find("/no/such.sim"), std::string::npos) << error;
  const TempFile no_equals("noeq.sim", "re_ohm 7\n");
  EXPECT_FALSE(simulator::make_module_device("sim:" + no_equals.path, error));
  EXPECT_NE(error.find("NAME=VALUE"), std::string::npos) << error;
}

// A bench file or an impulse response over 16 MB is refused by its size,
// before it is read; a directory is one that cannot be read.
TEST(SimulatedModule, RefusesFilesTooLargeToBeABenchs) {
  const TempFile huge("huge.sim", "re_ohm=7\n");
  // Grows the file to 16777217 bytes, one past the limit. Its only text is a valid setting, so the
  // size alone is the reason for refusal.
  std::filesystem::resize_file(huge.path, (std::size_t{16} << 20) + 1);
  std::string error;
  EXPECT_FALSE(simulator::make_module_device("sim:" + huge.path, error));
  EXPECT_EQ(error, "sim: " + huge.path + " is larger than 16 MB");
  auto module = bench();
  EXPECT_FALSE(module->set_parameter("mic_ir", huge.path, error));
  EXPECT_EQ(error, "mic_ir: " + huge.path + " is larger than 16 MB");
  EXPECT_FALSE(module->set_parameter("mic_ir", "/", error));
  EXPECT_EQ(error, "mic_ir: cannot read '/'");
}

// One record through the analyzer's own exchange.
std::vector<int> record_of(platform::PortDevice& module, int input, int rate, bool mls) {
  PortSeam seam(module);
  // Neither control_base nor module_exchange is given the input or rate, so both go through the
  // global settings. Input 0 is the microphone, 1 the source probe and 2 the driver probe; rate 0
  // is 61440 Hz and 1 is 1920 Hz.
  settings.input_selection = static_cast<std::int16_t>(input);
  settings.rate_selection = static_cast<std::int16_t>(rate);
  std::vector<int> values;
  const auto result = acquire::module_exchange(
      acquire::control_base(mls), mls ? acquire::ExchangeKind::mls : acquire::ExchangeKind::impulse,
      [](void* c, int, int v) { static_cast<std::vector<int>*>(c)->push_back(v); }, &values);
  // Put the shared settings back to their defaults, or the next test would inherit this input and
  // rate.
  settings = MeasurementSettings{};
  EXPECT_FALSE(result.no_response);
  return values;
}

int peak_of(const std::vector<int>& r) {
  int peak = 0;
  for (int v : r) peak = std::max(peak, std::abs(v));
  return peak;
}

TEST(Bench, EveryInputUsesTheRangeWithoutOverload) {
  auto module = bench();
  for (int input = 0; input < 3; ++input) {
    for (int rate = 0; rate < 2; ++rate) {
      for (bool mls : {false, true}) {
        const int peak = peak_of(record_of(*module, input, rate, mls));
        // A clipped record would peak at 2047 or 2048, so the upper bound of 2020 catches overload
        // in either direction; the lower bound catches a signal too weak for the converter.
        EXPECT_GT(peak, 400) << input << rate << mls;
        EXPECT_LE(peak, 2020) << input << rate << mls;
        std::printf("input %d rate %d mls %d: peak %d counts\n", input, rate, mls, peak);
      }
    }
  }
}

TEST(Bench, MlsDeconvolutionMatchesTheImpulseResponse) {
  acquire::build_mls_tables();
  for (const int input : {0, 2}) {
    auto module = bench({{"noise_counts", "0"}});
    PortSeam seam(*module);
    settings.input_selection = static_cast<std::int16_t>(input);
    int counter = 1;
    acquire::acquire_impulse_record(time_block, counter);
    // Samples are stored from index 1, so this copies the 4095 values 1 to 4095. The copy must
    // come before the MLS acquisition, which reuses time_block.
    std::vector<double> impulse(time_block.sample + 1, time_block.sample + 4096);
    counter = 1;
    acquire::acquire_mls_record(time_block, counter);
    std::vector<double> mls(time_block.sample + 1, time_block.sample + 4096);
    settings = MeasurementSettings{};

    auto peak_index = [](const std::vector<double>& x) {
      std::size_t best = 0;
      for (std::size_t i = 0; i < x.size(); ++i)
        best = std::abs(x[i]) > std::abs(x[best]) ? i : best;
      return best;
    };
    EXPECT_EQ(peak_index(mls), peak_index(impulse)) << input;
    // Normalized correlation over the first 2048 samples ignores scale, so it tests the shape
    // alone; the peak ratio below tests the scale.
    const std::size_t n = 2048;
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      xy += impulse[i] * mls[i];
      xx += impulse[i] * impulse[i];
      yy += mls[i] * mls[i];
    }
    EXPECT_GT(xy / std::sqrt(xx * yy), 0.995) << input;
    // The ratio keeps its sign, so an inverted MLS result fails too. The expected value is 31 /
    // 13, about 2.385.
    const double ratio = mls[peak_index(mls)] / impulse[peak_index(impulse)];
    std::printf("input %d: MLS / impulse peak ratio %.4f\n", input, ratio);
    EXPECT_NEAR(ratio, 2 * 3.1 * 5.0 / 13.0, 0.05);  // 2 x 3.1 x mls_v / impulse_v
  }
}

// A direct sum rather than an FFT, so the frequency need not fall on a bin: 45 Hz is evaluated
// exactly.
std::complex<double> spectrum_at(const std::vector<int>& x, double f_hz, double rate_hz) {
  std::complex<double> sum = 0;
  for (std::size_t n = 0; n < x.size(); ++n)
    sum += double(x[n]) *
           std::polar(1.0, -2 * std::numbers::pi * f_hz * static_cast<double>(n) / rate_hz);
  return sum;
}

TEST(Bench, ProbeRecordsGiveTheDriverImpedance) {
  auto module = bench({{"noise_counts", "0"}});
  // These repeat the bench's default driver in ohms, henries and hertz, and must change with it.
  // rt is the 49710 ohm load in parallel with the driver.
  const double re = 6, le = 0.0005, fs = 45, qms = 3, qes = 0.45, ref = 10, rt = 47500 + 2210;
  // Below the converter's filter corner (0.3 x the rate): the low rate around
  // the resonance, the high rate where the inductance shows.
  const struct {
    int rate_selection;
    double f_hz;
  } cases[] = {{1, 20}, {1, 45}, {1, 60}, {1, 150}, {1, 400}, {0, 1000}, {0, 5000}, {0, 12000}};
  for (const auto& c : cases) {
    // The filter corners are 576 Hz and 18432 Hz, so the highest cases, 400 Hz and 12000 Hz, stay
    // below them.
    const double rate = c.rate_selection == 1 ? 1920 : 61440;
    const auto source = record_of(*module, 1, c.rate_selection, false);
    const auto driver = record_of(*module, 2, c.rate_selection, false);
    const std::complex<double> v1 = spectrum_at(source, c.f_hz, rate),
                               v2 = spectrum_at(driver, c.f_hz, rate);
    // The current is the drop across ref, (v1 - v2) / ref, so v2 at half of v1 means a load of 10
    // ohms. Pulse and filter are common to both records and cancel in the ratio.
    const std::complex<double> load = ref * v2 / (v1 - v2);
    // Takes the parallel rt out again: a load of 50 ohms becomes about 50.05.
    const std::complex<double> measured = load * rt / (rt - load);
    const double f = c.f_hz;
    // At fs the bracket is zero and this is 6 * 3 / 0.45 = 40 ohms, which with re makes 46 ohms at
    // the resonance.
    const std::complex<double> motional =
        re * qms / qes / std::complex<double>(1, qms * (f / fs - fs / f));
    const std::complex<double> expected =
        std::complex<double>(re, 2 * std::numbers::pi * f * le) + motional;
    // The converter's rounding limits the high rate, whose short record holds
    // the small tail of the resonance in a few counts.
    const double tolerance = c.rate_selection == 1 ? 0.01 : 0.04;
    // The error is the length of the complex difference, so a wrong phase fails as well as a wrong
    // magnitude.
    EXPECT_NEAR(std::abs(measured - expected) / std::abs(expected), 0, tolerance) << f;
  }
}

TEST(Bench, SoundArrivesAfterTheDistance) {
  auto module = bench({{"noise_counts", "0"}, {"distance_m", "2"}, {"reflection_m", "0"}});
  // Against the source pulse, which passes the same converter filter.
  auto arrival = [](const std::vector<int>& r) {
    // The first sample to reach half the peak. The search always ends in a non-empty record, at
    // the latest on the peak itself.
    std::size_t first = 0;
    while (std::abs(r[first]) < peak_of(r) / 2) ++first;
    return double(first);
  };
  const double delay =
      arrival(record_of(*module, 0, 0, false)) - arrival(record_of(*module, 1, 0, false));
  EXPECT_NEAR(delay, 2 / 344.0 * 61440, 2);  // 357 samples
}

TEST(Bench, SameSeedSameNoise) {
  auto a = bench({{"seed", "5"}});
  auto b = bench({{"seed", "5"}});
  auto c = bench({{"seed", "6"}});
  // The order of captures matters here: the first record of each module is compared, and the last
  // check takes the second record of a, whose noise has moved on.
  const auto first = record_of(*a, 1, 0, false);
  EXPECT_EQ(first, record_of(*b, 1, 0, false));
  EXPECT_NE(first, record_of(*c, 1, 0, false));
  EXPECT_NE(first, record_of(*a, 1, 0, false));  // fresh noise every record
}

}  // namespace
