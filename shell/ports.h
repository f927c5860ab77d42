// The printer port, as the Setup menu sets it.
#pragma once

#include <cstdint>

namespace shell {

// The printer's LPT port, as Setup, Ports, Printer left it.
struct PrinterPort {
  std::uint16_t lpt_number = 1;     // 1..3, as entered (stored in the configuration)
  std::uint8_t printer_number = 0;  // 0..2: the BIOS printer service's port
  std::uint16_t configuration_code = 10;  // the print configuration (stored)
};
extern PrinterPort printer_port;

// n must already be a valid LPT number (1..3, present).
void set_printer_port(std::uint16_t lpt_number);

}  // namespace shell
