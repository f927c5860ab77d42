// The simulated measurement module as the acquisition's port, for benchmarks
// that measure the virtual bench the way the program does.
#pragma once

#include <memory>
#include <string>

#include "acquire/acquire.h"
#include "platform/port_device.h"
#include "simulator/simulator.h"

namespace bench_support {

inline platform::PortDevice* module_device = nullptr;

// A fresh simulated module on the acquisition's port, on a still clock (no
// record times out); the caller keeps the device.
inline std::unique_ptr<platform::PortDevice> use_simulated_module() {
  std::string error;
  std::unique_ptr<platform::PortDevice> device = simulator::make_module_device("sim", error);
  module_device = device.get();
  acquire::port_write = [](std::uint16_t, std::uint8_t v) { module_device->write_data(v); };
  acquire::port_read = [](std::uint16_t) { return module_device->read_status(); };
  acquire::seconds_of_day = [] { return std::uint16_t{1000}; };
  acquire::step_waits_real = false;
  return device;
}

}  // namespace bench_support
