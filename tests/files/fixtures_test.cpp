// The configuration fixture the start-up test reads: what it holds, and how it
// is made (the 48-bit build writes it when it is missing, then fails once).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "files/files.h"

namespace {

const std::string kBootKcf = std::string(TEST_DATA_DIR) + "/files/boot.kcf";

// The test compares against these same values, so after a change here the stored fixture no longer
// matches and has to be made anew by deleting it.
files::ConfigRecords boot_configuration() {
  files::ConfigRecords c;
  c.record_size = 1024;
  c.marker1_sample = 5;
  c.marker2_sample = 700;
  c.time_gain = 2;
  c.window_type = 2;
  c.mic_name_in_use = "MIC";
  c.macros[0] = {"D", "BOOT"};
  for (int i = 0; i < 16; ++i) c.palette[i] = static_cast<std::uint16_t>(i);
  c.palette[1] = 1;
  c.background = 1;
  return c;
}

TEST(Fixtures, BootConfigurationHoldsAMacroAndChangedSettings) {
  if (!std::filesystem::exists(kBootKcf)) {
#ifdef ANALYZER_REAL48
    // Only the build with 48-bit reals may write the fixture; any other build just fails while it
    // is missing.
    const files::Encoded e = files::encode_config(boot_configuration());
    std::ofstream(kBootKcf, std::ios::binary)
        .write(reinterpret_cast<const char*>(e.bytes.data()),
               static_cast<std::streamsize>(e.bytes.size()));
#endif
    // This fails even when the file has just been written, so a new fixture is noticed; the next
    // run reads it.
    FAIL() << "fixture was missing: " << kBootKcf;
  }
  std::ifstream in(kBootKcf, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  // 342 records of 6 bytes each.
  ASSERT_EQ(bytes.size(), 2052u);
  const auto d = files::decode_config(bytes, files::ConfigRecords{});
  ASSERT_TRUE(d.ok()) << d.error;
  const files::ConfigRecords want = boot_configuration();
  EXPECT_EQ(d.value.record_size, want.record_size);
  EXPECT_EQ(d.value.marker2_sample, want.marker2_sample);
  EXPECT_EQ(to_double(d.value.time_gain), 2.0);
  // The first of the two strings given to a macro is its text.
  EXPECT_EQ(d.value.macros[0].text, "D");
  EXPECT_EQ(d.value.mic_name_in_use, "MIC");
}

}  // namespace
