// What a file may carry: each kind is judged by its length before it is read
// (its longest valid form is taken, one byte more is not), and a load refuses
// a rate no measurement has and a value the build could not save again, so
// that nothing in memory is unsaveable. A refused file changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/record_file.h"
#include "shell/menus.h"
#include "ui_fixture.h"

namespace {

using files::LoadResult;
using files::SpectrumKind;
using Bytes = std::vector<std::uint8_t>;

class FileLimits : public files_test::FileUi {
 protected:
  // The load of one kind, its name typed at the prompt (and the notice of a
  // refused file answered).
  static LoadResult load(const std::string& kind, const std::string& name, bool refused) {
    type(name + (refused ? "\r " : "\r"));
    if (kind == "KA2") return files::load_time_compact();
    if (kind == "KAV") return files::load_time_text();
    if (kind == "FR2") return files::load_spectrum(SpectrumKind::frequency);
    if (kind == "ZF2") return files::load_spectrum(SpectrumKind::impedance);
    if (kind == "CAL") return files::load_spectrum(SpectrumKind::calibration);
    if (kind == "DAT") return files::load_mic_file(files::MicLoad::interactive);
    return files::read_configuration(false, files::ConfigRecords{}).result;
  }
};

files::TimeFile longest_time_file() {
  files::TimeFile t;
  t.point_count = t.valid_length = kMaxPoints;
  t.sample_rate_hz = 61440;
  t.samples.assign(kMaxPoints, real(0.125));
  t.title = "longest";
  t.marker2 = 4000;
  return t;
}

files::SpectrumFile longest_spectrum(bool impedance) {
  files::SpectrumFile s;
  s.impedance_layout = impedance;
  s.point_count = kMaxPoints;
  s.rate_hz = 61440;
  s.bins.assign(kMaxPoints / 2 + 1, Complex{real(1), real(0)});
  return s;
}

// Every line of a text filled with blanks to `width` characters.
std::string widened(const std::string& text, std::size_t width) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    out += text.substr(at, end - at) + std::string(width - (end - at), ' ') + "\r\n";
    at = end + 2;
  }
  return out;
}

// A microphone file of exactly `size` bytes: quoted header lines, then its points.
std::string mic_file_of(std::size_t size) {
  const std::string points = "20 0.5\r\n20000 -1\r\n";
  std::string out;
  while (out.size() + points.size() < size) {
    const std::size_t line = std::min<std::size_t>(257, size - points.size() - out.size());
    out += line >= 3 ? "\"" + std::string(line - 3, ' ') + "\r\n" : std::string(line, '\n');
  }
  return out + points;
}

Bytes bytes_of_text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

TEST_F(FileLimits, EveryKindTakesItsLongestFileAndRefusesOneByteMore) {
  struct Kind {
    std::string extension;
    Bytes longest;
    std::string too_long_notice;
  } kinds[] = {
      {"KA2", files::encode_time_compact(longest_time_file()).bytes, files::kFileTooLong},
      {"KAV", bytes_of_text(widened(files::encode_time_text(longest_time_file()), 255)),
       files::kFileTooLong},
      {"FR2", files::encode_spectrum(longest_spectrum(false)).bytes, files::kFileTooLong},
      {"ZF2", files::encode_spectrum(longest_spectrum(true)).bytes, files::kFileTooLong},
      {"CAL", files::encode_spectrum(longest_spectrum(false)).bytes, files::kFileTooLong},
      {"KCF", files::encode_config(files::ConfigRecords{}).bytes, files::kFileTooLong},
      {"DAT", bytes_of_text(mic_file_of(files::largest_mic_file())), files::kBadMicFile},
  };
  const std::size_t largest[] = {files::largest_time_compact_file(),
                                 files::largest_time_text_file(),
                                 files::largest_spectrum_file(SpectrumKind::frequency),
                                 files::largest_spectrum_file(SpectrumKind::impedance),
                                 files::largest_spectrum_file(SpectrumKind::calibration),
                                 std::size_t{files::kConfigRecords} * files::kRecordBytes,
                                 files::largest_mic_file()};
  // The figures the limits stand for: 4096 samples or points and every record.
  EXPECT_EQ(largest[0], 24780u);
  EXPECT_EQ(largest[2], 24846u);
  EXPECT_EQ(largest[3], 24840u);
  EXPECT_EQ(largest[1], 4106u * 257);
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const Kind& k = kinds[i];
    SCOPED_TRACE(k.extension);
    ASSERT_EQ(k.longest.size(), largest[i]);
    write_bytes("LONGEST." + k.extension, k.longest);
    EXPECT_EQ(load(k.extension, "LONGEST", false), LoadResult::done);
    Bytes longer = k.longest;
    longer.push_back(' ');
    write_bytes("LONGER." + k.extension, longer);
    EXPECT_EQ(load(k.extension, "LONGER", true), LoadResult::failed);
  }
  // The longest files said nothing; each one longer its notice.
  std::vector<std::string> notices;
  for (const Kind& k : kinds) notices.push_back(k.too_long_notice);
  EXPECT_EQ(logged("notice"), notices);
}

// A sparse file of 256 MB named as a compact time file: refused at once,
// after no more than its first bytes were read.
TEST_F(FileLimits, AHugeFileIsRefusedWithoutBeingRead) {
  std::ofstream("HUGE.KA2");
  std::filesystem::resize_file("HUGE.KA2", std::uintmax_t{256} << 20);
  settings.record_size = 1024;
  EXPECT_EQ(load("KA2", "HUGE", true), LoadResult::failed);
  EXPECT_EQ(logged("notice"), std::vector<std::string>{files::kFileTooLong});
  EXPECT_EQ(settings.record_size, 1024);
}

// A text time file of 256 samples with the given rate, first sample and time gain.
std::string time_text(const std::string& rate, const std::string& first_sample,
                      const std::string& gain = "1.0") {
  std::string t = "256\r\n256\r\n" + rate + "\r\n0\r\n" + first_sample + "\r\n";
  for (int k = 2; k <= 256; ++k) t += "0.001\r\n";
  return t + "title\r\n3\r\nstamp\r\n1\r\n200\r\n" + gain + "\r\n";
}

Bytes with_rate(Bytes file, int rate_record, double rate) {
  files::RecordWriter w;
  w.write_real(real(rate));
  std::copy(w.bytes().begin(), w.bytes().end(), file.begin() + rate_record * 6);
  return file;
}

// A rate that is not finite and above 0 cannot belong to a measurement: every
// time and frequency is reckoned from it. A rate far off the measurements
// but finite is taken (the waterfall and the plots cope with it).
TEST_F(FileLimits, RatesNoMeasurementHasAreRefused) {
  files::TimeFile t = longest_time_file();
  const Bytes ka2 = files::encode_time_compact(t).bytes;
  const Bytes fr2 = files::encode_spectrum(longest_spectrum(false)).bytes;
  const Bytes zf2 = files::encode_spectrum(longest_spectrum(true)).bytes;
  struct Case {
    std::string name, kind;
    Bytes bytes;
    bool taken;
  } cases[] = {
      {"INF", "KAV", bytes_of_text(time_text("1e999", "0.5")), false},
      {"ZERO", "KAV", bytes_of_text(time_text("0.0", "0.5")), false},
      {"NEG", "KAV", bytes_of_text(time_text("-61440", "0.5")), false},
      {"HUGE", "KAV", bytes_of_text(time_text("99999999999999999999", "0.5")), true},
      {"ZERO", "KA2", with_rate(ka2, 2, 0), false},
      {"NEG", "KA2", with_rate(ka2, 2, -1920), false},
      {"ZERO", "FR2", with_rate(fr2, 12, 0), false},
      {"ZERO", "ZF2", with_rate(zf2, 11, 0), false},
      {"ZERO", "CAL", with_rate(fr2, 12, 0), false},
  };
  std::vector<std::string> notices;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "." + c.kind);
    write_bytes(c.name + "." + c.kind, c.bytes);
    settings.sample_rate_hz = 1920;
    settings.record_size = 1024;
    EXPECT_EQ(load(c.kind, c.name, !c.taken), c.taken ? LoadResult::done : LoadResult::failed);
    if (c.taken) continue;
    notices.push_back(files::kBadRate);
    EXPECT_EQ(to_double(settings.sample_rate_hz), 1920.0);
    EXPECT_EQ(settings.record_size, 1024);
  }
  EXPECT_EQ(logged("notice"), notices);
}

// What loads can be saved again: a value beyond what the build can write back
// is refused at load, in the words a save would use, and nothing changes.
TEST_F(FileLimits, ValuesTheBuildCouldNotSaveAreRefusedAtLoad) {
  Bytes fr2 = files::encode_spectrum(longest_spectrum(false)).bytes;
  // The SPL offset, the second last record, as the largest 48-bit real.
  const files::Record largest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  std::copy(largest.begin(), largest.end(), fr2.end() - 12);
  Bytes kcf = files::encode_config(files::ConfigRecords{}).bytes;
  std::copy(largest.begin(), largest.end(), kcf.begin());  // the waterfall length
  struct Case {
    std::string name, kind;
    Bytes bytes;
    bool taken;  // and saved again
  } cases[] = {
      {"SAMPLE", "KAV", bytes_of_text(time_text("61440", "3.4e38")), false},
      {"GAIN", "KAV", bytes_of_text(time_text("61440", "0.5", "-1e39")), false},
      {"BIG", "KAV", bytes_of_text(time_text("61440", "1.7e38")), true},
      // analyzer holds every 48-bit real; analyzer87 rounds this one to a float of 2^127.
      {"SPL", "FR2", fr2, kReal48Build},
      {"LENGTH", "KCF", kcf, kReal48Build},
  };
  std::vector<std::string> notices;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "." + c.kind);
    write_bytes(c.name + "." + c.kind, c.bytes);
    time_block.sample[1] = real(0.25);
    settings.spl_offset_db = real(-3);
    EXPECT_EQ(load(c.kind, c.name, !c.taken), c.taken ? LoadResult::done : LoadResult::failed);
    if (!c.taken) {
      notices.push_back(files::kValueTooLargeToLoad);
      EXPECT_EQ(to_double(time_block.sample[1]), 0.25);
      EXPECT_EQ(to_double(settings.spl_offset_db), -3.0);
      continue;
    }
    if (c.kind == "KAV") {
      EXPECT_TRUE(files::encode_time_compact(files::capture_time_file("", "")).ok());
    } else if (c.kind == "FR2") {
      settings.frequency_data_present = true;
      EXPECT_TRUE(files::encode_spectrum(files::capture_spectrum(frequency_block, false)).ok());
    }
  }
  EXPECT_EQ(logged("notice"), notices);
}

}  // namespace

namespace {

// A box of nothing or less gives no equivalent volume: a ZF2 or a KCF that
// brings one keeps the current volume, takes the rest and says so, as a typed
// one is refused; an added mass below 0.01 g is kept quietly, as always.
TEST_F(FileLimits, ABoxOfNothingFromAFileKeepsTheVolumeAndSaysSo) {
  // A good volume is taken without a word.
  files::SpectrumFile good = longest_spectrum(true);
  good.impedance.setup.box_volume_ft3 = real(0.75);
  write_bytes("BOX.ZF2", files::encode_spectrum(good).bytes);
  EXPECT_EQ(load("ZF2", "BOX", false), LoadResult::done);
  EXPECT_EQ(driver::driver_settings.box_volume_ft3, real(0.75));

  for (const double ft3 : {0.0, -2.0}) {
    SCOPED_TRACE(ft3);
    files::SpectrumFile zf2 = longest_spectrum(true);
    zf2.impedance.setup.box_volume_ft3 = real(ft3);
    zf2.impedance.setup.diameter_in = real(8);
    write_bytes("NOBOX.ZF2", files::encode_spectrum(zf2).bytes);
    files::ConfigRecords kcf;
    kcf.driver.box_volume_ft3 = real(ft3);
    kcf.driver.diameter_in = real(10);
    write_bytes("NOBOX.KCF", files::encode_config(kcf).bytes);

    driver::driver_settings.box_volume_ft3 = real(1.25);
    EXPECT_EQ(load("ZF2", "NOBOX", true), LoadResult::done);
    EXPECT_EQ(driver::driver_settings.box_volume_ft3, real(1.25));
    EXPECT_EQ(driver::driver_settings.diameter_in, real(8));

    type("NOBOX\r ");
    EXPECT_EQ(shell::load_configuration(false), LoadResult::done);
    EXPECT_EQ(driver::driver_settings.box_volume_ft3, real(1.25));
    EXPECT_EQ(driver::driver_settings.diameter_in, real(10));

    // Start-up reads its configuration silently: the volume is kept all the same.
    write_bytes("STANDARD.KCF", files::encode_config(kcf).bytes);
    EXPECT_EQ(shell::load_configuration(true), LoadResult::done);
    EXPECT_EQ(driver::driver_settings.box_volume_ft3, real(1.25));
  }
  EXPECT_EQ(logged("notice"), std::vector<std::string>(4, files::kBoxVolumeOutOfRange));
}

}  // namespace
