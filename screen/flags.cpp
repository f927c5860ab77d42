// Marker flags stamped onto the curves, and the saved screen patches under
// them, so that a flag can be taken off again without redrawing the plot.
#include <array>
#include <string>

#include "platform/graphics.h"
#include "screen/screen.h"

namespace screen {
namespace {

// Flag pictures are drawn once on a hidden page, captured as images and later ORed onto the plot
// at curve points. Before a flag goes on, the pixels under it are saved in a patch, and removal
// copies the patches back. prepare_flag_images has to run first, since put_flag draws nothing from
// an empty picture. Markers and cursor keep separate patch sets, so either can be removed alone.
constexpr int kMarkerLowerBelow = 182;
constexpr int kCursorLowerBelow = 188;
// Flags are drawn once, where nothing else is, on the hidden page.
constexpr int kDraftPage = 1;
constexpr int kDraftX = 100, kDraftY = 100;

// The order matches FlagImage, whose values index the captured images: flag_left is 2, where glyph
// 27 stands.
constexpr std::array<char, 4> kAboveGlyphs = {'1', '2', 27, 26};  // 27 left, 26 right arrow
constexpr std::array<char, 2> kBelowGlyphs = {'1', '2'};

std::array<platform::Image, kAboveGlyphs.size()> above_images;
std::array<platform::Image, kBelowGlyphs.size()> below_images;

// Marker 1 and 2 upper, then marker 1 and 2 lower: the order they are saved in.
std::array<Patch, 4> marker_patches;
std::array<Patch, 2> cursor_patches;  // upper, lower

// Top row of the 15-row picture: for y = 100 it is 86 above, covering 86..100, and 100 below,
// covering 100..114.
int image_top(int y, bool above) {
  return above ? y - (kFlagHeight - 1) : y;
}

// At y = 14 an above patch starts at row 0; a smaller y would start it off the screen.
bool patch_allowed(int x, int y) {
  return y > 13 && y < 324 && x <= 1024;
}

// Lies wholly inside patch_allowed, so a position that accepts a flag also accepts a patch to
// remove it with.
bool flag_allowed(int x, int y, bool above) {
  return y < 324 && (above ? y > 46 : y >= 40) && x <= 1024;
}

// Positions are screen pixels: work on the whole screen, and give the caller
// back its viewport.
class WholeScreen {
 public:
  WholeScreen() : saved_(platform::get_view_settings()) {
    platform::set_viewport(0, 0, platform::screen_width() - 1, platform::screen_height() - 1, true);
  }
  // Runs on every way out of the scope, so early returns cannot leave the caller with the wrong
  // viewport.
  ~WholeScreen() {
    platform::set_viewport(saved_.x1, saved_.y1, saved_.x2, saved_.y2, saved_.clip);
  }
  WholeScreen(const WholeScreen&) = delete;
  WholeScreen& operator=(const WholeScreen&) = delete;

 private:
  platform::ViewPort saved_;
};

// For an above flag at (100, 100) the triangle runs from (103, 94) and (109, 94) down to its point
// at (106, 100), with the glyph's 8 rows on 86..93 over it.
void draw_flag(int x, int y, char glyph, bool above) {
  const int tip = above ? y - 6 : y + 6;
  platform::set_color(15);
  platform::line(x + 3, tip, x + 6, y);
  platform::line(x + 6, y, x + 9, tip);
  platform::line(x + 9, tip, x + 3, tip);
  platform::out_text_xy(x + 3, above ? y - 14 : y + 7, std::string(1, glyph));
}

void capture_flag(char glyph, bool above, platform::Image& image) {
  // Wipes the previous glyph, which would otherwise be captured along with this one.
  platform::clear_device();
  draw_flag(kDraftX, kDraftY, glyph, above);
  const int top = image_top(kDraftY, above);
  platform::get_image(kDraftX + 3, top, kDraftX + 2 + kFlagWidth, top + kFlagHeight - 1, image);
}

void restore_all(Patch* first, Patch* last) {
  WholeScreen whole;
  // Newest first, so where patches overlap the oldest (cleanest) one wins.
  while (last != first) restore_patch(*--last);
}

void flag_lower_point(int x, int y, FlagImage image, bool above, int below_y, bool anywhere) {
  if (y > below_y || anywhere) put_flag(x, y, image, above);
}

}  // namespace

// Changes the active page and viewport without saving them: it ends on page 0 with the whole
// screen as viewport.
void prepare_flag_images() {
  platform::set_active_page(kDraftPage);
  platform::set_viewport(0, 0, platform::screen_width() - 1, platform::screen_height() - 1, true);
  for (std::size_t i = 0; i < kAboveGlyphs.size(); ++i)
    capture_flag(kAboveGlyphs[i], true, above_images[i]);
  for (std::size_t i = 0; i < kBelowGlyphs.size(); ++i)
    capture_flag(kBelowGlyphs[i], false, below_images[i]);
  platform::clear_device();
  platform::set_active_page(0);
}

void save_patch(int x, int y, Patch& patch, bool above) {
  // Emptied first, so a refused position leaves nothing of an earlier save for restore_patch to
  // put back.
  patch = Patch{};
  if (!patch_allowed(x, y)) return;
  WholeScreen whole;
  const int top = image_top(y, above);
  platform::get_image(x + 3, top, x + 2 + kFlagWidth, top + kFlagHeight - 1, patch.image);
  patch.x = x;
  patch.y = y;
  patch.above = above;
}

void restore_patch(Patch& patch) {
  if (patch.x != kNoPatch && patch_allowed(patch.x, patch.y) && !patch.image.empty()) {
    WholeScreen whole;
    // A plain copy, because ORing could not clear the flag's own pixels.
    platform::put_image(patch.x + 3, image_top(patch.y, patch.above), patch.image,
                        platform::copy_put);
  }
  patch = Patch{};
}

void put_flag(int x, int y, FlagImage image, bool above) {
  if (!flag_allowed(x, y, above)) return;
  // The arrows have no "below" picture.
  if (!above && image >= static_cast<int>(below_images.size())) return;
  const platform::Image& picture = above ? above_images[image] : below_images[image];
  if (picture.empty()) return;  // the screen was never started
  WholeScreen whole;
  // OR keeps the curve visible through the unlit parts of the flag.
  platform::put_image(x + 3, image_top(y, above), picture, platform::or_put);
}

void place_marker_flags(int x1, int y1_upper, int y1_lower, int x2, int y2_upper, int y2_lower,
                        bool above, bool lower_anywhere) {
  // Old flags come off first, and all four patches are saved before any flag is drawn. Otherwise,
  // with x2 only 4 pixels from x1, the second patch could hold part of flag 1 and bring it back on
  // removal.
  remove_marker_flags();
  save_patch(x1, y1_upper, marker_patches[0], above);
  save_patch(x2, y2_upper, marker_patches[1], above);
  save_patch(x1, y1_lower, marker_patches[2], above);
  save_patch(x2, y2_lower, marker_patches[3], above);
  put_flag(x1, y1_upper, flag_one, above);
  put_flag(x2, y2_upper, flag_two, above);
  flag_lower_point(x1, y1_lower, flag_one, above, kMarkerLowerBelow, lower_anywhere);
  flag_lower_point(x2, y2_lower, flag_two, above, kMarkerLowerBelow, lower_anywhere);
}

void place_cursor_flag(int x, int y_upper, int y_lower, bool above, bool lower_anywhere) {
  remove_cursor_flag();
  // Here above only picks the arrow; saving and drawing both use the above style, so the patch
  // covers exactly the pixels the flag touches.
  const FlagImage arrow = above ? flag_left : flag_right;
  save_patch(x, y_upper, cursor_patches[0], true);
  save_patch(x, y_lower, cursor_patches[1], true);
  put_flag(x, y_upper, arrow, true);
  flag_lower_point(x, y_lower, arrow, true, kCursorLowerBelow, lower_anywhere);
}

void remove_marker_flags() {
  restore_all(marker_patches.data(), marker_patches.data() + marker_patches.size());
}

void remove_cursor_flag() {
  restore_all(cursor_patches.data(), cursor_patches.data() + cursor_patches.size());
}

// Without this after a redraw, the next place call, which starts by removing flags, would paint
// old pixels over the new plot.
void forget_flags() {
  marker_patches.fill(Patch{});
  cursor_patches.fill(Patch{});
}

}  // namespace screen
