// Printer streams decoded back into dots: an Epson/IBM bit-image dump and an
// HP PCL raster dump, as the printers would read them; and BMP pictures read
// with stb_image's BMP reader, a decoder that is not ours.
#pragma once

#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hardcopy_test {

inline constexpr int kPrintWidth = 640;
using Dots = std::vector<std::vector<bool>>;  // [y][x]

using Bytes = std::vector<std::uint8_t>;

// The slots that print black in colour mode (every slot but 0 does in black
// and white).
inline constexpr std::array<bool, 16> kPrintsBlack = {false, false, false, true,  true, true,
                                                      true,  false, true,  false, true, false,
                                                      true,  false, true,  true};

struct Bmp {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, top row first
  std::array<std::uint32_t, 16> palette{};
};

inline Bmp read_bmp(const Bytes& file) {
  Bmp b;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &b.width,
                                          &b.height, &channels, 3);
  if (pixels == nullptr) {
    ADD_FAILURE() << "stb_image: " << stbi_failure_reason();
    return b;
  }
  const std::size_t count = static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height);
  for (std::size_t i = 0; i < count; ++i)
    b.rgb.push_back(static_cast<std::uint32_t>(pixels[3 * i]) << 16 | pixels[3 * i + 1] << 8 |
                    pixels[3 * i + 2]);
  stbi_image_free(pixels);
  // The colour table follows the 40-byte information header: blue, green,
  // red and a zero byte per slot, as many slots as the header says are used.
  constexpr std::size_t kTable = 54;
  const std::size_t used = file.size() > 50 ? file[46] | file[47] << 8 : 0;
  for (std::size_t i = 0; i < used && i < 16 && kTable + 4 * i + 2 < file.size(); ++i) {
    const std::size_t at = kTable + 4 * i;
    b.palette[i] = static_cast<std::uint32_t>(file[at + 2]) << 16 | file[at + 1] << 8 | file[at];
  }
  return b;
}

inline Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// Reads an expected run of bytes at pos, advancing it.
inline ::testing::AssertionResult expect_at(const Bytes& data, std::size_t& pos,
                                            const Bytes& want) {
  if (pos + want.size() > data.size() || !std::equal(want.begin(), want.end(), data.begin() + pos))
    return ::testing::AssertionFailure() << "unexpected bytes at offset " << pos;
  pos += want.size();
  return ::testing::AssertionSuccess();
}

// An Epson/IBM stream: ESC "3" 24, bands of ESC command, 128, 2, 640 column
// bytes, CR LF; then FF CR LF. Returns the dots of 44 bands (352 rows).
inline Dots decode_epson(const Bytes& data, const Bytes& command, std::size_t& pos) {
  Dots dots = Dots(44 * 8, std::vector<bool>(kPrintWidth));
  EXPECT_TRUE(expect_at(data, pos, {27, '3', 24}));
  for (int band = 0; band < 44; ++band) {
    Bytes head = command;
    head.push_back(128);
    head.push_back(2);
    if (!expect_at(data, pos, head)) {
      ADD_FAILURE() << "band " << band;
      return dots;
    }
    for (int x = 0; x < kPrintWidth; ++x, ++pos)
      for (int j = 0; j < 8; ++j) dots[band * 8 + j][x] = (data[pos] & (0x80 >> j)) != 0;
    EXPECT_TRUE(expect_at(data, pos, {'\r', '\n'})) << "band " << band;
  }
  EXPECT_TRUE(expect_at(data, pos, {12, '\r', '\n'}));
  return dots;
}

// A whole stream of one Epson dump.
inline Dots decode_epson(const Bytes& data, const Bytes& command) {
  std::size_t pos = 0;
  Dots dots = decode_epson(data, command, pos);
  EXPECT_EQ(pos, data.size());
  return dots;
}

struct HpStream {
  std::string resolution;  // "75", "100", ...
  std::vector<Bytes> rows;
};

// A PCL stream: reset, resolution, cursor column 5, start raster, rows of
// ESC "*b" B "W" and B bytes, end raster, reset.
inline HpStream decode_hp(const Bytes& data, int row_bytes, std::size_t& pos) {
  HpStream hp;
  EXPECT_TRUE(expect_at(data, pos,
                        bytes_of("\x1b"
                                 "E\x1b*t")));
  while (pos < data.size() && data[pos] != 'R') hp.resolution += static_cast<char>(data[pos++]);
  ++pos;
  EXPECT_TRUE(expect_at(data, pos, bytes_of("\x1b&a5C\x1b*r1A")));
  const Bytes header = bytes_of("\x1b*b" + std::to_string(row_bytes) + "W");
  while (pos + header.size() <= data.size() &&
         std::equal(header.begin(), header.end(), data.begin() + pos)) {
    pos += header.size();
    if (pos + row_bytes > data.size()) break;
    hp.rows.emplace_back(data.begin() + pos, data.begin() + pos + row_bytes);
    pos += row_bytes;
  }
  EXPECT_TRUE(expect_at(data, pos,
                        bytes_of("\x1b*rB\x1b"
                                 "E")));
  return hp;
}

inline HpStream decode_hp(const Bytes& data, int row_bytes) {
  std::size_t pos = 0;
  HpStream hp = decode_hp(data, row_bytes, pos);
  EXPECT_EQ(pos, data.size());
  return hp;
}

inline bool bit(const Bytes& row, int n) {
  return (row[n / 8] & (0x80 >> (n % 8))) != 0;
}

}  // namespace hardcopy_test
