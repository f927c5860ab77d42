// Screenshots: the visual graphics page as an 8-bit RGB PNG, the colours as
// shown (640x350 colour; 720x348 black and white on Hercules; the 640x400
// text screen before the graphics screen opens).
#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/render.h"

namespace platform {

namespace {

constexpr int kLastShot = 9999;

std::vector<std::uint8_t> visible_rgb(RgbFrame& frame) {
  render_visible(frame);  // in text mode the text screen, as the window shows it
  std::vector<std::uint8_t> rgb(frame.pixels.size() * 3);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    rgb[3 * i] = std::uint8_t(frame.pixels[i] >> 16);
    rgb[3 * i + 1] = std::uint8_t(frame.pixels[i] >> 8);
    rgb[3 * i + 2] = std::uint8_t(frame.pixels[i]);
  }
  return rgb;
}

png_image image_of(const RgbFrame& frame) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(frame.width);
  image.height = png_uint_32(frame.height);
  image.format = PNG_FORMAT_RGB;
  return image;
}

bool write_png(std::FILE* file) {
  RgbFrame frame;
  const std::vector<std::uint8_t> rgb = visible_rgb(frame);
  png_image image = image_of(frame);
  const bool ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// SHOTnnnn.PNG in any case of its letters: n, else 0.
int shot_number(const char* name) {
  if (std::strlen(name) != 12 || strncasecmp(name, "SHOT", 4) != 0 ||
      strcasecmp(name + 8, ".PNG") != 0)
    return 0;
  int n = 0;
  for (int i = 4; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// The numbers the current directory already holds, so that SHOT0001.PNG is
// not written beside a shot0001.png that the analyzer's own file search
// would take for the same name.
std::set<int> taken_shots() {
  std::set<int> taken;
  if (DIR* dir = ::opendir(".")) {
    while (const dirent* entry = ::readdir(dir)) {
      if (const int n = shot_number(entry->d_name)) taken.insert(n);
    }
    ::closedir(dir);
  }
  return taken;
}

}  // namespace

bool save_screenshot(const char* path) {
  if (!path || !*path) return false;
  RgbFrame frame;
  const std::vector<std::uint8_t> rgb = visible_rgb(frame);
  png_image image = image_of(frame);
  bool ok = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool save_picture_key_shot(std::string& error) {
  const std::set<int> taken = taken_shots();
  for (int n = 1; n <= kLastShot; ++n) {
    if (taken.count(n) != 0) continue;
    char name[16];
    std::snprintf(name, sizeof name, "SHOT%04d.PNG", n);
    // Created only if absent: a file that appeared meanwhile is never replaced.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = std::string("cannot create ") + name + ": " + std::strerror(errno);
      return false;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    bool ok = file != nullptr && write_png(file);
    ok = (file != nullptr ? std::fclose(file) == 0 : ::close(fd) == 0) && ok;
    if (!ok) {
      ::unlink(name);
      error = std::string("cannot write ") + name;
      return false;
    }
    log_event("create", name);
    return true;
  }
  error = "SHOT0001.PNG to SHOT9999.PNG are all taken";
  return false;
}

}  // namespace platform
