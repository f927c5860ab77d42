// The sound card as the module through the real PortAudio path, against ALSA
// devices that need no hardware: a configuration written by the test holds a
// `file` device whose capture side reads prepared frames, one that reads
// /dev/zero, a `null` device, and where a test needs them a `file` device
// reading a pipe that goes quiet and one reading a pipe nobody writes. So
// opening, starting, timing and closing a stream run on every test run. The
// `null` device only plays: what it captures through PortAudio's
// memory-mapped access is whatever its buffer held before (it never writes
// it), not silence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "support/run_analyzer.h"

namespace {

using e2e::on_path;
using e2e::spawn;

// A record starts this many samples before the excitation's instant, at the
// high and at the low rate.
constexpr std::size_t kHighLead = 16, kLowLead = 24;
constexpr long kFrames = 300000;  // longer than any capture: a low-rate sequence takes 5 s

using Frames = std::vector<std::pair<long, std::pair<float, float>>>;

// Writes the ALSA configuration and the capture frames (float, two channels,
// as PortAudio opens the device) into a fresh folder, and points ALSA at it
// for the programs this test starts. `extra` adds devices of a test's own.
class FakeAlsa {
 public:
  explicit FakeAlsa(const Frames& frames, const std::string& extra = "") {
    std::vector<float> raw(2 * kFrames, 0.0f);
    for (const auto& [frame, values] : frames) {
      raw[2 * frame] = values.first;
      raw[2 * frame + 1] = values.second;
    }
    write(raw, extra);
  }
  // Channel 2 as the function gives it, from frame 0 on.
  FakeAlsa(const std::function<float(long)>& channel2, const std::string& extra = "") {
    std::vector<float> raw(2 * kFrames, 0.0f);
    for (long n = 0; n < kFrames; ++n) raw[2 * n + 1] = channel2(n);
    write(raw, extra);
  }
  ~FakeAlsa() { ::unsetenv("ALSA_CONFIG_PATH"); }
  const std::string& dir() const { return dir_; }

  static std::string file_device(const std::string& name, const std::string& infile) {
    return "pcm." + name + " {\n  type file\n  slave.pcm \"silent\"\n  file \"/dev/null\"\n" +
           "  infile \"" + infile + "\"\n  format \"raw\"\n}\n";
  }

 private:
  void write(const std::vector<float>& raw, const std::string& extra) {
    dir_ = e2e::make_temp_dir();
    std::ofstream(dir_ + "/in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()),
               static_cast<std::streamsize>(raw.size() * 4));
    std::ofstream(dir_ + "/asound.conf")
        << file_device("card", dir_ + "/in.raw") << file_device("quiet", "/dev/zero")
        << "pcm.silent {\n  type null\n}\n"
        << "pcm.!default \"silent\"\n"
        << extra;
    ::setenv("ALSA_CONFIG_PATH", (dir_ + "/asound.conf").c_str(), 1);
  }

  std::string dir_;
};

e2e::Run run(const std::string& program, const std::string& module, const std::string& keys,
             int timeout_s = 0) {
  e2e::Options o;
  o.program = program;
  o.keys = keys;
  o.extra_args = {"--module", module};
  o.timeout_s = timeout_s;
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

std::size_t peak_of(const std::vector<double>& samples) {
  std::size_t peak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    peak = std::abs(samples[i]) > std::abs(samples[peak]) ? i : peak;
  return peak;
}

// The output of a command that must end within a minute (a hang is a failure).
std::string output_of(const std::string& command, int& exit_code) {
  std::string text;
  FILE* p = ::popen(("timeout -k 5 60 " + command).c_str(), "r");
  if (p == nullptr) return text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p) != nullptr) text += buffer;
  const int status = ::pclose(p);
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

int lines_in(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

class AudioModule : public ::testing::TestWithParam<const char*> {};

TEST_P(AudioModule, WithTheCardsClockAnImpulseRecordIsThePreparedFramesExactly) {
  // The loop channel hears the pulse 5200 frames after it was played (100 ms
  // pre-roll at 48000 Hz, then the duplex latency); MIC hears it 100 frames
  // later. clock=card: the card's frames are the module's samples.
  FakeAlsa alsa({{10000, {0.0f, 0.5f}}, {10100, {0.25f, 0.0f}}});
  auto r = run(GetParam(), "audio:device=card,loop=2,clock=card", "AC{Esc}FSTA{Enter}{Enter}");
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
    EXPECT_NEAR(samples[i], i == kHighLead + 100 ? 0.256 : 0.0, 1e-6) << "sample " << i + 1;
  }
}

TEST_P(AudioModule, AtTheLowRateAPulseOfOneSampleLiesOnItsOwnSample) {
  // The default clock's low rate, 1920 Hz, is 25 card frames a sample: MIC
  // hears a pulse of one sample from frame 12500, 2500 frames (100 samples)
  // after the loop, a cable, hears what the card played at the pulse's
  // middle: one low-rate sample band-limited to its band.
  Frames frames;
  for (long j = -300; j <= 300; ++j) {
    const double x = std::numbers::pi * static_cast<double>(j) / 25;
    const double band_limited = j == 0 ? 1 : std::sin(x) / x;
    const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * static_cast<double>(j) / 301);
    frames.push_back({10012 + j, {0.0f, static_cast<float>(0.5 * band_limited * window)}});
  }
  for (long j = 0; j < 25; ++j) frames.push_back({12500 + j, {0.25f, 0.0f}});
  FakeAlsa alsa(frames);
  auto r = run(GetParam(), "audio:device=card,loop=2", "{F3}AC{Esc}FSTA{Enter}{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  EXPECT_NE(r.stderr_text.find("audio: card at 48000 Hz as a module of 2.4576 MHz"),
            std::string::npos)
      << r.stderr_text;
  const std::vector<double> samples = kav_samples(r.dir + "/-----.KAV");
  ASSERT_EQ(samples.size(), 512u);
  const std::size_t peak = peak_of(samples);
  EXPECT_EQ(peak, kLowLead + 100);
  // A step of 0.25 full scale held for one low-rate sample, through the
  // conversion: a little below its 512 counts.
  EXPECT_GT(samples[peak], 0.2);
  EXPECT_LT(samples[peak], 0.256);
}

// PROBE1 (input 2, the loop too) sees the source at 0.5, PROBE2 (input 1)
// the driver at 0.2: 410 counts against 1024, so a flat 10 x 410 / 614 ohms
// behind the 10 ohm reference.
struct JigCase {
  const char* clock;
  const char* keys_first;  // what the user sets before measuring
  double bin_hz;           // the record's rate over 512
  std::size_t points;      // ZMA lines
  double up_to_hz;         // the band the flat impedance is checked in
  double tolerance_ohm;
};

TEST_P(AudioModule, AnImpedanceThroughTheJigWithEitherClock) {
  const JigCase cases[] = {
      // 40 times the card's rate: the user sets Setup, Speed, Kav 1.92 MHz.
      {"clock=card", "SSK1.92{Enter}{Esc}{Esc}", 48000.0 / 512, 213, 24000, 0.006},
      // The analyzer's default clock: nothing to set; the card's band ends
      // below the module's; the rounding of the pulse's ringing to counts is 2 %.
      {"clock=2.4576", "", 61440.0 / 512, 166, 20000, 0.15},
  };
  FakeAlsa alsa({{10000, {0.2f, 0.5f}}});
  for (const JigCase& c : cases) {
    SCOPED_TRACE(c.clock);
    auto r = run(GetParam(), std::string("audio:device=card,loop=2,") + c.clock,
                 std::string(c.keys_first) + "MI{Esc}FSZA{Enter}{Enter}");
    EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
    EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
    std::ifstream zma(r.dir + "/-----.ZMA");
    std::vector<std::pair<double, double>> points;
    for (double f, ohm, degrees; zma >> f >> ohm >> degrees;) points.push_back({f, ohm});
    ASSERT_EQ(points.size(), c.points);
    EXPECT_NEAR(points.front().first, c.bin_hz, 1e-3);
    for (const auto& [f, ohm] : points) {
      if (f < c.up_to_hz) {
        EXPECT_NEAR(ohm, 10 * 410.0 / 614, c.tolerance_ohm) << f;
      }
    }
  }
}

TEST_P(AudioModule, AToneOfOneKilohertzReadsOneKilohertzWithNoSettingChanged) {
  // A 48 kHz card records 1 kHz. Collect, Fft with the defaults (512 points,
  // no window, 120 Hz bins at 61440 Hz): the tone lies a third of the way
  // from the 960 Hz bin to the 1080 Hz one, and the two bins' levels say
  // where. Taken as the module's own samples the card's frames would put it
  // at 1280 Hz. (MIC on input 2: the stream then has the file's two channels.)
  FakeAlsa alsa([](long n) {
    return static_cast<float>(
        0.25 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(n) / 48000));
  });
  auto r = run(GetParam(), "audio:device=card,mic=2", "AC*TF*FSFAOUT{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  std::ifstream frd(r.dir + "/OUT.FRD");
  std::vector<std::pair<double, double>> bins;  // frequency, linear level
  for (double f, db, degrees; frd >> f >> db >> degrees;)
    bins.push_back({f, std::pow(10, db / 20)});
  ASSERT_GT(bins.size(), 10u);
  std::size_t top = 0;
  for (std::size_t i = 0; i < bins.size(); ++i) top = bins[i].second > bins[top].second ? i : top;
  EXPECT_NEAR(bins[top].first, 960, 1e-3);
  const double next = bins[top + 1].second, below = bins[top - 1].second;
  const double hz = next > below ? bins[top].first + 120 * next / (bins[top].second + next)
                                 : bins[top].first - 120 * below / (bins[top].second + below);
  EXPECT_NEAR(hz, 1000, 15);
}

TEST_P(AudioModule, AnMlsRecordAtTheLowRateRunsThroughACardThatHearsNothing) {
  FakeAlsa alsa(Frames{});
  auto r = run(GetParam(), "audio:device=quiet,rate=44100", "{F3}AMC");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  EXPECT_EQ(r.starting("busy  SAMP:MLS").size(), 1u);
  EXPECT_TRUE(r.starting("beep").empty());
  EXPECT_TRUE(
      r.has("text 7 334 MKR1: 0.000msec: 0.00000    \u0394= 266.146msec (91.55m)   "
            "MKR2: 266.1msec: 0.00000"))
      << "silence in, nothing out";
}

INSTANTIATE_TEST_SUITE_P(Builds, AudioModule, ::testing::Values(ANALYZER87_PATH, ANALYZER48_PATH),
                         [](const auto& param_info) {
                           return std::string(param_info.index == 0 ? "analyzer87" : "analyzer");
                         });

TEST(AudioModuleFaults, AMissingDeviceIsTheModulesNoResponseAndTheAnalyzerGoesOn) {
  FakeAlsa alsa(Frames{});
  auto r = run(ANALYZER87_PATH, "audio:device=nosuch", "AC{Enter}AMC{Enter}QY");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.starting("notice ").size(), 2u);
  EXPECT_TRUE(r.has("notice KAV MODULE DOESN'T RESPOND! "));
  EXPECT_NE(r.stderr_text.find("audio: no sound device 'nosuch'"), std::string::npos)
      << r.stderr_text;
  EXPECT_EQ(r.stderr_text.find("ALSA lib"), std::string::npos) << "the audio libraries stay quiet";
}

// What the one line on stderr says when the device cannot be had: a file
// device whose capture file is missing records nothing (PortAudio would say
// "Invalid number of channels"); a part of several names lists them.
TEST(AudioModuleFaults, TheReasonNamesWhatIsWrongWithTheDevice) {
  FakeAlsa probe(Frames{});
  FakeAlsa alsa(Frames{}, FakeAlsa::file_device("nofile", probe.dir() + "/missing.raw"));
  const struct {
    const char* device;
    const char* says;
  } cases[] = {
      {"nofile",
       "audio: sound device 'nofile' records nothing (for an ALSA file device: is its "
       "infile there?)"},
      {"i",
       "audio: sound device 'i' matches 3 devices: 'quiet', 'silent', 'nofile' (give one "
       "whole name or its index)"},
  };
  for (const auto& c : cases) {
    auto r = run(ANALYZER87_PATH, std::string("audio:device=") + c.device, "AC{Enter}QY");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_TRUE(r.has("notice KAV MODULE DOESN'T RESPOND! ")) << c.device;
    EXPECT_NE(r.stderr_text.find(c.says), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find("Invalid number of channels"), std::string::npos) << r.stderr_text;
  }
}

TEST(AudioModuleFaults, AnInputAtFullScaleClipsAndBeepsAsTheModuleDid) {
  FakeAlsa alsa({{10000, {0.0f, 0.5f}}, {10100, {1.0f, 0.0f}}, {10101, {-1.5f, 0.0f}}});
  auto r = run(ANALYZER87_PATH, "audio:device=card,loop=2,clock=card", "AC{Esc}FSTA{Enter}{Enter}");
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_FALSE(r.starting("beep").empty());
  const std::vector<double> samples = kav_samples(r.dir + "/-----.KAV");
  ASSERT_EQ(samples.size(), 512u);
  EXPECT_NEAR(samples[kHighLead + 100], 2047 / 2000.0, 1e-6);
  EXPECT_NEAR(samples[kHighLead + 101], -2048 / 2000.0, 1e-6);
}

// PortAudio cannot start when every ALSA device it names opens and none is
// `default` or `dmix` (an assertion aborts it): no configuration at all, one
// that cannot be read, one without a default device.
TEST(AudioModuleFaults, WithoutAnAlsaDefaultDeviceItSaysSoAndNothingAborts) {
  FakeAlsa alsa(Frames{});
  const std::string no_default = alsa.dir() + "/no-default.conf";
  std::ofstream(no_default) << FakeAlsa::file_device("card", alsa.dir() + "/in.raw")
                            << "pcm.silent {\n  type null\n}\n";
  for (const std::string& config :
       {std::string("/dev/null"), alsa.dir() + "/none.conf", no_default}) {
    SCOPED_TRACE(config);
    ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    int code = -1;
    const std::string list =
        output_of(std::string(ANALYZER87_PATH) + " --module audio:list 2>&1", code);
    EXPECT_EQ(code, 2) << list;
    EXPECT_EQ(lines_in(list), 1) << list;
    EXPECT_NE(list.find("ALSA"), std::string::npos) << list;
    auto r = run(ANALYZER87_PATH, "audio", "AC{Enter}QY", 60);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_TRUE(r.has("notice KAV MODULE DOESN'T RESPOND! "));
    EXPECT_EQ(lines_in(r.stderr_text), 1) << r.stderr_text;
  }
}

// A capture whose device stops delivering frames (a `file` device reading a
// pipe that goes quiet) leaves PortAudio's thread in a read that never
// returns. The record gives the no-response notice, the next one opens a new
// stream (and meets the same pipe), and Quit ends the program at once.
TEST(AudioModuleFaults, ACaptureThatStallsCostsTheRecordAndNeverTheProgram) {
  const std::string dir = e2e::make_temp_dir();
  const std::string pipe = dir + "/quiet.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Read and write ends held here: a reader's open returns at once, and what
  // the pipe holds runs out after 2000 frames.
  const int held = ::open(pipe.c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  const std::vector<float> some(2 * 2000, 0.0f);
  ASSERT_EQ(::write(held, some.data(), some.size() * 4), static_cast<ssize_t>(some.size() * 4));
  FakeAlsa alsa(Frames{}, FakeAlsa::file_device("stalls", pipe));
  auto r = run(ANALYZER87_PATH, "audio:device=stalls", "AC{Enter}AC{Enter}QY", 60);
  ::close(held);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  const auto notices = r.starting("notice ");
  ASSERT_EQ(notices.size(), 2u) << r.stderr_text;
  for (const std::string& n : notices) EXPECT_EQ(n, "notice KAV MODULE DOESN'T RESPOND! ");
  EXPECT_NE(r.stderr_text.find("the capture did not complete"), std::string::npos) << r.stderr_text;
  EXPECT_TRUE(r.has("exit 0"));
}

// An ALSA `file` device reading a pipe whose writer is alive while the
// sound system starts and gone when a record opens its stream: that open
// waits for a writer for good. It waits on the sound thread, not the
// analyzer's: the record gives the no-response notice at its time-out, the
// next one too, and Quit ends the program.
TEST(AudioModuleFaults, AStreamThatNeverOpensCostsTheRecordAndNeverTheProgram) {
  const std::string dir = e2e::make_temp_dir();
  const std::string pipe = dir + "/writer.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  FakeAlsa alsa(Frames{}, FakeAlsa::file_device("fifo", pipe));
  // The writer: there from the sound system's first open of the pipe, gone
  // 1.5 s later, while the first record reads it.
  std::thread writer([&pipe] {
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::close(fd);
  });
  auto r = run(ANALYZER87_PATH, "audio:device=fifo", "AC{Enter}AC{Enter}QY", 60);
  // Ends a writer whose open still waits for a reader (the program never opened the pipe).
  const int unblock = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) ::close(unblock);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_TRUE(r.has("exit 0"));
  EXPECT_TRUE(r.has("notice KAV MODULE DOESN'T RESPOND! ")) << r.stderr_text;
  // Caught in the record's open, as a rule; on a machine so loaded that the
  // writer left before the sound system's start, caught there instead.
  EXPECT_TRUE(r.stderr_text.find("the stream did not open in time") != std::string::npos ||
              r.stderr_text.find("the sound system did not start") != std::string::npos)
      << r.stderr_text;
}

bool log_shows(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// In a window the program's end (SIGTERM, closing the window) comes from the
// window's thread while the analyzer waits on the stalled capture: it ends
// the program at once, with exit code 0. Skipped without Xvfb.
TEST(AudioModuleFaults, InAWindowTheProgramEndsAtOnceWhileACaptureStalls) {
  if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb not installed";
  const pid_t server = e2e::start_xvfb();
  ASSERT_GT(server, 0) << "Xvfb did not start";
  const std::string dir = e2e::make_temp_dir();
  const std::string pipe = dir + "/quiet.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int held = ::open(pipe.c_str(), O_RDWR);  // a writer that never writes
  FakeAlsa alsa(Frames{}, FakeAlsa::file_device("stalls", pipe));
  const pid_t program = spawn({ANALYZER87_PATH, "--module", "audio:device=stalls", "--keys", "AC",
                               "--log", dir + "/run.log"},
                              dir);
  bool sampling = false;
  for (int i = 0; i < 200 && !sampling; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sampling = log_shows(dir + "/run.log", "busy  SAMPLING ");
  }
  EXPECT_TRUE(sampling);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // past the stream's own deadline
  ::kill(program, SIGTERM);
  int status = -1;
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = ::waitpid(program, &status, WNOHANG) == program;
  }
  if (!ended) {
    ::kill(program, SIGKILL);
    ::waitpid(program, &status, 0);
  }
  EXPECT_TRUE(ended) << "still running 5 s after SIGTERM";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(log_shows(dir + "/run.log", "exit 0"));
  ::close(held);
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  ::unsetenv("DISPLAY");
}

// PortAudio opens every ALSA device when it starts: one whose open blocks (a
// `file` device reading a pipe nobody writes) is left out, and the device
// asked for works; asked for itself, it is the module's no-response.
TEST(AudioModuleFaults, ADeviceWhoseOpenBlocksIsLeftOutAndTheOthersWork) {
  const std::string dir = e2e::make_temp_dir();
  const std::string pipe = dir + "/nobody.pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  FakeAlsa alsa({{10000, {0.0f, 0.5f}}, {10100, {0.25f, 0.0f}}},
                FakeAlsa::file_device("blocker", pipe));
  int code = -1;
  const std::string list =
      output_of(std::string(ANALYZER87_PATH) + " --module audio:list 2>&1", code);
  EXPECT_EQ(code, 0) << list;
  EXPECT_NE(list.find("left out: 'blocker' blocks when it is opened"), std::string::npos) << list;
  EXPECT_NE(list.find(" card\n"), std::string::npos) << list;
  auto r =
      run(ANALYZER87_PATH, "audio:device=card,loop=2,clock=card", "AC{Esc}FSTA{Enter}{Enter}", 60);
  EXPECT_EQ(r.exit_code, 3) << r.stderr_text;
  EXPECT_TRUE(r.starting("notice ").empty()) << r.stderr_text;
  const std::vector<double> samples = kav_samples(r.dir + "/-----.KAV");
  ASSERT_EQ(samples.size(), 512u);
  EXPECT_NEAR(samples[kHighLead + 100], 0.256, 1e-6);
  auto blocked = run(ANALYZER87_PATH, "audio:device=blocker", "AC{Enter}QY", 60);
  EXPECT_EQ(blocked.exit_code, 0) << blocked.stderr_text;
  EXPECT_TRUE(blocked.has("notice KAV MODULE DOESN'T RESPOND! "));
  EXPECT_NE(blocked.stderr_text.find("'blocker' blocks when it is opened"), std::string::npos)
      << blocked.stderr_text;
}

TEST(AudioModuleList, ListsTheDevicesAndTheClocks) {
  FakeAlsa alsa(Frames{});
  int code = -1;
  const std::string text =
      output_of(std::string(ANALYZER87_PATH) + " --module audio:list 2>&1", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(text.find(" card\n"), std::string::npos) << text;
  EXPECT_NE(text.find("*"), std::string::npos) << "the default device is marked";
  EXPECT_NE(text.find("device=bench"), std::string::npos) << text;
  EXPECT_NE(text.find("2.4576 MHz"), std::string::npos) << text;
  EXPECT_NE(text.find("the usable band is the card's"), std::string::npos) << text;
  EXPECT_NE(text.find("Setup, Speed, Kav"), std::string::npos) << text;
  EXPECT_NE(text.find("1.92 MHz for rate=48000"), std::string::npos) << text;
  EXPECT_EQ(text.find("jack"), std::string::npos) << text;
}

TEST(AudioModuleList, CalibrationReadsTheLatencyAndTheLevelsOnAWiredInput) {
  FakeAlsa alsa({{10000, {0.0f, 0.5f}}});
  int code = -1;
  const std::string text = output_of(
      std::string(ANALYZER87_PATH) + " --module audio:calibrate,device=card,probe1=2 2>&1", code);
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("5200 5200 5200 frames"), std::string::npos) << text;
  EXPECT_NE(text.find("add latency=5200"), std::string::npos) << text;
  EXPECT_NE(text.find("  input 2 (PROBE1, loop): peak "), std::string::npos) << text;
  EXPECT_NE(text.find("  input 1 (MIC, PROBE2): nothing heard"), std::string::npos) << text;
  EXPECT_NE(text.find(" dB of headroom on every wired input"), std::string::npos) << text;
}

// A calibration that cannot read a latency, and a list PortAudio cannot
// make, fail as scripts can tell: exit code 2 and one line on stderr. ALSA's
// null device captures whatever its buffer held: the same lag in every
// capture, but not the excitation's shape.
TEST(AudioModuleList, AFailedCalibrationExitsNonZero) {
  FakeAlsa alsa(Frames{});
  for (const char* device : {"silent", "quiet", "nosuch"}) {
    SCOPED_TRACE(device);
    int code = -1;
    const std::string text =
        output_of(std::string(ANALYZER87_PATH) + " --module audio:calibrate,device=" + device +
                      ",probe1=2 2>&1",
                  code);
    EXPECT_EQ(code, 2) << text;
    EXPECT_NE(text.find("calibration failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("add latency="), std::string::npos) << text;
  }
}

TEST(AudioModuleList, ABadKeyIsABadOption) {
  for (const char* bad :
       {"audio:rate=8000", "audio:clock=0.5", "audio:clock=6.1", "audio:clock=fast",
        "audio:device=card,bogus=1", "audio:excitation=chirp"}) {
    e2e::Options o;
    o.program = ANALYZER87_PATH;
    o.extra_args = {"--module", bad};
    auto r = e2e::run(o);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_EQ(lines_in(r.stderr_text), 1) << r.stderr_text;
  }
}

}  // namespace
