// The module's side of the port protocol, shared by every stand-in: it
// watches the control bytes, raises and drops the busy line, and serves the
// record nibble by nibble. What the record holds comes from a measurement
// source: the virtual bench, or a sound card.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/port_device.h"

namespace simulator {

inline constexpr int kRecordSamples = 4095;
using ModuleRecord = std::array<int, kRecordSamples>;  // converter counts, -2048..2047

enum class ModuleInput { none = 0, mic = 1, probe1 = 2, probe2 = 3 };

// What the start pulse latched: one record of this input, rate and stimulus.
struct CaptureRequest {
  ModuleInput input = ModuleInput::mic;
  bool low_rate = false;
  bool mls = false;
};

// The sequence every module drives: the 12-cell register started at all ones,
// the same generator the analyzer correlates with; a 1 chip is +1, a 0 chip -1.
const std::array<double, kRecordSamples>& mls_chips();

enum class CaptureState { running, done, failed };

// What a module measures with: the virtual bench or a sound card. The host's
// controls (parameters, clock, shut-down) reach it through the module.
class MeasurementSource : public platform::ModuleControls {
 public:
  // False: the module is not there at all (every status read is all ones).
  virtual bool answers() const { return true; }
  // Begins a capture; false when it cannot (the module then stays silent).
  virtual bool start(const CaptureRequest& request) = 0;
  // Asked on every status read while the busy line is up; fills the record
  // when it reports done.
  virtual CaptureState poll(ModuleRecord& record) = 0;
};

std::unique_ptr<platform::PortDevice> make_module_engine(std::unique_ptr<MeasurementSource> source);

}  // namespace simulator
