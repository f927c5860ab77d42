/*
 * Checks how compact time files, spectrum files and configuration files are turned into bytes and
 * back, and what a loaded file does to the global settings and data blocks. Most tests follow one
 * path: build a sample structure, encode it, sometimes damage the bytes, decode them, then compare
 * fields or the error text. Decoding yields a value or an error, and a separate commit call copies
 * the value into the globals. All three formats are rows of 6-byte records, which is why sizes,
 * cuts and offsets below are written as 6 times a record count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "dsp/dsp.h"
#include "files/files.h"
#include "files_test_util.h"
#include "shell/menus.h"

namespace {

using namespace files;

// Reals survive a file exactly when they are what a float holds (analyzer87)
// or what a 48-bit real holds (analyzer).
real r(double v) {
  // Rounding to float first is what lets the tests compare with EXPECT_EQ. A value such as 8.2 has
  // no exact binary form; if the sample kept more bits than the file does, the value read back
  // would differ in its last digits.
  return real(static_cast<float>(v));
}

// Builds a calibrated recording that decodes as long as n is an accepted record size. The markers
// 3 and n - 1 lie inside 1..n, and none of the three tail values equals its default (1, the valid
// length and 1.0), so a tail lost on the way would show.
TimeFile sample_time_file(int n) {
  TimeFile f;
  f.point_count = n;
  f.valid_length = n;
  f.sample_rate_hz = 61440;
  f.calibrated = true;
  for (int k = 0; k < n; ++k) f.samples.push_back(r(0.001 * k - 0.25));
  f.title = "woofer on axis";
  f.input_code = 4;
  f.stamp = "12-24-1993 02:19";
  f.marker1_sample = 3;
  f.marker2_sample = n - 1;
  f.time_gain = r(2.5);
  return f;
}

// Fixture for tests that reach the global blocks, which the commit calls write into and which must
// be allocated first. Tests that handle nothing but ConfigRecords values use plain TEST instead.
class BinaryLayouts : public ::testing::Test {
 protected:
  void SetUp() override { allocate_blocks(); }
};

TEST_F(BinaryLayouts, CompactTimeFileRoundTrip) {
  TimeFile f = sample_time_file(512);
  Encoded e = encode_time_compact(f);
  ASSERT_TRUE(e.ok());
  // Counted in records: 4 of header, 512 samples, 13 of title, 1 input code, 13 of stamp and 3 of
  // tail (two markers and the time gain). That makes 546 records or 3276 bytes.
  EXPECT_EQ(e.bytes.size(), 6u * (4 + 512 + 13 + 1 + 13 + 3));
  Decoded<TimeFile> d = decode_time_compact(e.bytes);
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.value.point_count, 512);
  EXPECT_EQ(to_double(d.value.sample_rate_hz), 61440.0);
  EXPECT_TRUE(d.value.calibrated);
  EXPECT_EQ(d.value.samples, f.samples);
  EXPECT_EQ(d.value.title, f.title);
  EXPECT_EQ(d.value.input_code, 4);
  EXPECT_EQ(d.value.stamp, f.stamp);
  EXPECT_TRUE(d.value.has_tail);
  EXPECT_EQ(d.value.marker1_sample, 3);
  EXPECT_EQ(d.value.marker2_sample, 511);
  EXPECT_EQ(d.value.time_gain, f.time_gain);
}

TEST_F(BinaryLayouts, CompactTimeFileWithoutTailLoadsDefaults) {
  TimeFile f = sample_time_file(512);
  f.valid_length = 400;
  Encoded e = encode_time_compact(f);
  // Cuts off exactly the 3 tail records. A file ending here is accepted, while one ending inside
  // the tail is refused as too short, so the tail must be whole or absent.
  e.bytes.resize(e.bytes.size() - 3 * 6);
  Decoded<TimeFile> d = decode_time_compact(e.bytes);
  ASSERT_TRUE(d.ok()) << d.error;
  // Set to something other than the default, so that the 1.0 checked below must come from the
  // commit.
  settings.time_gain = 3;
  commit_time_file(d.value);
  EXPECT_EQ(settings.marker1_sample, 1);
  // Without a stored marker 2 the valid length is used, 400 here, not the 512 samples in the file.
  EXPECT_EQ(settings.marker2_sample, 400);
  EXPECT_EQ(to_double(settings.time_gain), 1.0);
  EXPECT_EQ(settings.record_size, 512);
  EXPECT_EQ(settings.rate_selection, 0);
  // The block is indexed from 1, so sample[512] is the last one loaded. The places behind it
  // repeat that value up to kMaxPoints, which leaves nothing of a longer earlier recording there.
  for (int k = 513; k <= kMaxPoints; ++k)
    ASSERT_EQ(time_block.sample[k], time_block.sample[512]) << k;
}

TEST_F(BinaryLayouts, RateOfTenThousandSelectsTheLowRate) {
  TimeFile f = sample_time_file(256);
  // The limit is inclusive: 10000 still gives selection 1, the low rate, and 10001 gives 0. The
  // file stores the rate itself; the selection is derived from it at commit.
  for (auto [rate, selection] : {std::pair{10000.0, 1}, {10001.0, 0}, {1920.0, 1}}) {
    f.sample_rate_hz = real(rate);
    Decoded<TimeFile> d = decode_time_compact(encode_time_compact(f).bytes);
    ASSERT_TRUE(d.ok());
    commit_time_file(d.value);
    EXPECT_EQ(settings.rate_selection, selection) << rate;
  }
}

// Feeds damaged files to the decoder and checks the exact notice for each. No commit is called, so
// the last two checks show that decoding by itself leaves the sample block and the record size
// alone.
TEST_F(BinaryLayouts, BadTimeFilesChangeNothing) {
  std::vector<std::uint8_t> good = encode_time_compact(sample_time_file(512)).bytes;
  // Overwrites the first record, which holds the sample count, and keeps the rest, so the count no
  // longer agrees with the length of the file.
  auto with_count = [&](int n) {
    RecordWriter w;
    w.write_guarded(n, Guard::tenth);
    std::vector<std::uint8_t> b = good;
    std::copy(w.bytes().begin(), w.bytes().end(), b.begin());
    return b;
  };
  // Appends filler after the tail. 3 bytes make the length no multiple of 6, and the notice must
  // be the same as for a whole extra record.
  auto with_extra = [&](std::size_t bytes) {
    std::vector<std::uint8_t> b = good;
    b.resize(b.size() + bytes, 0x81);
    return b;
  };
  // Goes through the encoder, which writes the markers as given; their order is judged on reading.
  auto with_markers = [](int marker1, int marker2) {
    TimeFile f = sample_time_file(512);
    f.marker1_sample = marker1;
    f.marker2_sample = marker2;
    return encode_time_compact(f).bytes;
  };
  // In the cases below, 300 records hold the 4 of the header and 296 of the 512 samples; dropping
  // 5 removes the tail and 2 records of the stamp; dropping 1 leaves 2 of the 3 tail records. A
  // count of 256 is satisfied by the file but leaves 256 records over, hence a length mismatch,
  // whereas 1024 asks for more samples than there are, hence an early end. Marker 2 may not exceed
  // the count, so 513 fails with 512 samples.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* notice;
  } cases[] = {
      {"empty", {}, kEndsEarly},
      {"cut in the samples", std::vector<std::uint8_t>(good.begin(), good.begin() + 6 * 300),
       kEndsEarly},
      {"cut in the stamp", std::vector<std::uint8_t>(good.begin(), good.end() - 6 * 5), kEndsEarly},
      {"cut in the tail", std::vector<std::uint8_t>(good.begin(), good.end() - 6), kEndsEarly},
      {"count 0", with_count(0), kBadSampleCount},
      {"count 4097", with_count(4097), kBadSampleCount},
      {"count negative", with_count(-512), kBadSampleCount},
      {"count 300, no record size", with_count(300), kNotARecordSize},
      {"count 256 in a file of 512", with_count(256), kLengthMismatch},
      {"count 1024 in a file of 512", with_count(1024), kEndsEarly},
      {"a record too many", with_extra(6), kLengthMismatch},
      {"half a record too many", with_extra(3), kLengthMismatch},
      {"marker 2 below marker 1", with_markers(300, 298), kMarkersOutOfOrder},
      {"marker 2 past the samples", with_markers(1, 513), kMarkersOutOfOrder},
      {"marker 1 of 0", with_markers(0, 100), kMarkersOutOfOrder},
  };
  // The sample file begins with -0.25 and has 512 samples, so a change in either of these values
  // would betray a write.
  time_block.sample[1] = real(0.75);
  settings.record_size = 1024;
  for (const auto& c : cases) {
    Decoded<TimeFile> d = decode_time_compact(c.bytes);
    EXPECT_EQ(d.error, c.notice) << c.what;
  }
  EXPECT_EQ(to_double(time_block.sample[1]), 0.75);
  EXPECT_EQ(settings.record_size, 1024);
}

// Builds a spectrum of n points in either layout. The nested structures are filled by position, so
// reordering their fields changes what each number here means. There are n / 2 + 1 bins, from DC
// to half the sample rate, and bin 0 has the real part 1, not 0, so that a test can see it being
// cleared.
SpectrumFile sample_spectrum(bool impedance, int n) {
  SpectrumFile f;
  f.impedance_layout = impedance;
  f.frequency = {10, 7, 99, r(-6.5), 3, 200, r(0.25), 2, r(0.0001)};
  f.impedance = {30, 4, 77, r(8), r(12.5), false, r(6.2), r(1.25), r(8.2)};
  f.lower_edge_hz = 20;
  f.upper_edge_hz = 20000;
  f.point_count = n;
  f.rate_hz = 61440;
  f.calibrated = true;
  for (int k = 0; k <= n / 2; ++k) f.bins.push_back({r(1 + 0.5 * k), r(-0.125 * k)});
  f.title = "cal";
  f.input_code = 4;
  f.stamp = "stamp";
  f.spl_offset = r(-0.07);
  f.use_spl = !impedance;
  return f;
}

TEST_F(BinaryLayouts, SpectrumRoundTripInBothLayouts) {
  for (bool impedance : {false, true}) {
    SpectrumFile f = sample_spectrum(impedance, 256);
    Encoded e = encode_spectrum(f);
    ASSERT_TRUE(e.ok());
    // The two layouts differ by one header record. With 256 points there are 129 bins of two
    // records each, so the frequency file has 301 records (1806 bytes) and the impedance file 300
    // (1800 bytes).
    EXPECT_EQ(e.bytes.size(), 6u * ((impedance ? 13 : 14) + 2 * 129 + 13 + 1 + 13 + 2));
    Decoded<SpectrumFile> d =
        decode_spectrum(e.bytes, impedance ? SpectrumKind::impedance : SpectrumKind::frequency);
    ASSERT_TRUE(d.ok()) << d.error;
    const SpectrumFile& g = d.value;
    if (impedance) {
      EXPECT_EQ(g.impedance.ohms_per_division, 30);
      EXPECT_EQ(g.impedance.setup.added_mass_g, f.impedance.setup.added_mass_g);
      EXPECT_FALSE(g.impedance.setup.vas_added_mass);
      EXPECT_EQ(g.impedance.reference_resistor_ohms, f.impedance.reference_resistor_ohms);
      EXPECT_FALSE(g.use_spl);  // always 0 in this layout
    } else {
      EXPECT_EQ(g.frequency.db_per_division, 10);
      EXPECT_EQ(g.frequency.frequency_gain_db, f.frequency.frequency_gain_db);
      EXPECT_EQ(g.frequency.smoothing, 3);
      EXPECT_EQ(g.frequency.window_type, 2);
      EXPECT_EQ(g.frequency.gate_start_s, f.frequency.gate_start_s);
      EXPECT_TRUE(g.calibrated);
      EXPECT_TRUE(g.use_spl);
    }
    EXPECT_EQ(g.upper_edge_hz, 20000);
    EXPECT_EQ(g.point_count, 256);
    ASSERT_EQ(g.bins.size(), 129u);
    for (int k = 0; k <= 128; ++k)
      EXPECT_TRUE(g.bins[k].re == f.bins[k].re && g.bins[k].im == f.bins[k].im) << k;
    EXPECT_EQ(g.title, "cal");
    EXPECT_EQ(g.input_code, 4);
    EXPECT_EQ(g.stamp, "stamp");
    EXPECT_EQ(g.spl_offset, f.spl_offset);
  }
}

// The file holds 1 in bin 0, yet the block must have 0 there after the commit, while bin 1 keeps
// its 1 + 0.5 * 1 = 1.5. Smoothing, window type and the SPL flag are taken from the file too,
// unlike with a calibration file.
TEST_F(BinaryLayouts, LoadingASpectrumZeroesTheDcBin) {
  SpectrumFile f = sample_spectrum(false, 512);
  Decoded<SpectrumFile> d = decode_spectrum(encode_spectrum(f).bytes, SpectrumKind::frequency);
  ASSERT_TRUE(d.ok());
  commit_spectrum(d.value, SpectrumKind::frequency);
  EXPECT_EQ(to_double(frequency_block.bin[0].re), 0.0);
  EXPECT_EQ(to_double(frequency_block.bin[1].re), 1.5);
  EXPECT_EQ(frequency_block.point_count, 512);
  EXPECT_TRUE(settings.frequency_data_present);
  EXPECT_EQ(settings.smoothing, 3);
  EXPECT_EQ(settings.window_type, 2);
  EXPECT_EQ(settings.frequency_input_code, 4);
  EXPECT_TRUE(settings.use_spl);
  EXPECT_EQ(settings.marker1_sample, 1);
}

// Reads the bytes of a frequency file as a calibration file: the two kinds share a layout, and the
// kind passed to decode and commit decides what is taken.
TEST_F(BinaryLayouts, CalibrationFileTakesOnlyItsBlockAndZeroesTheSplOffset) {
  SpectrumFile f = sample_spectrum(false, 512);
  f.spl_offset = r(5);
  Decoded<SpectrumFile> d = decode_spectrum(encode_spectrum(f).bytes, SpectrumKind::calibration);
  ASSERT_TRUE(d.ok());
  // Each of these differs from the file: gain 1 against -6.5, window type 5 against 2, smoothing 0
  // against 3, SPL off against on. They must survive. The offset ends at 0, which is neither the 3
  // set here nor the 5 in the file.
  settings.frequency_gain_db = 1;
  settings.window_type = 5;
  settings.smoothing = 0;
  settings.use_spl = false;
  settings.spl_offset_db = real(3);
  commit_spectrum(d.value, SpectrumKind::calibration);
  EXPECT_EQ(to_double(settings.frequency_gain_db), 1.0);
  EXPECT_EQ(settings.window_type, 5);
  EXPECT_EQ(settings.smoothing, 0);
  EXPECT_FALSE(settings.use_spl);
  EXPECT_EQ(to_double(settings.spl_offset_db), 0.0);
  EXPECT_TRUE(settings.cal_present);
  EXPECT_EQ(cal_block.point_count, 512);
  EXPECT_EQ(to_double(cal_block.bin[0].re), 0.0);
}

TEST_F(BinaryLayouts, BadSpectrumFilesAreRefused) {
  std::vector<std::uint8_t> good = encode_spectrum(sample_spectrum(false, 256)).bytes;
  // Replaces record 12, at byte offset 66, where the frequency layout keeps its point count. The
  // header has 14 records, so the bins themselves stay as they were.
  auto with_n = [&](int n) {
    RecordWriter w;
    w.write_guarded(n, Guard::tenth);
    std::vector<std::uint8_t> b = good;
    std::copy(w.bytes().begin(), w.bytes().end(), b.begin() + 11 * 6);
    return b;
  };
  // 300 lies between 4 and 4096 and is refused all the same, so the range is not the whole rule;
  // 8192 and 2 fall outside it.
  EXPECT_EQ(decode_spectrum(with_n(300), SpectrumKind::frequency).error, kBadPointCount);
  EXPECT_EQ(decode_spectrum(with_n(8192), SpectrumKind::frequency).error, kBadPointCount);
  EXPECT_EQ(decode_spectrum(with_n(2), SpectrumKind::frequency).error, kBadPointCount);
  // 4 points need 3 bins, far fewer than the file holds. Records left over are no error here,
  // unlike in a compact time file.
  EXPECT_TRUE(decode_spectrum(with_n(4), SpectrumKind::frequency).ok());
  // 100 records are 14 of header and 86 for bins, which gives 43 of the 129 bins that the count
  // promises.
  std::vector<std::uint8_t> cut(good.begin(), good.begin() + 6 * 100);
  EXPECT_EQ(decode_spectrum(cut, SpectrumKind::calibration).error, kEndsEarly);
  // The stamp is required of a full frequency file, not of a calibration file.
  std::vector<std::uint8_t> no_stamp(good.begin(), good.end() - 6 * 15);
  // The 15 records removed are the 13 of the stamp and the 2 behind it.
  EXPECT_EQ(decode_spectrum(no_stamp, SpectrumKind::frequency).error, kEndsEarly);
  EXPECT_TRUE(decode_spectrum(no_stamp, SpectrumKind::calibration).ok());
}

// 3e38 fits a float, whose limit is about 3.4e38, but not a 48-bit real, which ends near 1.7e38.
// The encoder then returns an error and no bytes at all, so a partly encoded file cannot be taken
// for a whole one.
TEST_F(BinaryLayouts, Analyzer87AbandonsASaveBeyondTheRange) {
  if (kReal48Build) GTEST_SKIP() << "the 48-bit real saturates instead";
  SpectrumFile f = sample_spectrum(false, 256);
  f.bins[3].re = real(3e38);
  Encoded e = encode_spectrum(f);
  EXPECT_EQ(e.error, kValueTooLarge);
  EXPECT_TRUE(e.bytes.empty());
  // The encoding error comes back unchanged, so a caller can pass on the result of an encoder
  // without testing it first.
  EXPECT_EQ(write_data_file("C:\\X.FR2", e), kValueTooLarge);
}

// --- configuration ---------------------------------------------------------------

ConfigRecords sample_config() {
  ConfigRecords c;
  c.oscillator_hz = 2457600;
  c.driver.added_mass_g = r(28.59);
  c.mouse_enabled = false;
  c.use_spl = true;
  c.db_per_division = -5;
  c.frequency_marker1 = -3;
  c.record_size = 2048;
  c.window_type = 4;
  c.module_lpt = 2;
  c.marker1_sample = 10;
  c.marker2_sample = 1500;
  // The first text fills its field to the full 78 characters, 13 records of 6 bytes, and slot 4
  // has a text ending in blanks, so both a full and a padded field are covered.
  c.macros[0] = {std::string(78, 'K'), std::string(77, 'n')};
  c.macros[4] = {"abc  ", "last"};
  for (int i = 0; i < 16; ++i) c.palette[i] = static_cast<std::uint16_t>(63 - i);
  c.background = 1;
  return c;
}

TEST(ConfigFile, Is342RecordsAndRoundTrips) {
  ConfigRecords c = sample_config();
  Encoded e = encode_config(c);
  ASSERT_TRUE(e.ok());
  // 195 records of single values and fixed texts, 130 of macros and 17 of palette and background
  // make 342, however short the macro texts are.
  EXPECT_EQ(e.bytes.size(), 2052u);
  Decoded<ConfigRecords> d = decode_config(e.bytes, ConfigRecords{});
  ASSERT_TRUE(d.ok()) << d.error;
  const ConfigRecords& g = d.value;
  EXPECT_EQ(g.driver.added_mass_g, c.driver.added_mass_g);
  EXPECT_FALSE(g.mouse_enabled);
  EXPECT_TRUE(g.use_spl);
  EXPECT_EQ(g.db_per_division, -5);
  EXPECT_EQ(g.frequency_marker1, -3);
  EXPECT_EQ(g.record_size, 2048);
  EXPECT_EQ(g.window_type, 4);
  EXPECT_EQ(g.marker2_sample, 1500);
  EXPECT_EQ(g.macros[0].text, std::string(78, 'K'));
  EXPECT_EQ(g.macros[0].name, std::string(77, 'n'));
  // Texts are padded with blanks in the file, so blanks at the end of a macro cannot be told from
  // padding and are lost.
  EXPECT_EQ(g.macros[4].text, "abc");
  EXPECT_EQ(g.palette, c.palette);
  EXPECT_EQ(g.background, 1);
}

TEST(ConfigFile, RecordsSitWhereTheLayoutSays) {
  ConfigRecords c = sample_config();
  std::vector<std::uint8_t> b = encode_config(c).bytes;
  // Reads record n, counted from 1, so record 5 starts at byte 24.
  auto record = [&](int n) {
    RecordReader rd(std::span<const std::uint8_t>(b).subspan(6 * (n - 1), 6));
    return to_double(rd.read_real());
  };
  EXPECT_EQ(record(5), 2457600.0);
  EXPECT_EQ(record(18), 0.0);
  EXPECT_EQ(record(24), 0.0);            // mouse disabled
  EXPECT_EQ(record(25), 0.0);            // SPL display on: "off" false
  EXPECT_NEAR(record(26), 1.01, 1e-6);   // reserved, written true
  // Whole numbers are stored a tenth higher than they are. The reader has to bring -4.9 back to
  // -5, not cut it off to -4.
  EXPECT_NEAR(record(175), -4.9, 1e-6);  // -5 stored as -4.9
  EXPECT_NEAR(record(177), 2048.1, 1e-3);
  // Records 56 to 68 hold characters, not numbers: 13 records give the 78 blanks compared here.
  // Record 82 likewise begins with text.
  EXPECT_EQ(std::string(b.begin() + 6 * 55, b.begin() + 6 * 68), std::string(78, ' '));
  EXPECT_EQ(std::string(b.begin() + 6 * 81, b.begin() + 6 * 81 + 5), "spare");
}

// A refused field falls back to its value in current, and the file as a whole is still accepted.
// Fields not set in current show the defaults of ConfigRecords, such as 47500 and 10.
TEST(ConfigFile, ValuesThatWouldBreakTheProgramKeepTheCurrentValue) {
  ConfigRecords current;
  current.record_size = 1024;
  current.window_type = 3;
  current.module_lpt = 3;
  current.printer_lpt = 2;
  current.marker1_sample = 7;
  current.marker2_sample = 900;
  ConfigRecords bad = sample_config();
  bad.record_size = 3000;
  bad.window_type = 7;
  bad.module_lpt = 0;
  bad.printer_lpt = 4;
  // Both lie beyond the largest record of 4096 samples, so both markers fall back. A marker that
  // is merely too low is corrected instead, as the next test shows.
  bad.marker1_sample = 5000;
  bad.marker2_sample = 6000;
  bad.probe_resistance_ohms = 0;
  bad.reference_resistor_ohms = -1;
  bad.nominal_spl = 1;
  Decoded<ConfigRecords> d = decode_config(encode_config(bad).bytes, current);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value.record_size, 1024);
  EXPECT_EQ(d.value.window_type, 3);
  EXPECT_EQ(d.value.module_lpt, 3);
  EXPECT_EQ(d.value.printer_lpt, 2);
  EXPECT_EQ(d.value.marker1_sample, 7);
  EXPECT_EQ(d.value.marker2_sample, 900);
  EXPECT_EQ(to_double(d.value.probe_resistance_ohms), 47500.0);
  EXPECT_EQ(to_double(d.value.reference_resistor_ohms), 10.0);
  EXPECT_EQ(d.value.nominal_spl, 87);
  EXPECT_EQ(d.value.db_per_division, -5);  // everything else as stored
}

// Marker 1 is raised to at least 1. Marker 2 must not lie below it: 0 is below the corrected 1,
// and 500 is below 600, so both times it becomes the record size stored in the same file.
TEST(ConfigFile, TimeMarkerCorrections) {
  ConfigRecords c = sample_config();
  c.marker1_sample = 0;
  c.marker2_sample = 0;
  Decoded<ConfigRecords> d = decode_config(encode_config(c).bytes, ConfigRecords{});
  EXPECT_EQ(d.value.marker1_sample, 1);
  EXPECT_EQ(d.value.marker2_sample, 2048);  // below marker 1: the record size
  c.marker1_sample = 600;
  c.marker2_sample = 500;
  d = decode_config(encode_config(c).bytes, ConfigRecords{});
  EXPECT_EQ(d.value.marker1_sample, 600);
  EXPECT_EQ(d.value.marker2_sample, 2048);
}

TEST(ConfigFile, ShortFilesKeepTheMissingSectionsOrAreRefused) {
  ConfigRecords current;
  current.macros[0] = {"kept", "slot"};
  current.palette[3] = 42;
  std::vector<std::uint8_t> b = encode_config(sample_config()).bytes;
  auto cut = [&](int records) {
    return std::vector<std::uint8_t>(b.begin(), b.begin() + 6 * records);
  };
  // 195 records are the shortest file accepted. The macros and the palette then keep their current
  // values.
  Decoded<ConfigRecords> d = decode_config(cut(195), current);
  ASSERT_TRUE(d.ok());
  EXPECT_FALSE(d.value.has_macros);
  EXPECT_EQ(d.value.macros[0].text, "kept");
  EXPECT_EQ(d.value.record_size, 2048);
  // 130 more records bring in five macros, each with 13 records of text and 13 of name. The
  // palette is still absent.
  d = decode_config(cut(325), current);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value.macros[0].name, std::string(77, 'n'));
  EXPECT_EQ(d.value.palette[3], 42);
  // 0 and 194 end within the required part, 200 inside the macros and 330 inside the palette. A
  // section that has begun must be complete, and a refused result still carries the current
  // values.
  for (int n : {0, 194, 200, 330}) {
    d = decode_config(cut(n), current);
    EXPECT_EQ(d.error, kEndsEarly) << n;
    EXPECT_EQ(d.value.macros[0].text, "kept") << n;
  }
}

TEST(ConfigFile, ModulePortFollowsItsLptNumber) {
  ConfigRecords c;
  c.module_port = 0x3BC;
  // Base addresses in the order LPT1 to LPT3, where 0 marks an absent port. Number 2 picks 0x278,
  // and the status port follows at the base plus 1.
  std::array<std::uint16_t, 3> bios = {0x378, 0x278, 0};
  c.module_lpt = 2;
  resolve_module_port(c, bios);
  EXPECT_EQ(c.module_port, 0x278);
  EXPECT_EQ(c.status_port, 0x279);
  // Set again because the call above replaced it; the next check needs a base that is not in the
  // table.
  c.module_port = 0x3BC;
  c.module_lpt = 3;  // absent in the BIOS: the stored base stays
  resolve_module_port(c, bios);
  EXPECT_EQ(c.module_port, 0x3BC);
  c.module_lpt = 1;
  resolve_module_port(c, bios);
  EXPECT_EQ(c.module_port, 0x378);
}

// Rates and the clock divide; the input and rate selections index the
// averaging tables and make up the module's control byte.
TEST(ConfigFile, RatesClockAndSelectionsThatWouldBreakTheProgramKeepTheCurrentValue) {
  // spoil puts one unusable value into a default record, and kept tells whether the value read
  // equals the current one.
  struct Case {
    const char* field;
    std::function<void(ConfigRecords&)> spoil;
    std::function<bool(const ConfigRecords& read, const ConfigRecords& current)> kept;
  };
  const Case cases[] = {
      {"high rate 0", [](ConfigRecords& c) { c.high_rate_hz = 0; },
       [](const ConfigRecords& r, const ConfigRecords& k) {
         return to_double(r.high_rate_hz) == to_double(k.high_rate_hz);
       }},
      {"low rate -1920", [](ConfigRecords& c) { c.low_rate_hz = -1920; },
       [](const ConfigRecords& r, const ConfigRecords& k) {
         return to_double(r.low_rate_hz) == to_double(k.low_rate_hz);
       }},
      {"clock 0", [](ConfigRecords& c) { c.oscillator_hz = 0; },
       [](const ConfigRecords& r, const ConfigRecords& k) {
         return to_double(r.oscillator_hz) == to_double(k.oscillator_hz);
       }},
      {"input 3", [](ConfigRecords& c) { c.input_selection = 3; },
       [](const ConfigRecords& r, const ConfigRecords& k) {
         return r.input_selection == k.input_selection;
       }},
      {"rate selection 2", [](ConfigRecords& c) { c.rate_selection = 2; },
       [](const ConfigRecords& r, const ConfigRecords& k) {
         return r.rate_selection == k.rate_selection;
       }},
  };
  // None of these equals the value its case spoils the field with, so kept fails if the bad value
  // gets through.
  ConfigRecords current;
  current.high_rate_hz = 40960;
  current.low_rate_hz = 1280;
  current.oscillator_hz = 1638400;
  current.input_selection = 2;
  current.rate_selection = 1;
  for (const Case& c : cases) {
    // A fresh record for each case keeps the spoiled fields apart.
    ConfigRecords stored;
    c.spoil(stored);
    Decoded<ConfigRecords> d = files::decode_config(files::encode_config(stored).bytes, current);
    ASSERT_TRUE(d.ok()) << c.field;
    EXPECT_TRUE(c.kept(d.value, current)) << c.field;
    EXPECT_EQ(to_double(d.value.time_gain), 1.0) << c.field;  // the rest as stored
  }
  // Good values are taken.
  ConfigRecords stored;
  // 1 and 0 differ from the current 2 and 1, and 61440 from 40960, so a match below means that the
  // file was used.
  stored.input_selection = 1;
  stored.rate_selection = 0;
  stored.high_rate_hz = 61440;
  Decoded<ConfigRecords> d = files::decode_config(files::encode_config(stored).bytes, current);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value.input_selection, 1);
  EXPECT_EQ(d.value.rate_selection, 0);
  EXPECT_EQ(to_double(d.value.high_rate_hz), 61440.0);
}

// Runs the cycle of a saved and reloaded configuration in memory: capture from the settings,
// encode, decode, commit back to the settings.
TEST_F(BinaryLayouts, ConfigCaptureAndCommitCarryTheSettings) {
  settings.record_size = 4096;
  settings.mls_mode = true;
  settings.phase_delay_ms = r(0.5);
  settings.spl_reference_db = 94;
  ConfigRecords c = shell::capture_configuration();
  allocate_blocks();
  Decoded<ConfigRecords> d = decode_config(encode_config(c).bytes, c);
  ASSERT_TRUE(d.ok());
  shell::commit_configuration(d.value);
  EXPECT_EQ(settings.record_size, 4096);
  EXPECT_TRUE(settings.mls_mode);
  EXPECT_EQ(to_double(settings.phase_delay_ms), 0.5);
  EXPECT_EQ(settings.spl_reference_db, 94);
}

}  // namespace

namespace {

// The directory does not exist, so both calls fail, each with its own notice. sample_time_file can
// be used here because all unnamed namespaces in one source file are the same namespace.
TEST(SaveFiles, FailuresAreReported) {
  files::Encoded e = files::encode_time_compact(sample_time_file(256));
  EXPECT_EQ(files::write_data_file("NO_SUCH_DIR_FOR_FILES_TEST\\X.KA2", e), files::kWriteFailed);
  EXPECT_EQ(
      files::read_data_file("NO_SUCH_DIR_FOR_FILES_TEST\\X.KA2", largest_time_compact_file()).error,
      files::kCantOpenFile);
}

}  // namespace
