// Screenshots: the visual graphics page as an 8-bit RGB PNG, the colours as
// shown (640x350 colour; 720x348 black and white on Hercules; the 640x400
// text screen before the graphics screen opens).
#include <png.h>

#include <cstring>

#include "platform/graphics.h"
#include "platform/render.h"

namespace platform {

bool save_screenshot(const char* path) {
  if (!path || !*path) return false;
  RgbFrame frame;
  render_visible(frame);  // in text mode the text screen, as the window shows it
  std::vector<std::uint8_t> rgb(frame.pixels.size() * 3);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    rgb[3 * i] = std::uint8_t(frame.pixels[i] >> 16);
    rgb[3 * i + 1] = std::uint8_t(frame.pixels[i] >> 8);
    rgb[3 * i + 2] = std::uint8_t(frame.pixels[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(frame.width);
  image.height = png_uint_32(frame.height);
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace platform
