// One libFuzzer target per reader: FUZZ_READER names it at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz/readers.h"

namespace {
const fuzz::Reader& this_reader() {
  for (const fuzz::Reader& r : fuzz::readers())
    if (r.name == FUZZ_READER) return r;
  __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::Reader& reader = this_reader();
  reader.read({data, size});
  return 0;
}
