// Driver analysis: the Thiele/Small setup the fit and the acoustic distance
// read, kept with the impedance data and in the configuration file.
#pragma once

#include "dsp/real.h"

namespace driver {

// How the equivalent volume is measured, and the driver's known constants.
struct DriverSettings {
  real diameter_in = 6.5;      // effective diameter
  real added_mass_g = 28.59;   // at least 0.01 g
  bool vas_added_mass = true;  // false: closed box
  real dc_resistance = 0;      // ohms; 0 = extract from the data
  real box_volume_ft3 = 0.5;
};
extern DriverSettings driver_settings;

}  // namespace driver
