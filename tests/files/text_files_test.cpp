/*
 * Checks the text form of time files and the text exports of spectra. One known record is encoded
 * and compared line by line, or texts are decoded into either a value or a notice, and committing
 * a decoded value is what fills the settings and the time block. The export tests first check
 * which bins lie between two edges, then the lines written for blocks with simple contents. Tests
 * that touch the global blocks call allocate_blocks first.
 */
#include <gtest/gtest.h>

#include "dsp/dsp.h"
#include "files/files.h"

namespace {

using namespace files;

// Returns the lines without their CR LF. Empty lines are kept, and the last terminator adds no
// extra entry.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TimeFile kav_sample() {
  TimeFile f;
  f.point_count = 4;
  // Differs from the point count on purpose of the layout test: the text starts with 4 twice, so
  // 4095 never reaches it.
  f.valid_length = 4095;
  f.sample_rate_hz = 61440;
  f.calibrated = false;
  f.samples = {real(0.0012346f), real(-0.5f), real(1), real(0)};
  f.title = "title";
  f.input_code = 2;
  f.stamp = "stamp";
  f.marker1 = 1;
  f.marker2 = 4;
  f.time_gain = 1;
  return f;
}

TEST(TimeText, WritesTheLayoutInTheBuildsNotation) {
  std::vector<std::string> lines = lines_of(encode_time_text(kav_sample()));
  std::string rate = kReal48Build ? " 6.1440000000E+04" : " 6.14400000000000E+0004";
  std::string gain = kReal48Build ? " 1.0000000000E+00" : " 1.00000000000000E+0000";
  // Each sample takes eight characters, so a minus sign costs a decimal: 1.000000 but -0.50000.
  // The rate and the gain use the build's own notation, with a leading blank.
  std::vector<std::string> expected = {"4",        "4",        rate,       "0",     "0.001235",
                                       "-0.50000", "1.000000", "0.000000", "title", "2",
                                       "stamp",    "1",        "4",        gain};
  EXPECT_EQ(lines, expected);
}

TEST(TimeText, ReadsBackAndAcceptsEitherNotation) {
  Decoded<TimeFile> d = decode_time_text(encode_time_text(kav_sample()));
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.value.point_count, 4);
  EXPECT_EQ(to_double(d.value.sample_rate_hz), 61440.0);
  // The sample was 0.0012346. The text keeps six decimals, so 0.001235 is what can come back.
  EXPECT_NEAR(to_double(d.value.samples[0]), 0.001235, 1e-9);
  EXPECT_EQ(d.value.title, "title");
  EXPECT_EQ(d.value.stamp, "stamp");
  for (const char* rate : {" 6.1440000000E+04", " 6.14400000000000E+0004", "61440"}) {
    // The rate line may have a unit after its number. A sample line may not, as the refusal of
    // 12.35k in the malformed cases shows.
    std::string text = std::string("1\r\n1\r\n") + rate + " Hz\r\n1\r\n0.5\r\n";
    Decoded<TimeFile> e = decode_time_text(text);
    ASSERT_TRUE(e.ok()) << rate << ": " << e.error;
    EXPECT_EQ(to_double(e.value.sample_rate_hz), 61440.0);
    EXPECT_TRUE(e.value.calibrated);
  }
}

TEST(TimeText, FileEndingAfterItsSamplesLoadsDefaults) {
  allocate_blocks();
  // Lines ending in a bare LF are accepted too, although the writer puts CR LF.
  Decoded<TimeFile> d = decode_time_text("2\n2\n1920\n0\n0.25\n-0.25\n");
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_FALSE(d.value.has_title);
  EXPECT_FALSE(d.value.has_stamp);
  commit_time_file(d.value);
  EXPECT_EQ(settings.time_input_code, 3);
  EXPECT_EQ(settings.marker1, 1);
  // The default markers span the whole record, from 1 to the point count, here 2.
  EXPECT_EQ(settings.marker2, 2);
  EXPECT_EQ(to_double(settings.time_gain), 1.0);
  EXPECT_EQ(settings.rate_selection, 1);
  // The second of the two samples lands at index 4096, so a loaded record does not begin at the
  // start of the array.
  EXPECT_EQ(to_double(time_block.sample[4096]), -0.25);
  // Ending after the input code: stamp missing, markers defaulted.
  d = decode_time_text("2\n2\n1920\n0\n0.25\n-0.25\nmy title\n0\n");
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_FALSE(d.value.has_stamp);
  EXPECT_EQ(d.value.input_code, 0);
}

TEST(TimeText, MalformedFilesAreRefusedAndChangeNothing) {
  struct Case {
    const char* text;
    std::string notice;
  } cases[] = {
      {"", kEndsEarly},
      {"0\n0\n61440\n0\n", kBadSampleCount},
      {"5000\n5000\n61440\n0\n", kBadSampleCount},
      {"3\n3\n61440\n0\n0.5\n0.5\n", kEndsEarly},
      {"2\n2\n61440\n0\n0.5\n12.35k\n", "invalid file format: no number in line 6"},
      {"2\n2\nfast\n0\n", "invalid file format: no number in line 3"},
      {"2\n2\n61440\n0\n0.5\noooo\n", "invalid file format: no number in line 6"},
      {"2\n2\n61440\n0\n0.5\n0.5\nt\n", kEndsEarly},              // title without input code
      {"2\n2\n61440\n0\n0.5\n0.5\nt\n1\ns\n1\n2\n", kEndsEarly},  // markers without time gain
      {"2.5\n2\n61440\n0\n", "invalid file format: no number in line 1"},
      {"2\n2\n61440\n0\n0.5\n0x10\n", "invalid file format: no number in line 6"},
      // A gate that ends before it starts, or past the record, as a compact file's.
      {"2\n2\n61440\n0\n0.5\n0.5\nt\n1\ns\n1\n0\n1\n", kMarkersOutOfOrder},
      {"2\n2\n61440\n0\n0.5\n0.5\nt\n1\ns\n0\n2\n1\n", kMarkersOutOfOrder},
      {"2\n2\n61440\n0\n0.5\n0.5\nt\n1\ns\n1\n3\n1\n", kMarkersOutOfOrder},
  };
  allocate_blocks();
  settings.record_size = 2048;
  for (const auto& c : cases) EXPECT_EQ(decode_time_text(c.text).error, c.notice) << c.text;
  // Only decoding has run, so the record size set above must still be there after every refusal.
  EXPECT_EQ(settings.record_size, 2048);
}

TEST(Exports, BinRangesAtTheDefaultEdges) {
  // The first bin is the lower edge over the step plus a half, rounded: 20 / 15 + 0.5 = 1.83 gives
  // 2. For the last, 20000 / 120 = 166.7 gives 166. With 512 points the cap is 512 / 2 - 2 = 254,
  // although 30600 / 120 is 255.
  struct Case {
    int n;
    int upper;
    real step;
    int first, last;
  } cases[] = {
      {4096, 20000, 15, 2, 1333},
      {512, 20000, 120, 1, 166},
      {512, 30600, 120, 1, 254},  // bins N/2 - 1 and N/2 never written
      {512, 40000, 120, 1, 254},
  };
  for (const auto& c : cases) {
    BinRange r = export_bins(20, c.upper, c.step, c.n);
    EXPECT_EQ(r.first, c.first) << c.n;
    EXPECT_EQ(r.last, c.last) << c.n;
  }
  BinRange empty = export_bins(20000, 20, 15, 4096);
  // An empty range is expressed as first above last, so a loop from first to last runs zero times.
  EXPECT_GT(empty.first, empty.last);
  // A rate far below a hertz (a text time file may bring one) puts both edges
  // beyond every bin: nothing to write, not bin numbers that wrapped around.
  for (double step : {1e-30, 1e-9, 1e-3}) {
    BinRange none = export_bins(20, 20000, real(step), 4096);
    EXPECT_GT(none.first, none.last) << step;
  }
  // An edge on a bin leaves a half: analyzer rounds it up, analyzer87 to even.
  EXPECT_EQ(export_bins(30, 1000, 15, 4096).first, kReal48Build ? 3 : 2);  // 2.5
  EXPECT_EQ(export_bins(45, 1000, 15, 4096).first, 4);                     // 3.5
}

TEST(Exports, FrdLinesAreFrequencyLevelPhase) {
  allocate_blocks();
  frequency_block.point_count = 512;
  frequency_block.rate_hz = 61440;
  for (int i = 0; i < 256; ++i) frequency_block.bin[i] = {real(1), real(0)};
  ExportSettings s;
  // The step is the rate over the point count, 61440 / 512 = 120 Hz. Bins 1 to 166 are written,
  // which makes 166 lines ending at 166 * 120 = 19920 Hz.
  s.step_hz = 120;
  s.level_offset_db = 0;
  std::vector<std::string> lines = lines_of(encode_frd(frequency_block, s));
  ASSERT_EQ(lines.size(), 166u);
  EXPECT_EQ(lines.front(), "120.000  0.000  0.00");
  EXPECT_EQ(lines.back(), "19920.0  0.000  0.00");
  impedance_block = frequency_block;
  s.reference_resistor_ohms = 8;
  lines = lines_of(encode_zma(impedance_block, s));
  // The bin has magnitude 1 and phase 0, so scaling by the 8 ohm reference gives 8.00 ohms.
  EXPECT_EQ(lines.front(), "120.000  8.00  0.00");
  lines = lines_of(encode_zfr(impedance_block, frequency_block, s));
  // The combined line has the frequency once, then impedance and its phase, then level and its
  // phase.
  EXPECT_EQ(lines.front(), "120.000  8.00  0.00  0.000  0.00");
}

TEST(Exports, ZfrNeedsEqualSizesAndARateRatioTruncatingToOne) {
  ComplexBlock z{}, f{};
  z.point_count = f.point_count = 512;
  f.rate_hz = 61440;
  z.rate_hz = 1920;
  EXPECT_FALSE(zfr_compatible(z, f));  // ratio 32
  z.rate_hz = 40960;
  EXPECT_TRUE(zfr_compatible(z, f));  // ratio 1.5
  // Equal rates give a ratio of exactly 1, so the refusal below can come only from the different
  // sizes.
  z.rate_hz = 61440;
  z.point_count = 1024;
  EXPECT_FALSE(zfr_compatible(z, f));
}

}  // namespace
