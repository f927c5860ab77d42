// The screen as a Windows bitmap: 640 by 348, bottom-up rows, a 40-byte
// information header, 16 colours or black and white.
#include <array>

#include "hardcopy/hardcopy.h"
#include "platform/platform.h"

namespace hardcopy {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 348;
constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;

struct Layout {
  int bits_per_pixel;
  std::uint32_t colours;
};

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The colours the screen shows: slot 0 is the background colour.
std::array<std::uint8_t, 16> shown_palette() {
  const platform::Palette palette = platform::get_palette();
  std::array<std::uint8_t, 16> shown;
  for (int i = 0; i < 16; ++i) shown[static_cast<std::size_t>(i)] = palette.colours[i];
  shown[0] = palette.colours[platform::get_bk_color()];
  return shown;
}

// A pixel outside the viewport reads as slot 0.
int slot_at(const PageCopy& page, int x, int y) {
  return x < page.width && y < page.height ? page.slot(x, y) & 15 : 0;
}

void put_colour_row(std::vector<std::uint8_t>& out, const PageCopy& page, int y) {
  for (int x = 0; x < kWidth; x += 2) {
    out.push_back(static_cast<std::uint8_t>(slot_at(page, x, y) << 4 | slot_at(page, x + 1, y)));
  }
}

void put_bw_row(std::vector<std::uint8_t>& out, const PageCopy& page, int y) {
  for (int x = 0; x < kWidth; x += 8) {
    std::uint8_t byte = 0;
    for (int j = 0; j < 8; ++j) {
      if (black_dot(page, x + j, y)) byte |= static_cast<std::uint8_t>(0x80 >> j);
    }
    out.push_back(byte);
  }
}

}  // namespace

// A BMP palette entry is blue, green, red, 0 from its low byte up: the
// screen's own 0x00RRGGBB.
std::uint32_t bmp_palette_entry(int ega_colour) {
  return platform::ega_rgb(ega_colour);
}

std::vector<std::uint8_t> bmp_image(bool colour) {
  const Layout layout = colour ? Layout{4, 16} : Layout{1, 2};
  const std::uint32_t data_offset = kFileHeaderBytes + kInfoHeaderBytes + 4 * layout.colours;
  const std::uint32_t row_bytes = kWidth * static_cast<std::uint32_t>(layout.bits_per_pixel) / 8;
  const std::uint32_t file_bytes = data_offset + row_bytes * kHeight;

  std::vector<std::uint8_t> out;
  out.reserve(file_bytes);
  out.push_back('B');
  out.push_back('M');
  put(out, file_bytes, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, data_offset, 4);
  put(out, kInfoHeaderBytes, 4);
  put(out, kWidth, 4);
  put(out, kHeight, 4);
  put(out, 1, 2);
  put(out, static_cast<std::uint32_t>(layout.bits_per_pixel), 2);
  put(out, 0, 4);  // no compression
  put(out, 0, 4);  // image size: may be 0 without compression
  put(out, 0, 4);
  put(out, 0, 4);
  put(out, layout.colours, 4);
  put(out, 0, 4);
  if (colour) {
    for (std::uint8_t ega : shown_palette()) put(out, bmp_palette_entry(ega), 4);
  } else {
    put(out, 0xFFFFFF, 4);  // 0: white
    put(out, 0x000000, 4);  // 1: black
  }
  const PageCopy page = copy_page();
  for (int y = kHeight - 1; y >= 0; --y) {
    if (colour) {
      put_colour_row(out, page, y);
    } else {
      put_bw_row(out, page, y);
    }
  }
  return out;
}

}  // namespace hardcopy
