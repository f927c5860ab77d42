// A fresh graphics screen and default settings for every display test, and
// pixel helpers that read the screen in absolute coordinates.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/console.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace display_test {

inline int pixel(int x, int y) {
  platform::set_viewport(0, 0, platform::screen_width() - 1, platform::screen_height() - 1);
  return platform::get_pixel(x, y);
}

// Pixels of `slot` in the box x1..x2 x y1..y2.
inline int count_slot(int x1, int y1, int x2, int y2, int slot) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += pixel(x, y) == slot;
  return n;
}

// True when every lit pixel of `text` drawn at (x, y) shows `slot` on the
// screen (the reference is drawn on the hidden page).
inline ::testing::AssertionResult text_at(int x, int y, std::string_view text, int slot) {
  const int width = 8 * static_cast<int>(text.size());
  std::vector<bool> lit(static_cast<std::size_t>(width) * 8);
  platform::set_active_page(1);
  platform::set_viewport(0, 0, platform::screen_width() - 1, platform::screen_height() - 1);
  platform::clear_device();
  platform::set_color(15);
  platform::out_text_xy(x, y, text);
  int lit_count = 0;
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      const bool on = platform::get_pixel(x + dx, y + dy) == 15;
      lit[static_cast<std::size_t>(dy * width + dx)] = on;
      lit_count += on;
    }
  platform::set_active_page(0);
  if (lit_count == 0)
    return ::testing::AssertionFailure() << "reference drawing of [" << text << "] is empty";
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < width; ++dx) {
      if (!lit[static_cast<std::size_t>(dy * width + dx)]) continue;
      const int got = pixel(x + dx, y + dy);
      if (got != slot)
        return ::testing::AssertionFailure()
               << "[" << text << "] at (" << x << "," << y << "): pixel (" << x + dx << ","
               << y + dy << ") is slot " << got << ", not " << slot;
    }
  return ::testing::AssertionSuccess();
}

// The readout line and the marker strip under the plots hold something.
inline bool readout_drawn() {
  return count_slot(7, 334, 639, 347, 15) > 0;
}
inline bool marker_triangles_drawn() {
  return count_slot(1, 323, 639, 330, 14) > 0;
}

class DisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen::graphics_start(); }
  void SetUp() override {
    settings = MeasurementSettings{};
    display::view = display::DisplaySettings{};
    display::overlay = display::OverlayState{};
    display::display_kind = display::DisplayKind::impulse;
    console::recording_slot = 0;
    screen::hercules_adapter = false;
    screen::colour_mode = true;
    screen::forget_flags();
    for (auto& s : time_block.sample) s = 0;
    platform::set_all_palette(platform::default_palette().colours);
    platform::set_active_page(0);
    display::start_display();
  }
};

}  // namespace display_test
