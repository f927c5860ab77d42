// analyzer-convert: FRD and ZMA text to the analyzer's FR2 and ZF2 files, and back.
#include <string_view>
#include <vector>

#include "convert/convert.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return convert::run_convert(args);
}
