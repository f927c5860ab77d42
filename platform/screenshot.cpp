// Screenshots: the visual graphics page as a palette PNG of the colours it
// shows (640x350 colour; 720x348 black and white on Hercules; the 640x400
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

// The visible screen as a palette image: one entry for each colour it shows
// (at most 16 on every screen), each pixel the index of its colour.
struct PaletteImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> colormap;  // red, green, blue per entry
  std::vector<std::uint8_t> indices;   // row by row
};

PaletteImage visible_palette_image() {
  RgbFrame frame;
  render_visible(frame);  // in text mode the text screen, as the window shows it
  PaletteImage image;
  image.width = frame.width;
  image.height = frame.height;
  image.indices.resize(frame.pixels.size());
  std::vector<std::uint32_t> colours;
  std::uint32_t last = 0;
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    const std::uint32_t rgb = frame.pixels[i];
    if (rgb != last || colours.empty()) {
      std::size_t k = 0;
      while (k < colours.size() && colours[k] != rgb) ++k;
      if (k == colours.size()) colours.push_back(rgb);
      last = rgb;
      last_index = std::uint8_t(k);
    }
    image.indices[i] = last_index;
  }
  for (std::uint32_t rgb : colours) {
    image.colormap.push_back(std::uint8_t(rgb >> 16));
    image.colormap.push_back(std::uint8_t(rgb >> 8));
    image.colormap.push_back(std::uint8_t(rgb));
  }
  return image;
}

// libpng packs the indices as tightly as the number of colours allows: 4 bits
// a pixel on the colour screens, 1 on Hercules.
png_image png_of(const PaletteImage& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = png_uint_32(picture.colormap.size() / 3);
  return image;
}

bool write_png(std::FILE* file) {
  const PaletteImage picture = visible_palette_image();
  png_image image = png_of(picture);
  const bool ok = png_image_write_to_stdio(&image, file, 0, picture.indices.data(), 0,
                                           picture.colormap.data()) != 0;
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
  const PaletteImage picture = visible_palette_image();
  png_image image = png_of(picture);
  const bool ok = png_image_write_to_file(&image, path, 0, picture.indices.data(), 0,
                                          picture.colormap.data()) != 0;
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
