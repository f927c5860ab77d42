// The simulated measurement module where the host puts it, for benchmarks
// that measure the virtual bench the way the program does.
#pragma once

#include <chrono>
#include <string>

#include "acquire/acquire.h"
#include "platform/host_setup.h"
#include "platform/port_device.h"
#include "simulator/simulator.h"

namespace bench_support {

// A fresh simulated module on the host's LPT2, the analyzer's module port set
// to it, on the virtual clock (a record that answers never waits); the host
// keeps the device.
inline platform::PortDevice* use_simulated_module() {
  std::string error;
  platform::clock_configure(true, std::chrono::system_clock::now());
  platform::lpt_configure(platform::ModuleKind::simulated,
                          simulator::make_module_device("sim", error));
  acquire::select_module_port(2);
  return platform::module_device();
}

}  // namespace bench_support
