// Placeholder until the bench lands.
#include "simulator/simulator.h"
namespace simulator {
std::unique_ptr<platform::PortDevice> make_module_device(std::string_view, std::string& error) {
  error = "no simulator yet";
  return nullptr;
}
}  // namespace simulator
