// BMP pictures read back with stb_image's BMP reader and compared with what the
// screen shows, plus the header and palette values the format fixes.
#include "hardcopy_fixture.h"

namespace hardcopy_test {
namespace {

// Builds colour and black-and-white BMP images of the fixture's picture and checks them twice: raw
// header and palette values read straight from the bytes, then pixels decoded by stb_image and
// compared with the screen. Multi-byte values are read low byte first, as BMP stores them. The
// fixture redraws the picture and resets palette, background and colour mode before each test, so
// a test may change them freely.
std::uint32_t field(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

TEST_F(HardcopyTest, ColourBmpShowsWhatTheScreenShows) {
  platform::set_palette(3, 56);
  platform::set_palette(9, 63);
  const std::vector<std::uint8_t> file = hardcopy::bmp_image(true);
  ASSERT_EQ(file.size(), hardcopy::kColourBmpBytes);
  struct Field {
    std::size_t at;
    int size;
    std::uint32_t value;
  };
  // Pixels start at 14 + 40 + 16 * 4 = 118, and 348 rows of 320 bytes (two pixels per byte) bring
  // the file to 111478.
  for (Field f : {Field{0, 2, 0x4D42}, Field{2, 4, 111478}, Field{6, 4, 0}, Field{10, 4, 118},
                  Field{14, 4, 40}, Field{18, 4, 640}, Field{22, 4, 348}, Field{26, 2, 1},
                  Field{28, 2, 4}, Field{30, 4, 0}, Field{34, 4, 0}, Field{38, 4, 0},
                  Field{42, 4, 0}, Field{46, 4, 16}, Field{50, 4, 0}})
    EXPECT_EQ(field(file, f.at, f.size), f.value) << "field at " << f.at;
  EXPECT_EQ(file[118 + 347 * 320] >> 4, 15)
      << "the last row is screen line 0, its first pixel slot 15";

  const Bmp p = read_bmp(file);
  ASSERT_EQ(p.width, kWidth);
  ASSERT_EQ(p.height, kHeight);
  const platform::Framebuffer fb = platform::visual_framebuffer();
  std::array<std::uint8_t, 16> shown;
  for (int i = 0; i < 16; ++i) shown[i] = fb.palette.colours[i];
  // Slot 0 is shown in the background colour, not its own palette entry, so it is replaced before
  // comparing.
  shown[0] = fb.palette.colours[platform::get_bk_color()];
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t want = platform::ega_rgb(shown[fb.slots[y * fb.width + x]]) & 0xFFFFFF;
      if (p.rgb[y * kWidth + x] != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(HardcopyTest, PaletteEntriesFromEgaValues) {
  struct Case {
    int ega;
    std::uint32_t bgr0;  // blue in the low byte, as written
  };
  // EGA bits 0 to 2 add 0xAA to blue, green and red, bits 3 to 5 add 0x55. 20 is 16 + 4: green
  // 0x55, red 0xAA.
  for (Case c : {Case{63, 0xFFFFFF}, Case{7, 0xAAAAAA}, Case{56, 0x555555}, Case{1, 0x0000AA},
                 Case{4, 0xAA0000}, Case{20, 0xAA5500}, Case{0, 0}})
    EXPECT_EQ(hardcopy::bmp_palette_entry(c.ega), c.bgr0) << c.ega;

  platform::set_palette(5, 7);
  const std::vector<std::uint8_t> file = hardcopy::bmp_image(true);
  EXPECT_EQ(field(file, 54 + 4 * 5, 4), 0xAAAAAAu);
  const std::uint8_t background = platform::get_palette().colours[1];
  EXPECT_EQ(field(file, 54, 4), hardcopy::bmp_palette_entry(background))
      << "slot 0 shows the background";
}

TEST_F(HardcopyTest, BlackAndWhiteBmpIsTheBlackTest) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour mode" : "monochrome");
    screen::colour_mode = colour;
    const std::vector<std::uint8_t> file = hardcopy::bmp_image(false);
    ASSERT_EQ(file.size(), hardcopy::kBwBmpBytes);
    // 62 bytes of headers and two palette entries, then 348 rows of 80 bytes: 62 + 27840 = 27902.
    EXPECT_EQ(field(file, 2, 4), 27902u);
    EXPECT_EQ(field(file, 10, 4), 62u);
    EXPECT_EQ(field(file, 28, 2), 1u);
    EXPECT_EQ(field(file, 46, 4), 2u);
    // Entry 0 is white and entry 1 black, so a set bit in the file is a black dot.
    EXPECT_EQ(field(file, 54, 4), 0xFFFFFFu);
    EXPECT_EQ(field(file, 58, 4), 0u);
    const Bmp p = read_bmp(file);
    ASSERT_EQ(p.rgb.size(), static_cast<std::size_t>(kWidth * kHeight));
    const Dots black = screen_black(colour);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if ((p.rgb[y * kWidth + x] == 0) != black[y][x] && wrong++ < 5)
          ADD_FAILURE() << x << "," << y;
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace hardcopy_test
