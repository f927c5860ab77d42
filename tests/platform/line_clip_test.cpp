// Lines against the plain walk they replaced: every step from the first end
// to the second, each pixel tested against the clip box. Lines that come in
// from far off the screen start where they enter, so both must paint the
// same pixels for every slope, length, pattern, thickness and viewport, and
// a line thousands of pixels long costs no more than one on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace platform {
namespace {

struct ReferenceLine {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  ViewPort view{};

  void draw(int x1, int y1, int x2, int y2, std::uint16_t pattern, bool thick, std::uint8_t on) {
    const int bx1 = view.clip ? std::max(view.x1, 0) : 0;
    const int by1 = view.clip ? std::max(view.y1, 0) : 0;
    const int bx2 = view.clip ? std::min(view.x2, width - 1) : width - 1;
    const int by2 = view.clip ? std::min(view.y2, height - 1) : height - 1;
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    auto dot = [&](int x, int y) {
      const int ax = view.x1 + x, ay = view.y1 + y;
      if (ax >= bx1 && ax <= bx2 && ay >= by1 && ay <= by2)
        pixels[std::size_t(ay) * width + ax] = on;
    };
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long long err = dx + dy;
    for (int i = 0;; ++i) {
      if (pattern & (0x8000 >> (i & 15))) {
        for (int k = thick ? -1 : 0; k <= (thick ? 1 : 0); ++k)
          steep ? dot(x1 + k, y1) : dot(x1, y1 + k);
      }
      if (x1 == x2 && y1 == y2) break;
      const long long e2 = 2 * err;
      if (e2 >= dy) err += dy, x1 += sx;
      if (e2 <= dx) err += dx, y1 += sy;
    }
  }
};

TEST(LineClip, LinesFromFarOffTheScreenPaintWhatTheWholeWalkPainted) {
  std::mt19937 rng(3107);
  ASSERT_EQ(init_graph(Adapter::ega), 0);
  ReferenceLine ref;
  ref.width = screen_width();
  ref.height = screen_height();
  ref.pixels.assign(std::size_t(ref.width) * ref.height, 0);
  clear_device();
  const std::uint16_t patterns[] = {0xFFFF, 0xCCCC, 0xF0F0, 0x8001, 0x1234};
  std::uniform_int_distribution<int> chance(0, 9), slot(1, 15), which(0, 4);
  std::uniform_int_distribution<int> far(-30000, 30000), near_x(-60, 700), near_y(-60, 410);
  for (int n = 0; n < 4000; ++n) {
    ViewPort v{0, 0, ref.width - 1, ref.height - 1, true};
    if (chance(rng) < 5) {
      std::uniform_int_distribution<int> x(0, ref.width - 1), y(0, ref.height - 1);
      const int x1 = x(rng), x2 = x(rng), y1 = y(rng), y2 = y(rng);
      v = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), chance(rng) < 8};
    }
    set_viewport(v.x1, v.y1, v.x2, v.y2, v.clip);
    ref.view = get_view_settings();
    const std::uint16_t pattern = patterns[which(rng)];
    const bool thick = chance(rng) < 3;
    set_line_style(user_bit_line, pattern, thick ? 3 : 1);
    const int colour = slot(rng);
    set_color(colour);
    // Ends far off the screen, near it, or one of each.
    auto end = [&](bool far_end) {
      return far_end ? Point{far(rng), far(rng)} : Point{near_x(rng), near_y(rng)};
    };
    const Point a = end(chance(rng) < 6), b = end(chance(rng) < 4);
    line(a.x, a.y, b.x, b.y);
    ref.draw(a.x, a.y, b.x, b.y, pattern, thick, std::uint8_t(colour));
    const Framebuffer f = visual_framebuffer();
    ASSERT_EQ(std::size_t(f.width) * f.height, ref.pixels.size());
    if (std::memcmp(f.slots, ref.pixels.data(), ref.pixels.size()) != 0) {
      std::size_t i = 0;
      while (f.slots[i] == ref.pixels[i]) ++i;
      FAIL() << "line " << n << " (" << a.x << "," << a.y << ")-(" << b.x << "," << b.y
             << "): first difference at x " << i % f.width << " y " << i / f.width;
    }
  }
  set_line_style(solid_line);
}

}  // namespace
}  // namespace platform
