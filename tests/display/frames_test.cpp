#include <string>

#include "display_fixture.h"

namespace display_test {
namespace {

using Frames = DisplayTest;

TEST_F(Frames, NormaliseFrequencyRange) {
  struct Case {
    int lower, upper;
    int want_lower, want_upper, want_step;
  } cases[] = {
      {35, 18500, 30, 20000, 10},
      {20, 20000, 20, 20000, 10},
      {1, 20000, 2, 20000, 1},
      {7, 20000, 7, 20000, 1},
      {20, 25, 20, 30, 10},
      {20, 65000, 20, 30000, 10},
      {20000, 20, 20, 20000, 10},
      {150, 2100, 100, 3000, 100},
      {20, 30, 20, 30, 10},
      {65000, 65535, 60000, 65535, 10000},  // above the upper limit: no wrap of the edge
  };
  for (const auto& c : cases) {
    display::set_frequency_edges(c.lower, c.upper);
    display::normalise_freq_range();
    EXPECT_EQ(display::lower_edge_step(display::frequency_axis()), c.want_step)
        << c.lower << ".." << c.upper;
    EXPECT_EQ(display::view.lower_edge_hz, c.want_lower) << c.lower << ".." << c.upper;
    EXPECT_EQ(display::view.upper_edge_hz, c.want_upper) << c.lower << ".." << c.upper;
  }
  // The edges are kept as typed until a command tidies them; the frames only read them.
  display::set_frequency_edges(35, 18500);
  display::draw_level_frame(display::drawing_context(), 253, 140);
  EXPECT_EQ(display::view.lower_edge_hz, 35);
  EXPECT_EQ(display::view.upper_edge_hz, 18500);
  display::normalise_freq_range();
  EXPECT_NEAR(display::view.log_span, std::log(20000.0 / 30), 1e-6);
}

TEST_F(Frames, FreqXOnTheDefaultAxis) {
  const std::pair<double, int> cases[] = {{20, 0},     {100, 146},   {200, 209},   {1000, 355},
                                          {2000, 418}, {10000, 564}, {20000, 627}, {10, -63}};
  for (auto [f, x] : cases) EXPECT_EQ(display::freq_x(display::frequency_axis(), f), x) << f;
  EXPECT_LT(display::freq_x(display::frequency_axis(), 0),
            -1000);  // no frequency: far off the axis, no crash
}

TEST_F(Frames, LevelFrameGridAndLabels) {
  display::draw_level_frame(display::drawing_context(), 253, 140);  // viewport 7..633 x 183..323
  for (auto [x, y] : {std::pair{7, 183}, {633, 183}, {7, 323}, {633, 323}, {300, 183}, {300, 323}})
    EXPECT_EQ(pixel(x, y), 10) << x << "," << y;
  EXPECT_EQ(count_slot(20, 190, 40, 210, 7), 21 * 21);  // background between 20 and 30 Hz
  // Dotted vertical lines on the grid frequencies (30 Hz: column 37, 200 Hz: 209).
  for (int x : {37, 209, 355}) {
    const int n = count_slot(7 + x, 184, 7 + x, 322, 10);
    EXPECT_GT(n, 30) << x;
    EXPECT_LT(n, 139) << x;
  }
  // Dotted horizontal lines at 35, 70 and 105.
  for (int y : {35, 70, 105}) EXPECT_GT(count_slot(60, 183 + y, 600, 183 + y, 10), 200) << y;
  EXPECT_EQ(count_slot(60, 183 + 50, 120, 183 + 50, 10), 0);
  // Decade labels at (x + 5, h - 10).
  EXPECT_TRUE(text_at(7 + 0 + 5, 313, "20", 10));
  EXPECT_TRUE(text_at(7 + 146 + 5, 313, "100", 10));
  EXPECT_TRUE(text_at(7 + 209 + 5, 313, "200", 10));
  EXPECT_TRUE(text_at(7 + 355 + 5, 313, "1k", 10));
  EXPECT_TRUE(text_at(7 + 418 + 5, 313, "2k", 10));
  EXPECT_TRUE(text_at(7 + 564 + 5, 313, "10k", 10));
  EXPECT_EQ(count_slot(7 + 37 + 5, 313, 7 + 37 + 20, 320, 10), 0);  // no label at 30 Hz
  // Level labels for 5 dB per division.
  EXPECT_TRUE(text_at(9, 219, "  0dB", 10));
  EXPECT_TRUE(text_at(9, 254, " -5", 10));
  EXPECT_TRUE(text_at(9, 289, "-10", 10));
}

TEST_F(Frames, LevelFrameUnderSplScaling) {
  display::view.db_per_division = 10;
  display::draw_level_frame(display::drawing_context(), 111, 140, 87);  // viewport y 41..181
  EXPECT_TRUE(text_at(9, 41 + 36, " 87dB SPL", 10));
  EXPECT_TRUE(text_at(9, 41 + 71, " 77", 10));
  EXPECT_TRUE(text_at(9, 41 + 106, " 67", 10));
}

TEST_F(Frames, PhaseFrameLabels) {
  display::draw_phase_frame(display::drawing_context(), 111, 140);
  const auto v = platform::get_view_settings();  // the band's viewport and slot 15 stay
  EXPECT_EQ(v.y1, 41);
  EXPECT_EQ(platform::get_color(), 15);
  EXPECT_TRUE(text_at(7, 41 + 36, std::string(" 90") + '\xf8', 10));
  EXPECT_TRUE(text_at(7, 41 + 71, std::string("  0") + '\xf8', 10));
  EXPECT_TRUE(text_at(7, 41 + 106, std::string("-90") + '\xf8', 10));
}

TEST_F(Frames, ImpedanceFrameScales) {
  display::draw_impedance_frame(display::drawing_context(), 180,
                                281);  // viewport y 40..320; rows 70, 141, 211
  EXPECT_EQ(pixel(300, 40), 10);
  EXPECT_EQ(pixel(300, 40 + 280), 10);  // frame bottom at h - 1
  const std::string ohm(1, '\xea');
  EXPECT_TRUE(text_at(7, 40 + 71, "   30" + ohm, 10));
  EXPECT_TRUE(text_at(7, 40 + 142, "   20" + ohm, 10));
  EXPECT_TRUE(text_at(7, 40 + 212, "   10" + ohm, 10));
  EXPECT_TRUE(text_at(7 + 584, 40 + 71, std::string(" 90") + '\xf8', 10));
  EXPECT_TRUE(text_at(7 + 584, 40 + 212, std::string("-90") + '\xf8', 10));

  display::view.ohms_per_division = 400;
  display::draw_impedance_frame(display::drawing_context(), 180, 281);
  EXPECT_TRUE(text_at(7, 40 + 71, "1200" + ohm, 10));
  EXPECT_TRUE(text_at(7, 40 + 142, " 800" + ohm, 10));
}

TEST_F(Frames, ImpedanceOverlaysShowOneScale) {
  display::draw_impedance_frame(display::drawing_context(), 180, 281,
                                display::ImpedanceParts::phase);
  // No ohm labels (the dotted 30 Hz line at column 44 is left out).
  EXPECT_EQ(count_slot(8, 40 + 71, 43, 40 + 78, 10) + count_slot(45, 40 + 71, 7 + 47, 40 + 78, 10),
            0);
  EXPECT_TRUE(text_at(7 + 584, 40 + 71, std::string(" 90") + '\xf8', 10));
}

TEST_F(Frames, LogoBox) {
  display::draw_logo_box(183, false, false);  // viewport 592..628 x 185..196
  EXPECT_TRUE(text_at(594, 187, "Kav", 10));
  EXPECT_EQ(pixel(592, 190), 10);  // left stroke
  EXPECT_EQ(pixel(600, 195), 10);  // bottom stroke at y 10
  EXPECT_EQ(pixel(619, 190), 10);  // right stroke at x 27
  EXPECT_EQ(count_slot(621, 189, 628, 196, 10), 0);
  display::draw_logo_box(183, true, false);
  EXPECT_TRUE(text_at(621, 189, "c", 10));
  display::draw_logo_box(183, true, true);
  EXPECT_TRUE(text_at(621, 189, "m", 10));
}

TEST_F(Frames, MonochromeFramesClearToBackground) {
  screen::colour_mode = false;
  display::draw_level_frame(display::drawing_context(), 253, 140);
  EXPECT_EQ(pixel(7, 183), 15);
  EXPECT_EQ(count_slot(20, 190, 40, 210, 7), 0);
}

}  // namespace
}  // namespace display_test
