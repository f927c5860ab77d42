// The load and save commands through their dialogs: what a good file changes,
// and that a truncated, garbage or out-of-range file changes nothing but shows
// a notice naming the problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace {

using files::LoadResult;
using files::SpectrumKind;

// Gives each test a 512-point spectrum marked as present, on top of what FileUi sets up. The
// dialogs take their keys from type(), so the keys have to be typed before the call that opens a
// dialog.
class Commands : public files_test::FileUi {
 protected:
  void SetUp() override {
    FileUi::SetUp();
    frequency_block.point_count = 512;
    frequency_block.rate_hz = 61440;
    // 512 points have bins 0 to 256. Bin 7 gets the real part 8, and bin 0 the real part 1, which
    // a load has to replace by 0.
    for (int k = 0; k <= 256; ++k) frequency_block.bin[k] = {real(k + 1), real(-k)};
    settings.frequency_data_present = true;
  }

  // Saves the frequency block as NAME.FR2 through the dialog (title kept).
  void save_frequency(const std::string& name) {
    // The first Enter ends the file name, the second accepts the title as it stands.
    type(name + "\r\r");
    // False means that the save may go on. The dialog settles the name that save_spectrum then
    // writes to, so the two calls belong together in this order. A failing ASSERT leaves this
    // helper but not the test that called it.
    ASSERT_FALSE(files::ask_save_name("FR2"));
    ASSERT_TRUE(files::save_spectrum(SpectrumKind::frequency));
  }
};

TEST_F(Commands, FrequencyFileRoundTripsBlockScalesAndTitle) {
  display::view.title = "WOOFER";
  display::view.db_per_division = 10;
  display::view.frequency_marker2 = 200;
  save_frequency("TEST");
  // 257 bins of 2 records and 43 other records make 557, or 3342 bytes.
  EXPECT_EQ(bytes_of("TEST.FR2").size(), (14 + 2 * 257 + 13 + 1 + 13 + 2) * 6u);

  // Wipes what the file is meant to restore, so that the values checked after the load are not
  // left over from before the save.
  allocate_blocks();
  settings.frequency_data_present = false;
  display::view = display::DisplaySettings{};
  files::data_stamp = {};
  type("TEST\r");
  EXPECT_EQ(files::load_spectrum(SpectrumKind::frequency), LoadResult::done);
  EXPECT_TRUE(settings.frequency_data_present);
  EXPECT_EQ(frequency_block.point_count, 512);
  EXPECT_EQ(to_double(frequency_block.bin[7].re), 8.0);
  EXPECT_EQ(to_double(frequency_block.bin[0].re), 0.0);  // never from a file
  EXPECT_EQ(display::view.title, "WOOFER");
  EXPECT_EQ(display::view.db_per_division, 10);
  EXPECT_EQ(display::view.frequency_marker2, 200);
  EXPECT_EQ(display::view.data_name, "TEST");
  EXPECT_EQ(files::data_stamp.text, "  acquired: 12:00:00");
}

TEST_F(Commands, BadFilesChangeNothing) {
  save_frequency("GOOD");
  const std::vector<std::uint8_t> good = bytes_of("GOOD.FR2");
  // 300 of the 557 records end among the bins, and 5 end inside the header. JUNK is exactly as
  // long as the good file, 3342 bytes, so its length raises no objection and the point count gives
  // it away.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* notice;
  } cases[] = {
      {"HALF", {good.begin(), good.begin() + 300 * 6}, "invalid file format: file ends too early"},
      {"HEAD", {good.begin(), good.begin() + 5 * 6}, "invalid file format: file ends too early"},
      {"JUNK", std::vector<std::uint8_t>(3342, 0x9A),
       "invalid file format: point count not 4..4096"},
      {"EMPTY", {}, "invalid file format: file ends too early"},
  };
  for (auto& c : cases) write_bytes(std::string(c.name) + ".FR2", c.bytes);

  // Replaces the saved state by values unlike those in GOOD, so a load that copied part of a file
  // before failing would show.
  for (int k = 0; k <= 256; ++k) frequency_block.bin[k] = {real(-1), real(2)};
  settings.frequency_gain_db = real(3);
  display::view.db_per_division = 2;
  for (auto& c : cases) {
    // The blank after Enter is the key that dismisses the notice.
    type(std::string(c.name) + "\r ");
    EXPECT_EQ(files::load_spectrum(SpectrumKind::frequency), LoadResult::failed) << c.name;
  }
  EXPECT_EQ(to_double(frequency_block.bin[7].re), -1.0);
  EXPECT_EQ(to_double(settings.frequency_gain_db), 3.0);
  EXPECT_EQ(display::view.db_per_division, 2);
  auto notices = logged("notice");
  // One notice for each bad file, in the order of the loads. Stopping here on a wrong number also
  // keeps the index into cases within bounds.
  ASSERT_EQ(notices.size(), std::size(cases));
  for (std::size_t i = 0; i < notices.size(); ++i) EXPECT_EQ(notices[i], cases[i].notice);
}

TEST_F(Commands, TimeFileWithoutTailAndTextFileRoundTrip) {
  // Eighths have an exact binary form, so storing them costs no precision.
  for (int k = 1; k <= 512; ++k) time_block.sample[k] = real(k % 7) / real(8);
  settings.marker1_sample = 10;
  settings.marker2_sample = 300;
  type("T1\r\r");
  ASSERT_FALSE(files::ask_save_name("KAV"));
  ASSERT_TRUE(files::save_time_text());
  type("T1\r\r");
  ASSERT_FALSE(files::ask_save_name("KA2"));
  ASSERT_TRUE(files::save_time_compact());
  auto ka2 = bytes_of("T1.KA2");
  // Confirms the full size first, so that the 18 bytes cut below are precisely the tail.
  ASSERT_EQ(ka2.size(), (4 + 512 + 13 + 1 + 13 + 3) * 6u);
  ka2.resize(ka2.size() - 3 * 6);  // no markers and time gain
  write_bytes("SHORT.KA2", ka2);

  // Marker 1 is moved away from the saved 10, so the text file has to bring it back.
  settings.marker1_sample = 1;
  type("T1\r");
  EXPECT_EQ(files::load_time_text(), LoadResult::done);
  EXPECT_EQ(settings.marker1_sample, 10);
  EXPECT_EQ(settings.marker2_sample, 300);
  EXPECT_FALSE(files::data_stamp.missing);
  type("SHORT\r");
  // The markers stand at 10 and 300 from the text file. The short file has none, so they go to 1
  // and to its 512 samples instead of staying where they were.
  EXPECT_EQ(files::load_time_compact(), LoadResult::done);
  EXPECT_EQ(settings.marker1_sample, 1);
  EXPECT_EQ(settings.marker2_sample, 512);
  EXPECT_EQ(to_double(time_block.sample[4096]), to_double(time_block.sample[512]));
}

TEST_F(Commands, ConfigurationKeepsSettingsMacrosAndPalette) {
  console::user_macros.text[1] = "DSF";
  console::user_macros.name[1] = std::string(77, 'n');
  driver::driver_settings.diameter_in = real(8);
  display::view.db_per_division = 3;
  display::view.current_palette.colours[4] = 33;
  shell::waterfall.steps = 60;
  settings.record_size = 1024;
  files::names.data_path = "C:\\MEAS\\";
  // One Enter is enough: a configuration is saved under a name, with no title to confirm.
  type("SET1\r");
  shell::save_configuration();
  EXPECT_EQ(files::names.data_path, "C:\\MEAS\\");  // given back
  ASSERT_EQ(bytes_of("SET1.KCF").size(), 2052u);

  // Clears macros, driver data, display, waterfall and measurement settings, since the
  // configuration spans all of them and the load has to refill each.
  console::user_macros = console::UserMacros{};
  driver::driver_settings = driver::DriverSettings{};
  display::view.db_per_division = 5;
  display::view.current_palette.colours[4] = 0;
  shell::waterfall = shell::WaterfallSetup{};
  settings = MeasurementSettings{};
  type("SET1\r");
  EXPECT_EQ(shell::load_configuration(false), LoadResult::done);
  EXPECT_EQ(console::user_macros.text[1], "DSF");
  EXPECT_EQ(console::user_macros.name[1].size(), 77u);
  EXPECT_EQ(to_double(driver::driver_settings.diameter_in), 8.0);
  EXPECT_EQ(display::view.db_per_division, 3);
  EXPECT_EQ(display::view.current_palette.colours[4], 33);
  EXPECT_EQ(shell::waterfall.steps, 60);
  EXPECT_EQ(settings.record_size, 1024);
  EXPECT_EQ(files::names.configuration, "SET1");
}

// The plot settings that both the configuration and the spectrum files store
// are taken by one rule, whichever file brings them: what the program cannot
// draw keeps the current value.
TEST_F(Commands, PlotSettingsAreTakenAlikeFromTheConfigurationAndASpectrumFile) {
  struct Case {
    int db_per_division, marker2, lower_hz, upper_hz;
    bool taken;
  };
  // The first row shows that good values are taken, even marker 300, which lies past bin 256 of
  // the 512-point block: the limit is the size of the blocks, not the spectrum at hand. In the
  // last row 100 would do as an upper edge, yet it is refused along with the lower edge 0, because
  // the edges are taken as a pair.
  static constexpr Case kCases[] = {
      {12, 300, 50, 5000, true},
      {41, 4097, 5000, 50, false},  // beyond the scale, a bin beyond the blocks, edges crossed
      {0, 5000, 0, 100, false},     // no scale, no lower edge
  };
  const display::DisplaySettings defaults;
  // Refused values must leave the defaults, because the view is reset to them before each of the
  // two ways in. The trace names the way in when a check fails.
  auto expect_taken = [&](const Case& c, const char* through) {
    SCOPED_TRACE(through);
    const display::DisplaySettings& v = display::view;
    EXPECT_EQ(v.db_per_division, c.taken ? c.db_per_division : defaults.db_per_division);
    EXPECT_EQ(v.frequency_marker2, c.taken ? c.marker2 : defaults.frequency_marker2);
    EXPECT_EQ(v.lower_edge_hz, c.taken ? c.lower_hz : defaults.lower_edge_hz);
    EXPECT_EQ(v.upper_edge_hz, c.taken ? c.upper_hz : defaults.upper_edge_hz);
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.db_per_division);
    display::view = defaults;
    // Capturing the current state gives a complete record, so the four fields changed below are
    // all that differs from it.
    files::ConfigRecords r = shell::capture_configuration();
    r.db_per_division = static_cast<std::int16_t>(c.db_per_division);
    r.frequency_marker2 = static_cast<std::int16_t>(c.marker2);
    r.lower_edge_hz = static_cast<std::uint16_t>(c.lower_hz);
    r.upper_edge_hz = static_cast<std::uint16_t>(c.upper_hz);
    // The record goes to the commit without being encoded or decoded, so it is the commit itself
    // that has to judge these values, not just decode_config.
    shell::commit_configuration(r);
    expect_taken(c, "configuration");

    display::view = defaults;
    files::SpectrumFile f = files::capture_spectrum(frequency_block, false);
    f.frequency.db_per_division = c.db_per_division;
    f.frequency.marker2 = c.marker2;
    f.lower_edge_hz = c.lower_hz;
    f.upper_edge_hz = c.upper_hz;
    write_bytes("CASE.FR2", files::encode_spectrum(f).bytes);
    type("CASE\r");
    // Refused plot settings are passed over and do not make the load fail.
    ASSERT_EQ(files::load_spectrum(SpectrumKind::frequency), LoadResult::done);
    expect_taken(c, "frequency file");
  }
}

TEST_F(Commands, ConfigurationValuesThatWouldBreakTheProgramKeepTheCurrentOnes) {
  // A freshly saved file provides valid bytes to spoil at known places.
  type("GOOD\r");
  shell::save_configuration();
  std::vector<std::uint8_t> kcf = bytes_of("GOOD.KCF");
  ASSERT_EQ(kcf.size(), 2052u);
  files::RecordWriter zero;
  zero.write_guarded(0, files::Guard::tenth);
  // Record 175 (dB per division) and 177 (record size) set to 0.
  std::copy(zero.bytes().begin(), zero.bytes().end(), kcf.begin() + 174 * 6);
  // Records count from 1, so record 177 starts at byte 176 * 6 = 1056.
  std::copy(zero.bytes().begin(), zero.bytes().end(), kcf.begin() + 176 * 6);
  write_bytes("ZERO.KCF", kcf);
  // 100 records stop short of the 195 that a configuration must have.
  write_bytes("CUT.KCF", {kcf.begin(), kcf.begin() + 100 * 6});

  // The file offers 0 for both of these, so 2048 and 7 have to survive the load.
  settings.record_size = 2048;
  display::view.db_per_division = 7;
  type("ZERO\r");
  EXPECT_EQ(shell::load_configuration(false), LoadResult::done);
  EXPECT_EQ(settings.record_size, 2048);
  EXPECT_EQ(display::view.db_per_division, 7);
  settings.time_gain = real(5);
  type("CUT\r ");
  EXPECT_EQ(shell::load_configuration(false), LoadResult::failed);
  EXPECT_EQ(to_double(settings.time_gain), 5.0);
  type("NOPE\r ");
  // An absent file gives missing, not failed, so a caller can tell the two apart.
  EXPECT_EQ(shell::load_configuration(false), LoadResult::missing);
  auto notices = logged("notice");
  // The notices come from CUT and NOPE. ZERO left none: single refused values pass silently, while
  // a file that cannot be used is reported.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], "invalid file format: file ends too early");
  EXPECT_EQ(notices[1], "can't find NOPE.KCF");
}

#ifndef ANALYZER_REAL48
// Needs a real that can hold more than the file format. 3e38 is within the range of a float but
// above the 1.7e38 or so where a 48-bit real ends, hence the condition around this test.
TEST_F(Commands, ValueBeyondThe48BitRangeAbandonsTheSave) {
  write_bytes("KEEP.KA2", {1, 2, 3, 4, 5, 6});
  settings.time_gain = real(3e38);
  // Y agrees to replace the KEEP.KA2 written above, Enter keeps the title, and the blank dismisses
  // the notice.
  type("KEEP\rY\r ");
  ASSERT_FALSE(files::ask_save_name("KA2"));
  // The time gain is in the tail, behind all the samples, and still nothing reaches the disk: the
  // data are encoded in full before the file is touched.
  EXPECT_FALSE(files::save_time_compact());
  EXPECT_EQ(bytes_of("KEEP.KA2").size(), 6u);  // the old file stays
  auto notices = logged("notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "value too large for the file: save abandoned");
}
#endif

TEST_F(Commands, MicrophoneFileNoneBadAndGood) {
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the load opens it. A data row has a frequency and a level, and may have a third number.
  std::ofstream("GOOD.DAT") << "\"Sensitivity 12.6 mV/Pa\"\r\n100 1\r\n1000 2 10\r\n";
  std::ofstream("BAD.DAT") << "Hz dB deg\r\n100 1\r\n";
  type("GOOD\r");
  EXPECT_EQ(files::load_mic_file(files::MicLoad::interactive), LoadResult::done);
  EXPECT_TRUE(settings.mic_table_loaded);
  EXPECT_EQ(files::names.mic_in_use, "GOOD");
  EXPECT_EQ(files::names.mic_entered, "GOOD");
  // Typing none in place of a file name drops the table. Lower case will do, and the name in use
  // becomes NONE.
  type("none\r");
  EXPECT_EQ(files::load_mic_file(files::MicLoad::interactive), LoadResult::done);
  EXPECT_FALSE(settings.mic_table_loaded);
  EXPECT_EQ(files::names.mic_in_use, "NONE");

  // At start-up the name comes from mic_in_use and no key is read. A failure there gives no
  // notice, so the single notice counted below stems from the interactive load.
  files::names.mic_in_use = "BAD";
  EXPECT_EQ(files::load_mic_file(files::MicLoad::start_up), LoadResult::failed);  // silent
  EXPECT_EQ(files::names.mic_in_use, "NONE");
  type("BAD\r ");
  EXPECT_EQ(files::load_mic_file(files::MicLoad::interactive), LoadResult::failed);
  auto notices = logged("notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "invalid mic cal file format");
}

// What a load leaves behind when it does not take its file.
class LoadsLeaveState : public files_test::FileUi {};

TEST_F(LoadsLeaveState, ABadChosenFileLeavesTheTableInUse) {
  std::ofstream("GOOD.DAT") << "100 1\r\n1000 2 10\r\n";
  // The first row is good and the second is not, so the fault appears after part of the file has
  // been read. A loader that filled the table in use row by row would already have changed it.
  std::ofstream("BAD.DAT") << "100 1\r\n1000 120\r\n";  // a level above 99 dB
  type("GOOD\r");
  ASSERT_EQ(files::load_mic_file(files::MicLoad::interactive), LoadResult::done);
  // A copy, not a reference, so that it still holds the old value after the failed load.
  const Complex bin_100 = mic_table.entry[100];
  type("BAD\r ");
  EXPECT_EQ(files::load_mic_file(files::MicLoad::interactive), LoadResult::failed);
  EXPECT_TRUE(settings.mic_table_loaded);
  EXPECT_EQ(files::names.mic_in_use, "GOOD");
  EXPECT_EQ(to_double(mic_table.entry[100].re), to_double(bin_100.re));
  EXPECT_EQ(to_double(mic_table.entry[100].im), to_double(bin_100.im));
  auto notices = logged("notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "invalid mic cal file format");
}

TEST_F(LoadsLeaveState, WithoutATableTheNameInUseIsNone) {
  // A configuration named a microphone whose file is not there.
  files::names.mic_in_use = "GONE";
  // With no table loaded the name has nothing to refer to, so GONE may not remain as the name in
  // use. In the test above a table was loaded, and its name stayed.
  settings.mic_table_loaded = false;
  EXPECT_EQ(files::load_mic_file(files::MicLoad::start_up), LoadResult::missing);
  EXPECT_EQ(files::names.mic_in_use, "NONE");
  EXPECT_TRUE(logged("notice").empty());  // silent at start-up
}

TEST_F(LoadsLeaveState, CalibrationRetrieveListsTheCalFiles) {
  // Esc leaves at the name question, so the directory heading and the question must have been
  // drawn by then.
  type("\x1b");
  EXPECT_EQ(files::load_spectrum(files::SpectrumKind::calibration), LoadResult::cancelled);
  // The search compares whole log entries, so the leading numbers, the blanks and the wording all
  // have to match.
  auto texts = logged("text");
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "31 42      DIRECTORY OF:   *.cal     ** type name without suffix **"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "0 20 What CALfile to use? (?.CAL assumed): (=STANDARD):"),
            texts.end());
}

}  // namespace

namespace {

class ExportFiles : public files_test::FileUi {};

// An impedance measured at the low rate, exported after a high-rate response
// was prepared: the frequencies come from the impedance's own bin spacing.
TEST_F(ExportFiles, ImpedanceExportUsesItsOwnBinSpacing) {
  // 1920 / 4096 puts the bins 0.46875 Hz apart. Above a lower edge of 20 Hz the first is bin 43,
  // at about 20.16 Hz.
  impedance_block.rate_hz = 1920;
  impedance_block.point_count = 4096;
  for (int i = 0; i < 2048; ++i) impedance_block.bin[i] = {real(0.6), real(0)};
  settings.impedance_data_present = true;
  // This step is 15 Hz. An export that used it would start at 30 Hz, its first multiple above 20,
  // or place bin 43 at 645 Hz; both miss the narrow range checked at the end.
  settings.frequency_step_hz = real(61440.0 / 4096);  // a high-rate block prepared last
  // Sets the output name directly, so no dialog runs and no keys are needed.
  files::names.full_name = "LOWZ.ZMA";
  ASSERT_TRUE(files::save_z_text());
  const auto bytes = bytes_of("LOWZ.ZMA");
  const std::string text(bytes.begin(), bytes.end());
  std::size_t at = 0;
  while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) at = text.find('\n', at) + 1;
  ASSERT_LT(at, text.size());
  // stod stops after the first number of the row, which is the frequency.
  const double first_hz = std::stod(text.substr(at));
  EXPECT_GE(first_hz, 20.0);
  EXPECT_LT(first_hz, 20.0 + 1920.0 / 4096) << "the first bin at or above the lower edge";
}

}  // namespace
