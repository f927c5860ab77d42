// The window's pieces that need no window: the picture's shape, the mouse's
// coordinates, the keys as the BIOS gives them and the pointer over the frame.
#include "host/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(HostPresenter, LetterboxKeepsTheMonitorShape) {
  const ScreenRect wide = letterbox(1600, 900);
  EXPECT_EQ(wide.w, 1200);
  EXPECT_EQ(wide.h, 900);
  EXPECT_EQ(wide.x, 200);
  EXPECT_EQ(wide.y, 0);
  const ScreenRect tall = letterbox(640, 800);
  EXPECT_EQ(tall.w, 640);
  EXPECT_EQ(tall.h, 480);
  EXPECT_EQ(tall.y, 160);
  int x = -1, y = -1;
  EXPECT_TRUE(window_to_screen(200, 0, 1600, 900, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(window_to_screen(1399, 899, 1600, 900, x, y));
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 347);  // the driver's range ends at 347
  EXPECT_TRUE(window_to_screen(800, 450, 1600, 900, x, y));
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 175);
  EXPECT_FALSE(window_to_screen(100, 450, 1600, 900, x, y));  // in the black border
  EXPECT_EQ(x, 0);
}

TEST(HostPresenter, KeysMapToBiosCodes) {
  struct Case {
    int sym, mod;
    std::vector<int> bytes;
  };
  const std::vector<Case> cases = {
      {SDLK_RETURN, 0, {13}},
      {SDLK_ESCAPE, 0, {27}},
      {SDLK_BACKSPACE, 0, {8}},
      {SDLK_TAB, 0, {9}},
      {SDLK_TAB, KMOD_LSHIFT, {0, 0x0F}},
      {SDLK_F1, 0, {0, 0x3B}},
      {SDLK_F10, 0, {0, 0x44}},
      {SDLK_F1, KMOD_LSHIFT, {0, 0x54}},
      {SDLK_F3, KMOD_RCTRL, {0, 0x60}},
      {SDLK_F5, KMOD_LALT, {0, 0x6C}},
      {SDLK_UP, 0, {0, 0x48}},
      {SDLK_DOWN, 0, {0, 0x50}},
      {SDLK_LEFT, 0, {0, 0x4B}},
      {SDLK_RIGHT, KMOD_LCTRL, {0, 0x74}},
      {SDLK_LEFT, KMOD_LCTRL, {0, 0x73}},
      {SDLK_HOME, 0, {0, 0x47}},
      {SDLK_END, 0, {0, 0x4F}},
      {SDLK_END, KMOD_LCTRL, {0, 0x75}},
      {SDLK_PAGEUP, 0, {0, 0x49}},
      {SDLK_PAGEDOWN, 0, {0, 0x51}},
      {SDLK_c, KMOD_LALT, {0, 0x2E}},
      {SDLK_a, KMOD_LCTRL, {1}},
      {SDLK_a, 0, {}},
      {SDLK_SPACE, 0, {}},  // these come as text
      {SDLK_F11, 0, {}},
  };
  for (const Case& c : cases) {
    std::uint8_t bytes[2] = {};
    const int n = map_key(c.sym, c.mod, bytes);
    EXPECT_EQ(std::vector<int>(bytes, bytes + n), c.bytes) << c.sym << " " << c.mod;
  }
}

TEST(HostPresenter, PointerIsDrawnOverTheFrameOnly) {
  RgbFrame frame;
  frame.width = 640;
  frame.height = 350;
  frame.pixels.assign(640 * 350, 0x0000AA);
  PointerView pointer;
  pointer.x = 100;
  pointer.y = 50;
  pointer.shape = 1;
  std::vector<std::uint32_t> out;
  compose_frame(frame, pointer, true, out);
  EXPECT_EQ(out[50 * 640 + 100], 0xFFFFFFu);  // the apex is the hot spot
  EXPECT_EQ(frame.pixels[50 * 640 + 100], 0x0000AAu);
  compose_frame(frame, pointer, false, out);
  EXPECT_EQ(out, frame.pixels);
  pointer.x = 639;  // at the edge: clipped, no write outside
  pointer.y = 347;
  pointer.shape = 0;
  compose_frame(frame, pointer, true, out);
  EXPECT_EQ(out[347 * 640 + 639], 0x000000u);
}

}  // namespace
}  // namespace platform
