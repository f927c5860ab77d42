/*
 * Checks what the screen module draws by reading pixels back from the platform layer and comparing
 * palette slots. Many tests paint a patterned plot area, draw or clear something, then compare
 * whole rectangles, so a stray pixel fails just as a missing one does. The helpers that read or
 * paint pixels first switch the viewport to the full screen, so a test about viewport settings
 * must query them before it reads pixels. Colour mode, recording slot, saved flags and mouse flags
 * are globals; the fixture resets the drawing ones before each test, and the mouse tests reset
 * their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_options.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "support/temp_path.h"

namespace {

using platform::get_pixel;

void whole_screen() {
  platform::set_viewport(0, 0, 639, 347, true);
}

// The slots drawn in a box (absolute pixels), besides the background.
std::set<int> ink(int x1, int y1, int x2, int y2) {
  // Replaces whatever viewport the code under test had set, so that x and y count from the
  // screen's corner.
  whole_screen();
  std::set<int> slots;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (get_pixel(x, y) != 0) slots.insert(get_pixel(x, y));
  return slots;
}

// Unlike ink, this keeps slot 0 and the row-by-row order, so two results are equal only if each
// pixel is.
std::vector<int> pixels(int x1, int y1, int x2, int y2) {
  whole_screen();
  std::vector<int> all;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) all.push_back(get_pixel(x, y));
  return all;
}

// A plot-like picture: every pixel of the plot area in some slot, so that a
// lost or misplaced pixel shows.
void paint_plot_area() {
  whole_screen();
  // 7 is odd, so any 16 neighbours in a row run through all 16 slots, and a shift by one pixel
  // either way changes every value. Pixel (15, 50) gets (105 + 150) % 16 = 15.
  for (int y = 40; y <= 347; ++y)
    for (int x = 0; x <= 639; ++x) platform::put_pixel(x, y, (x * 7 + y * 3) % 16);
}

class ScreenDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen::graphics_start(); }
  void SetUp() override {
    screen::colour_mode = true;
    screen::recording_macro = 0;
    // Patches saved by an earlier test hold that test's pixels; a later removal would paste them
    // into this one.
    screen::forget_flags();
    platform::set_active_page(0);
    whole_screen();
    platform::set_bk_color(0);
    platform::clear_device();
  }
  void TearDown() override { screen::recording_macro = 0; }
};

// Character i fills the cell from x = 8i to 8i + 7 in rows 20 to 29, so the '3' at index 13 is
// looked for at x 104 to 111. In monochrome hotkeys and plain letters share slot 15.
TEST_F(ScreenDrawing, MenuHotkeysTakeTheirOwnSlot) {
  struct Case {
    bool colour;
    int recording;
    int hotkey_slot;
  } cases[] = {{true, 0, 14}, {true, 2, 12}, {false, 0, 15}};
  const std::string menu = "Display File 3x";
  for (const auto& c : cases) {
    screen::colour_mode = c.colour;
    screen::recording_macro = c.recording;
    screen::show_menu_text(menu);
    for (std::size_t i = 0; i < menu.size(); ++i) {
      const int x = 8 * static_cast<int>(i);
      const char ch = menu[i];
      // The digit 0 is not a hotkey; only 1 to 9 are.
      const bool hotkey = (ch >= 'A' && ch <= 'Z') || (ch >= '1' && ch <= '9');
      const std::set<int> expected =
          ch == ' ' ? std::set<int>{} : std::set<int>{hotkey ? c.hotkey_slot : 15};
      EXPECT_EQ(ink(x, 20, x + 7, 29), expected) << "'" << ch << "' recording " << c.recording;
    }
    EXPECT_EQ(platform::get_color(), 15);
  }
}

TEST_F(ScreenDrawing, MenuLineIsLoggedOnceAndTheMessageLineAsText) {
  const std::string path = test_support::process_temp_path("scr_menu_log.txt");
  std::string error;
  ASSERT_TRUE(platform::log_open(path, error)) << error;
  screen::show_menu_text("(top) Display File");
  screen::show_message_line("working");
  // Closed before reading, so that the file holds both records.
  platform::log_close();
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "menu (top) Display File\ntext 0 20 working\n");
  std::filesystem::remove(path);
}

// Cells are 8 by 10 pixels and both corner cells are included: columns 2 to 4 give x 2 * 8 = 16 to
// 4 * 8 + 7 = 39, rows 5 to 6 give y 50 to 69.
TEST_F(ScreenDrawing, CellViewportAndClearRegionCoverTheirCells) {
  paint_plot_area();
  screen::cell_viewport(2, 5, 4, 6);  // x 16..39, y 50..69
  const platform::ViewPort view = platform::get_view_settings();
  EXPECT_EQ(view.x1, 16);
  EXPECT_EQ(view.y1, 50);
  EXPECT_EQ(view.x2, 39);
  EXPECT_EQ(view.y2, 69);
  EXPECT_TRUE(view.clip);
  screen::clear_region(9);
  EXPECT_EQ(platform::get_x(), 0);
  EXPECT_EQ(platform::get_y(), 0);
  EXPECT_EQ(ink(16, 50, 39, 69), std::set<int>{9});
  // Just outside every edge the picture is untouched.
  for (auto [x, y] : {std::pair{15, 50}, {40, 50}, {16, 49}, {16, 70}, {39, 70}, {40, 69}})
    EXPECT_EQ(get_pixel(x, y), (x * 7 + y * 3) % 16) << x << "," << y;
}

// The same call with slot 9 leaves slot 0 when colour is off, so the requested fill is ignored.
TEST_F(ScreenDrawing, MonochromeClearRegionClearsToTheBackground) {
  paint_plot_area();
  screen::colour_mode = false;
  screen::cell_viewport(0, 10, 1, 10);
  screen::clear_region(9);
  EXPECT_EQ(ink(0, 100, 15, 109), std::set<int>{});
}

// The prompt line owns 62 cells, x 0 to 495. The pixel at 496 must keep its slot 4, as the rest of
// the row is not the prompt's to clear.
TEST_F(ScreenDrawing, PromptLineIsClearedAcrossItsCells) {
  paint_plot_area();  // does not reach row 3; paint it too
  whole_screen();
  for (int x = 0; x < 640; ++x)
    for (int y = 30; y < 40; ++y) platform::put_pixel(x, y, 4);
  screen::show_prompt_line("");
  EXPECT_EQ(ink(0, 30, 495, 39), std::set<int>{});
  EXPECT_EQ(get_pixel(496, 30), 4);
}

// The tip lies 6 pixels right of the x passed in, on the row passed in. Above the point the arrow
// takes rows 94 to 100 and the digit 86 to 93; below it the order is mirrored, with the digit in
// rows 107 to 114.
TEST_F(ScreenDrawing, FlagImagesPointAtThePixel) {
  screen::put_flag(200, 100, screen::flag_one, true);
  EXPECT_EQ(get_pixel(206, 100), 15);  // the tip
  EXPECT_EQ(get_pixel(203, 94), 15);
  EXPECT_EQ(get_pixel(209, 94), 15);
  EXPECT_EQ(ink(203, 86, 210, 93), std::set<int>{15});  // the digit over it
  EXPECT_EQ(ink(0, 0, 639, 85), std::set<int>{});
  EXPECT_EQ(ink(0, 101, 639, 347), std::set<int>{});

  screen::put_flag(300, 100, screen::flag_two, false);
  EXPECT_EQ(get_pixel(306, 100), 15);
  EXPECT_EQ(get_pixel(303, 106), 15);
  EXPECT_EQ(ink(303, 107, 310, 114), std::set<int>{15});
  EXPECT_EQ(ink(300, 115, 639, 347), std::set<int>{});
}

TEST_F(ScreenDrawing, FlagsAreOredOntoThePicture) {
  paint_plot_area();
  const std::vector<int> before = pixels(203, 86, 210, 100);
  screen::put_flag(200, 100, screen::flag_one, true);
  const std::vector<int> after = pixels(203, 86, 210, 100);
  // Every bit set before must still be set: slot 5 under slot 15 becomes 15, and 15 & 5 is 5
  // again. A flag copied over the picture would lose bits where its image is 0.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i] & before[i], before[i]);
}

TEST_F(ScreenDrawing, SavedPatchPutsBackExactlyWhatItSaved) {
  paint_plot_area();
  const std::vector<int> picture = pixels(0, 40, 639, 347);
  for (bool above : {true, false}) {
    screen::Patch patch;
    screen::save_patch(120, 150, patch, above);
    ASSERT_EQ(patch.x, 120);
    screen::put_flag(120, 150, screen::flag_two, above);
    // Without this check a put_flag that drew nothing would let the restore pass unnoticed.
    EXPECT_NE(pixels(0, 40, 639, 347), picture);
    screen::restore_patch(patch);
    EXPECT_EQ(patch.x, screen::kNoPatch);
    EXPECT_EQ(pixels(0, 40, 639, 347), picture) << "above " << above;
  }
}

// Patch and flag have separate limits. An upper flag starts 14 rows above its point, so y = 14
// just fits a patch at row 0 and y = 13 does not. The flag itself needs y of at least 47 above the
// point or 40 below it, so a patch can be saved where no flag is drawn.
TEST_F(ScreenDrawing, PatchAndFlagGuards) {
  struct Case {
    int x, y;
    bool above;
    bool patch, flag;
  } cases[] = {
      {100, 13, true, false, false},    {100, 14, true, true, false},
      {100, 46, true, true, false},     {100, 47, true, true, true},
      {100, 39, false, true, false},    {100, 40, false, true, true},
      {100, 323, true, true, true},     {100, 324, true, false, false},
      {100, 323, false, true, true},    {1025, 100, true, false, false},
      {2000, 2000, true, false, false},
  };
  for (const auto& c : cases) {
    // A flag from the previous case would still be on the screen and count as ink.
    platform::clear_device();
    screen::Patch patch;
    screen::save_patch(c.x, c.y, patch, c.above);
    EXPECT_EQ(patch.x != screen::kNoPatch, c.patch) << c.x << "," << c.y << " above " << c.above;
    screen::put_flag(c.x, c.y, screen::flag_one, c.above);
    EXPECT_EQ(!ink(0, 0, 639, 347).empty(), c.flag) << c.x << "," << c.y << " above " << c.above;
  }
}

// Each call must put the old patches back before it saves new ones. In the other order the second
// set, which overlaps the first, would save pieces of the old flags and the final removal would
// paint them back.
TEST_F(ScreenDrawing, MovingMarkerFlagsLeavesNothingBehind) {
  paint_plot_area();
  const std::vector<int> picture = pixels(0, 0, 639, 347);
  const std::vector<int> left_part = pixels(0, 0, 399, 347);
  screen::place_marker_flags(100, 90, 250, 300, 120, 260, true, false);
  EXPECT_NE(pixels(0, 0, 639, 347), picture);
  screen::place_marker_flags(104, 95, 255, 296, 118, 262, true, false);  // overlaps the first
  // These flags lie at x 400 and beyond, so the left part shows whether the earlier ones are gone.
  screen::place_marker_flags(400, 60, 300, 500, 70, 310, false, false);
  EXPECT_EQ(pixels(0, 0, 399, 347), left_part);
  screen::remove_marker_flags();
  EXPECT_EQ(pixels(0, 0, 639, 347), picture);
  screen::remove_marker_flags();  // nothing saved any more: harmless
  EXPECT_EQ(pixels(0, 0, 639, 347), picture);
}

// The heights 13 and 324 lie one pixel outside the 14 to 323 that a patch accepts; 2000 lies far
// off the screen.
TEST_F(ScreenDrawing, MarkersOffTheBandsGetNoPatchAndNoFlag) {
  paint_plot_area();
  const std::vector<int> picture = pixels(0, 0, 639, 347);
  screen::place_marker_flags(100, 13, 324, 300, 324, 13, true, false);
  EXPECT_EQ(pixels(0, 0, 639, 347), picture);
  screen::place_marker_flags(100, 13, 2000, 300, 2000, 2000, false, false);
  EXPECT_EQ(pixels(0, 0, 639, 347), picture);
}

// The arguments are x, upper y and lower y for each marker in turn. With the last argument false
// the lower point at 150 gets no flag while 200 does; with it true 150 is flagged as well. A y of
// 2000 draws nothing.
TEST_F(ScreenDrawing, LowerPointsAreFlaggedOnlyInTheLowerBandOrAnywhereInOneFullPlot) {
  screen::place_marker_flags(100, 2000, 150, 300, 2000, 200, true, false);
  EXPECT_EQ(ink(90, 130, 120, 160), std::set<int>{});
  EXPECT_EQ(ink(290, 180, 320, 210), std::set<int>{15});
  screen::remove_marker_flags();
  screen::place_marker_flags(100, 2000, 150, 300, 2000, 2000, true, true);
  EXPECT_EQ(ink(90, 130, 120, 160), std::set<int>{15});
  screen::remove_marker_flags();
  EXPECT_EQ(ink(0, 0, 639, 347), std::set<int>{});
}

TEST_F(ScreenDrawing, CursorFlagMovesCleanly) {
  paint_plot_area();
  const std::vector<int> picture = pixels(0, 0, 639, 347);
  const std::vector<int> lower = pixels(0, 160, 639, 347);
  const std::vector<int> upper = pixels(203, 86, 210, 100);
  screen::place_cursor_flag(200, 100, 186, true, false);  // 186 is not below 188: no lower flag
  EXPECT_EQ(pixels(0, 160, 639, 347), lower);
  EXPECT_NE(pixels(203, 86, 210, 100), upper);
  // Moving the flag has to take the first one away by itself; the single removal below then
  // restores only the second.
  screen::place_cursor_flag(210, 110, 250, false, false);
  screen::remove_cursor_flag();
  EXPECT_EQ(pixels(0, 0, 639, 347), picture);
}

// Reads no pixels, because ink and pixels would replace the viewport being checked. Columns 1 to
// 10 and rows 5 to 8 give x 8 to 87 and y 50 to 89.
TEST_F(ScreenDrawing, FlagsKeepTheCallersViewport) {
  screen::cell_viewport(1, 5, 10, 8);
  screen::place_marker_flags(100, 90, 250, 300, 120, 260, true, false);
  screen::remove_marker_flags();
  const platform::ViewPort view = platform::get_view_settings();
  EXPECT_EQ(view.x1, 8);
  EXPECT_EQ(view.y1, 50);
  EXPECT_EQ(view.x2, 87);
  EXPECT_EQ(view.y2, 89);
}

// The patches were saved from an empty screen. Putting them back after the redraw would punch
// blank holes into the new picture.
TEST_F(ScreenDrawing, ForgottenFlagsAreNotPutBack) {
  screen::place_marker_flags(100, 90, 250, 300, 120, 260, true, false);
  paint_plot_area();  // a full redraw
  screen::forget_flags();
  const std::vector<int> picture = pixels(0, 0, 639, 347);
  screen::remove_marker_flags();
  EXPECT_EQ(pixels(0, 0, 639, 347), picture);
}

// The adapter is set before graphics_start because the start reads it. Ending on the EGA leaves
// colour mode on for whatever runs next. The background colour of 1 does not disturb ink, which
// compares slots and not colours.
TEST(ScreenStart, ColourModeAndBackgroundFollowTheAdapter) {
  platform::set_detected_adapter(platform::Adapter::hercules);
  screen::graphics_start();
  EXPECT_FALSE(screen::colour_mode);
  EXPECT_TRUE(screen::hercules_adapter);
  EXPECT_EQ(platform::get_bk_color(), 0);
  platform::set_detected_adapter(platform::Adapter::ega);
  screen::graphics_start();
  EXPECT_TRUE(screen::colour_mode);
  EXPECT_FALSE(screen::hercules_adapter);
  EXPECT_EQ(platform::get_bk_color(), 1);
  EXPECT_EQ(platform::active_page(), 0);
  EXPECT_EQ(platform::visual_page(), 0);
  // Page 0 is clean; the flag drafts on page 1 were cleared away too.
  for (int page : {0, 1}) {
    platform::set_active_page(page);
    EXPECT_EQ(ink(0, 0, 639, 347), std::set<int>{}) << "page " << page;
  }
  platform::set_active_page(0);
}

// Both an installed driver and an enabled mouse are in place, so the recording slot alone keeps
// the pointer hidden in the first half.
TEST(ScreenMouse, PointerStaysHiddenWhileRecording) {
  screen::mouse = screen::MouseFlags{};
  screen::mouse.installed = true;
  screen::mouse.enabled = true;
  screen::recording_macro = 3;
  screen::pointer_show();
  EXPECT_FALSE(screen::mouse.shown);
  screen::recording_macro = 0;
  screen::pointer_show();
  EXPECT_TRUE(screen::mouse.shown);
  screen::pointer_hide();
  EXPECT_FALSE(screen::mouse.shown);
  screen::mouse = screen::MouseFlags{};
}

// Enabling the mouse is not enough: showing the pointer has no effect while installed is false.
TEST(ScreenMouse, WithoutADriverNothingHappens) {
  screen::mouse = screen::MouseFlags{};
  screen::mouse.enabled = true;
  screen::pointer_show();
  EXPECT_FALSE(screen::mouse.shown);
  EXPECT_FALSE(screen::button_pressed());
  screen::mouse = screen::MouseFlags{};
}

}  // namespace
