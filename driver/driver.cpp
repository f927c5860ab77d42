#include "driver/driver.h"

namespace driver {

DriverSettings driver_settings;

}  // namespace driver
