// Every input a fuzz target ever failed on, fed to its reader again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/readers.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, EveryKeptInputEndsInAValueOrANotice) {
  const fs::path root = fs::path(TEST_DATA_DIR) / "fuzz";
  for (const fuzz::Reader& reader : fuzz::readers()) {
    const fs::path dir = root / std::string(reader.name);
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      SCOPED_TRACE(entry.path().string());
      reader.read(contents(entry.path()));  // a broken limit traps
    }
  }
}

}  // namespace
