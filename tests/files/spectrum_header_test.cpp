// The header of the spectrum files field by field: what a save takes from the
// settings and the block, the records it writes for them in file order, and
// which load gives each one back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "files_test_util.h"

namespace {

using namespace files;

// Values a float holds, so that analyzer87's files keep them exactly.
real r(double v) {
  return real(static_cast<float>(v));
}

// Each load has its own bit, so a probe can name several loads with |. The enum is unscoped so
// that its values mix with unsigned without casts.
enum Load : unsigned {
  frequency_file = 1,
  impedance_file = 2,
  calibration_file = 4,
};

// One setting a header stores: the value at the save, the one a load finds,
// and the loads that take it back.
struct Probe {
  std::string name;
  std::function<void(bool saved)> set;
  std::function<bool(bool saved)> holds;
  unsigned taken_by;
};

// The setting is captured by reference and the two values by copy, so set and holds work on the
// live global whenever they are called. The values must differ, or holds could not tell a taken
// field from an untouched one. Callers name T for narrow integers, because an int literal would
// deduce a different T from the global.
template <class T>
Probe probe(std::string name, T& global, T saved, T other, unsigned taken_by) {
  return {std::move(name), [&global, saved, other](bool s) { global = s ? saved : other; },
          [&global, saved, other](bool s) { return global == (s ? saved : other); }, taken_by};
}

// No probe carries calibration_file, which states that a calibration load leaves all these
// settings alone. The two edges are stored in both headers and so belong to both loads. A new
// header field needs a probe here as well as a record in the file order test.
std::vector<Probe> header_probes() {
  display::DisplaySettings& v = display::view;
  DriverSettings& d = driver_settings;
  const unsigned fr2 = frequency_file, zf2 = impedance_file;
  return {
      probe<std::int16_t>("dB per division", v.db_per_division, 12, 5, fr2),
      probe<std::uint16_t>("frequency marker 1", v.frequency_marker1, 17, 5, fr2),
      probe<std::uint16_t>("frequency marker 2", v.frequency_marker2, 300, 120, fr2),
      probe("frequency gain", settings.frequency_gain_db, r(-6.5), r(0), fr2),
      probe<std::uint8_t>("smoothing", settings.smoothing, 6, 0, fr2),
      probe<std::uint16_t>("gate length", settings.gate_length_samples, 200, 0, fr2),
      probe("phase delay", settings.phase_delay_ms, r(0.25), r(0), fr2),
      probe<std::uint16_t>("window type", settings.window_type, 3, 0, fr2),
      probe("gate start time", settings.gate_start_s, r(0.0015), r(0), fr2),
      probe<std::uint16_t>("ohms per division", v.ohms_per_division, 30, 10, zf2),
      probe<std::uint16_t>("impedance marker 1", v.impedance_marker1, 9, 5, zf2),
      probe<std::uint16_t>("impedance marker 2", v.impedance_marker2, 400, 120, zf2),
      probe("diameter", d.diameter_in, r(8), r(6.5), zf2),
      probe("added mass", d.added_mass_g, r(12.5), r(28.59), zf2),
      probe("Vas by added mass", d.vas_added_mass, false, true, zf2),
      probe("DC resistance", d.dc_resistance_ohms, r(6.2), r(0), zf2),
      probe("box volume", d.box_volume_ft3, r(1.25), r(0.5), zf2),
      probe<std::uint16_t>("lower edge", v.lower_edge_hz, 50, 20, fr2 | zf2),
      probe<std::uint16_t>("upper edge", v.upper_edge_hz, 5000, 20000, fr2 | zf2),
      probe("reference resistor", settings.reference_resistor_ohms, r(8.2), r(10), zf2),
  };
}

// The block a save writes, and what the block a load fills held before.
struct BlockFields {
  int point_count;
  double rate_hz;
  bool calibrated;
};
constexpr BlockFields kSavedFrequency{512, 61440, true};
constexpr BlockFields kSavedImpedance{256, 1920, false};
// Point count and rate differ from both saved blocks, so a load that skipped either would show.
constexpr BlockFields kBefore{1024, 30720, false};

void fill(ComplexBlock& b, const BlockFields& f) {
  b.point_count = static_cast<std::int16_t>(f.point_count);
  b.rate_hz = real(f.rate_hz);
  b.calibrated = f.calibrated ? 1 : 0;
  // Bins 0 to N/2 inclusive are filled. The real part grows by 0.25 per bin, so a value tells
  // which bin it came from: bin 3 holds 1.75.
  for (int k = 0; k <= f.point_count / 2; ++k) b.bin[k] = {r(1 + 0.25 * k), r(-0.5)};
}

// Each test starts with two encoded files, made from the saved values of the probes and of the
// blocks. A test then puts other values into the globals, loads a file and looks at which ones
// came back.
class SpectrumHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    allocate_blocks();
    settings = MeasurementSettings{};
    display::view = display::DisplaySettings{};
    driver_settings = DriverSettings{};
    // The probes must be set before the captures below, because the settings are written as they
    // stand at that moment.
    for (const Probe& p : probes_) p.set(true);
    fill(frequency_block, kSavedFrequency);
    fill(impedance_block, kSavedImpedance);
    // The second argument selects the header, false for frequency and true for impedance.
    fr2_ = encode_spectrum(capture_spectrum(frequency_block, false)).bytes;
    zf2_ = encode_spectrum(capture_spectrum(impedance_block, true)).bytes;
  }
  // The settings are globals that outlive the fixture, so the probe values are cleared before
  // another test can see them.
  void TearDown() override {
    settings = MeasurementSettings{};
    display::view = display::DisplaySettings{};
    driver_settings = DriverSettings{};
  }

  // Built before SetUp runs. The probes refer to members of the global structs, and resetting
  // those structs assigns in place, so the references stay valid.
  std::vector<Probe> probes_ = header_probes();
  std::vector<std::uint8_t> fr2_, zf2_;
};

std::vector<std::uint8_t> first_records(const std::vector<std::uint8_t>& bytes, int n) {
  // A record is 6 bytes. If the file is too short, the result is shorter as well, and the
  // comparison fails instead of reading past the end.
  return {bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 6u * n)};
}

TEST_F(SpectrumHeader, ASaveWritesTheCurrentSettingsInFileOrder) {
  // The expected header comes from the same writer, so its bytes suit either build. What is tested
  // here is the order of the fields and the guard or flag kind of each.
  RecordWriter frequency;
  frequency.write_guarded(12, Guard::tenth);
  frequency.write_guarded(17, Guard::tenth);
  frequency.write_guarded(300, Guard::tenth);
  frequency.write_real(r(-6.5));
  frequency.write_guarded(6, Guard::tenth);
  frequency.write_guarded(200, Guard::tenth);
  frequency.write_real(r(0.25));
  frequency.write_guarded(3, Guard::tenth);
  frequency.write_real(r(0.0015));
  // The two edges carry the thousandth guard, the other integers the tenth.
  frequency.write_guarded(50, Guard::thousandth);
  frequency.write_guarded(5000, Guard::thousandth);
  frequency.write_guarded(512, Guard::tenth);
  frequency.write_real(61440);
  // The calibration flag is the 14th and last record compared. The impedance header has no such
  // record and ends with the reference resistor as its 13th.
  frequency.write_flag(true, FlagKind::b);
  EXPECT_EQ(files_test::hex(first_records(fr2_, 14)), files_test::hex(frequency.bytes()));

  RecordWriter impedance;
  impedance.write_guarded(30, Guard::tenth);
  impedance.write_guarded(9, Guard::tenth);
  impedance.write_guarded(400, Guard::tenth);
  impedance.write_real(r(8));
  impedance.write_real(r(12.5));
  // A false flag is six zero bytes whatever its kind, so this checks the place and the value of
  // the flag but not its kind.
  impedance.write_flag(false, FlagKind::a);
  impedance.write_real(r(6.2));
  impedance.write_real(r(1.25));
  impedance.write_guarded(50, Guard::thousandth);
  impedance.write_guarded(5000, Guard::thousandth);
  impedance.write_guarded(256, Guard::tenth);
  impedance.write_real(1920);
  impedance.write_real(r(8.2));
  EXPECT_EQ(files_test::hex(first_records(zf2_, 13)), files_test::hex(impedance.bytes()));
}

TEST_F(SpectrumHeader, EachLoadTakesBackItsFieldsAndLeavesTheOthers) {
  struct Case {
    const char* what;
    Load load;
    ComplexBlock& block;
    BlockFields saved;
  } cases[] = {
      {"full frequency file", frequency_file, frequency_block, kSavedFrequency},
      {"full impedance file", impedance_file, impedance_block, kSavedImpedance},
      {"calibration file", calibration_file, cal_block, kSavedFrequency},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every setting now holds its other value, so a field the load takes must change and a field
    // it leaves must not.
    for (const Probe& p : probes_) p.set(false);
    fill(c.block, kBefore);
    const bool impedance = c.load == impedance_file;
    const SpectrumKind kind = impedance                    ? SpectrumKind::impedance
                              : c.load == calibration_file ? SpectrumKind::calibration
                                                           : SpectrumKind::frequency;
    // The calibration case decodes the same frequency file. Only the kind differs, and it alone
    // decides where the data goes and that the settings stay.
    const auto file = decode_spectrum(impedance ? zf2_ : fr2_, kind);
    ASSERT_TRUE(file.ok()) << file.error;
    // Decoding only builds a value. The globals and the block change in this step, so the checks
    // have to follow it.
    commit_spectrum(file.value, kind);
    for (const Probe& p : probes_) {
      // For example, the lower edge has mask 1 | 2 = 3: taken by the frequency load (3 & 1) and
      // the impedance load (3 & 2), but not by the calibration load (3 & 4 = 0).
      const bool taken = (p.taken_by & c.load) != 0;
      EXPECT_TRUE(p.holds(taken)) << p.name << (taken ? " not taken" : " taken");
    }
    EXPECT_EQ(c.block.point_count, c.saved.point_count);
    EXPECT_EQ(to_double(c.block.rate_hz), c.saved.rate_hz);
    // Only a full frequency file and a calibration file carry the flag to their block.
    const bool flag_taken = c.load == frequency_file || c.load == calibration_file;
    // && binds tighter than ?:, so this expects 1 only if the load carries the flag and the saved
    // block had it set.
    EXPECT_EQ(c.block.calibrated, flag_taken && c.saved.calibrated ? 1 : 0);
  }
}

// An overlay trace takes its block and its own gain, gate and delay (FR2) or
// reference resistor (ZF2) into the overlay's trace, and nothing else.
TEST_F(SpectrumHeader, ATraceTakesItsOwnFieldsIntoTheOverlaysTraceOnly) {
  for (const bool impedance : {false, true}) {
    SCOPED_TRACE(impedance ? "impedance trace" : "frequency trace");
    for (const Probe& p : probes_) p.set(false);
    fill(impedance ? impedance_block : frequency_block, kBefore);
    const auto file = decode_spectrum(
        impedance ? zf2_ : fr2_, impedance ? SpectrumKind::impedance : SpectrumKind::frequency);
    ASSERT_TRUE(file.ok()) << file.error;
    static display::LoadedTrace trace;
    // The static trace lives on into the second pass, so it is cleared to keep the frequency
    // values out of the impedance checks.
    trace = display::LoadedTrace{};
    spectrum_trace_of(file.value, trace);
    // Expecting the other value for every probe shows that the file's settings went to the trace
    // and not to the globals.
    for (const Probe& p : probes_) EXPECT_TRUE(p.holds(false)) << p.name << " taken";
    const BlockFields saved = impedance ? kSavedImpedance : kSavedFrequency;
    EXPECT_EQ(trace.spectrum.point_count, saved.point_count);
    EXPECT_EQ(to_double(trace.spectrum.rate_hz), saved.rate_hz);
    EXPECT_EQ(to_double(trace.spectrum.bin[3].re), to_double(r(1.75)));
    // The saved block had 1 in bin 0, so a zero here cannot be a copy of it.
    EXPECT_EQ(to_double(trace.spectrum.bin[0].re), 0.0) << "the DC bin never comes from a file";
    if (impedance) {
      EXPECT_EQ(to_double(trace.reference_ohms), to_double(r(8.2)));
    } else {
      EXPECT_EQ(to_double(trace.frequency_gain_db), to_double(r(-6.5)));
      EXPECT_EQ(trace.gate_length_samples, 200);
      EXPECT_EQ(to_double(trace.phase_delay_ms), to_double(r(0.25)));
    }
    const ComplexBlock& block = impedance ? impedance_block : frequency_block;
    // The block was refilled with 1024 points before the load, and neither file has that count.
    EXPECT_EQ(block.point_count, kBefore.point_count) << "the block in memory stays";
  }
}

// Smoothing comes back as its code and the step factor that goes with it.
TEST_F(SpectrumHeader, TheSmoothingCodeBringsItsStepFactor) {
  settings.smoothing = 0;
  // The factor starts at 1, the wrong value for code 6, so the load has to set it. The header
  // holds only the code, and code 6 must give 2^(1/12), about 1.0595.
  settings.smoothing_ratio = 1;
  const auto file = decode_spectrum(fr2_, SpectrumKind::frequency);
  ASSERT_TRUE(file.ok());
  commit_spectrum(file.value, SpectrumKind::frequency);
  EXPECT_EQ(settings.smoothing, 6);
  EXPECT_NEAR(to_double(settings.smoothing_ratio), std::pow(2.0, 1.0 / 12), 1e-6);
}

}  // namespace
