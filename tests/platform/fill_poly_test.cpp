// The polygon fill against the plain scanline fill it replaced: every edge
// tested on every row, the crossings sorted and rounded, each outline pixel
// filled on its own. Both paint the same screen, pixel for pixel, for random
// polygons of every shape (concave, crossing themselves, off the screen, in
// clipped and unclipped viewports, with every fill style, on both adapters)
// and for the strips a waterfall draws over a measured impulse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "dsp/dsp.h"
#include "platform/graphics.h"
#include "simulator/simulator.h"

namespace platform {
namespace {

// The library's fill patterns, as the reference paints them.
constexpr std::uint8_t kPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x22, 0x22, 0xFF, 0x22, 0x22, 0xFF, 0x22, 0x22},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44},
    {0x10, 0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00},
    {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00},
};

// The screen as the reference sees it, and how it fills.
struct ReferenceScreen {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  ViewPort view{};
  std::uint8_t pattern[8] = {};
  std::uint8_t on = 0;

  struct Box {
    int x1, y1, x2, y2;
  };
  Box clip() const {
    if (!view.clip) return {0, 0, width - 1, height - 1};
    return {std::max(view.x1, 0), std::max(view.y1, 0), std::min(view.x2, width - 1),
            std::min(view.y2, height - 1)};
  }
  void span(int x1, int x2, int ay, const Box& b) {
    if (ay < b.y1 || ay > b.y2) return;
    x1 = std::max(x1, b.x1);
    x2 = std::min(x2, b.x2);
    const std::uint8_t row = pattern[ay & 7];
    for (int ax = x1; ax <= x2; ++ax)
      pixels[std::size_t(ay) * width + ax] = (row & (0x80 >> (ax & 7))) ? on : 0;
  }
  template <typename Plot>
  static void walk_line(int x1, int y1, int x2, int y2, Plot&& draw) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      draw(x1, y1);
      if (x1 == x2 && y1 == y2) break;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x1 += sx;
      if (e2 <= dx) err += dx, y1 += sy;
    }
  }
  void fill(const Point* p, int count) {
    const ViewPort& v = view;
    const Box b = clip();
    int ymin = p[0].y, ymax = p[0].y;
    for (int i = 1; i < count; ++i) ymin = std::min(ymin, p[i].y), ymax = std::max(ymax, p[i].y);
    std::vector<double> xs;
    for (int y = std::max(ymin, b.y1 - v.y1); y <= std::min(ymax, b.y2 - v.y1); ++y) {
      xs.clear();
      for (int i = 0; i < count; ++i) {
        Point a = p[i], c = p[(i + 1) % count];
        if (a.y == c.y || y < std::min(a.y, c.y) || y >= std::max(a.y, c.y)) continue;
        xs.push_back(a.x + double(y - a.y) * (c.x - a.x) / (c.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2)
        span(v.x1 + int(std::lround(xs[k])), v.x1 + int(std::lround(xs[k + 1])), v.y1 + y, b);
    }
    for (int i = 0; i < count; ++i) {
      Point a = p[i], c = p[(i + 1) % count];
      walk_line(a.x, a.y, c.x, c.y, [&](int x, int y) {
        int ax = v.x1 + x;
        if (ax >= b.x1 && ax <= b.x2) span(ax, ax, v.y1 + y, b);
      });
    }
  }
};

class FillPoly : public ::testing::Test {
 protected:
  void TearDown() override { init_graph(Adapter::ega); }

  // A fresh screen of random slots (so that a pixel painted 0 shows), the
  // same in the reference.
  void start(Adapter adapter, std::mt19937& rng) {
    ASSERT_EQ(init_graph(adapter), 0);
    ref_ = {};
    ref_.width = screen_width();
    ref_.height = screen_height();
    Image noise(image_size(0, 0, ref_.width - 1, ref_.height - 1));
    noise[0] = std::uint8_t(ref_.width), noise[1] = std::uint8_t(ref_.width >> 8);
    noise[2] = std::uint8_t(ref_.height), noise[3] = std::uint8_t(ref_.height >> 8);
    const int top = adapter == Adapter::hercules ? 1 : 15;
    std::uniform_int_distribution<int> slot(1, top);
    for (std::size_t i = 4; i < noise.size(); ++i) noise[i] = std::uint8_t(slot(rng));
    put_image(0, 0, noise, copy_put);
    ref_.pixels.assign(noise.begin() + 4, noise.end());
    set_line_style(user_bit_line, 0);  // the fill alone, as the waterfall masks
  }

  void use_viewport(const ViewPort& v) {
    set_viewport(v.x1, v.y1, v.x2, v.y2, v.clip);
    ref_.view = get_view_settings();
  }

  void use_fill(int style, int slot, const std::uint8_t* user) {
    if (user) {
      set_fill_pattern(user, slot);
      std::copy(user, user + 8, ref_.pattern);
    } else {
      set_fill_style(style, slot);
      std::copy(kPatterns[style], kPatterns[style] + 8, ref_.pattern);
    }
    const bool hercules = ref_.width == 720;
    ref_.on = hercules ? (slot != 0 ? 1 : 0) : std::uint8_t(slot & 15);
  }

  // Fills with both and says where the screens first differ.
  void expect_same_fill(const std::vector<Point>& p, const std::string& what) {
    fill_poly(p.data(), int(p.size()));
    ref_.fill(p.data(), int(p.size()));
    const Framebuffer f = visual_framebuffer();
    ASSERT_EQ(f.width * f.height, int(ref_.pixels.size()));
    if (std::memcmp(f.slots, ref_.pixels.data(), ref_.pixels.size()) == 0) return;
    std::size_t i = 0;
    while (f.slots[i] == ref_.pixels[i]) ++i;
    std::string points;
    for (const Point& q : p) points += " (" + std::to_string(q.x) + "," + std::to_string(q.y) + ")";
    FAIL() << what << ": first difference at x " << i % f.width << " y " << i / f.width << ": slot "
           << int(f.slots[i]) << ", before " << int(ref_.pixels[i]) << "; points" << points;
  }

  ReferenceScreen ref_;
};

TEST_F(FillPoly, RandomPolygonsPaintWhatThePlainFillPainted) {
  std::mt19937 rng(2212);
  for (Adapter adapter : {Adapter::ega, Adapter::hercules}) {
    start(adapter, rng);
    const int w = screen_width(), h = screen_height();
    std::uniform_int_distribution<int> count(1, 12), style(0, 11), slot(0, 15), byte(0, 255);
    std::uniform_int_distribution<int> chance(0, 9);
    for (int n = 0; n < 1500; ++n) {
      if (n % 100 == 0) start(adapter, rng);
      // Viewports: the whole screen, or a random one, clipping or not.
      ViewPort v{0, 0, w - 1, h - 1, true};
      if (chance(rng) < 6) {
        std::uniform_int_distribution<int> x(0, w - 1), y(0, h - 1);
        int x1 = x(rng), x2 = x(rng), y1 = y(rng), y2 = y(rng);
        v = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
             chance(rng) < 7};
      }
      use_viewport(v);
      std::uint8_t user[8];
      for (std::uint8_t& b : user) b = std::uint8_t(byte(rng));
      use_fill(style(rng), slot(rng), chance(rng) < 2 ? user : nullptr);
      // Small polygons with many crossings, large ones off every edge, and
      // strips with upright sides.
      const int spread = chance(rng) < 5 ? 40 : 900;
      std::uniform_int_distribution<int> cx(-100, w + 100), cy(-100, h + 100), d(-spread, spread);
      const int x0 = cx(rng), y0 = cy(rng);
      std::vector<Point> p(std::size_t(count(rng)));
      for (Point& q : p) q = {x0 + d(rng), y0 + d(rng)};
      if (chance(rng) < 3 && p.size() >= 4) {
        p.resize(4);
        p[1].x = p[0].x;
        p[3].x = p[2].x;
        p[3].y = p[0].y;
      }
      expect_same_fill(p, "polygon " + std::to_string(n));
      if (HasFatalFailure()) return;
    }
  }
}

// The strips of a waterfall over the impulse the simulated bench measures:
// a noisy curve whose neighbouring bins jump up and down many rows.
std::vector<std::vector<Point>> measured_strips() {
  std::string error;
  auto device = simulator::make_module_device("sim", error);
  acquire_test::PortSeam seam(*device);
  const MeasurementSettings kept = settings;
  settings.mls_mode = false;
  settings.record_size = 4096;
  for (int counter = 1; counter <= 5;) acquire::acquire_impulse_record(time_block, counter);

  std::vector<std::vector<Point>> strips;
  const int last_bin = 1300;
  std::vector<wide> level_db(last_bin + 1);
  static WaterfallRun run;
  for (int slice = 0; slice < 140; slice += 7) {
    gated_fft(1 + 2 * slice, 4095);
    run.spectrum = frequency_block;
    run.settings = settings;
    waterfall_levels_db(run, 1, last_bin, level_db.data());
    const int s = int(std::lround(slice * 18.0 / 46.0)), b = slice + 146;
    int prev_x = 0, prev_y = 0;
    for (int i = 1; i <= last_bin; ++i) {
      const double f = i * 61440.0 / 4096;
      if (f < 20) continue;
      const int y = std::min(int(std::lround(31 - to_double(level_db[i - 1]) * 23 / 5)) + slice, b);
      const int x = int(std::lround(std::log(f / 20) / std::log(1000.0) * 553)) - s + 64;
      if (prev_x != 0 && x != prev_x)
        strips.push_back({{prev_x, b}, {prev_x, prev_y}, {x, y}, {x, b}});
      prev_x = x, prev_y = y;
    }
  }
  settings = kept;
  return strips;
}

TEST_F(FillPoly, WaterfallStripsOfAMeasuredImpulsePaintWhatThePlainFillPainted) {
  const std::vector<std::vector<Point>> strips = measured_strips();
  ASSERT_GT(strips.size(), 5000u);
  std::mt19937 rng(87);
  start(Adapter::ega, rng);
  use_viewport({0, 40, 639, 347, true});  // the plot area
  int n = 0;
  for (const auto& strip : strips) {
    use_fill(solid_fill, n % 3 == 0 ? 0 : 11, nullptr);
    expect_same_fill(strip, "strip " + std::to_string(n++));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace platform
