// --module audio[:KEY=VALUE,...]: what each key sets, and the one-line
// refusals of unknown keys and bad values.
#include <gtest/gtest.h>

#include "platform/port_device.h"

namespace {

using platform::AudioModuleOptions;

// Feeds option strings to parse_audio_module and checks the fields it fills in, or the refusal and
// its error text. The plain "audio" string pins the defaults, and longer strings then override
// them. Some tests pass one options object through several parses and check only what the latest
// string sets, while the table-driven tests start each row with a new object so that no row
// depends on another.
TEST(AudioModuleOptions, DefaultsAndEveryKey) {
  AudioModuleOptions o;
  std::string error;
  ASSERT_TRUE(platform::parse_audio_module("audio", o, error)) << error;
  EXPECT_EQ(o.mode, AudioModuleOptions::Mode::measure);
  EXPECT_EQ(o.device, "");
  EXPECT_EQ(o.rate_hz, 48000);
  EXPECT_EQ(o.out, 1);
  EXPECT_EQ(o.level_db, -12);
  EXPECT_EQ(o.mic, 1);
  EXPECT_EQ(o.probe1, 2);
  EXPECT_EQ(o.probe2, 1);
  EXPECT_EQ(o.loop, 0);
  EXPECT_EQ(o.latency_frames, 0);
  EXPECT_EQ(o.clock_hz, 2457600) << "the analyzer's default clock";
  EXPECT_EQ(o.excitation, AudioModuleOptions::Excitation::pulse);

  ASSERT_TRUE(platform::parse_audio_module(
      "audio:device=USB Audio "
      "(hw:1,0),rate=96000,out=2,level=-20.5,mic=3,probe1=4,probe2=5,loop=6,latency=1234,clock=3.0",
      o, error))
      << error;
  // The two adjacent literals join into one string. The piece "0)" after the comma has no key
  // form, so it stays in the name.
  EXPECT_EQ(o.device, "USB Audio (hw:1,0)") << "a comma inside an ALSA name";
  EXPECT_EQ(o.rate_hz, 96000);
  EXPECT_EQ(o.out, 2);
  EXPECT_EQ(o.level_db, -20.5);
  EXPECT_EQ(o.mic, 3);
  EXPECT_EQ(o.probe1, 4);
  EXPECT_EQ(o.probe2, 5);
  EXPECT_EQ(o.loop, 6);
  EXPECT_EQ(o.latency_frames, 1234);
  // The option is given in MHz and stored in Hz: 3.0 becomes 3000000.
  EXPECT_EQ(o.clock_hz, 3000000);
  ASSERT_TRUE(platform::parse_audio_module("audio:clock=card", o, error)) << error;
  // Zero marks a clock that follows the rate: at 48000 Hz it would be 1920000 Hz.
  EXPECT_EQ(o.clock_hz, 0) << "40 times the card's rate";
  // The lowest clock accepted; the refusals below include 1.2.
  ASSERT_TRUE(platform::parse_audio_module("audio:clock=1.25", o, error)) << error;
  EXPECT_EQ(o.clock_hz, 1250000);
  // Just under the upper limit, which is itself excluded: 6.1 is refused.
  ASSERT_TRUE(platform::parse_audio_module("audio:clock=6.0999", o, error)) << error;
  ASSERT_TRUE(platform::parse_audio_module("audio:excitation=sweep", o, error)) << error;
  EXPECT_EQ(o.excitation, AudioModuleOptions::Excitation::sweep);
}

// A comma ends the name only where an option follows. In "hw:1,0,rate=96000" the 0 stays and rate
// is parsed, while DEV=0 and AES0=6 stay although they look like options. A capital letter is not
// what decides it, since Rate=1 is refused below as an unknown key.
TEST(AudioModuleOptions, ADevicesOwnCommasAndArgumentsStayInItsName) {
  const struct {
    const char* what;
    const char* device;
  } cases[] = {
      {"audio:device=hw:1,0", "hw:1,0"},
      {"audio:device=hw:1,0,rate=96000", "hw:1,0"},
      {"audio:device=hw:CARD=USB,DEV=0,SUBDEV=1,loop=2", "hw:CARD=USB,DEV=0,SUBDEV=1"},
      {"audio:device=iec958:CARD=1,AES0=6", "iec958:CARD=1,AES0=6"},
  };
  for (const auto& c : cases) {
    AudioModuleOptions o;
    std::string error;
    ASSERT_TRUE(platform::parse_audio_module(c.what, o, error)) << c.what << ": " << error;
    EXPECT_EQ(o.device, c.device) << c.what;
  }
}

TEST(AudioModuleOptions, ListAndCalibrate) {
  AudioModuleOptions o;
  std::string error;
  ASSERT_TRUE(platform::parse_audio_module("audio:list", o, error));
  EXPECT_EQ(o.mode, AudioModuleOptions::Mode::list);
  // The mode word comes first and takes no value; ordinary keys may follow it.
  ASSERT_TRUE(platform::parse_audio_module("audio:calibrate,device=2,loop=2", o, error));
  EXPECT_EQ(o.mode, AudioModuleOptions::Mode::calibrate);
  // An index is kept as text, just like a name.
  EXPECT_EQ(o.device, "2");
  EXPECT_EQ(o.loop, 2);
}

TEST(AudioModuleOptions, RefusesWithAMessageNamingTheProblem) {
  // Each row pairs an input with a fragment its error must contain. Ranges are tried on both sides
  // where it matters, as with rates 8000 and 192000. Trailing text spoils a number, so 48k is not
  // read as 48, and loop differs from the other channels in allowing 0.
  const struct {
    const char* what;
    const char* says;
  } cases[] = {
      {"audio:", "nothing after"},
      {"audio:rate=48000,", "empty item"},
      {"audio:,rate=48000", "empty item"},
      {"audio:speed=2", "unknown key 'speed'"},
      {"audio:rate", "rate needs a value"},
      {"audio:rate=8000", "44100..152000"},
      {"audio:rate=192000", "44100..152000"},
      {"audio:rate=48k", "not '48k'"},
      {"audio:level=3", "-80..0"},
      {"audio:level=loud", "dB"},
      {"audio:out=0", "a channel 1..64"},
      {"audio:mic=65", "a channel 1..64"},
      {"audio:loop=-1", "a channel 0..64"},
      {"audio:device=", "a device name or index"},
      {"audio:latency=-5", "latency in card frames"},
      {"audio:clock=1.2", "from 1.25 to below 6.1, or card"},
      {"audio:clock=6.1", "from 1.25 to below 6.1, or card"},
      {"audio:excitation=chirp", "pulse or sweep, not 'chirp'"},
      {"audio:device=card,bogus=1", "unknown key 'bogus'"},
      {"audio:device=hw:1,0,Rate=1", "unknown key 'Rate'"},
      {"audio:clock=fast", "not 'fast'"},
      {"audiox", "expected audio"},
  };
  for (const auto& c : cases) {
    AudioModuleOptions o;
    std::string error;
    EXPECT_FALSE(platform::parse_audio_module(c.what, o, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // Looks for a line break anywhere in the message, the end included.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
