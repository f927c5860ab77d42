// The marker dialog as the user sees it, caught while it waits for the next
// key: the red cursor triangle in the strip and the live readout on the
// prompt line, in both builds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/run_analyzer.h"

namespace {

constexpr int kStripApexY = 324;  // the apexes of the strip triangles

// The axis pixel of a frequency on the default 20 Hz .. 20 kHz axis.
int axis_x(double f_hz) {
  return static_cast<int>(std::lround(std::log(f_hz / 20) / std::log(1000.0) * 627));
}

e2e::Run run_keys(const char* program, const std::string& keys) {
  e2e::Options options;
  options.program = program;
  options.keys = keys;
  return e2e::run(options);
}

int first_column_of(const e2e::Png& png, std::uint32_t rgb) {
  for (int x = 0; x < png.width; ++x)
    if (png.at(x, kStripApexY) == rgb) return x;
  return -1;
}

TEST(MarkerDialogE2e, FrequencyCursorPointsAtItsAxisPixel) {
  for (const char* program : {ANALYZER87_PATH, ANALYZER48_PATH}) {
    SCOPED_TRACE(program);
    // A 512-sample impulse at 61440 Hz: 120 Hz bins. Marker 1 sits at bin 5
    // (600 Hz); one step right puts the cursor on bin 6 (720 Hz).
    const e2e::Run run = run_keys(program, "AC*TF{F5}{Right}");
    ASSERT_EQ(run.exit_code, 3) << run.stderr_text;
    EXPECT_EQ(first_column_of(run.shot, e2e::ega(60)), axis_x(720) + 7) << "red cursor apex";
    EXPECT_EQ(first_column_of(run.shot, e2e::ega(62)), axis_x(600) + 8) << "marker 1's apex";
    EXPECT_FALSE(run.starting("text 0 30 720.0Hz: ").empty()) << "the cursor readout";
  }
}

TEST(MarkerDialogE2e, TimeCursorOnTheFirstSampleOfALongRecordIsShown) {
  for (const char* program : {ANALYZER87_PATH, ANALYZER48_PATH}) {
    SCOPED_TRACE(program);
    // 4096 samples (2:SIZE three times from 512); marker 1 stays at sample 1.
    const e2e::Run run = run_keys(program, "{F2}{F2}{F2}AC*{F5}{Right}{Left}");
    ASSERT_EQ(run.exit_code, 3) << run.stderr_text;
    EXPECT_EQ(first_column_of(run.shot, e2e::ega(60)), 6) << "red cursor apex left of the axis";
    EXPECT_FALSE(run.starting("text 0 30 #   1, 0.000msec:  ").empty()) << run.log.back();
  }
}

}  // namespace
