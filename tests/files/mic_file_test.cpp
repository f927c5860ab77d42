/*
 * Feeds short microphone texts to the decoder and checks the correction table it builds, reading
 * the complex entries back as decibels and degrees. Every text is decoded for a rate of 61440 Hz,
 * which puts the bins 15 Hz apart; all bin numbers in the tests rest on that. Decoding only
 * returns a value or an error, and the last test shows that the shared table and settings change
 * when that value is committed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/dsp.h"
#include "files/files.h"

namespace {

using namespace files;

// An entry of zero has no finite level, so bin 0 is checked by its real part instead.
double level_db(const Complex& c) {
  return 20 * std::log10(std::hypot(to_double(c.re), to_double(c.im)));
}
double phase_deg(const Complex& c) {
  return std::atan2(to_double(c.im), to_double(c.re)) * 180 / M_PI;
}

Decoded<MicFile> mic(const char* text) {
  return decode_mic_file(text, real(61440));
}

// The text mixes a quoted header, blank lines, commas and both line endings, and its last line has
// no ending at all.
TEST(MicFile, FillsTheGridWithInterpolatedPoints) {
  // Bin q lies at 15 q Hz: bin 1 = 15 Hz gets the first point; the last line is data.
  Decoded<MicFile> d = mic("\"header\"\n\n20 1.0 10\n1000, -0.5, 12\r\n1015 3 0");
  ASSERT_TRUE(d.ok()) << d.error;
  const MicTable& t = d.value.table;
  EXPECT_EQ(to_double(t.entry[0].re), 0.0);
  EXPECT_NEAR(level_db(t.entry[1]), 1.0, 1e-4);
  EXPECT_NEAR(phase_deg(t.entry[1]), 10.0, 1e-3);
  // bin 2 = 30 Hz: 1 + (1 - -0.5) / (20 - 1000) * (30 - 20)
  EXPECT_NEAR(level_db(t.entry[2]), 1.0 - 1.5 * 10 / 980, 1e-4);
  EXPECT_NEAR(level_db(t.entry[67]), -0.5 + 3.5 * 5 / 15, 1e-4);  // 1005 Hz: between 1000 and 1015
  EXPECT_NEAR(level_db(t.entry[68]), 3.0, 1e-4);  // the last point, repeated to bin 2048
  EXPECT_NEAR(level_db(t.entry[2048]), 3.0, 1e-4);
}

TEST(MicFile, DataLineForms) {
  struct Case {
    const char* line;
    double level, phase;
  } cases[] = {
      {"1000 -0.5", -0.5, 0}, {"1000, -0.5, 12", -0.5, 12}, {"1000 .5", 0.5, 0},
      {"1000 99", 99, 0},     {"1000\t2 200", 2, 0},  // a phase above 181 becomes 0
  };
  // Bin 100 is 1500 Hz, above the single point at 1000 Hz, so it repeats that point and shows its
  // level and phase unblended.
  for (const auto& c : cases) {
    Decoded<MicFile> d = mic(c.line);
    ASSERT_TRUE(d.ok()) << c.line;
    EXPECT_NEAR(level_db(d.value.table.entry[100]), c.level, 1e-4) << c.line;
    EXPECT_NEAR(phase_deg(d.value.table.entry[100]), c.phase, 1e-3) << c.line;
  }
}

// Refused are a header without quotes, a level of 99.5 (99 itself is accepted), a line without a
// level, a file without any point and a malformed number.
TEST(MicFile, InvalidFiles) {
  for (const char* text : {"Hz dB deg\n20 1\n", "20 1\n1000 99.5\n", "20\n", "",
                           "\"only a header\"\n\n", "20 1\n1000 1-2\n"})
    EXPECT_EQ(mic(text).error, kBadMicFile) << text;
}

TEST(MicFile, SensitivityFromAHeaderLine) {
  Decoded<MicFile> d = mic("\"Sensitivity 12.6 mV/Pa\"\n1000 0\n");
  ASSERT_TRUE(d.ok());
  EXPECT_TRUE(d.value.sensitivity_found);
  // The sensitivity is in decibels relative to 6.3 mV: 20 * log10(12.6 / 6.3) = 6.02.
  EXPECT_NEAR(to_double(d.value.sensitivity_db), 6.0206, 1e-3);
  d = mic("\"no unit here\"\n1000 0\n");
  EXPECT_FALSE(d.value.sensitivity_found);
  d = mic("\"12.6mV first\" \"then 25.2mv\"\n1000 0\n");  // a later one overrides
  EXPECT_NEAR(to_double(d.value.sensitivity_db), 12.0412, 1e-3);
  d = mic("6.3mV\"\n1000 0\n");  // a number that starts the line loses its first character
  EXPECT_NEAR(to_double(d.value.sensitivity_db), 20 * std::log10(0.3 / 6.3), 1e-3);
}

// Interpolating between two points at 15 Hz would divide by 15 - 15 = 0, so the entry after them
// is checked to be finite.
TEST(MicFile, TwoPointsAtOneFrequencyLetTheLaterWin) {
  Decoded<MicFile> d = mic("15 1\n15 4\n30 4\n");  // bin 1 is exactly 15 Hz
  ASSERT_TRUE(d.ok());
  EXPECT_NEAR(level_db(d.value.table.entry[1]), 4.0, 1e-4);
  EXPECT_TRUE(std::isfinite(to_double(d.value.table.entry[2].re)));
}

TEST(MicFile, CommitFillsTheTableAndAFailureChangesNothing) {
  // The commit writes into the shared table, so the blocks must exist first.
  allocate_blocks();
  Decoded<MicFile> d = mic("\"12.6 mV\"\n100 6\n");
  ASSERT_TRUE(d.ok());
  commit_mic_file(d.value);
  EXPECT_TRUE(settings.mic_table_loaded);
  // Bin 5 is 75 Hz, below the only point at 100 Hz, and takes that point's level.
  EXPECT_NEAR(level_db(mic_table.entry[5]), 6.0, 1e-4);
  EXPECT_NEAR(to_double(settings.mic_sensitivity_db), 6.0206, 1e-3);
  Decoded<MicFile> bad = mic("100 6\nbad line\n");
  EXPECT_FALSE(bad.ok());
  EXPECT_NEAR(level_db(mic_table.entry[5]), 6.0, 1e-4);
}

}  // namespace
