// Driver analysis: the Thiele/Small fit and the acoustic distance. Their
// setup lives with the blocks (dsp/blocks.h), where the files keep it with
// the impedance data and in the configuration file.
#pragma once

#include "dsp/blocks.h"

namespace driver {

using ::DriverSettings;
using ::driver_settings;

}  // namespace driver
