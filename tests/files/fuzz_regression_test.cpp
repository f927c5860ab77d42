// Every input a fuzz target ever failed on, fed to its reader again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "fuzz/pipeline.h"
#include "fuzz/readers.h"
#include "support/run_analyzer.h"

namespace {

namespace fs = std::filesystem;

// Each reader has a directory of its own name, and one without kept inputs is skipped. Nothing is
// compared: the test passes when every read returns, since a reader that breaks a limit stops the
// whole program.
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

namespace {

// The pipeline's input is the file behind two leading bytes: the first tells its kind, the second
// stays 0, and the file starts at offset 2.
std::vector<std::uint8_t> pipeline_input(fuzz::FileKind kind,
                                         const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> b(file.size() + 2);
  b[0] = static_cast<std::uint8_t>(kind);
  std::copy(file.begin(), file.end(), b.begin() + 2);
  return b;
}

// A full block holding a sine of amplitude 0.5. Only the valid length and the second marker vary,
// so that a case can push just these to their edge.
files::TimeFile time_file_4096(int valid_length, int marker2) {
  files::TimeFile t;
  t.point_count = kMaxPoints;
  t.valid_length = valid_length;
  t.sample_rate_hz = 61440;
  for (int i = 0; i < kMaxPoints; ++i) t.samples.push_back(real(std::sin(i * 0.1) * 0.5));
  t.title = "edge";
  t.stamp = "12-24-2026 14:00";
  t.marker2_sample = marker2;
  return t;
}

// Bins run from 0 to kMaxPoints / 2 inclusive, one more than half the points, which is why the
// loop uses <=.
files::SpectrumFile response_4096(int gate_length) {
  files::SpectrumFile s;
  s.point_count = kMaxPoints;
  s.rate_hz = 61440;
  for (int i = 0; i <= kMaxPoints / 2; ++i) s.bins.push_back({real(1.0 / (1 + i)), real(0.5)});
  s.frequency.gate_length_samples = gate_length;
  s.title = "edge";
  return s;
}

// A gate or valid length so short that it supports no bin of the plotted band:
// the markers and the readouts must still stay on the spectrum's own bins.
TEST(FuzzRegression, ShortestGatesAtFourThousandPointsKeepTheMarkersOnTheSpectrum) {
  using fuzz::FileKind;
  // At 61440 Hz and 4096 points a bin is 15 Hz wide. A gate of 2 samples resolves nothing below
  // 61440 / 2 = 30720 Hz, which is bin 2048, and a gate of 1 sample nothing below twice that, so
  // no bin inside the spectrum is left for the markers.
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases = {
      {"KA2 valid length 1",
       pipeline_input(FileKind::time_compact,
                      files::encode_time_compact(time_file_4096(1, 2)).bytes)},
      {"KA2 valid length 2",
       pipeline_input(FileKind::time_compact,
                      files::encode_time_compact(time_file_4096(2, 2)).bytes)},
      {"KAV marker 2 of 0",
       [] {
         const std::string text = files::encode_time_text(time_file_4096(kMaxPoints, 0));
         return pipeline_input(FileKind::time_text, {text.begin(), text.end()});
       }()},
      {"FR2 gate length 1",
       pipeline_input(FileKind::frequency, files::encode_spectrum(response_4096(1)).bytes)},
      {"FR2 gate length 2",
       pipeline_input(FileKind::frequency, files::encode_spectrum(response_4096(2)).bytes)},
  };
  for (const auto& [name, input] : cases) {
    SCOPED_TRACE(name);
    fuzz::read_pipeline(input);  // under the sanitizers, a read past a block stops here
    // The pipeline leaves its result in the global view, so the markers must be checked before the
    // next input overwrites them. Bin 0 and bin 2048 are both out of bounds for a marker.
    for (const int marker : {display::view.frequency_marker1, display::view.frequency_marker2}) {
      EXPECT_GE(marker, 1);
      EXPECT_LT(marker, kMaxPoints / 2);
      EXPECT_LE(marker, display::view.highest_plotted_bin);
    }
    // Even with nothing supported, the plotted band must not turn inside out.
    EXPECT_LE(display::view.lowest_plotted_bin, display::view.highest_plotted_bin);
  }
}

}  // namespace
