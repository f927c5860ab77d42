// Loads that must not leave the program unable to go on, and the state a load
// leaves behind when it does not take its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/files.h"
#include "ui_fixture.h"

namespace {

using files::ConfigRecords;
using files::Decoded;
using files::LoadResult;

// Rates and the clock divide; the input and rate selections index the
// averaging tables and make up the module's control byte.
TEST(ConfigFileReview, SettingsThatWouldBreakTheProgramKeepTheCurrentValue) {
  // One row per setting: spoil puts a single bad value into otherwise default records, and kept
  // tells whether the decoded field equals the current one.
  struct Case {
    const char* field;
    std::function<void(ConfigRecords&)> spoil;
    std::function<bool(const ConfigRecords& read, const ConfigRecords& current)> kept;
  };
  const Case cases[] = {
      {"high rate 0", [](ConfigRecords& c) { c.high_rate = 0; },
       [](const ConfigRecords& r, const ConfigRecords& k) {
         return to_double(r.high_rate) == to_double(k.high_rate);
       }},
      {"low rate -1920", [](ConfigRecords& c) { c.low_rate = -1920; },
       [](const ConfigRecords& r, const ConfigRecords& k) {
         return to_double(r.low_rate) == to_double(k.low_rate);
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
  // decode_config gets these as its fallback, so a refused field must come out with the value set
  // here: a stored high rate of 0 reads back as 40960.
  ConfigRecords current;
  current.high_rate = 40960;
  current.low_rate = 1280;
  current.oscillator_hz = 1638400;
  current.input_selection = 2;
  current.rate_selection = 1;
  for (const Case& c : cases) {
    ConfigRecords stored;
    c.spoil(stored);
    // The bad value goes through the encoder into the file bytes, so it is the decoder that has to
    // refuse it. Decoding still succeeds as a whole; one bad field does not reject the file.
    Decoded<ConfigRecords> d = files::decode_config(files::encode_config(stored).bytes, current);
    ASSERT_TRUE(d.ok()) << c.field;
    EXPECT_TRUE(c.kept(d.value, current)) << c.field;
    EXPECT_EQ(to_double(d.value.time_gain), 1.0) << c.field;  // the rest as stored
  }
  // Good values are taken.
  ConfigRecords stored;
  // These differ from the current 2, 1 and 40960, so a decoder that fell back too eagerly would be
  // noticed.
  stored.input_selection = 1;
  stored.rate_selection = 0;
  stored.high_rate = 61440;
  Decoded<ConfigRecords> d = files::decode_config(files::encode_config(stored).bytes, current);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.value.input_selection, 1);
  EXPECT_EQ(d.value.rate_selection, 0);
  EXPECT_EQ(to_double(d.value.high_rate), 61440.0);
}

class MicReview : public files_test::FileUi {};

TEST_F(MicReview, ABadChosenFileLeavesTheTableInUse) {
  std::ofstream("GOOD.DAT") << "100 1\r\n1000 2 10\r\n";
  std::ofstream("BAD.DAT") << "100 1\r\n1000 120\r\n";  // a level above 99 dB
  // The name is typed without its suffix; the loader finds GOOD.DAT from it.
  type("GOOD\r");
  ASSERT_EQ(files::load_mic_file(files::MicLoad::interactive), LoadResult::done);
  // Copied before the second load, so that a table overwritten in part by the bad file would show.
  const Complex bin_100 = mic_table.entry[100];
  // The blank after Enter is a key the refused load still consumes. Left unread, it would fail the
  // check in TearDown; left out, the dialog would run out of keys.
  type("BAD\r ");
  EXPECT_EQ(files::load_mic_file(files::MicLoad::interactive), LoadResult::failed);
  EXPECT_TRUE(settings.mic_table_loaded);
  EXPECT_EQ(files::names.mic_in_use, "GOOD");
  EXPECT_EQ(to_double(mic_table.entry[100].re), to_double(bin_100.re));
  EXPECT_EQ(to_double(mic_table.entry[100].im), to_double(bin_100.im));
  // The log covers both loads, so a single notice also shows that the good file raised none.
  auto notices = logged("notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "invalid mic cal file format");
}

// The opposite of the refused file above: with no table loaded there is nothing for the old name
// to describe, so it is reset. The result is missing, not failed.
TEST_F(MicReview, WithoutATableTheNameInUseIsNone) {
  // A configuration named a microphone whose file is not there.
  files::names.mic_in_use = "GONE";
  settings.mic_table_loaded = false;
  EXPECT_EQ(files::load_mic_file(files::MicLoad::start_up), LoadResult::missing);
  EXPECT_EQ(files::names.mic_in_use, "NONE");
  EXPECT_TRUE(logged("notice").empty());  // silent at start-up
}

TEST_F(MicReview, CalibrationRetrieveListsTheCalFiles) {
  // Escape leaves at the name prompt, by which time the directory heading and the question have
  // already been logged.
  type("\x1b");
  EXPECT_EQ(files::load_spectrum(files::SpectrumKind::calibration), LoadResult::cancelled);
  auto texts = logged("text");
  // Entries are matched whole, the two leading numbers included, but may stand anywhere among the
  // logged texts.
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "31 42      DIRECTORY OF:   *.cal     ** type name without suffix **"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "0 20 What CALfile to use? (?.CAL assumed): (=STANDARD):"),
            texts.end());
}

}  // namespace
