// The 80 by 25 text screen: windows, colours, cursor, wrapping and scrolling
// inside the window, its rendering in the 8x16 font, and its log lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/host_setup.h"
#include "platform/private/gfx_font.h"
#include "platform/private/gfx_state.h"
#include "platform/render.h"

namespace platform {
namespace {

class TextScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    close_graph();  // back in text mode, the screen cleared
    ASSERT_TRUE(in_text_mode());
  }
  void TearDown() override { init_graph(Adapter::ega); }

  // One screen row (1-based) as text, columns c1..c2.
  static std::string screen_row(int row, int c1 = 1, int c2 = 80) {
    std::string s;
    for (int c = c1; c <= c2; ++c) s += char(gfx::text.cells[(row - 1) * 80 + c - 1].character);
    return s;
  }
  static int attribute(int col, int row) {
    return gfx::text.cells[(row - 1) * 80 + col - 1].attribute;
  }
};

TEST_F(TextScreen, WritesAtTheCursorInTheColourChosen) {
  text_colour(14);
  text_goto(3, 2);
  text_write("Hi");
  text_colour(4);
  text_write("!");
  EXPECT_EQ(screen_row(2, 1, 6), "  Hi! ");
  EXPECT_EQ(attribute(3, 2), 14);
  EXPECT_EQ(attribute(5, 2), 4);
  EXPECT_EQ(attribute(6, 2), 7);

  RgbFrame frame;
  render_visible(frame);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 400);
  const std::uint8_t* h = gfx::font_8x16['H'];
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(frame.pixels[(16 + y) * 640 + 16 + x], (h[y] & (0x80 >> x)) ? 0xFFFF55u : 0u);
  std::uint32_t red = 0;
  for (int y = 16; y < 32; ++y)
    for (int x = 32; x < 40; ++x) red |= frame.pixels[y * 640 + x];
  EXPECT_EQ(red, 0xAA0000u);  // the "!" in red and nothing else
}

TEST_F(TextScreen, WindowsWrapAndScrollInsideThemselves) {
  text_goto(1, 7);
  text_write("outside");
  text_window(10, 5, 14, 7);  // 5 columns, 3 rows
  text_write("abcdefg");
  EXPECT_EQ(screen_row(5, 10, 14), "abcde");
  EXPECT_EQ(screen_row(6, 10, 14), "fg   ");
  text_write_line("");
  text_write("hij");
  EXPECT_EQ(screen_row(7, 10, 14), "hij  ");
  text_write_line("");  // the last row: the window scrolls
  EXPECT_EQ(screen_row(5, 10, 14), "fg   ");
  EXPECT_EQ(screen_row(6, 10, 14), "hij  ");
  EXPECT_EQ(screen_row(7, 10, 14), "     ");
  EXPECT_EQ(screen_row(7, 1, 7), "outside");  // the rest of the screen stays
  EXPECT_EQ(screen_row(4, 10, 14), "     ");

  text_goto(6, 1);  // outside the window: ignored
  text_write("k");
  EXPECT_EQ(screen_row(7, 10, 10), "k");
  text_clear();  // clears the window only
  EXPECT_EQ(screen_row(5, 10, 14), "     ");
  EXPECT_EQ(screen_row(7, 1, 7), "outside");
  text_write("m");
  EXPECT_EQ(screen_row(5, 10, 10), "m");
}

TEST_F(TextScreen, AFullRowMovesToTheNextAndTheLastCellScrolls) {
  std::string frame_top = "\xC9" + std::string(78, '\xCD') + "\xBB";
  text_write(frame_top);
  text_write("x");
  EXPECT_EQ(screen_row(1), frame_top);
  EXPECT_EQ(screen_row(2, 1, 1), "x");
  text_goto(80, 25);
  text_write("z");  // the bottom-right cell: the screen scrolls up at once
  EXPECT_EQ(screen_row(24, 80, 80), "z");
  EXPECT_EQ(screen_row(1, 1, 1), "x");
}

TEST_F(TextScreen, EveryWriteIsLoggedAndShows) {
  std::string path = ::testing::TempDir() + "gfx_text_" + std::to_string(::getpid()) + ".log";
  std::string error;
  ASSERT_TRUE(log_open(path, error)) << error;
  std::uint64_t before = screen_generation();
  text_write("KAV loading... ");
  text_write_line("please stand by");
  EXPECT_GT(screen_generation(), before);
  log_close();
  std::ifstream in(path);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_EQ(log.str(), "textmode KAV loading... \ntextmode please stand by\n");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace platform
