// The readers of outside bytes, one entry each, as the fuzz targets, the seed
// maker and the regression test drive them. A reader must end in a decoded
// value or a notice for any input: never a crash, a hang or a read past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

struct Reader {
  std::string_view name;  // also the folder of its seeds and regression cases
  void (*read)(std::span<const std::uint8_t> bytes);
  // The longest input worth trying: the longest file the program reads of
  // that kind and one byte more (anything longer is refused by its length).
  std::size_t longest;
};

std::span<const Reader> readers();

}  // namespace fuzz
