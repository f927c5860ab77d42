// A screen with every colour slot somewhere (edges and corners included), the
// printer's bytes caught in a scratch file, and the black test of that screen
// worked out independently of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hardcopy/hardcopy.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "printer_decode.h"
#include "screen/screen.h"
#include "support/run_analyzer.h"
#include "support/temp_path.h"

namespace hardcopy_test {

inline constexpr int kWidth = 640, kHeight = 348;

// Slots that print black in colour mode.
inline bool expected_black(int slot, bool colour) {
  if (!colour) return slot != 0;
  return kPrintsBlack[static_cast<std::size_t>(slot & 15)];
}

using Dots = std::vector<std::vector<bool>>;  // [y][x]

inline Dots blank_dots(int width, int height) {
  return Dots(static_cast<std::size_t>(height), std::vector<bool>(static_cast<std::size_t>(width)));
}

class HardcopyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen::graphics_start(); }

  void SetUp() override {
    printer_file = test_support::process_temp_path("hardcopy-printer");
    std::filesystem::remove(printer_file);
    platform::printer_configure(printer_file);
    hardcopy::print_settings = hardcopy::PrintSettings{};
    screen::colour_mode = true;
    platform::set_all_palette(platform::default_palette().colours);
    platform::set_bk_color(1);
    platform::set_active_page(0);
    draw_test_picture();
    platform::set_viewport(0, 0, kWidth - 1, kHeight - 1);
  }

  void TearDown() override {
    platform::printer_configure("LPT1.PRN");
    std::filesystem::remove(printer_file);
  }

  // Diagonal stripes of all 16 slots, plus lone dots where bands and bytes end.
  static void draw_test_picture() {
    platform::set_viewport(0, 0, platform::screen_width() - 1, platform::screen_height() - 1);
    platform::clear_device();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) platform::put_pixel(x, y, ((x / 3 + y / 5 + x * y) % 16));
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) platform::put_pixel(x, y, 0);
    platform::put_pixel(0, 0, 15);
    platform::put_pixel(0, 7, 4);
    platform::put_pixel(639, 347, 15);
    platform::put_pixel(639, 0, 12);
    platform::put_pixel(0, 347, 14);
  }

  // The black test of the whole plot screen, from the screen's slots.
  static Dots screen_black(bool colour) {
    Dots dots = blank_dots(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        dots[y][x] = expected_black(platform::get_pixel(x, y), colour);
    return dots;
  }

  std::vector<std::uint8_t> printed() {
    platform::printer_close_all();
    return e2e::file_bytes(printer_file);
  }

  std::string printer_file;
};

}  // namespace hardcopy_test
