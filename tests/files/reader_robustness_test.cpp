// Every reader of outside bytes, fed random data and mutations of good files:
// each ends in a decoded value or a notice, never a crash or a read past its
// input (the sanitizer build checks the latter).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed gives every run the same sequence of draws, so a failure can be repeated. All
// members draw from the one generator, so adding or reordering a call changes every input after
// it.
struct Source {
  std::mt19937 rng{12345};
  Bytes random_bytes(std::size_t max_length) {
    Bytes b(std::uniform_int_distribution<std::size_t>(0, max_length)(rng));
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
  }
  // A good file with a few bytes changed and maybe cut short.
  Bytes mutate(Bytes b) {
    // An empty input leaves here, because the modulo by the size below would divide by zero.
    if (b.empty()) return b;
    const int flips = std::uniform_int_distribution<int>(1, 8)(rng);
    for (int i = 0; i < flips; ++i) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    // About half the inputs are cut. The new length is 0 to size - 1, so a cut drops at least one
    // byte and may leave none.
    if (rng() % 2) b.resize(rng() % b.size());
    return b;
  }
  std::string random_text(std::size_t max_length) {
    static const char kAlphabet[] = "0123456789.-+eE \t\r\n\",;kKoxX";
    std::string s(std::uniform_int_distribution<std::size_t>(0, max_length)(rng), ' ');
    // The - 1 keeps the terminating NUL of the literal out of the draw.
    for (auto& c : s) c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
    return s;
  }
};

files::TimeFile good_time_file() {
  files::TimeFile t;
  t.point_count = 256;
  t.valid_length = 256;
  t.sample_rate_hz = 61440;
  t.samples.assign(256, real(0.25));
  t.title = "robust";
  t.stamp = "stamp";
  t.marker2_sample = 200;
  return t;
}

constexpr int kRounds = 400;

TEST(ReaderRobustness, BinaryReadersTakeAnyBytes) {
  Source src;
  const Bytes time_bytes = files::encode_time_compact(good_time_file()).bytes;
  // An empty encoding would pass through mutate unchanged, and the time reader would never see a
  // nearly good file.
  ASSERT_FALSE(time_bytes.empty());
  files::ConfigRecords current;
  const Bytes config_bytes = files::encode_config(current).bytes;
  for (int i = 0; i < kRounds; ++i) {
    // A braced list is evaluated left to right, so the three draws happen in a fixed order and the
    // sequence stays repeatable.
    for (const Bytes& b :
         {src.random_bytes(30000), src.mutate(time_bytes), src.mutate(config_bytes)}) {
      auto t = files::decode_time_compact(b);
      if (t.ok()) {
        // Damaged bytes may still decode. What must hold then is the limit of 4096 samples,
        // whatever count the header claims.
        EXPECT_LE(t.value.samples.size(), 4096u);
      }
      for (auto kind : {files::SpectrumKind::frequency, files::SpectrumKind::impedance,
                        files::SpectrumKind::calibration}) {
        auto s = files::decode_spectrum(b, kind);
        if (!s.ok()) {
          // A refusal has to carry a text, since that is the notice for the user.
          EXPECT_FALSE(s.error.empty());
        }
      }
      auto c = files::decode_config(b, current);
      if (!c.ok()) {
        EXPECT_FALSE(c.error.empty());
      }
    }
  }
}

TEST(ReaderRobustness, TextReadersTakeAnyText) {
  Source src;
  const std::string kav = files::encode_time_text(good_time_file());
  for (int i = 0; i < kRounds; ++i) {
    // Starting from a good text gets past the first lines, which random characters seldom do.
    Bytes mutated = src.mutate(Bytes(kav.begin(), kav.end()));
    for (const std::string& text :
         {src.random_text(5000), std::string(mutated.begin(), mutated.end())}) {
      auto t = files::decode_time_text(text);
      if (t.ok()) {
        EXPECT_LE(t.value.samples.size(), 4096u);
      }
      auto m = files::decode_mic_file(text, real(61440));
      if (!m.ok()) {
        EXPECT_FALSE(m.error.empty());
      }
    }
  }
}

}  // namespace
