// The software graphics screen: pages of palette slots drawn the way the PC
// graphics library drew them (inclusive line ends, 16-bit line patterns,
// 8x8 pattern fills, the EGA aspect ratio of circles, transparent 8x8 text).
#include "platform/graphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/host_options.h"
#include "platform/private/gfx_font.h"
#include "platform/private/gfx_state.h"

namespace platform {
namespace gfx {

std::mutex screen_mutex;
GraphicsScreen graphics;
TextScreen text;

namespace {

std::atomic<std::uint64_t> generation{0};
std::atomic<void (*)()> watcher{nullptr};
std::atomic<bool> watch_armed{false};
Adapter detected = Adapter::ega;

constexpr Palette ega_default_palette = {{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}};

constexpr std::uint16_t line_patterns[] = {0xFFFF, 0xCCCC, 0xF1F8, 0xF8F8};

// The library's predefined fills, by style number; 12 is the user's pattern.
constexpr std::uint8_t fill_patterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // empty
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // line
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // light slash
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // slash
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // backslash
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // light backslash
    {0x22, 0x22, 0xFF, 0x22, 0x22, 0xFF, 0x22, 0x22},  // hatch
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // cross hatch
    {0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44},  // interleave
    {0x10, 0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00},  // wide dots
    {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00},  // close dots
};

// The EGA's aspect ratio as the library reports it (x : y).
constexpr int aspect_x = 7750, aspect_y = 10000;

constexpr std::size_t image_header_bytes = 4;

// Holds the screen for one drawing operation; the picture changed when the
// operation drew on the page being shown.
class Drawing {
 public:
  Drawing() : lock_(screen_mutex) {}
  ~Drawing() {
    if (graphics.active == graphics.visual) screen_changed();
  }

 private:
  std::lock_guard<std::mutex> lock_;
};

struct Box {
  int x1, y1, x2, y2;  // absolute, inclusive
};

// Where drawing may go: the viewport when it clips, always the screen.
Box clip_box() {
  const ViewPort& v = graphics.view;
  if (!v.clip) return {0, 0, graphics.width - 1, graphics.height - 1};
  return {std::max(v.x1, 0), std::max(v.y1, 0), std::min(v.x2, graphics.width - 1),
          std::min(v.y2, graphics.height - 1)};
}

std::uint8_t stored_slot(int slot) {
  if (graphics.adapter == Adapter::hercules) return slot != 0 ? 1 : 0;
  return std::uint8_t(slot & 15);
}

std::uint8_t* active_pixels() {
  return graphics.pages[graphics.active].data();
}

// A pixel at absolute coordinates already inside the clip box.
void set_absolute(int ax, int ay, std::uint8_t value) {
  active_pixels()[ay * graphics.width + ax] = value;
}

// A pixel at viewport coordinates in the given slot, clipped.
void plot(int x, int y, int slot) {
  int ax = graphics.view.x1 + x, ay = graphics.view.y1 + y;
  Box b = clip_box();
  if (ax < b.x1 || ax > b.x2 || ay < b.y1 || ay > b.y2) return;
  set_absolute(ax, ay, stored_slot(slot));
}

const std::uint8_t* current_fill_pattern() {
  return graphics.fill_style == user_fill ? graphics.user_pattern.data()
                                          : fill_patterns[graphics.fill_style];
}

// Bresenham from end to end, both ends included; the line pattern restarts
// at each line, bit 15 first. Only the steps whose coordinate along the
// line's major axis lies in lo..hi are walked: every step moves along that
// axis, and the steps taken along the other one by step n are the nearest
// integer to n * minor / major (halves down), so a line that runs far off the
// screen starts where it comes in, with the error term the walk from its
// first end would have there, and paints the same pixels in a few steps.
template <typename Plot>
void walk_line(int x1, int y1, int x2, int y2, int lo, int hi, Plot&& draw) {
  const long long dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  const bool steep = -dy > dx;
  const long long major = steep ? -dy : dx, minor = steep ? dx : -dy;
  const long long start = steep ? y1 : x1, step = steep ? sy : sx;
  const long long first = std::max(step > 0 ? lo - start : start - hi, 0LL);
  const long long last = std::min(step > 0 ? hi - start : start - lo, major);
  if (first > last) return;
  const long long across = major == 0 ? 0 : (2 * first * minor + major) / (2 * major);
  int x = x1 + static_cast<int>((steep ? across : first) * sx);
  int y = y1 + static_cast<int>((steep ? first : across) * sy);
  long long err = steep ? dx + dy + first * dx + across * dy : dx + dy + first * dy + across * dx;
  for (long long i = first; i <= last; ++i) {
    draw(x, y, static_cast<int>(i & 15));
    const long long e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

void draw_line(int x1, int y1, int x2, int y2) {
  std::uint16_t pattern = graphics.line_pattern;
  if (pattern == 0) return;
  bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  const int half = graphics.thickness >= 3 ? 1 : 0;
  // The clip box, the page and the colour are the same for every pixel of the line.
  const Box b = clip_box();
  const int ox = graphics.view.x1, oy = graphics.view.y1, width = graphics.width;
  std::uint8_t* const pixels = active_pixels();
  const std::uint8_t value = stored_slot(graphics.colour);
  auto dot = [&](int x, int y) {
    const int ax = ox + x, ay = oy + y;
    if (ax >= b.x1 && ax <= b.x2 && ay >= b.y1 && ay <= b.y2) pixels[ay * width + ax] = value;
  };
  // Most lines are thin, solid and on the screen: every pixel is drawn.
  const bool inside = ox + std::min(x1, x2) >= b.x1 && ox + std::max(x1, x2) <= b.x2 &&
                      oy + std::min(y1, y2) >= b.y1 && oy + std::max(y1, y2) <= b.y2;
  // The thickness widens a line across its major axis only.
  const int lo = steep ? b.y1 - oy : b.x1 - ox, hi = steep ? b.y2 - oy : b.x2 - ox;
  if (half == 0 && pattern == 0xFFFF && inside) {
    std::uint8_t* const origin = pixels + oy * width + ox;
    walk_line(x1, y1, x2, y2, lo, hi, [&](int x, int y, int) { origin[y * width + x] = value; });
    return;
  }
  walk_line(x1, y1, x2, y2, lo, hi, [&](int x, int y, int bit) {
    if (!(pattern & (0x8000 >> bit))) return;
    for (int k = -half; k <= half; ++k) steep ? dot(x + k, y) : dot(x, y + k);
  });
}

// Paints runs of pixels with the fill style: the pattern is fixed to the
// screen, bit 7 leftmost, and its 0 bits are background. Everything that
// does not change within one fill is looked up once.
class FillPainter {
 public:
  explicit FillPainter(const Box& clip)
      : clip_(clip),
        pixels_(active_pixels()),
        pattern_(current_fill_pattern()),
        on_(stored_slot(graphics.fill_slot)) {
    const bool solid =
        std::all_of(pattern_, pattern_ + 8, [](std::uint8_t r) { return r == 0xFF; });
    const bool empty =
        std::all_of(pattern_, pattern_ + 8, [](std::uint8_t r) { return r == 0x00; });
    one_value_ = solid || empty;
    value_ = solid ? on_ : std::uint8_t{0};
  }

  // Absolute columns x1..x2 of row ay, clipped.
  void run(int x1, int x2, int ay) const { rect(x1, x2, ay, ay); }

  // Absolute columns x1..x2 of rows ay1..ay2, clipped.
  void rect(int x1, int x2, int ay1, int ay2) const {
    x1 = std::max(x1, clip_.x1);
    x2 = std::min(x2, clip_.x2);
    ay1 = std::max(ay1, clip_.y1);
    ay2 = std::min(ay2, clip_.y2);
    if (x1 > x2 || ay1 > ay2) return;
    const int width = graphics.width;
    std::uint8_t* const first = pixels_ + ay1 * width + x1;
    const int n = x2 - x1 + 1, rows = ay2 - ay1 + 1;
    if (one_value_) return fill_one_value(first, n, rows, width, value_);
    for (int ay = ay1; ay <= ay2; ++ay) {
      std::uint8_t* const row = pixels_ + ay * width;
      const std::uint8_t bits = pattern_[ay & 7];
      for (int ax = x1; ax <= x2; ++ax) row[ax] = (bits & (0x80 >> (ax & 7))) ? on_ : 0;
    }
  }

 private:
  // n pixels of each of `rows` rows from p on, all one value. Most are the
  // few pixels of a waterfall's narrow strip, one row of it in each cache
  // line: two stores that overlap in the middle cover any run up to twice
  // their width, and stores, unlike a read of what is there, never wait for
  // the line. The width's case is chosen once for all the rows.
  static void fill_one_value(std::uint8_t* p, int n, int rows, int width, std::uint8_t value) {
    const std::uint64_t word = 0x0101010101010101u * value;
    auto each_row = [&](auto&& store) {
      for (int r = 0; r < rows; ++r, p += width) store(p);
    };
    auto pair = [&](auto bytes) {
      constexpr int k = sizeof(bytes);
      each_row([&](std::uint8_t* row) {
        std::memcpy(row, &word, k);
        std::memcpy(row + n - k, &word, k);
      });
    };
    if (n >= kLongRun) {
      each_row([&](std::uint8_t* row) { std::fill(row, row + n, value); });
    } else if (n > 16) {
      each_row([&](std::uint8_t* row) {
        for (int i = 0; i < n - 8; i += 8) std::memcpy(row + i, &word, 8);
        std::memcpy(row + n - 8, &word, 8);
      });
    } else if (n >= 8) {
      pair(std::uint64_t{});
    } else if (n >= 4) {
      pair(std::uint32_t{});
    } else if (n >= 2) {
      pair(std::uint16_t{});
    } else {
      each_row([&](std::uint8_t* row) { *row = value; });
    }
  }

  static constexpr int kLongRun = 64;
  Box clip_;
  std::uint8_t* pixels_;
  const std::uint8_t* pattern_;
  std::uint8_t on_;
  bool one_value_;
  std::uint8_t value_;
};

// Absolute rectangle filled with the fill style, clipped.
void fill_box(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  FillPainter(clip_box()).rect(x1, x2, y1, y2);
}

// lround for the crossings of a polygon's edges, which lie between two int
// coordinates: half-way cases away from zero.
long round_crossing(double x) {
  long whole = static_cast<long>(x);  // towards zero
  const double rest = x - static_cast<double>(whole);
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return whole;
}

// The vertex after vertex i of a closed outline, without the division a
// remainder costs at every edge.
int next_vertex(int i, int count) {
  return i + 1 < count ? i + 1 : 0;
}

// A polygon edge that crosses rows y_top .. y_end - 1, kept as its two ends
// in the order given, so that its crossings are computed exactly as before.
struct FillEdge {
  Point a, c;
  int y_top, y_end;
  double crossing(int y) const {
    if (a.x == c.x) return a.x;
    return a.x + double(y - a.y) * (c.x - a.x) / (c.y - a.y);
  }
};

// Scratch for the fills; drawing holds the screen lock, so one set serves.
std::vector<FillEdge> fill_edges;
std::vector<const FillEdge*> active_edges;
std::vector<double> crossings;

// The edges that cross rows, sorted by their top row once.
void build_edge_table(const Point* p, int count) {
  fill_edges.clear();
  for (int i = 0; i < count; ++i) {
    const Point a = p[i], c = p[next_vertex(i, count)];
    if (a.y == c.y) continue;  // a level edge crosses no row
    fill_edges.push_back({a, c, std::min(a.y, c.y), std::max(a.y, c.y)});
  }
  std::sort(fill_edges.begin(), fill_edges.end(),
            [](const FillEdge& e, const FillEdge& f) { return e.y_top < f.y_top; });
}

void sort_crossings() {
  if (crossings.size() > 16) return std::sort(crossings.begin(), crossings.end());
  for (std::size_t i = 1; i < crossings.size(); ++i) {
    const double x = crossings[i];
    std::size_t j = i;
    for (; j > 0 && crossings[j - 1] > x; --j) crossings[j] = crossings[j - 1];
    crossings[j] = x;
  }
}

// Even-odd: the crossings of row y, sorted, pair up into spans.
void fill_row(int y, const FillPainter& paint) {
  const ViewPort& v = graphics.view;
  crossings.resize(active_edges.size());
  for (std::size_t k = 0; k < active_edges.size(); ++k) crossings[k] = active_edges[k]->crossing(y);
  sort_crossings();
  for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
    paint.run(v.x1 + int(round_crossing(crossings[k])),
              v.x1 + int(round_crossing(crossings[k + 1])), v.y1 + y);
  }
}

// Rows y_first .. y_last, in bands over which the same edges are active.
// Where they are all upright, every row of the band has the same spans.
void fill_rows(int y_first, int y_last, const FillPainter& paint) {
  const ViewPort& v = graphics.view;
  active_edges.clear();
  std::size_t next = 0;
  int y = y_first;
  while (y <= y_last) {
    while (next < fill_edges.size() && fill_edges[next].y_top <= y)
      active_edges.push_back(&fill_edges[next++]);
    std::erase_if(active_edges, [y](const FillEdge* e) { return e->y_end <= y; });
    if (active_edges.empty()) {
      if (next == fill_edges.size()) return;
      y = fill_edges[next].y_top;  // nothing to fill before the next edge starts
      continue;
    }
    int band_last = y_last;
    if (next < fill_edges.size()) band_last = std::min(band_last, fill_edges[next].y_top - 1);
    bool upright = true;
    for (const FillEdge* e : active_edges) {
      band_last = std::min(band_last, e->y_end - 1);
      upright = upright && e->a.x == e->c.x;
    }
    if (!upright && active_edges.size() == 2) {
      // Two edges, as every row of a convex outline has: one span, no sort.
      const FillEdge& e = *active_edges[0];
      const FillEdge& f = *active_edges[1];
      for (; y <= band_last; ++y) {
        double left = e.crossing(y), right = f.crossing(y);
        if (right < left) std::swap(left, right);
        paint.run(v.x1 + int(round_crossing(left)), v.x1 + int(round_crossing(right)), v.y1 + y);
      }
      continue;
    }
    if (!upright) {
      for (; y <= band_last; ++y) fill_row(y, paint);
      continue;
    }
    crossings.resize(active_edges.size());
    for (std::size_t k = 0; k < active_edges.size(); ++k) crossings[k] = active_edges[k]->a.x;
    sort_crossings();
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      paint.rect(v.x1 + int(crossings[k]), v.x1 + int(crossings[k + 1]), v.y1 + y,
                 v.y1 + band_last);
    }
    y = band_last + 1;
  }
}

// The pixels of the line from a to c, as runs of each row.
void fill_outline_edge(Point a, Point c, const FillPainter& paint) {
  const ViewPort& v = graphics.view;
  // An upright edge is a crossing of every row it spans, and every crossing
  // ends a span (a closed outline crosses a row an even number of times):
  // only its lowest pixel, which no row counts, is left to draw.
  if (a.x == c.x) return paint.run(v.x1 + a.x, v.x1 + a.x, v.y1 + std::max(a.y, c.y));
  int run_y = a.y, run_from = a.x, run_to = a.x;
  walk_line(a.x, a.y, c.x, c.y, INT_MIN, INT_MAX, [&](int x, int y, int) {
    if (y != run_y) {
      paint.run(v.x1 + std::min(run_from, run_to), v.x1 + std::max(run_from, run_to), v.y1 + run_y);
      run_y = y, run_from = x;
    }
    run_to = x;
  });
  paint.run(v.x1 + std::min(run_from, run_to), v.x1 + std::max(run_from, run_to), v.y1 + run_y);
}

// Even-odd scanline fill at pixel rows; the edges themselves are filled too,
// so the filled area covers its outline as the library's did.
void fill_polygon(const Point* p, int count) {
  const ViewPort& v = graphics.view;
  const Box b = clip_box();
  const FillPainter paint(b);
  int ymin = p[0].y, ymax = p[0].y;
  for (int i = 1; i < count; ++i) ymin = std::min(ymin, p[i].y), ymax = std::max(ymax, p[i].y);
  build_edge_table(p, count);
  fill_rows(std::max(ymin, b.y1 - v.y1), std::min(ymax, b.y2 - v.y1), paint);
  for (int i = 0; i < count; ++i) fill_outline_edge(p[i], p[next_vertex(i, count)], paint);
}

void draw_text(int x, int y, std::string_view s) {
  int slot = graphics.colour;
  for (unsigned char c : s) {
    const std::uint8_t* rows = font_8x8[c];
    for (int r = 0; r < 8; ++r)
      for (int bit = 0; bit < 8; ++bit)
        if (rows[r] & (0x80 >> bit)) plot(x + bit, y + r, slot);
    x += 8;
  }
}

void log_text(int ax, int ay, std::string_view s) {
  std::string line = std::to_string(ax) + " " + std::to_string(ay) + " ";
  line.append(s);
  log_event("text", line);
}

void reset_drawing_state() {
  GraphicsScreen& g = graphics;
  for (auto& page : g.pages) page.assign(std::size_t(g.width) * g.height, 0);
  g.active = g.visual = 0;
  g.view = {0, 0, g.width - 1, g.height - 1, true};
  g.x = g.y = 0;
  g.colour = g.adapter == Adapter::hercules ? 1 : 15;
  g.bk_slot = 0;
  std::copy(std::begin(ega_default_palette.colours), std::end(ega_default_palette.colours),
            g.palette.begin());
  g.line_style = solid_line;
  g.line_pattern = 0xFFFF;
  g.thickness = 1;
  g.fill_style = solid_fill;
  g.fill_slot = g.colour;
  g.user_pattern.fill(0xFF);
}

struct ImageHeader {
  int width, height;
};

bool read_image_header(const Image& image, ImageHeader& h) {
  if (image.size() < image_header_bytes) return false;
  h.width = image[0] | (image[1] << 8);
  h.height = image[2] | (image[3] << 8);
  return image.size() >= image_header_bytes + std::size_t(h.width) * h.height;
}

}  // namespace

void screen_changed() {
  generation.fetch_add(1);
  screen_watch_notify();
}

std::array<std::uint8_t, 16> shown_colours() {
  std::array<std::uint8_t, 16> shown;
  if (graphics.adapter == Adapter::hercules) {
    shown.fill(63);
    shown[0] = 0;
    return shown;
  }
  shown = graphics.palette;
  shown[0] = graphics.palette[graphics.bk_slot];
  return shown;
}

}  // namespace gfx

using gfx::graphics;
using gfx::screen_mutex;

void set_detected_adapter(Adapter adapter) {
  std::lock_guard lock(screen_mutex);
  gfx::detected = adapter;
}

Adapter detected_adapter() {
  std::lock_guard lock(screen_mutex);
  return gfx::detected;
}

int init_graph(Adapter adapter) {
  std::lock_guard lock(screen_mutex);
  graphics.adapter = adapter;
  bool hercules = adapter == Adapter::hercules;
  graphics.width = hercules ? gfx::hercules_width : gfx::ega_width;
  graphics.height = hercules ? gfx::hercules_height : gfx::ega_height;
  gfx::reset_drawing_state();
  graphics.open = true;
  gfx::screen_changed();
  return 0;
}

// The pages stay as they were, so a screenshot at exit still shows the last picture.
void close_graph() {
  std::lock_guard lock(screen_mutex);
  graphics.open = false;
  gfx::reset_text_screen();
  gfx::screen_changed();
}

int screen_width() {
  std::lock_guard lock(screen_mutex);
  return graphics.width;
}

int screen_height() {
  std::lock_guard lock(screen_mutex);
  return graphics.height;
}

void clear_device() {
  gfx::Drawing d;
  auto& page = graphics.pages[graphics.active];
  std::fill(page.begin(), page.end(), 0);
  graphics.view = {0, 0, graphics.width - 1, graphics.height - 1, true};
  graphics.x = graphics.y = 0;
}

// A viewport that does not lie on the screen is refused and the old one kept,
// as the library did.
void set_viewport(int x1, int y1, int x2, int y2, bool clip) {
  std::lock_guard lock(screen_mutex);
  if (x1 < 0 || y1 < 0 || x1 > x2 || y1 > y2 || x2 >= graphics.width || y2 >= graphics.height)
    return;
  graphics.view = {x1, y1, x2, y2, clip};
  graphics.x = graphics.y = 0;
}

ViewPort get_view_settings() {
  std::lock_guard lock(screen_mutex);
  return graphics.view;
}

void clear_viewport() {
  gfx::Drawing d;
  const ViewPort& v = graphics.view;
  for (int ay = v.y1; ay <= v.y2; ++ay)
    std::fill_n(gfx::active_pixels() + ay * graphics.width + v.x1, v.x2 - v.x1 + 1, 0);
  graphics.x = graphics.y = 0;
}

void move_to(int x, int y) {
  std::lock_guard lock(screen_mutex);
  graphics.x = x;
  graphics.y = y;
}

void move_rel(int dx, int dy) {
  std::lock_guard lock(screen_mutex);
  graphics.x += dx;
  graphics.y += dy;
}

void line_to(int x, int y) {
  gfx::Drawing d;
  gfx::draw_line(graphics.x, graphics.y, x, y);
  graphics.x = x;
  graphics.y = y;
}

void line_rel(int dx, int dy) {
  gfx::Drawing d;
  int x = graphics.x + dx, y = graphics.y + dy;
  gfx::draw_line(graphics.x, graphics.y, x, y);
  graphics.x = x;
  graphics.y = y;
}

void line(int x1, int y1, int x2, int y2) {
  gfx::Drawing d;
  gfx::draw_line(x1, y1, x2, y2);
}

int get_x() {
  std::lock_guard lock(screen_mutex);
  return graphics.x;
}

int get_y() {
  std::lock_guard lock(screen_mutex);
  return graphics.y;
}

namespace {

void store_line_style(int style, std::uint16_t pattern, int thickness) {
  if (style < solid_line || style > user_bit_line) return;
  graphics.line_style = style;
  graphics.line_pattern = style == user_bit_line ? pattern : gfx::line_patterns[style];
  graphics.thickness = thickness >= 3 ? 3 : 1;
}

}  // namespace

void set_line_style(int style, std::uint16_t pattern, int thickness) {
  std::lock_guard lock(screen_mutex);
  store_line_style(style, pattern, thickness);
}

void rectangle(int x1, int y1, int x2, int y2) {
  gfx::Drawing d;
  gfx::draw_line(x1, y1, x2, y1);
  gfx::draw_line(x2, y1, x2, y2);
  gfx::draw_line(x2, y2, x1, y2);
  gfx::draw_line(x1, y2, x1, y1);
}

void bar(int x1, int y1, int x2, int y2) {
  gfx::Drawing d;
  const ViewPort& v = graphics.view;
  gfx::fill_box(v.x1 + x1, v.y1 + y1, v.x1 + x2, v.y1 + y2);
}

// The EGA's pixels are taller than wide, so a round circle is r pixels wide
// and r * 0.775 pixels tall. Both axes are stepped, so the outline has no gaps.
void circle(int x, int y, int radius) {
  gfx::Drawing d;
  if (radius < 0) return;
  int rx = radius, ry = (radius * gfx::aspect_x + gfx::aspect_y / 2) / gfx::aspect_y;
  int slot = graphics.colour;
  auto four = [&](int dx, int dy) {
    gfx::plot(x + dx, y + dy, slot);
    gfx::plot(x - dx, y + dy, slot);
    gfx::plot(x + dx, y - dy, slot);
    gfx::plot(x - dx, y - dy, slot);
  };
  for (int dx = 0; dx <= rx; ++dx) {
    double t = rx ? double(dx) / rx : 0;
    four(dx, int(std::lround(ry * std::sqrt(std::max(0.0, 1 - t * t)))));
  }
  for (int dy = 0; dy <= ry; ++dy) {
    double t = ry ? double(dy) / ry : 0;
    four(int(std::lround(rx * std::sqrt(std::max(0.0, 1 - t * t)))), dy);
  }
}

namespace {

void fill_and_outline(const Point* points, int count) {
  if (!points || count < 1) return;
  gfx::fill_polygon(points, count);
  for (int i = 0; i < count; ++i) {
    Point a = points[i], c = points[gfx::next_vertex(i, count)];
    gfx::draw_line(a.x, a.y, c.x, c.y);
  }
}

}  // namespace

void fill_poly(const Point* points, int count) {
  gfx::Drawing d;
  fill_and_outline(points, count);
}

ScreenBatch::ScreenBatch() {
  screen_mutex.lock();
}

ScreenBatch::~ScreenBatch() {
  if (drew_ && graphics.active == graphics.visual) gfx::screen_changed();
  screen_mutex.unlock();
}

void ScreenBatch::set_color(int slot) {
  graphics.colour = slot & 15;
}

void ScreenBatch::set_line_style(int style, std::uint16_t pattern) {
  store_line_style(style, pattern, 1);
}

void ScreenBatch::move_to(int x, int y) {
  graphics.x = x;
  graphics.y = y;
}

void ScreenBatch::line_to(int x, int y) {
  gfx::draw_line(graphics.x, graphics.y, x, y);
  graphics.x = x;
  graphics.y = y;
  drew_ = true;
}

int ScreenBatch::get_x() const {
  return graphics.x;
}

int ScreenBatch::get_y() const {
  return graphics.y;
}

void ScreenBatch::fill_poly(const Point* points, int count) {
  fill_and_outline(points, count);
  drew_ = true;
}

void set_fill_style(int pattern, int slot) {
  std::lock_guard lock(screen_mutex);
  if (pattern < empty_fill || pattern > user_fill) return;
  graphics.fill_style = pattern;
  graphics.fill_slot = slot & 15;
}

void set_fill_pattern(const std::uint8_t pattern[8], int slot) {
  std::lock_guard lock(screen_mutex);
  std::copy(pattern, pattern + 8, graphics.user_pattern.begin());
  graphics.fill_style = user_fill;
  graphics.fill_slot = slot & 15;
}

void set_color(int slot) {
  std::lock_guard lock(screen_mutex);
  graphics.colour = slot & 15;
}

int get_color() {
  std::lock_guard lock(screen_mutex);
  return graphics.colour;
}

void set_bk_color(int slot) {
  std::lock_guard lock(screen_mutex);
  graphics.bk_slot = slot & 15;
  gfx::screen_changed();
}

int get_bk_color() {
  std::lock_guard lock(screen_mutex);
  return graphics.bk_slot;
}

void put_pixel(int x, int y, int slot) {
  gfx::Drawing d;
  gfx::plot(x, y, slot);
}

int get_pixel(int x, int y) {
  std::lock_guard lock(screen_mutex);
  int ax = graphics.view.x1 + x, ay = graphics.view.y1 + y;
  if (ax < 0 || ay < 0 || ax >= graphics.width || ay >= graphics.height) return 0;
  return graphics.pages[graphics.active][ay * graphics.width + ax];
}

void set_palette(int slot, int ega_colour) {
  std::lock_guard lock(screen_mutex);
  if (slot < 0 || slot > 15) return;
  graphics.palette[slot] = std::uint8_t(ega_colour & 63);
  gfx::screen_changed();
}

void set_all_palette(const std::uint8_t palette[16]) {
  std::lock_guard lock(screen_mutex);
  for (int i = 0; i < 16; ++i) graphics.palette[i] = palette[i] & 63;
  gfx::screen_changed();
}

Palette get_palette() {
  std::lock_guard lock(screen_mutex);
  Palette p;
  std::copy(graphics.palette.begin(), graphics.palette.end(), p.colours);
  return p;
}

Palette default_palette() {
  return gfx::ega_default_palette;
}

void out_text(std::string_view text) {
  int ax, ay;
  {
    gfx::Drawing d;
    ax = graphics.view.x1 + graphics.x;
    ay = graphics.view.y1 + graphics.y;
    gfx::draw_text(graphics.x, graphics.y, text);
    graphics.x += text_width(text);
  }
  gfx::log_text(ax, ay, text);
}

void out_text_xy(int x, int y, std::string_view text) {
  int ax, ay;
  {
    gfx::Drawing d;
    ax = graphics.view.x1 + x;
    ay = graphics.view.y1 + y;
    gfx::draw_text(x, y, text);
  }
  gfx::log_text(ax, ay, text);
}

int text_width(std::string_view text) {
  return 8 * int(text.size());
}

// An image is its width and height (16 bits each, low byte first) and then
// one palette slot per pixel, row by row.
std::size_t image_size(int x1, int y1, int x2, int y2) {
  return gfx::image_header_bytes + std::size_t(std::abs(x2 - x1) + 1) * (std::abs(y2 - y1) + 1);
}

namespace {

// The rectangle's slots into out, row by row; the caller holds the lock.
void copy_slots(int x1, int y1, int w, int h, std::uint8_t* out) {
  const auto& page = graphics.pages[graphics.active];
  for (int y = 0; y < h; ++y) {
    int ay = graphics.view.y1 + y1 + y;
    for (int x = 0; x < w; ++x, ++out) {
      int ax = graphics.view.x1 + x1 + x;
      if (ax >= 0 && ay >= 0 && ax < graphics.width && ay < graphics.height)
        *out = page[ay * graphics.width + ax];
    }
  }
}

}  // namespace

void get_image(int x1, int y1, int x2, int y2, Image& image) {
  std::lock_guard lock(screen_mutex);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int w = x2 - x1 + 1, h = y2 - y1 + 1;
  image.assign(image_size(x1, y1, x2, y2), 0);
  image[0] = std::uint8_t(w), image[1] = std::uint8_t(w >> 8);
  image[2] = std::uint8_t(h), image[3] = std::uint8_t(h >> 8);
  copy_slots(x1, y1, w, h, image.data() + gfx::image_header_bytes);
}

void get_slots(int x1, int y1, int x2, int y2, std::vector<std::uint8_t>& slots) {
  std::lock_guard lock(screen_mutex);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  slots.assign(std::size_t(w) * std::size_t(h), 0);
  copy_slots(x1, y1, w, h, slots.data());
}

void put_image(int x, int y, const Image& image, int mode) {
  gfx::Drawing d;
  gfx::ImageHeader h;
  if (!gfx::read_image_header(image, h) || mode < copy_put || mode > and_put) return;
  gfx::Box b = gfx::clip_box();
  std::uint8_t* page = gfx::active_pixels();
  const std::uint8_t* in = image.data() + gfx::image_header_bytes;
  for (int row = 0; row < h.height; ++row) {
    int ay = graphics.view.y1 + y + row;
    for (int col = 0; col < h.width; ++col) {
      int ax = graphics.view.x1 + x + col;
      if (ax < b.x1 || ax > b.x2 || ay < b.y1 || ay > b.y2) continue;
      std::uint8_t& px = page[ay * graphics.width + ax];
      std::uint8_t v = in[row * h.width + col];
      switch (mode) {
        case copy_put:
          px = v;
          break;
        case xor_put:
          px ^= v;
          break;
        case or_put:
          px |= v;
          break;
        case and_put:
          px &= v;
          break;
      }
    }
  }
}

void set_active_page(int page) {
  std::lock_guard lock(screen_mutex);
  if (page >= 0 && page < gfx::page_count) graphics.active = page;
}

void set_visual_page(int page) {
  std::lock_guard lock(screen_mutex);
  if (page < 0 || page >= gfx::page_count) return;
  graphics.visual = page;
  gfx::screen_changed();
}

int active_page() {
  std::lock_guard lock(screen_mutex);
  return graphics.active;
}

int visual_page() {
  std::lock_guard lock(screen_mutex);
  return graphics.visual;
}

Framebuffer visual_framebuffer() {
  std::lock_guard lock(screen_mutex);
  Framebuffer f{graphics.width, graphics.height, graphics.pages[graphics.visual].data(), {}};
  auto shown = gfx::shown_colours();
  std::copy(shown.begin(), shown.end(), f.palette.colours);
  return f;
}

std::uint64_t screen_generation() {
  return gfx::generation.load();
}

void screen_watch(void (*on_change)()) {
  gfx::watch_armed = false;
  gfx::watcher = on_change;
}

void screen_watch_arm() {
  gfx::watch_armed = true;
}

// Both sides are sequentially consistent: a presenter that arms and then
// looks at the generation either sees a change or is called for it.
void screen_watch_notify() {
  if (!gfx::watch_armed.load() || !gfx::watch_armed.exchange(false)) return;
  if (void (*on_change)() = gfx::watcher.load()) on_change();
}

std::uint32_t ega_rgb(int ega_colour) {
  auto channel = [&](int low_bit, int high_bit) {
    return std::uint32_t((ega_colour & low_bit ? 0xAA : 0) + (ega_colour & high_bit ? 0x55 : 0));
  };
  return channel(4, 32) << 16 | channel(2, 16) << 8 | channel(1, 8);
}

}  // namespace platform
