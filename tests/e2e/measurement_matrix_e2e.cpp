// Every input in impulse and MLS mode at both rates, measured against the
// simulated bench from one headless script per case, in both builds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/run_analyzer.h"

namespace {

struct Case {
  int input;  // F4 presses from MIC
  bool low_rate;
  bool mls;
};

const char* kInputs[] = {"  MIC   ", "PROBE1  ", "PROBE2  "};
const int kImpulseAverages[] = {15, 5, 5};

class MeasurementMatrix : public ::testing::TestWithParam<const char*> {};

TEST_P(MeasurementMatrix, EveryInputModeAndRateMeasuresWithoutOverload) {
  for (int input = 0; input < 3; ++input) {
    for (bool low_rate : {false, true}) {
      for (bool mls : {false, true}) {
        std::string keys;
        for (int i = 0; i < input; ++i) keys += "{F4}";
        if (low_rate) keys += "{F3}";
        keys += mls ? "AMC" : "AC";
        e2e::Options o;
        o.program = GetParam();
        o.keys = keys;
        auto r = e2e::run(o);
        SCOPED_TRACE(keys);
        EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
        EXPECT_TRUE(r.starting("notice ").empty());
        EXPECT_TRUE(r.starting("beep").empty()) << "no overload";
        std::size_t records = r.starting(mls ? "busy  SAMP:MLS" : "busy  SAMPLING ").size();
        EXPECT_EQ(records, mls ? 1u : static_cast<std::size_t>(kImpulseAverages[input]));
        std::string status = std::string("text 0 10   512  ") +
                             (low_rate ? "1.92kHz " : "61.2kHz ") + kInputs[input] +
                             "   1    512   NONE   1.0000 [INPUT]";
        EXPECT_TRUE(r.has(status));
        // The record is drawn: curve pixels in the lower band.
        int curve = 0;
        for (int y = 184; y < 323; ++y)
          for (int x = 8; x < 633; ++x) curve += r.shot.at(x, y) == e2e::ega(60);
        EXPECT_GT(curve, 100);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, MeasurementMatrix,
                         ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& param_info) {
                           return std::string(param_info.index == 0 ? "analyzer87" : "analyzer");
                         });

}  // namespace

namespace {

e2e::Run run87(const std::string& keys) {
  e2e::Options o;
  o.program = ANALYZER87_PATH;
  o.keys = keys;
  return e2e::run(o);
}

TEST(LiveLoops, RepeatAndAnUnfiredTriggerRunUntilAKeyAndNeverHang) {
  auto repeat = run87("AR");
  EXPECT_EQ(repeat.exit_code, 3);
  EXPECT_FALSE(repeat.starting("busy  SAMPLING   1").empty());
  auto waiting = run87("ATRL50{Enter}*AC");
  EXPECT_EQ(waiting.exit_code, 3);
  EXPECT_FALSE(waiting.starting("busy  SAMPLING   1").empty());
  EXPECT_TRUE(waiting.starting("busy  SAMPLING   2").empty()) << "no trigger, no second record";
}

TEST(LiveLoops, EscAbortsACollectToTheTopMenu) {
  auto r = run87("ATRL50{Enter}*AC{Esc}");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.starting("menu ").back(),
            "menu Display File Transform Acquire Setup auto_Measure Quit");
}

// On the real clock the simulated module takes the time the real one takes
// to capture (an MLS record at 61440 Hz: two periods of 4095 samples, 133 ms),
// so a Repeat in a window waits instead of spinning; the record is the same
// as on the virtual clock, which stays instant.
TEST(LiveLoops, OnTheRealClockAnMlsRecordTakesItsCaptureTime) {
  e2e::Options o;
  o.program = ANALYZER87_PATH;
  o.keys = "AMC";
  const e2e::Run instant = e2e::run(o);
  o.extra_args = {"--clock", "real"};
  const auto start = std::chrono::steady_clock::now();
  const e2e::Run timed = e2e::run(o);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(timed.exit_code, 3) << timed.stderr_text;
  EXPECT_FALSE(timed.starting("busy  SAMP:MLS  1").empty());
  EXPECT_GE(seconds, 2 * 4095 / 61440.0);
  EXPECT_EQ(timed.log, instant.log);
}

}  // namespace
