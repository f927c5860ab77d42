// The merge plots: which display kind each view leaves, their titles, and a
// merged curve where its level puts it.
#include <gtest/gtest.h>

#include "display/display.h"
#include "display_fixture.h"
#include "dsp/dsp.h"

namespace display_test {
namespace {

class MergeViews : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    allocate_blocks();
    merge_clear();
    // A low part at 0 dB up to the crossover.
    for (int j = 1; j < kMergeHighBase; ++j) impedance_block.bin[j] = {real(1), real(0)};
    merge_state.low_part_present = true;
    frequency_block.point_count = 4096;
    frequency_block.rate_hz = 61440;
    for (int k = 0; k < 4096; ++k) frequency_block.bin[k] = {real(0.5), real(0)};
    update_magnitude_cache(frequency_block);
    settings.frequency_data_present = true;
  }
};

TEST_F(MergeViews, KindsAndTitles) {
  using display::MergeView;
  using enum display::DisplayKind;
  const struct {
    MergeView view;
    display::DisplayKind kind;
  } cases[] = {{MergeView::magnitude, merge_previews},
               {MergeView::angle, merge_previews},
               {MergeView::both, merge_previews},
               {MergeView::magnitude_and_response, merge_and_magnitude},
               {MergeView::angle_and_response, merge_and_phase}};
  for (const auto& c : cases) {
    display::show_merge_view(c.view);
    EXPECT_EQ(display::display_kind, c.kind);
    EXPECT_TRUE(text_at(7 + 260, 41 + 10, "MERGED DATA", display::kHotkeySlot));
  }
  display::show_merge_preview(true, true);
  EXPECT_EQ(display::display_kind, display::DisplayKind::merge_previews);
  EXPECT_TRUE(text_at(7 + 260, 41 + 10, "**preview**", display::kHotkeySlot));
}

// 0 dB sits a quarter down the band: y = round(140 / 4) = 35 in the upper
// band of maG&ang; the phase of (1, 0) is 0 degrees, half way down the lower.
TEST_F(MergeViews, MergedCurveAtItsLevelAndPhase) {
  display::show_merge_view(display::MergeView::both);
  const int x = 7 + display::freq_x(display::frequency_axis(), 100);
  EXPECT_EQ(pixel(x, 41 + 35), 3);
  EXPECT_EQ(pixel(x, 183 + 70), 3);
  // Kind 8 redraws the same view.
  platform::set_viewport(0, 40, 639, 347);
  platform::clear_viewport();
  display::redraw_display();
  EXPECT_EQ(pixel(x, 41 + 35), 3);
}

}  // namespace
}  // namespace display_test
