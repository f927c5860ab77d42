// The printer port, as the Setup menu sets it.
#pragma once

#include <cstdint>

namespace shell {

// The printer's LPT port, as Setup, Ports, Printer left it.
struct PrinterPort {
  std::uint16_t lpt_number = 1;  // 1..3, as entered (stored in the configuration)
};
extern PrinterPort printer_port;

// n must already be a valid LPT number (1..3, present); the printouts go there.
void set_printer_port(std::uint16_t lpt_number);

}  // namespace shell
