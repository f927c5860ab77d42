// What impulse and MLS records share.
#pragma once

namespace acquire {

// Every record: not calibrated, 4095 valid samples, the acquired data name and
// the sample rate of the rate selection.
void begin_record_settings();

}  // namespace acquire
