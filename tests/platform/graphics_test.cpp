// The software graphics screen, checked pixel by pixel against what the
// callers rely on: inclusive line ends, patterns, clipping, fills, the EGA
// circle, the 8x8 font, images, pages, colours and the PNG screenshots.
#include "platform/graphics.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_setup.h"
#include "platform/private/gfx_font.h"
#include "platform/render.h"

namespace platform {
namespace {

// Draws on the software screen and reads the result back as slots, rendered RGB frames, log text
// or PNG files. The screen is shared state: colour, styles, position, viewport and active page
// persist between calls, so the order of the setters matters in each test. The fixture opens the
// EGA screen before and after every test, which also undoes a switch to Hercules or text mode.
// Most shape checks go through row(), which gives one hex digit per pixel, zeros included, and
// often reads one pixel past each end to catch overdraw.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(init_graph(Adapter::ega), 0); }
  void TearDown() override { init_graph(Adapter::ega); }

  // The pixels of an absolute row that are not 0, as a string of slot digits.
  static std::string row(int y, int x1, int x2) {
    // get_pixel() counts from the viewport's corner, so the whole screen is made the viewport for
    // the reading. The old one is put back with its clip flag, but the drawing position is not
    // saved.
    ViewPort saved = get_view_settings();
    set_viewport(0, 0, screen_width() - 1, screen_height() - 1);
    std::string s;
    // Slots run from 0 to 15, so slot 12 shows as 'c'.
    for (int x = x1; x <= x2; ++x) s += "0123456789abcdef"[get_pixel(x, y)];
    set_viewport(saved.x1, saved.y1, saved.x2, saved.y2, saved.clip);
    return s;
  }
};

// The process id keeps test programs that run at the same time from sharing a file.
std::string temp_path(const char* name) {
  return ::testing::TempDir() + "gfx_" + std::to_string(::getpid()) + "_" + name;
}

TEST_F(Graphics, LinesIncludeBothEndsInEveryDirection) {
  set_color(5);
  line(10, 5, 14, 5);
  // Five pixels, 10 to 14, with an empty one on each side.
  EXPECT_EQ(row(5, 9, 15), "0555550");
  line(14, 7, 10, 7);  // drawn right to left
  EXPECT_EQ(row(7, 9, 15), "0555550");
  line(20, 0, 20, 3);
  for (int y = 0; y <= 3; ++y) EXPECT_EQ(get_pixel(20, y), 5) << y;
  EXPECT_EQ(get_pixel(20, 4), 0);
  line(30, 10, 33, 13);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(get_pixel(30 + i, 10 + i), 5) << i;
}

// A batch draws what the single operations draw, in the state they share
// (colour, line style, position), tells the picture changed once, and lets
// the screen go at its end.
TEST_F(Graphics, ABatchDrawsWhatTheOperationsDrawAndTellsTheChangeOnce) {
  const Point strip[] = {{40, 20}, {40, 10}, {44, 12}, {44, 20}};
  // A generic lambda, so the same calls can go to the plain functions through Single or to a
  // ScreenBatch.
  auto draw = [&](auto& screen) {
    screen.set_color(3);
    screen.move_to(10, 5);
    screen.line_to(30, 9);
    screen.set_line_style(dotted_line);
    screen.line_to(30, 30);
    screen.set_line_style(user_bit_line, 0);  // fill only, no outline
    screen.set_color(6);
    screen.fill_poly(strip, 4);
    screen.set_line_style(solid_line);
  };
  struct Single {
    // The platform:: prefix is needed: without it the name would find this member and the call
    // would recurse.
    void set_color(int slot) { platform::set_color(slot); }
    void set_line_style(int style, std::uint16_t pattern = 0) {
      platform::set_line_style(style, pattern);
    }
    void move_to(int x, int y) { platform::move_to(x, y); }
    void line_to(int x, int y) { platform::line_to(x, y); }
    void fill_poly(const Point* p, int n) { platform::fill_poly(p, n); }
  } single;
  // Set outside draw(), so the batch has to take the fill style from the screen's state.
  set_fill_style(solid_fill, 9);
  draw(single);
  // Read before row() is used, because row() changes the viewport and does not restore the
  // position.
  const int x = get_x(), y = get_y();
  std::vector<std::string> expected;
  // Rows 0 to 31 and columns 0 to 50 hold everything draw() paints, with a margin around it.
  for (int r = 0; r <= 31; ++r) expected.push_back(row(r, 0, 50));

  init_graph(Adapter::ega);
  set_fill_style(solid_fill, 9);
  const std::uint64_t before = screen_generation();
  {
    // The inner block ends the batch before the generation and the pixels are read, since the
    // change is told only when the batch goes away.
    ScreenBatch batch;
    draw(batch);
    EXPECT_EQ(batch.get_x(), x);
    EXPECT_EQ(batch.get_y(), y);
  }
  // Exactly one step, although the batch drew several lines and a polygon.
  EXPECT_EQ(screen_generation(), before + 1);
  for (int r = 0; r <= 31; ++r) EXPECT_EQ(row(r, 0, 50), expected[r]) << r;
  EXPECT_EQ(get_color(), 6);  // the batch's state is the screen's
}

TEST_F(Graphics, LineStylesFollowTheirSixteenBitPatterns) {
  struct Case {
    int style;
    std::uint16_t pattern;
    const char* pixels;  // x 0..19 of the line from (0,y) to (19,y)
  };
  // The top bit is the first pixel and the pattern repeats every 16. With 0x8001 pixels 0 and 15
  // are set, then pixel 16 starts the pattern again, which gives the "ff" pair.
  const Case cases[] = {
      {solid_line, 0, "ffffffffffffffffffff"},
      {dotted_line, 0, "ff00ff00ff00ff00ff00"},  // 0xCCCC, restarting after 16
      {dashed_line, 0, "fffff000fffff000ffff"},
      {user_bit_line, 0x8001, "f00000000000000ff000"},
      {user_bit_line, 0, "00000000000000000000"},
  };
  int y = 20;
  for (const Case& c : cases) {
    set_line_style(c.style, c.pattern);
    line(0, y, 19, y);
    EXPECT_EQ(row(y, 0, 19), c.pixels) << "style " << c.style;
    y += 2;
  }
}

TEST_F(Graphics, LineToAndLineRelMoveThePosition) {
  move_to(10, 10);
  line_to(20, 10);
  EXPECT_EQ(get_x(), 20);
  // Relative to the position line_to left: from (20,10) down to (20,15).
  line_rel(0, 5);
  EXPECT_EQ(get_x(), 20);
  EXPECT_EQ(get_y(), 15);
  EXPECT_EQ(get_pixel(20, 15), 15);
  EXPECT_EQ(get_pixel(20, 12), 15);
  // Moves from (20,15) to (15,16) without drawing.
  move_rel(-5, 1);
  EXPECT_EQ(get_x(), 15);
  EXPECT_EQ(get_y(), 16);
}

TEST_F(Graphics, ViewportsClipAndOffset) {
  set_viewport(100, 50, 199, 99);
  EXPECT_EQ(get_x(), 0);
  set_color(3);
  // In screen terms the line runs from x 90 to 250 on row 60, and only 100 to 199 may be painted.
  line(-10, 10, 150, 10);  // runs out of the viewport on both sides
  EXPECT_EQ(row(60, 98, 101), "0033");
  EXPECT_EQ(row(60, 198, 201), "3300");
  // These two points lie one pixel above and one pixel right of the viewport.
  put_pixel(0, -1, 3);
  put_pixel(100, 0, 3);
  EXPECT_EQ(row(49, 100, 100), "0");
  EXPECT_EQ(row(50, 200, 200), "0");
  EXPECT_EQ(get_pixel(0, 10), 3);  // relative to the viewport

  set_viewport(100, 50, 199, 99, false);  // no clipping: only the screen bounds
  line(-10, 20, 150, 20);
  // The same ends as before, 90 and 250, are now painted.
  EXPECT_EQ(row(70, 90, 90), "3");
  EXPECT_EQ(row(70, 250, 250), "3");
  // Local x 700 is screen x 800, past the last column 639, so the screen edge still has to cut the
  // line.
  line(0, 0, 700, 0);  // past the screen edge: no harm

  ViewPort before = get_view_settings();
  // 640 is one past the last column. The whole call is refused, not trimmed, so the old viewport
  // stays.
  set_viewport(10, 10, 640, 20);  // off the screen: refused
  ViewPort after = get_view_settings();
  EXPECT_EQ(after.x1, before.x1);
  EXPECT_EQ(after.x2, before.x2);
}

TEST_F(Graphics, ClearViewportAndClearDevice) {
  set_fill_style(solid_fill, 4);
  bar(0, 0, 639, 349);
  set_viewport(10, 10, 19, 19);
  move_to(5, 5);
  // Clears only the viewport's 10 by 10 pixels, so the 4s around it remain, and returns the
  // position to its corner.
  clear_viewport();
  EXPECT_EQ(get_x(), 0);
  EXPECT_EQ(get_y(), 0);
  EXPECT_EQ(row(10, 9, 20), "400000000004");
  EXPECT_EQ(row(9, 10, 10), "4");
  // Clears the whole screen and also makes the viewport the full screen again.
  clear_device();
  ViewPort v = get_view_settings();
  EXPECT_EQ(v.x1, 0);
  EXPECT_EQ(v.x2, 639);
  EXPECT_EQ(v.y2, 349);
  EXPECT_EQ(row(200, 0, 3), "0000");
}

TEST_F(Graphics, RectangleIsAnOutlineAndBarAFilledBox) {
  set_color(2);
  rectangle(10, 10, 20, 15);
  EXPECT_EQ(row(10, 9, 21), "0222222222220");
  EXPECT_EQ(row(12, 9, 21), "0200000000020");
  EXPECT_EQ(row(15, 9, 21), "0222222222220");
  EXPECT_EQ(row(16, 10, 10), "0");

  set_fill_style(solid_fill, 6);
  bar(30, 10, 34, 12);
  EXPECT_EQ(row(9, 30, 34), "00000");
  for (int y = 10; y <= 12; ++y) EXPECT_EQ(row(y, 29, 35), "0666660") << y;
  EXPECT_EQ(row(13, 30, 34), "00000");

  // An empty fill writes slot 0 and does not leave the old pixels: 31 to 33 go blank between the
  // 6s at 30 and 34.
  set_fill_style(empty_fill, 6);  // the background over what was there
  bar(31, 11, 33, 11);
  EXPECT_EQ(row(11, 29, 35), "0600060");
}

TEST_F(Graphics, UserFillPatternIsFixedToTheScreen) {
  const std::uint8_t pattern[8] = {0x80, 0x01, 0xFF, 0x00, 0x80, 0x01, 0xFF, 0x00};
  set_fill_pattern(pattern, 9);
  bar(0, 0, 15, 3);
  EXPECT_EQ(row(0, 0, 15), "9000000090000000");  // bit 7 is the leftmost pixel
  EXPECT_EQ(row(1, 0, 15), "0000000900000009");
  EXPECT_EQ(row(2, 0, 15), "9999999999999999");
  EXPECT_EQ(row(3, 0, 15), "0000000000000000");
  set_viewport(4, 8, 100, 100);  // the pattern stays put when the viewport moves
  // This covers screen x 4 to 7 on row 8, which uses pattern row 0 (0x80). Its only set bit falls
  // on multiples of 8, so nothing shows. A pattern counted from the viewport would have painted x
  // 4.
  bar(0, 0, 3, 0);
  EXPECT_EQ(row(8, 4, 7), "0000");
  EXPECT_EQ(row(8, 0, 15), "0000000000000000");
  // Local x 4 is screen x 8, where the set bit falls.
  bar(4, 0, 4, 0);
  EXPECT_EQ(row(8, 8, 8), "9");
}

TEST_F(Graphics, CircleIsFlattenedByTheEgaAspectRatio) {
  set_color(12);
  circle(100, 100, 40);  // y radius 40 * 0.775 = 31
  EXPECT_EQ(get_pixel(140, 100), 12);
  EXPECT_EQ(get_pixel(60, 100), 12);
  EXPECT_EQ(get_pixel(100, 69), 12);
  EXPECT_EQ(get_pixel(100, 131), 12);
  // One pixel beyond the outline on the right, at the top and at the bottom must stay empty.
  EXPECT_EQ(get_pixel(141, 100), 0);
  EXPECT_EQ(get_pixel(100, 68), 0);
  EXPECT_EQ(get_pixel(100, 132), 0);
  EXPECT_EQ(get_pixel(100, 100), 0);
  // The outline has no gaps: every column of the upper half has a pixel.
  for (int x = 60; x <= 140; ++x) {
    bool any = false;
    // Rows 69 to 100 are the upper half, from the top of the circle to its centre.
    for (int y = 69; y <= 100; ++y) any = any || get_pixel(x, y) == 12;
    EXPECT_TRUE(any) << x;
  }
}

TEST_F(Graphics, FillPolyFillsAndOutlinesInTheLineStyle) {
  const Point square[4] = {{10, 10}, {30, 10}, {30, 20}, {10, 20}};
  set_color(15);
  set_fill_style(solid_fill, 9);
  set_line_style(user_bit_line, 0);  // no outline, as the waterfall masks
  fill_poly(square, 4);
  // With no outline drawn, the fill alone still covers the corner columns 10 and 30 and the last
  // row 20: 21 pixels on each row.
  for (int y = 10; y <= 20; ++y) EXPECT_EQ(row(y, 9, 31), "0" + std::string(21, '9') + "0") << y;
  EXPECT_EQ(row(21, 10, 10), "0");

  set_line_style(solid_line);
  const Point quad[4] = {{100, 50}, {140, 40}, {150, 80}, {90, 70}};
  fill_poly(quad, 4);
  EXPECT_EQ(get_pixel(100, 50), 15);  // the corners are on the outline
  EXPECT_EQ(get_pixel(150, 80), 15);
  EXPECT_EQ(get_pixel(120, 60), 9);  // inside
  EXPECT_EQ(get_pixel(95, 45), 0);   // outside
  // The right edge runs from (140,40) to (150,80), so at row 45 it is near x 141 and 145 lies
  // outside.
  EXPECT_EQ(get_pixel(145, 45), 0);
}

TEST_F(Graphics, TextDrawsOnlyTheGlyphPixels) {
  set_fill_style(solid_fill, 2);
  // A coloured ground, so that a glyph's zero bits show whether the text left the pixels under
  // them alone.
  bar(0, 0, 31, 9);
  set_color(14);
  out_text_xy(8, 1, "A\xC9");  // 201: the double-line corner
  const std::uint8_t a[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
  const std::uint8_t corner[8] = {0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36};
  for (int r = 0; r < 8; ++r) {
    // The font table is checked beside the screen, so a wrong glyph can be told from wrong
    // drawing.
    EXPECT_EQ(gfx::font_8x8['A'][r], a[r]) << r;
    EXPECT_EQ(gfx::font_8x8[201][r], corner[r]) << r;
    for (int bit = 0; bit < 8; ++bit) {
      // The top bit of a glyph row is its leftmost pixel.
      EXPECT_EQ(get_pixel(8 + bit, 1 + r), (a[r] & (0x80 >> bit)) ? 14 : 2) << r << "," << bit;
      EXPECT_EQ(get_pixel(16 + bit, 1 + r), (corner[r] & (0x80 >> bit)) ? 14 : 2);
    }
  }
  EXPECT_EQ(text_width("A\xC9"), 16);
}

// The PC characters the screens draw, as the PC showed them: the unit signs
// and flag arrows of the graphics screen, the title screen's double frame.
TEST(Font, HasThePcCharacters) {
  struct Case {
    int code;
    std::uint8_t rows[8];
  };
  const Case cases[] = {
      {234, {0x7C, 0xC6, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // ohm
      {248, {0x38, 0x6C, 0x6C, 0x38, 0x00, 0x00, 0x00, 0x00}},  // degree
      {26, {0x00, 0x18, 0x0C, 0xFE, 0x0C, 0x18, 0x00, 0x00}},   // right arrow
      {27, {0x00, 0x30, 0x60, 0xFE, 0x60, 0x30, 0x00, 0x00}},   // left arrow
      {127, {0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0x00}},  // the delta-like house
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(std::memcmp(gfx::font_8x8[c.code], c.rows, 8), 0) << c.code;
  // Each pair is a single-line frame character and its double-line twin. They must differ in both
  // fonts, or the two frames would look alike.
  for (auto [single, twin] : {std::pair{196, 205}, {179, 186}, {218, 201}, {191, 187}}) {
    EXPECT_NE(std::memcmp(gfx::font_8x16[single], gfx::font_8x16[twin], 16), 0) << twin;
    EXPECT_NE(std::memcmp(gfx::font_8x8[single], gfx::font_8x8[twin], 8), 0) << twin;
  }
  // The 16-row letter leaves two blank rows above and four below.
  const std::uint8_t tall_a[16] = {0,    0,    0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                   0xC6, 0xC6, 0xC6, 0xC6, 0,    0,    0,    0};
  EXPECT_EQ(std::memcmp(gfx::font_8x16['A'], tall_a, 16), 0);
}

TEST_F(Graphics, OutTextAdvancesAndIsLoggedAtItsScreenPosition) {
  std::string path = temp_path("text.log"), error;
  ASSERT_TRUE(log_open(path, error)) << error;
  set_viewport(8, 20, 639, 347);
  // The log gives screen coordinates: position (5,3) in this viewport is logged as 13 23.
  move_to(5, 3);
  out_text("ab");
  // Two characters of 8 pixels move x from 5 to 21.
  EXPECT_EQ(get_x(), 21);
  EXPECT_EQ(get_y(), 3);
  // The trailing space counts for the advance and is kept in the log.
  out_text("c ");
  EXPECT_EQ(get_x(), 37);
  out_text_xy(100, 0, "xy");  // leaves the position alone
  EXPECT_EQ(get_x(), 37);
  // Closed before the file is read, so that all the text has been written out.
  log_close();
  std::ifstream in(path);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_EQ(log.str(), "text 13 23 ab\ntext 29 23 c \ntext 108 20 xy\n");
  std::remove(path.c_str());
}

TEST_F(Graphics, TextIsClippedToTheViewport) {
  const std::uint8_t* m = gfx::font_8x8['M'];
  // Without set bits on both sides of the cut, and below it, the checks for empty pixels would
  // pass for any drawing.
  ASSERT_TRUE((m[0] & 0x80) && (m[6] & 0x80) && (m[0] & 0x0F));  // pixels on both sides of x 12
  // The glyph covers x 8 to 15 and y 0 to 7, so this cuts it on the right and at the bottom.
  set_viewport(0, 0, 11, 5);
  out_text_xy(8, 0, "M");
  ViewPort v = get_view_settings();
  // Opened up again so that get_pixel() can reach the area that was clipped.
  set_viewport(0, 0, 639, 349);
  for (int x = 12; x < 16; ++x)
    for (int y = 0; y < 8; ++y) EXPECT_EQ(get_pixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(get_pixel(8, 6), 0);
  EXPECT_EQ(v.x2, 11);
  EXPECT_EQ(get_pixel(8, 0), 15);  // inside: drawn
}

TEST_F(Graphics, ImagesComeBackUnchanged) {
  // Neighbouring pixels differ and the rows alternate between slots 0 to 7 and 8 to 15, so a
  // shifted or swapped row would show.
  for (int i = 0; i < 8 * 15; ++i) put_pixel(200 + i % 8, 100 + i / 8, i % 16);
  Image patch;
  // Four bytes of header and one byte per pixel: 4 + 120 = 124.
  ASSERT_EQ(image_size(200, 100, 207, 114), 4u + 8 * 15);
  get_image(200, 100, 207, 114, patch);
  ASSERT_EQ(patch.size(), image_size(200, 100, 207, 114));
  put_image(300, 200, patch, copy_put);
  for (int i = 0; i < 8 * 15; ++i) EXPECT_EQ(get_pixel(300 + i % 8, 200 + i / 8), i % 16) << i;

  set_fill_style(solid_fill, 1);
  bar(400, 200, 407, 214);
  put_image(400, 200, patch, or_put);
  // The patch holds 2 here over a ground of 1, and 2 | 1 = 3; two pixels on, 4 | 1 = 5.
  EXPECT_EQ(get_pixel(402, 200), 3);
  EXPECT_EQ(get_pixel(404, 200), 5);
  // The patch is already there, so combining it with itself by xor leaves zeros.
  put_image(300, 200, patch, xor_put);
  EXPECT_EQ(row(205, 300, 307), "00000000");
  put_image(400, 200, patch, and_put);
  // The or above left 3 here, and 3 & 2 = 2.
  EXPECT_EQ(get_pixel(402, 200), 2);

  // A patch under a viewport is taken and put back in viewport coordinates.
  set_viewport(200, 100, 300, 200);
  Image again;
  // Local (0,0) to (7,14) is the area the first patch came from, so the two images must be equal.
  get_image(0, 0, 7, 14, again);
  EXPECT_EQ(again, patch);
  // Two bytes cannot even hold the header.
  put_image(0, 0, Image{1, 2}, copy_put);  // too short: ignored
  EXPECT_EQ(get_pixel(1, 0), 1);
}

TEST_F(Graphics, DrawingOnAHiddenPageDoesNotShow) {
  set_active_page(1);
  clear_device();
  std::uint64_t before = screen_generation();
  set_color(7);
  line(0, 0, 50, 0);
  out_text_xy(0, 10, "hidden");
  EXPECT_EQ(screen_generation(), before);
  // get_pixel() reads the active page, while visual_framebuffer() below gives the shown one.
  EXPECT_EQ(get_pixel(10, 0), 7);
  Framebuffer shown = visual_framebuffer();
  EXPECT_EQ(shown.slots[10], 0);

  set_active_page(0);
  EXPECT_EQ(get_pixel(10, 0), 0);
  line(0, 1, 5, 1);
  EXPECT_GT(screen_generation(), before);

  before = screen_generation();
  set_visual_page(1);
  // Showing another page counts as a change even though nothing was drawn.
  EXPECT_GT(screen_generation(), before);
  EXPECT_EQ(visual_framebuffer().slots[10], 7);
  RgbFrame frame;
  render_visible(frame);
  EXPECT_EQ(frame.pixels[10], 0xAAAAAAu);
  EXPECT_EQ(visual_page(), 1);
  EXPECT_EQ(active_page(), 0);
}

// Kept outside the fixture because the watch takes a plain function without arguments.
int watch_calls = 0;
void count_watch_call() {
  ++watch_calls;
}

// The presenter is woken once per arming, however much is drawn, and never
// by drawing it cannot see.
TEST_F(Graphics, ScreenWatchCallsOncePerArmingForVisibleChanges) {
  screen_watch(count_watch_call);
  watch_calls = 0;
  set_color(7);
  line(0, 0, 5, 0);
  EXPECT_EQ(watch_calls, 0) << "not armed";

  screen_watch_arm();
  set_active_page(1);
  line(0, 0, 5, 0);
  // Drawing on the hidden page does not use up the arming: the visible lines below still get their
  // call.
  EXPECT_EQ(watch_calls, 0) << "a hidden page";
  set_active_page(0);
  line(0, 1, 5, 1);
  line(0, 2, 5, 2);
  out_text_xy(0, 10, "burst");
  EXPECT_EQ(watch_calls, 1);

  screen_watch_arm();
  set_visual_page(1);
  EXPECT_EQ(watch_calls, 2);
  screen_watch_arm();
  screen_watch_notify();  // the pointer changed
  EXPECT_EQ(watch_calls, 3);

  // The watch is removed before the fixture opens the screen again, and arming without one does
  // nothing.
  screen_watch(nullptr);
  screen_watch_arm();
  line(0, 3, 5, 3);
  EXPECT_EQ(watch_calls, 3);
}

TEST_F(Graphics, EgaColourValues) {
  // In an EGA value the low three bits add 0xAA to blue, green and red, and the next three add
  // 0x55 in the same order. So 20 = 16 + 4 is red 0xAA with green 0x55, a brown.
  const std::pair<int, std::uint32_t> cases[] = {{0, 0x000000},  {1, 0x0000AA},  {4, 0xAA0000},
                                                 {7, 0xAAAAAA},  {20, 0xAA5500}, {56, 0x555555},
                                                 {57, 0x5555FF}, {62, 0xFFFF55}, {63, 0xFFFFFF}};
  for (auto [ega, rgb] : cases) EXPECT_EQ(ega_rgb(ega), rgb) << ega;
  Palette p = default_palette();
  // Slot 6 holds 20, the brown, and not 6; slots 8 to 15 hold the bright colours 56 to 63.
  const std::uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  EXPECT_EQ(std::memcmp(p.colours, expected, 16), 0);
  EXPECT_EQ(std::memcmp(get_palette().colours, expected, 16), 0);
}

TEST_F(Graphics, BackgroundShowsTheColourOfItsSlot) {
  put_pixel(1, 0, 4);
  std::uint64_t before = screen_generation();
  set_bk_color(1);
  EXPECT_GT(screen_generation(), before);
  EXPECT_EQ(get_bk_color(), 1);
  RgbFrame frame;
  render_visible(frame);
  EXPECT_EQ(frame.pixels[0], 0x0000AAu);  // slot 0 shows slot 1's blue
  set_palette(1, 62);                     // and follows it
  render_visible(frame);
  EXPECT_EQ(frame.pixels[0], 0xFFFF55u);
  EXPECT_EQ(frame.pixels[1], 0xAA0000u);
  EXPECT_EQ(get_palette().colours[0], 0);  // the slot itself keeps its value
  // The framebuffer's palette has the background already resolved: slot 0 carries the 62 of slot
  // 1, while get_palette() above still reports 0.
  EXPECT_EQ(visual_framebuffer().palette.colours[0], 62);
}

// Reads a PNG back as 8-bit RGB.
bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng's simplified reader needs a zeroed struct with its version set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: three bytes
  // per pixel here.
  image.format = PNG_FORMAT_RGB;
  width = int(image.width);
  height = int(image.height);
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

// The bit depth and colour type of a PNG's header (3 is a palette image).
std::pair<int, int> png_depth_and_type(const std::string& path) {
  // The signature takes 8 bytes, the chunk's length and type 8, and width and height 8 more, so
  // the depth is byte 24 and the colour type byte 25. A file that is too short leaves zeros.
  std::ifstream in(path, std::ios::binary);
  char header[26] = {};
  in.read(header, sizeof header);
  return {static_cast<unsigned char>(header[24]), static_cast<unsigned char>(header[25])};
}

std::uint32_t rgb_at(const std::vector<std::uint8_t>& rgb, int width, int x, int y) {
  // Rows follow each other without padding, three bytes to a pixel; the result has the 0xRRGGBB
  // form of the expected values.
  const std::uint8_t* p = &rgb[3 * (std::size_t(y) * width + x)];
  return std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
}

TEST_F(Graphics, ScreenshotShowsThePaletteAndBackground) {
  set_bk_color(3);
  set_palette(5, 20);
  put_pixel(10, 10, 5);
  put_pixel(639, 349, 15);
  // The picture must come from the shown page, so this point may not appear in it.
  set_active_page(1);
  put_pixel(11, 10, 15);  // not on the shown page
  std::string path = temp_path("shot.png");
  ASSERT_TRUE(save_screenshot(path.c_str()));
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(read_png(path, w, h, rgb));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 350);
  EXPECT_EQ(rgb_at(rgb, w, 0, 0), 0x00AAAAu);  // background: slot 3's cyan
  EXPECT_EQ(rgb_at(rgb, w, 10, 10), 0xAA5500u);
  EXPECT_EQ(rgb_at(rgb, w, 11, 10), 0x00AAAAu);
  EXPECT_EQ(rgb_at(rgb, w, 639, 349), 0xFFFFFFu);
  // Background, slot 5 and slot 15 make three colours, too many for 1 bit, and 2 bits hold four.
  EXPECT_EQ(png_depth_and_type(path), std::make_pair(2, 3)) << "three colours shown: 2 bits each";
  std::remove(path.c_str());
  EXPECT_FALSE(save_screenshot("/nonexistent-folder/shot.png"));
}

TEST_F(Graphics, HerculesIsOneColourOnAWiderScreen) {
  ASSERT_EQ(init_graph(Adapter::hercules), 0);
  EXPECT_EQ(screen_width(), 720);
  EXPECT_EQ(screen_height(), 348);
  // Had this taken effect, the background would be white; the black pixel at (0,0) below shows
  // that it did not.
  set_palette(0, 63);  // no palette on a monochrome adapter
  set_color(15);
  line(700, 347, 719, 347);
  // Slot 15 is stored as 1, since a Hercules pixel is only on or off.
  EXPECT_EQ(get_pixel(719, 347), 1);
  set_color(0);
  // Erases one pixel in the middle of the line, to be found black in the PNG.
  put_pixel(710, 347, 0);
  RgbFrame frame;
  render_visible(frame);
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 348);
  std::string path = temp_path("herc.png");
  ASSERT_TRUE(save_screenshot(path.c_str()));
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(read_png(path, w, h, rgb));
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 348);
  EXPECT_EQ(rgb_at(rgb, w, 719, 347), 0xFFFFFFu);
  EXPECT_EQ(rgb_at(rgb, w, 710, 347), 0u);
  EXPECT_EQ(rgb_at(rgb, w, 0, 0), 0u);
  EXPECT_EQ(png_depth_and_type(path), std::make_pair(1, 3)) << "black and white: 1 bit";
  std::remove(path.c_str());
}

TEST_F(Graphics, TextModeUntilTheScreenOpensAndAfterItCloses) {
  EXPECT_FALSE(in_text_mode());
  close_graph();
  EXPECT_TRUE(in_text_mode());
  RgbFrame frame;
  render_visible(frame);
  // Text mode renders 80 by 25 cells of 8 by 16 pixels, so the frame's size changes with the mode.
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 400);
  init_graph(Adapter::ega);
  EXPECT_FALSE(in_text_mode());
  render_visible(frame);
  EXPECT_EQ(frame.height, 350);
}

}  // namespace
}  // namespace platform
