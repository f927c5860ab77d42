// The sound card as the module through the real PortAudio path, against ALSA
// devices that need no hardware: a configuration written by the test holds a
// `file` device whose capture side reads prepared frames, one that reads
// /dev/zero, and a `null` device. So opening, starting, timing and closing a
// stream run on every test run. The `null` device only plays: what it
// captures through PortAudio's memory-mapped access is whatever its buffer
// held before (it never writes it), not silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_analyzer.h"

namespace {

// Writes the ALSA configuration and the capture frames (float, two channels,
// as PortAudio opens the device) into a fresh folder, and points ALSA at it
// for the programs this test starts.
class FakeAlsa {
 public:
  explicit FakeAlsa(const std::vector<std::pair<long, std::pair<float, float>>>& frames) {
    dir_ = e2e::make_temp_dir();
    std::vector<float> raw(2 * 60000, 0.0f);
    for (const auto& [frame, values] : frames) {
      raw[2 * frame] = values.first;
      raw[2 * frame + 1] = values.second;
    }
    std::ofstream(dir_ + "/in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()),
               static_cast<std::streamsize>(raw.size() * 4));
    std::ofstream(dir_ + "/asound.conf")
        << "pcm.card {\n  type file\n  slave.pcm \"silent\"\n  file \"/dev/null\"\n"
        << "  infile \"" << dir_ << "/in.raw\"\n  format \"raw\"\n}\n"
        << "pcm.quiet {\n  type file\n  slave.pcm \"silent\"\n  file \"/dev/null\"\n"
        << "  infile \"/dev/zero\"\n  format \"raw\"\n}\n"
        << "pcm.silent {\n  type null\n}\n"
        << "pcm.!default \"silent\"\n";
    ::setenv("ALSA_CONFIG_PATH", (dir_ + "/asound.conf").c_str(), 1);
  }
  ~FakeAlsa() { ::unsetenv("ALSA_CONFIG_PATH"); }

 private:
  std::string dir_;
};

e2e::Run run(const std::string& program, const std::string& module, const std::string& keys) {
  e2e::Options o;
  o.program = program;
  o.keys = keys;
  o.extra_args = {"--module", module};
  return e2e::run(o);
}

std::vector<double> kav_samples(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  std::vector<double> samples;
  const int count = lines.empty() ? 0 : std::atoi(lines[0].c_str());
  for (int k = 0; k < count && 4 + k < static_cast<int>(lines.size()); ++k)
    samples.push_back(std::atof(lines[4 + k].c_str()));
  return samples;
}

class AudioModule : public ::testing::TestWithParam<const char*> {};

TEST_P(AudioModule, AnImpulseRecordLiesWhereTheLoopChannelSaysTheOutputWas) {
  // The loop channel hears the pulse 5200 frames after it was played (100 ms
  // pre-roll at 48000 Hz, then the duplex latency); MIC hears it 100 frames later.
  FakeAlsa alsa({{10000, {0.0f, 0.5f}}, {10100, {0.25f, 0.0f}}});
  auto r = run(GetParam(), "audio:device=card,loop=2", "AC{Esc}FSTA{Enter}{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  EXPECT_FALSE(r.starting("busy  SAMPLING   1").empty());
  EXPECT_NE(r.stderr_text.find("audio: card at 48000 Hz: set Setup, Speed, Kav to 1.92 MHz"),
            std::string::npos)
      << r.stderr_text;
  const std::vector<double> samples = kav_samples(r.dir + "/-----.KAV");
  ASSERT_EQ(samples.size(), 512u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // 0.25 of full scale is 512 counts, stored as counts / 2000.
    EXPECT_NEAR(samples[i], i == 100 ? 0.256 : 0.0, 1e-6) << "sample " << i + 1;
  }
}

TEST_P(AudioModule, AtTheLowRateTheHeldPulseIsDecimatedToItsOwnSample) {
  // The card plays each low-rate step for 32 frames: the loop hears them from
  // frame 10000, MIC 3200 frames (100 low-rate samples) later.
  std::vector<std::pair<long, std::pair<float, float>>> frames;
  for (long j = 0; j < 32; ++j) {
    frames.push_back({10000 + j, {0.0f, 0.5f}});
    frames.push_back({13200 + j, {0.25f, 0.0f}});
  }
  FakeAlsa alsa(frames);
  auto r = run(GetParam(), "audio:device=card,loop=2", "{F3}AC{Esc}FSTA{Enter}{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  const std::vector<double> samples = kav_samples(r.dir + "/-----.KAV");
  ASSERT_EQ(samples.size(), 512u);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    peak = std::abs(samples[i]) > std::abs(samples[peak]) ? i : peak;
  EXPECT_EQ(peak, 100u);
  // A step of 0.25 full scale held for one low-rate sample, through the
  // decimation filter: a little below its 512 counts.
  EXPECT_GT(samples[peak], 0.2);
  EXPECT_LT(samples[peak], 0.256);
}

TEST_P(AudioModule, AnImpedanceThroughTheJigWithTheClockSetToTheCard) {
  // PROBE1 (input 2, the loop too) sees the source at 0.5, PROBE2 (input 1)
  // the driver at 0.2: 410 counts against 1024, so a flat 10 x 410 / 614 ohms
  // behind the 10 ohm reference. Setup, Speed, Kav 1.92 MHz puts the bins of a
  // 512-point record 48000 / 512 Hz apart.
  FakeAlsa alsa({{10000, {0.2f, 0.5f}}});
  auto r = run(GetParam(), "audio:device=card,loop=2",
               "SSK1.92{Enter}{Esc}{Esc}MI{Esc}FSZA{Enter}{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  std::ifstream zma(r.dir + "/-----.ZMA");
  std::vector<std::pair<double, double>> points;
  for (double f, ohm, degrees; zma >> f >> ohm >> degrees;) points.push_back({f, ohm});
  ASSERT_EQ(points.size(), 213u);
  EXPECT_NEAR(points.front().first, 93.75, 1e-3);
  for (const auto& [f, ohm] : points) EXPECT_NEAR(ohm, 10 * 410.0 / 614, 0.006) << f;
}

TEST_P(AudioModule, AnMlsRecordAtTheLowRateRunsThroughACardThatHearsNothing) {
  FakeAlsa alsa({});
  auto r = run(GetParam(), "audio:device=quiet,rate=44100", "{F3}AMC");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  EXPECT_EQ(r.starting("busy  SAMP:MLS").size(), 1u);
  EXPECT_TRUE(r.starting("beep").empty());
  EXPECT_TRUE(r.has("text 7 334 MKR1: 0.000msec: 0.00000    \u0394= 266.146msec (91.55m)   "
                    "MKR2: 266.1msec: 0.00000"))
      << "silence in, nothing out";
}

INSTANTIATE_TEST_SUITE_P(Builds, AudioModule, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& param_info) {
                           return std::string(param_info.index == 0 ? "analyzer87" : "analyzer");
                         });

TEST(AudioModuleFaults, AMissingDeviceIsTheModulesNoResponseAndTheAnalyzerGoesOn) {
  FakeAlsa alsa({});
  auto r = run(ANALYZER87_PATH, "audio:device=nosuch", "AC{Enter}AMC{Enter}QY");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.starting("notice ").size(), 2u);
  EXPECT_TRUE(r.has("notice KAV MODULE DOESN'T RESPOND! "));
  EXPECT_NE(r.stderr_text.find("audio: no sound device 'nosuch'"), std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("ALSA lib"), std::string::npos) << "the audio libraries stay quiet";
}

TEST(AudioModuleFaults, AnInputAtFullScaleClipsAndBeepsAsTheModuleDid) {
  FakeAlsa alsa({{10000, {0.0f, 0.5f}}, {10100, {1.0f, 0.0f}}, {10101, {-1.5f, 0.0f}}});
  auto r = run(ANALYZER87_PATH, "audio:device=card,loop=2", "AC{Esc}FSTA{Enter}{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_FALSE(r.starting("beep").empty());
  const std::vector<double> samples = kav_samples(r.dir + "/-----.KAV");
  ASSERT_EQ(samples.size(), 512u);
  EXPECT_NEAR(samples[100], 2047 / 2000.0, 1e-6);
  EXPECT_NEAR(samples[101], -2048 / 2000.0, 1e-6);
}

std::string output_of(const std::string& command, int& exit_code) {
  std::string text;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) text += buffer;
  const int status = ::pclose(p);
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

TEST(AudioModuleList, ListsTheDevicesAndTheClockToSet) {
  FakeAlsa alsa({});
  int code = -1;
  const std::string text =
      output_of(std::string(ANALYZER87_PATH) + " --module audio:list 2>&1", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(text.find(" card\n"), std::string::npos) << text;
  EXPECT_NE(text.find("*"), std::string::npos) << "the default device is marked";
  EXPECT_NE(text.find("Setup, Speed, Kav"), std::string::npos) << text;
  EXPECT_NE(text.find("1.92 MHz for rate=48000"), std::string::npos) << text;
  EXPECT_EQ(text.find("jack"), std::string::npos) << text;
}

TEST(AudioModuleList, CalibrationReadsTheLatencyOnAWiredInput) {
  FakeAlsa alsa({{10000, {0.0f, 0.5f}}});
  int code = -1;
  const std::string text = output_of(
      std::string(ANALYZER87_PATH) + " --module audio:calibrate,device=card,probe1=2 2>&1", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(text.find("5200 5200 5200 frames"), std::string::npos) << text;
  EXPECT_NE(text.find("add latency=5200"), std::string::npos) << text;
}

TEST(AudioModuleList, ABadKeyIsABadOption) {
  e2e::Options o;
  o.program = ANALYZER87_PATH;
  o.extra_args = {"--module", "audio:rate=8000"};
  auto r = e2e::run(o);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.stderr_text.find("44100..152000"), std::string::npos) << r.stderr_text;
}

}  // namespace
