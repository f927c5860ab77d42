// Whether the 48-bit build's loops run four lanes at a time.
#ifdef ANALYZER_REAL48

#include "dsp/lanes48.h"

namespace lanes48 {

namespace {

bool processor_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

const bool has_avx2 = processor_has_avx2();
bool enabled = true;

}  // namespace

bool in_use() {
  return has_avx2 && enabled;
}

void set_enabled(bool on) {
  enabled = on;
}

}  // namespace lanes48

#endif
