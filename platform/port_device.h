// What answers on an LPT port: the measurement module (simulated, or real
// hardware through the operating system), seen through its two registers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// What the host asks of a module stand-in besides its registers: each has a
// default for a stand-in that needs none. Shared with the measurement sources
// behind the simulated module, which the stand-in passes them on to.
class ModuleControls {
 public:
  virtual ~ModuleControls() = default;
  // A bench parameter changed during a run ({sim NAME=VALUE}); false with a
  // message when the device has no such parameter or the value is bad.
  virtual bool set_parameter(std::string_view name, std::string_view value, std::string& error) {
    (void)name;
    (void)value;
    error = "this module has no parameters";
    return false;
  }
  // The host's clock once it is chosen: on the real clock a stand-in takes a
  // record's physical capture time, as the real module does; on the virtual
  // clock (headless, tests) it answers at once.
  virtual void clock_chosen(bool real_clock) { (void)real_clock; }
  // The program ends (Quit or the window closed, perhaps from another
  // thread): let go of what the device holds open.
  virtual void shut_down() {}
};

class PortDevice : public ModuleControls {
 public:
  virtual void write_data(std::uint8_t value) = 0;
  virtual std::uint8_t read_status() = 0;
};

// --module audio[:KEY=VALUE,...]: a sound card as the module. Channels count
// from 1 as the device lists them.
struct AudioModuleOptions {
  enum class Mode { measure, list, calibrate };
  Mode mode = Mode::measure;
  std::string device;     // a name (or part of one) or an index; empty: the default device
  int rate_hz = 48000;    // the card's rate: the module's high rate
  int out = 1;            // output channel of the excitation
  double level_db = -12;  // excitation peak, dB re full scale
  int mic = 1, probe1 = 2, probe2 = 1;  // capture channel of each input
  int loop = 0;                         // channel wired straight to the output, 0 for none
  int latency_frames = 0;               // duplex latency from a calibration run (used without loop)
  // The module clock the stand-in acts as, in Hz; 0 (clock=card): 40 times
  // the card's rate, so the card's frames are the module's samples.
  double clock_hz = 2457600;
  // What an impulse record plays: the one impulse, as the module fires it, or
  // an exponential sine sweep whose deconvolved response stands for it.
  enum class Excitation { pulse, sweep };
  Excitation excitation = Excitation::pulse;
  static constexpr std::pair<std::string_view, Excitation> kExcitations[] = {
      {"pulse", Excitation::pulse}, {"sweep", Excitation::sweep}};
  static constexpr int kLowestRateHz = 44100;
  static constexpr int kHighestRateHz = 152000;  // the module clock (40 x rate) stays below 6.1 MHz
  static constexpr int kMaxChannel = 64;
  // The clocks a stand-in can act as, in MHz: below 1.25 the low rate's MLS
  // record (two sequence periods) no longer fits the analyzer's 10 s time-out;
  // the analyzer itself takes no clock of 6.1 MHz or more.
  static constexpr double kLowestClockMhz = 1.25;
  static constexpr double kHighestClockMhz = 6.1;
};
// Parses "audio", "audio:list", "audio:calibrate,..." and "audio:KEY=VALUE,...";
// false with a one-line message on an unknown key or a bad value.
bool parse_audio_module(std::string_view what, AudioModuleOptions& options, std::string& error);

// Makes the device for a --module value ("sim", "sim:FILE", "audio..."); null
// with a message when the value cannot be served, null with no message when
// the value asked for a report that has been printed (audio:list): the
// program then ends at once, with exit code 0.
using ModuleFactory =
    std::function<std::unique_ptr<PortDevice>(std::string_view what, std::string& error)>;

}  // namespace platform
