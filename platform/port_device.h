// What answers on an LPT port: the measurement module (simulated, or real
// hardware through the operating system), seen through its two registers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual void write_data(std::uint8_t value) = 0;
  virtual std::uint8_t read_status() = 0;
  // A bench parameter changed during a run ({sim NAME=VALUE}); false with a
  // message when the device has no such parameter or the value is bad.
  virtual bool set_parameter(std::string_view name, std::string_view value, std::string& error) {
    (void)name;
    (void)value;
    error = "this module has no parameters";
    return false;
  }
  // The program ends (Quit or the window closed, perhaps from another
  // thread): let go of what the device holds open.
  virtual void shut_down() {}
};

// Makes the device for a --module value ("sim", "sim:FILE"); null with a
// message when the value cannot be served.
using ModuleFactory =
    std::function<std::unique_ptr<PortDevice>(std::string_view what, std::string& error)>;

}  // namespace platform
