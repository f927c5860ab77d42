// The graphics screen the analyzer draws on: the operations a PC graphics
// library gave it, served by our own software screen.
//
// 640 by 350 pixels, 16 palette slots holding EGA colour values (0..63), two
// pages (active for drawing, visual for showing); the Hercules variant is
// 720 by 348 with one colour. Coordinates are pixels relative to the current
// viewport; every viewport clips. Text is the 8 by 8 PC-character-set font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Adapter { ega, hercules };

// The adapter start-up detects (chosen on the host's command line).
Adapter detected_adapter();

// Opens the screen: mode 1 on EGA (640x350, 16 colours, 2 pages), mode 0 on
// Hercules. Returns the graphics result: 0 when the screen is open.
int init_graph(Adapter adapter);
void close_graph();
int screen_width();   // 640 or 720
int screen_height();  // 350 or 348

void clear_device();  // active page cleared to the background; viewport reset

struct ViewPort {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool clip = true;
};
void set_viewport(int x1, int y1, int x2, int y2, bool clip = true);
ViewPort get_view_settings();
void clear_viewport();  // fills the viewport with the background, position (0,0)

void move_to(int x, int y);
void move_rel(int dx, int dy);
void line_to(int x, int y);
void line_rel(int dx, int dy);
void line(int x1, int y1, int x2, int y2);
int get_x();
int get_y();

enum LineStyle {
  solid_line = 0,
  dotted_line = 1,
  center_line = 2,
  dashed_line = 3,
  user_bit_line = 4
};
// pattern is used with user_bit_line: bit 15 first along the line; 0 draws nothing.
void set_line_style(int style, std::uint16_t pattern = 0, int thickness = 1);

void rectangle(int x1, int y1, int x2, int y2);
void bar(int x1, int y1, int x2, int y2);  // filled with the fill style, no outline
void circle(int x, int y, int radius);
struct Point {
  int x, y;
};
void fill_poly(const Point* points, int count);  // outline in the line style, filled

enum FillStyle { empty_fill = 0, solid_fill = 1, user_fill = 12 };
void set_fill_style(int pattern, int slot);
void set_fill_pattern(const std::uint8_t pattern[8], int slot);

// A long run of small drawing operations under one hold of the screen (a
// waterfall slice draws thousands): the operations of the same names above,
// drawn alike, with the picture counted as changed once, when the batch ends.
// While a batch lives, nothing else may touch the screen (no other drawing,
// no key read, which may take a screenshot); end it first.
class ScreenBatch {
 public:
  ScreenBatch();
  ~ScreenBatch();
  ScreenBatch(const ScreenBatch&) = delete;
  ScreenBatch& operator=(const ScreenBatch&) = delete;

  void set_color(int slot);
  void set_line_style(int style, std::uint16_t pattern = 0);
  void move_to(int x, int y);
  void line_to(int x, int y);
  int get_x() const;
  int get_y() const;
  void fill_poly(const Point* points, int count);

 private:
  bool drew_ = false;
};

void set_color(int slot);
int get_color();
void set_bk_color(int slot);  // the background shows the colour held in this slot
int get_bk_color();
void put_pixel(int x, int y, int slot);
int get_pixel(int x, int y);  // palette slot 0..15 at that point of the active page

// Palette: 16 slots of EGA colour values (rgbRGB). Changes show at once.
void set_palette(int slot, int ega_colour);
void set_all_palette(const std::uint8_t palette[16]);
struct Palette {
  std::uint8_t colours[16];
  bool operator==(const Palette&) const = default;
};
Palette get_palette();
Palette default_palette();

// Text: 8 by 8 font, size 1, left/top justified; OutText advances the position.
void out_text(std::string_view text);
void out_text_xy(int x, int y, std::string_view text);
int text_width(std::string_view text);

// Screen images (GetImage/PutImage). An image is opaque bytes from get_image.
using Image = std::vector<std::uint8_t>;
std::size_t image_size(int x1, int y1, int x2, int y2);
void get_image(int x1, int y1, int x2, int y2, Image& image);
enum PutMode { copy_put = 0, xor_put = 1, or_put = 2, and_put = 3 };
void put_image(int x, int y, const Image& image, int mode);
// The palette slots of a rectangle of the active page in viewport
// coordinates, row by row; pixels off the screen read 0. One copy under one
// lock, for readers of a whole page (the printer dumps).
void get_slots(int x1, int y1, int x2, int y2, std::vector<std::uint8_t>& slots);

void set_active_page(int page);
void set_visual_page(int page);
int active_page();
int visual_page();

// The host side: what the presenters read and the screenshots save.
struct Framebuffer {
  int width, height;
  const std::uint8_t* slots;  // width*height palette slots of the visual page
  Palette palette;
};
Framebuffer visual_framebuffer();
// Counts every change of what the visual page shows (drawing, palette, page flip).
std::uint64_t screen_generation();
// The window's presenter sleeps until something it shows changes. After
// screen_watch_arm() the next change (a drawing on the visual page, a page
// flip, the palette, the pointer) calls the watcher once, from whichever
// thread made it, so a burst of drawing costs the presenter one wake-up.
void screen_watch(void (*on_change)());
void screen_watch_arm();
void screen_watch_notify();
// RGB of an EGA colour value: 0xAA for a channel's low bit, 0x55 for its high bit.
std::uint32_t ega_rgb(int ega_colour);
// Saves the visual page as PNG (640x350 colour; 720x348 black and white on Hercules).
bool save_screenshot(const char* path);
// The picture key (F12): the visual page as the next free SHOTnnnn.PNG in the
// current directory, SHOT0001.PNG first, never over a file that is there (in
// any case of its letters); logs `create NAME`. False with the reason when
// no picture was saved.
bool save_picture_key_shot(std::string& error);

}  // namespace platform
