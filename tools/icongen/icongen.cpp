// Build-time icon generator: draws the program's icon (a monitor showing a
// response curve over a grid, in the analyzer's own EGA colours) at the
// sizes of the desktop's icon theme, as PNG files, and at the window's size
// as a C++ table, so the window needs no icon file at run time. The shapes
// are those of packaging/analyzer.svg, in its 64 by 64 units.
//
// usage: icongen OUT_DIR NAME TABLE.cpp SIZE...
//   writes OUT_DIR/SIZExSIZE/apps/NAME.png for every size, and TABLE.cpp
//   with the 64 by 64 picture as RGBA bytes.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Point {
  double x, y;
};
struct Colour {
  double r, g, b;
};

constexpr Colour rgb(unsigned v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

// Signed distance from p to a rectangle with rounded corners (negative inside).
double rounded_rect_distance(Point p, double x, double y, double w, double h, double r) {
  const double qx = std::abs(p.x - (x + w / 2)) - (w / 2 - r);
  const double qy = std::abs(p.y - (y + h / 2)) - (h / 2 - r);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

double segment_distance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t =
      len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// One shape: a filled rounded rectangle, its outline, or a stroked polyline.
struct Shape {
  enum Kind { fill, outline, stroke } kind;
  Colour colour;
  double x = 0, y = 0, w = 0, h = 0, radius = 0;  // rectangles
  std::vector<Point> points;                      // polylines
  double width = 0;                               // outline and stroke width

  bool covers(Point p) const {
    switch (kind) {
      case fill:
        return rounded_rect_distance(p, x, y, w, h, radius) <= 0;
      case outline:
        return std::abs(rounded_rect_distance(p, x, y, w, h, radius)) <= width / 2;
      case stroke:
        for (std::size_t i = 1; i < points.size(); ++i) {
          if (segment_distance(p, points[i - 1], points[i]) <= width / 2) return true;
        }
        return false;
    }
    return false;
  }
};

Shape rect(double x, double y, double w, double h, double radius, unsigned colour) {
  return {Shape::fill, rgb(colour), x, y, w, h, radius, {}, 0};
}

Shape line(Point a, Point b, double width, unsigned colour) {
  return {Shape::stroke, rgb(colour), 0, 0, 0, 0, 0, {a, b}, width};
}

// The curve: cubic Bezier segments, each flattened into short lines.
Shape curve(const std::vector<std::array<Point, 4>>& segments, double width, unsigned colour) {
  Shape s{Shape::stroke, rgb(colour), 0, 0, 0, 0, 0, {}, width};
  constexpr int kSteps = 48;
  for (const auto& c : segments) {
    for (int i = s.points.empty() ? 0 : 1; i <= kSteps; ++i) {
      const double t = static_cast<double>(i) / kSteps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
      s.points.push_back({a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                          a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y});
    }
  }
  return s;
}

// Painted in order, the later over the earlier.
std::vector<Shape> icon_shapes() {
  std::vector<Shape> shapes;
  shapes.push_back(rect(2, 6, 60, 46, 3, 0x0000AA));  // the screen
  shapes.push_back({Shape::outline, rgb(0x555555), 2, 6, 60, 46, 3, {}, 2});
  shapes.push_back(rect(2, 6, 60, 7, 0, 0xAAAAAA));  // the menu line
  for (double y : {22.0, 32.0, 42.0}) shapes.push_back(line({6, y}, {58, y}, 0.8, 0x5555FF));
  for (double x : {20.0, 36.0, 50.0}) shapes.push_back(line({x, 16}, {x, 48}, 0.8, 0x5555FF));
  // M6 44 C 12 44, 14 20, 18 20 S 26 30, 34 28 S 48 26, 58 38
  shapes.push_back(curve({{{{6, 44}, {12, 44}, {14, 20}, {18, 20}}},
                          {{{18, 20}, {22, 20}, {26, 30}, {34, 28}}},
                          {{{34, 28}, {42, 26}, {48, 26}, {58, 38}}}},
                         2.5, 0xFFFF55));
  shapes.push_back(rect(24, 54, 16, 4, 0, 0x555555));  // the stand
  shapes.push_back(rect(16, 58, 32, 3, 1, 0x555555));
  return shapes;
}

// RGBA rows, each pixel the average of 4 by 4 samples.
std::vector<std::uint8_t> draw(const std::vector<Shape>& shapes, int size) {
  constexpr int kSub = 4;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
  const double scale = 64.0 / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const Point p{(px + (sx + 0.5) / kSub) * scale, (py + (sy + 0.5) / kSub) * scale};
          const Shape* top = nullptr;
          for (const Shape& s : shapes) {
            if (s.covers(p)) top = &s;
          }
          if (top == nullptr) continue;
          r += top->colour.r;
          g += top->colour.g;
          b += top->colour.b;
          covered += 1;
        }
      }
      std::uint8_t* o = &out[(static_cast<std::size_t>(py) * size + px) * 4];
      if (covered > 0) {
        o[0] = static_cast<std::uint8_t>(std::lround(r / covered * 255));
        o[1] = static_cast<std::uint8_t>(std::lround(g / covered * 255));
        o[2] = static_cast<std::uint8_t>(std::lround(b / covered * 255));
      }
      o[3] = static_cast<std::uint8_t>(std::lround(covered / (kSub * kSub) * 255));
    }
  }
  return out;
}

bool write_png(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool write_table(const std::string& path, const std::vector<std::uint8_t>& rgba) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f, "// Generated by icongen: the window's icon, 64 by 64 RGBA.\n");
  std::fprintf(f, "#include \"host/window_icon.h\"\n\n");
  std::fprintf(f, "namespace platform {\n\nconst std::uint8_t kWindowIcon[] = {\n");
  for (std::size_t i = 0; i < rgba.size(); ++i)
    std::fprintf(f, "%u,%s", rgba[i], i % 16 == 15 ? "\n" : "");
  std::fprintf(f, "};\n\n}  // namespace platform\n");
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: icongen OUT_DIR NAME TABLE.cpp SIZE...\n");
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  const std::string name = argv[2];
  const std::vector<Shape> shapes = icon_shapes();
  for (int i = 4; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "icongen: bad size %s\n", argv[i]);
      return 2;
    }
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = out_dir / folder / "apps";
    std::filesystem::create_directories(dir);
    if (!write_png(dir / (name + ".png"), draw(shapes, size), size)) {
      std::fprintf(stderr, "icongen: cannot write %s\n", (dir / (name + ".png")).c_str());
      return 1;
    }
  }
  if (!write_table(argv[3], draw(shapes, 64))) {
    std::fprintf(stderr, "icongen: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
