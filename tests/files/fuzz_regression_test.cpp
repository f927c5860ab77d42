// Every input a fuzz target ever failed on, fed to its reader again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/readers.h"
#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzRegression, EveryKeptInputEndsInAValueOrANotice) {
  const fs::path root = fs::path(TEST_DATA_DIR) / "fuzz";
  for (const fuzz::Reader& reader : fuzz::readers()) {
    const fs::path dir = root / std::string(reader.name);
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      SCOPED_TRACE(entry.path().string());
      reader.read(e2e::file_bytes(entry.path()));  // a broken limit traps
    }
  }
}

}  // namespace
